// Row-parallel loops over both cores. Results never depend on the split:
// each row is computed by exactly one thread with the same code.
#pragma once
#include <cstdint>
#include <functional>

namespace tv {

// Number of threads used for large jobs (hardware threads, at least 1;
// TOLLVANE_THREADS overrides).
int WorkerCount();

// Calls body(begin, end) on disjoint row ranges covering [0, rows). Runs on
// the calling thread alone when the job is small (rows * cost below about a
// few hundred thousand bytes) or when called from inside a parallel job.
void ParallelRows(int32_t rows, int64_t bytesPerRow,
                  const std::function<void(int32_t begin, int32_t end)>& body);

// Runs task(i) for i in [0, n) on the pool's threads and the caller, and
// returns when all are done. Parallel loops inside a task run on its thread
// alone. With fewer threads than tasks the tasks run one after another, so a
// task must never wait for another to make progress.
void ParallelTasks(int n, const std::function<void(int index)>& task);

// While it lives, parallel loops started on this thread run on it alone. A
// thread of its own that works beside a parallel job needs it: the pool
// takes one job at a time, and that job may be waiting for this thread.
class SerialThreadScope {
 public:
  SerialThreadScope();
  ~SerialThreadScope();
  SerialThreadScope(const SerialThreadScope&) = delete;
  SerialThreadScope& operator=(const SerialThreadScope&) = delete;

 private:
  bool outer_;
};

}  // namespace tv
