// The program's one threading model.
//
// One pool of WorkerCount() - 1 threads, started on first use, runs one
// fork-join job at a time: ParallelRows and ParallelTasks split a job into
// task indexes that the caller and the pool's threads claim, the caller
// taking part, so a job finishes even when no pool thread is free.
//
// Work that runs beside its consumer for a while (decoding the next inputs
// while the current one is painted or kept) is the one exception: it runs
// on AheadThreads, threads of their own, because a pool job that waited for
// it would hold the pool's only job slot for the whole wait.
//
// Who may wait for what, so that every wait ends with any number of threads
// (TOLLVANE_THREADS=1 gives no thread beside the caller):
//
//  1. Nobody waits for work that no thread is doing. Work is claimed under a
//     lock by the thread that then does it; whoever needs work that nobody
//     has claimed claims it and does it itself. A wait is only ever for
//     claimed work, and claimed work never waits for unclaimed work.
//  2. A task of a pool job may wait for a piece of work that another thread
//     has claimed and is doing (another task of the same job that has
//     started, or an AheadThreads thread), never for a task that has not
//     started: run one after another, that task starts only when this one
//     returns.
//  3. An AheadThreads thread never waits for the pool: its parallel loops
//     run on it alone (the pool's job may be the one waiting for it). It may
//     wait for its owner to hand it more work, and for work another thread
//     has claimed (rule 1).
//  4. A job started inside a task runs on that task's thread alone: the
//     cores are busy already, and the pool takes one job at a time.
//
// Results never depend on the split: each row or piece is computed by
// exactly one thread with the same code.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tv {

// A callable borrowed for the length of one call: two words, no allocation,
// so that a parallel loop costs no heap work however much its body captures.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                              std::is_invocable_r_v<R, F&, Args...>>>
  FunctionRef(F&& f) noexcept  // NOLINT: converts like std::function does
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, Args... a) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
        }) {}

  R operator()(Args... a) const { return call_(object_, std::forward<Args>(a)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// Number of threads used for large jobs (hardware threads, at least 1;
// TOLLVANE_THREADS overrides). The pool holds one fewer: the caller works too.
int WorkerCount();

// Calls body(begin, end) on disjoint row ranges covering [0, rows). Runs on
// the calling thread alone when the job is small (rows * cost below about a
// few hundred thousand bytes), inside a task, or on an AheadThreads thread.
void ParallelRows(int32_t rows, int64_t bytesPerRow,
                  FunctionRef<void(int32_t begin, int32_t end)> body);

// Runs task(i) for i in [0, n) on the caller and the pool's threads, and
// returns when all are done; the first exception thrown is rethrown once all
// have finished. Run one after another where there are no threads to spare
// (rule 2 above).
void ParallelTasks(int n, FunctionRef<void(int index)> task);

// Threads of their own for work ahead of its consumer (rule 3 above). Starts
// n threads running body(i), i in [0, n); the destructor joins them. The
// owner hands them work through its own state and must let body return
// (stop flag, nothing left to claim) before the destructor runs.
class AheadThreads {
 public:
  AheadThreads(int n, std::function<void(int index)> body);
  ~AheadThreads();
  AheadThreads(const AheadThreads&) = delete;
  AheadThreads& operator=(const AheadThreads&) = delete;

  // Waits for every thread's body to return; rethrows the first exception
  // one threw (once).
  void Join();

 private:
  std::function<void(int)> body_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::exception_ptr error_;
};

}  // namespace tv
