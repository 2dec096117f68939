"""pyodbc's rows per second over the benchmark table, printed as
"rows per second N" (the best of three passes).

    python3 odbc_rows.py CONNECTION_STRING
"""
import sys
import time

import pyodbc


def main():
    connection = pyodbc.connect(sys.argv[1], autocommit=True)
    cursor = connection.cursor()
    best = 0.0
    for _ in range(3):
        start = time.perf_counter()
        rows = cursor.execute("SELECT A, B, C, D FROM T").fetchall()
        seconds = time.perf_counter() - start
        if rows:
            best = max(best, len(rows) / seconds)
    connection.close()
    print(f"rows per second {best:.0f}")


if __name__ == "__main__":
    main()
