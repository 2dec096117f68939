// stats.cpp - medians and percentiles.
#include "stats.h"

#include <algorithm>
#include <cmath>

namespace kel::bench {

double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty())
    return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: five samples at fraction 0.5 give rank ceil(2.5) = 3, so index 2; fraction 0
  // gives index 0, and a fraction above 1 is clamped to the largest sample.
  const double rank = std::ceil(fraction * static_cast<double>(samples.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

} // namespace kel::bench
