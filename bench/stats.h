#pragma once
// Order statistics of a benchmark's samples.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace bench_support {

/// The sample `p` (0..1) of the way up the sorted samples; 0 for none.
inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}
inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

}  // namespace bench_support
