// Elapsed time of a long operation, for its completion report.
#pragma once
#include <chrono>
#include <cstdint>

namespace tv {

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  // Whole milliseconds since construction (truncated).
  int32_t ElapsedMs() const {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start_)
                                    .count());
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tv
