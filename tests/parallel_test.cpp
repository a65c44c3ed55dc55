// The one threading model: the pool's loops (every row once, no heap work
// per call, loops inside tasks and beside-threads on their own thread,
// exceptions carried to the caller) and the budget's turns. Run at several
// thread counts (ctest sets TOLLVANE_THREADS) and under ThreadSanitizer.
#include "engine/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/io/decode_budget.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts every allocation of the process, so that a loop that allocates
// per call shows.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace tv;

namespace {

TEST(ParallelRows, EveryRowOnceWhateverTheSplit) {
  struct Case {
    int32_t rows;
    int64_t bytesPerRow;
  } cases[] = {{1, 1 << 20}, {2, 1 << 20}, {7, 1 << 18}, {1000, 4096}, {100000, 3}, {5, 10}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> seen(static_cast<size_t>(c.rows));
    ParallelRows(c.rows, c.bytesPerRow, [&](int32_t begin, int32_t end) {
      ASSERT_LT(begin, end);
      for (int32_t y = begin; y < end; ++y) seen[static_cast<size_t>(y)]++;
    });
    for (int32_t y = 0; y < c.rows; ++y)
      ASSERT_EQ(seen[static_cast<size_t>(y)].load(), 1) << c.rows << " rows, row " << y;
  }
}

// The kernels call the pool for every stroke dab and every rendered band: a
// heap allocation per call (a std::function for a body that captures much,
// a vector of tasks) shows in their benchmarks.
TEST(ParallelRows, AllocatesNothingPerCall) {
  std::atomic<int64_t> sum{0};
  // Captures far more than a std::function keeps without the heap.
  const int64_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
  const auto body = [&, a, b, c, d, e, f](int32_t begin, int32_t end) {
    sum += (end - begin) * (a + b + c + d + e + f) / 21;
  };
  ParallelRows(4096, 1 << 12, body);  // starts the pool
  ParallelTasks(4, [&](int) { sum += 0; });
  const long before = g_allocations.load();
  for (int i = 0; i < 50; ++i) {
    ParallelRows(4096, 1 << 12, body);
    ParallelTasks(4, [&, a, b, c, d, e, f](int) { sum += a + b + c + d + e + f - 21; });
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(sum.load(), 51 * 4096);
}

// Loops inside a task stay on its thread: the other threads are busy with
// the job's other tasks.
TEST(ParallelRows, InsideATaskRunsOnItsThread) {
  std::atomic<int> elsewhere{0}, rows{0};
  ParallelTasks(4, [&](int) {
    const std::thread::id self = std::this_thread::get_id();
    ParallelRows(4000, 1 << 12, [&](int32_t begin, int32_t end) {
      if (std::this_thread::get_id() != self) elsewhere++;
      rows += end - begin;
    });
  });
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(rows.load(), 4 * 4000);
}

TEST(ParallelTasks, ExceptionsReachTheCallerAfterEveryTaskEnded) {
  std::atomic<int> finished{0};
  EXPECT_THROW(ParallelTasks(5,
                             [&](int i) {
                               if (i == 2) throw std::runtime_error("two");
                               finished++;
                             }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 4);
  // The pool takes the next job as usual.
  ParallelTasks(3, [&](int) { finished++; });
  EXPECT_EQ(finished.load(), 7);
}

// A pool job whose tasks wait for a beside-thread that runs a parallel loop
// of its own: were that loop to queue on the pool, it would wait for the job
// that waits for it. Waits are bounded so that the fault fails, not hangs.
TEST(AheadThreads, TheirLoopsNeverWaitForThePool) {
  std::mutex m;
  std::condition_variable cv;
  bool started = false, decoded = false;
  std::atomic<int> elsewhere{0};
  std::atomic<bool> timedOut{false};
  std::unique_ptr<AheadThreads> ahead;
  ParallelTasks(std::max(2, WorkerCount()), [&](int task) {
    if (task == 0) {
      {
        std::lock_guard lock(m);
        started = true;
      }
      ahead = std::make_unique<AheadThreads>(1, [&](int) {
        const std::thread::id self = std::this_thread::get_id();
        ParallelRows(20000, 1 << 12, [&](int32_t, int32_t) {
          if (std::this_thread::get_id() != self) elsewhere++;
        });
        std::lock_guard lock(m);
        decoded = true;
        cv.notify_all();
      });
      cv.notify_all();
    }
    std::unique_lock lock(m);
    // The other tasks wait for the same work: task 0 has claimed it.
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return started && decoded; }))
      timedOut = true;
  });
  ahead->Join();
  EXPECT_FALSE(timedOut.load());
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST(AheadThreads, JoinRethrowsTheFirstExceptionOnce) {
  std::atomic<int> ran{0};
  AheadThreads threads(3, [&](int i) {
    ran++;
    if (i == 1) throw std::runtime_error("one");
  });
  EXPECT_THROW(threads.Join(), std::runtime_error);
  EXPECT_NO_THROW(threads.Join());
  EXPECT_EQ(ran.load(), 3);
}

// Decodes that take turns at the budget reserve in turn order whatever the
// order their threads get there, so a tight budget refuses the same one.
TEST(DecodeTurns, TheBudgetSeesTurnsInOrder) {
  struct Case {
    const char* label;
    std::vector<uint64_t> reserve;  // 0: the decode fails before it reserves
    bool testFirst;                 // a fit test before the reservation, as readers do
    std::string refused;            // one letter a turn: r refused, k kept, - none
  };
  const Case cases[] = {
      {"the large one first takes the room", {900, 200, 50}, false, "krk"},
      {"a decode that never reserves passes its turn on", {0, 900, 200}, false, "-kr"},
      {"a fit test keeps the turn until the reservation", {600, 300, 300}, true, "kkr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetDecodeBudget(1000);
    DecodeBudgetScope scope;
    DecodeTurns turns(c.reserve.size());
    std::vector<char> got(c.reserve.size(), '?');
    std::vector<std::thread> threads;
    // Started last turn first, the later turns reach the budget first.
    for (size_t i = c.reserve.size(); i-- > 0;) {
      threads.emplace_back([&, i] {
        DecodeTurns::Turn turn(turns, i);
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (3 - static_cast<int>(i))));
        if (c.reserve[i] == 0) {
          got[i] = '-';
          return;
        }
        if (c.testFirst) {
          if (!FitsDecodeBudget(c.reserve[i]).empty()) {
            got[i] = 'r';
            return;
          }
          // Reading the pixels' first rows: the later turns must still wait.
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        got[i] = ReserveDecodeBytes(c.reserve[i]).empty() ? 'k' : 'r';
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::string(got.begin(), got.end()), c.refused);
  }
  SetDecodeBudget(0);
}

}  // namespace
