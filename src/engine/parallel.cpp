/*
 * Spreads work over a lazily built pool of WorkerCount() - 1 persistent threads plus the calling
 * thread. Small jobs, single-worker setups and calls made from inside a running task run inline
 * instead. RunTasks serialises jobs on job_ and publishes the task, its counters and a new
 * generation under m_. It then wakes the workers, runs task 0 on the caller, drains the remaining
 * indices, waits for pending_ to reach zero and rethrows the first exception. AheadThreads runs
 * bodies on threads of their own and keeps the first error for Join.
 */
#include "engine/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tv {

namespace {

// Below this many bytes the work runs inline. For example, 100 rows of 2000 bytes (200000) stay on
// the caller.
constexpr int64_t kMinParallelBytes = 256 * 1024;

// Marks a thread that is running a task. Nested calls then run inline, because a nested RunTasks
// would wait on job_, which the outer job still holds.
thread_local bool t_inParallel = false;

// A small persistent pool: threads start once and wait for jobs, so a
// parallel call costs a wake-up, not a thread creation.
class Pool {
 public:
  explicit Pool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Run(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
  }

  // Runs task(i) for i in [0, n) on the pool and the caller; returns when done.
  void RunTasks(int n, const FunctionRef<void(int)>& task) {
    std::unique_lock lock(job_);  // one job at a time
    {
      std::lock_guard l(m_);
      task_ = &task;
      next_ = 1;  // the caller takes task 0
      count_ = n;
      pending_ = n;
      error_ = nullptr;
      // The new generation lets each worker tell this job from one it has already drained.
      ++generation_;
    }
    cv_.notify_all();
    Execute(0);
    // The caller pulls indices as well, alongside the workers.
    Drain();
    std::unique_lock l(m_);
    // Indices can run out while workers still execute tasks. Waiting for pending_ covers those
    // tasks.
    done_.wait(l, [&] { return pending_ == 0; });
    // Clearing task_ makes a late worker's Drain return at once.
    task_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Execute(int i) {
    t_inParallel = true;
    try {
      (*task_)(i);
    } catch (...) {
      std::lock_guard l(m_);
      // Only the first exception is kept, and the remaining tasks still run.
      if (!error_) error_ = std::current_exception();
    }
    t_inParallel = false;
    std::lock_guard l(m_);
    if (--pending_ == 0) done_.notify_all();
  }

  void Drain() {
    for (;;) {
      int i;
      {
        std::lock_guard l(m_);
        if (!task_ || next_ >= count_) return;
        i = next_++;
      }
      Execute(i);
    }
  }

  void Run() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock l(m_);
        // Wakes on stop, or on a new generation that still has indices left to take.
        cv_.wait(l, [&] { return stop_ || (generation_ != seen && task_ && next_ < count_); });
        if (stop_) return;
        seen = generation_;
      }
      Drain();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex job_;
  std::mutex m_;
  std::condition_variable cv_;
  std::condition_variable done_;
  const FunctionRef<void(int)>* task_ = nullptr;
  int next_ = 0;
  int count_ = 0;
  int pending_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

Pool& ThePool() {
  // The caller is the extra worker. The pool is built on first use.
  static Pool pool(WorkerCount() - 1);
  return pool;
}

}  // namespace

int WorkerCount() {
  // Computed once. An environment value of 1 or more is used, capped at 64. Otherwise
  // hardware_concurrency is used, raised to 1 because it may report 0.
  static const int n = [] {
    if (const char* e = std::getenv("TOLLVANE_THREADS")) {
      const int v = std::atoi(e);
      if (v >= 1) return std::min(v, 64);
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return n;
}

void ParallelRows(int32_t rows, int64_t bytesPerRow, FunctionRef<void(int32_t, int32_t)> body) {
  if (rows <= 0) return;
  const int workers = WorkerCount();
  if (workers <= 1 || t_inParallel || rows < 2 ||
      static_cast<int64_t>(rows) * std::max<int64_t>(bytesPerRow, 1) < kMinParallelBytes) {
    body(0, rows);
    return;
  }
  // A few chunks per worker balance rows of uneven cost.
  const int chunks = std::min<int>(rows, workers * 4);
  const auto chunk = [&](int i) {
    // Bounds are computed in 64 bits. For example, 10 rows in 4 chunks give [0, 2), [2, 5), [5, 7)
    // and [7, 10).
    const int32_t b = static_cast<int32_t>(static_cast<int64_t>(rows) * i / chunks);
    const int32_t e = static_cast<int32_t>(static_cast<int64_t>(rows) * (i + 1) / chunks);
    if (e > b) body(b, e);
  };
  ThePool().RunTasks(chunks, chunk);
}

void ParallelTasks(int n, FunctionRef<void(int)> task) {
  if (n <= 0) return;
  if (WorkerCount() <= 1 || t_inParallel || n == 1) {
    // Every task runs and the first exception is rethrown, as on the pool.
    const bool outer = t_inParallel;
    t_inParallel = true;
    std::exception_ptr error;
    for (int i = 0; i < n; ++i) {
      try {
        task(i);
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    t_inParallel = outer;
    if (error) std::rethrow_exception(error);
    return;
  }
  ThePool().RunTasks(n, task);
}

AheadThreads::AheadThreads(int n, std::function<void(int)> body) : body_(std::move(body)) {
  threads_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i)
    threads_.emplace_back([this, i] {
      t_inParallel = true;  // its loops run on it alone: the pool may be waiting for it
      try {
        body_(i);
      } catch (...) {
        std::lock_guard lock(m_);
        if (!error_) error_ = std::current_exception();
      }
    });
}

AheadThreads::~AheadThreads() {
  // Waits for the threads but drops any error. Only Join rethrows, and its swap clears the error
  // so it is thrown once.
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void AheadThreads::Join() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  std::exception_ptr e;
  {
    std::lock_guard lock(m_);
    std::swap(e, error_);
  }
  if (e) std::rethrow_exception(e);
}

}  // namespace tv
