#!/usr/bin/env python3
"""Draws kelserver's round trip against the number of clients as an SVG.

    plot_scale.py FIGURES.tsv OUT.svg

FIGURES.tsv is what server_bench --plot-data writes. Both axes are
logarithmic; each point carries the throughput. Needs nothing beyond
Python's standard library."""
import math
import sys

WIDTH, HEIGHT, LEFT, RIGHT, TOP, BOTTOM = 640, 400, 70, 30, 40, 50


def main(source, target):
    with open(source) as f:
        header = f.readline().split()
        rows = [dict(zip(header, map(float, line.split()))) for line in f if line.strip()]
    xs = [r["clients"] for r in rows]
    ys = [r[k] for r in rows for k in ("median_us", "p99_us") if r[k] > 0]
    x0, x1 = math.log10(min(xs)), math.log10(max(xs))
    y0, y1 = math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys)))

    def px(x):
        return LEFT + (math.log10(x) - x0) / (x1 - x0 or 1) * (WIDTH - LEFT - RIGHT)

    def py(y):
        return HEIGHT - BOTTOM - (math.log10(y) - y0) / (y1 - y0 or 1) * (HEIGHT - TOP - BOTTOM)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           'font-family="sans-serif" font-size="12">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
           f'<text x="{WIDTH / 2}" y="20" text-anchor="middle" font-size="14">'
           'kelserver: round trip against concurrent clients</text>']
    for e in range(y0, y1 + 1):
        y = py(10 ** e)
        out.append(f'<line x1="{LEFT}" y1="{y}" x2="{WIDTH - RIGHT}" y2="{y}" stroke="#ddd"/>')
        out.append(f'<text x="{LEFT - 6}" y="{y + 4}" text-anchor="end">{10 ** e:g}</text>')
    for x in xs:
        out.append(f'<line x1="{px(x)}" y1="{TOP}" x2="{px(x)}" y2="{HEIGHT - BOTTOM}" stroke="#ddd"/>')
        out.append(f'<text x="{px(x)}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">{x:g}</text>')
    out.append(f'<text x="{WIDTH / 2}" y="{HEIGHT - 10}" text-anchor="middle">concurrent clients</text>')
    out.append(f'<text x="16" y="{HEIGHT / 2}" text-anchor="middle" '
               f'transform="rotate(-90 16 {HEIGHT / 2})">round trip, microseconds</text>')
    for key, colour, label in (("median_us", "#1f77b4", "median"), ("p99_us", "#d62728", "99th percentile")):
        points = " ".join(f"{px(r['clients'])},{py(r[key])}" for r in rows if r[key] > 0)
        out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" stroke-width="2"/>')
        for r in rows:
            out.append(f'<circle cx="{px(r["clients"])}" cy="{py(r[key])}" r="3" fill="{colour}"/>')
        legend_y = TOP + 10 + (0 if key == "median_us" else 16)
        out.append(f'<line x1="{LEFT + 10}" y1="{legend_y}" x2="{LEFT + 30}" y2="{legend_y}" '
                   f'stroke="{colour}" stroke-width="2"/>')
        out.append(f'<text x="{LEFT + 36}" y="{legend_y + 4}">{label}</text>')
    for r in rows:
        out.append(f'<text x="{px(r["clients"])}" y="{py(r["median_us"]) + 18}" text-anchor="middle" '
                   f'fill="#555">{r["round_trips_per_s"] / 1000:.0f}k/s</text>')
    out.append("</svg>")
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
