// stats.h - medians and percentiles of repeated measurements.
#ifndef KEL_BENCH_STATS_H
#define KEL_BENCH_STATS_H

#include <vector>

namespace kel::bench {

// The value below which fraction (0..1) of samples lie (nearest rank);
// 0 for no samples. Sorts a copy.
double percentile(std::vector<double> samples, double fraction);

inline double median(const std::vector<double> &samples) { return percentile(samples, 0.5); }

} // namespace kel::bench

#endif
