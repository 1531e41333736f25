#include "conversion_options.h"

#include <algorithm>
#include <thread>

int32_t worker_count(const ConversionOptions& options) {
  if (options.workers > 0) return options.workers;
  // Asked once: the count is read from the system on every call.
  static const int32_t machine = [] {
    const unsigned cores = std::thread::hardware_concurrency();  // 0: unknown
    return cores <= 1 ? 1 : static_cast<int32_t>(std::min(4u, cores - 1));
  }();
  return machine;
}
