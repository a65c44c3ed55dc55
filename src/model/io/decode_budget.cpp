/*
 * Keeps one process-wide decode budget and a running total of reserved bytes, guarded by one
 * mutex. The total grows only while at least one DecodeBudgetScope is alive, and it resets to zero
 * when the outermost scope opens or closes. ReserveDecodeBytes and FitsDecodeBudget both go
 * through ReserveOrTest, which compares the request plus the current total with DecodeBudget(). It
 * then either adds the request to the total or records a refusal in two atomic counters.
 * DecodeTurns orders these calls across threads: a Turn sets a thread-local pointer, the budget
 * call waits until every earlier turn has passed, and a reservation passes the turn on, whether
 * granted or refused.
 */
#include "model/io/decode_budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "engine/bitmap.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

// Zero is never a real budget here: DecodeBudget reads it as "compute the default", so
// SetDecodeBudget(0) brings the default back.
std::atomic<uint64_t> g_budget{0};  // 0: the default
std::mutex g_mutex;
// Count of live scopes; g_used only accumulates while this is above zero, so outside any scope
// each request is tested alone.
int g_depth = 0;
uint64_t g_used = 0;
std::atomic<uint64_t> g_refusedNeed{0};  // decode workers refuse on their own threads
std::atomic<uint64_t> g_refusals{0};
// The innermost Turn on this thread; a Turn's constructor stacks itself over outer_ and its
// destructor restores outer_.
thread_local DecodeTurns::Turn* t_turn = nullptr;

std::string Megabytes(uint64_t bytes) {
  // Rounds up to whole mebibytes: 1 byte shows as "1 MB", 1048577 bytes as "2 MB", 0 as "0 MB".
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

}  // namespace

uint64_t DefaultDecodeBudget() {
  if (const char* mb = std::getenv("TOLLVANE_DECODE_BUDGET_MB")) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(mb, &end, 10);
    // Used only when strtoull consumed the whole string, the value is nonzero and below 2^40, so
    // the shift by 20 cannot overflow; "512" gives 536870912 bytes, anything else falls through to
    // the memory-based default.
    if (end != mb && *end == '\0' && v > 0 && v < (uint64_t{1} << 40)) return v << 20;
  }
  // A few kilobytes of project can ask for gigabytes: even a large machine
  // gives one command no more than 4 GB unless asked to.
  constexpr uint64_t kCap = uint64_t{4} << 30;
  const uint64_t physical = PhysicalMemoryBytes();
  // Example: 6 GB of memory gives 3 GB, 16 GB gives min(4 GB, 8 GB) = 4 GB, and unknown memory (0)
  // gives the 4 GB cap.
  return physical ? std::min(kCap, physical / 2) : kCap;
}

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

uint64_t DecodeBudget() {
  const uint64_t b = g_budget.load(std::memory_order_relaxed);
  return b ? b : DefaultDecodeBudget();
}

void SetDecodeBudget(uint64_t bytes) { g_budget.store(bytes, std::memory_order_relaxed); }

DecodeBudgetScope::DecodeBudgetScope() {
  std::lock_guard lock(g_mutex);
  if (g_depth++ == 0) g_used = 0;
}

DecodeBudgetScope::~DecodeBudgetScope() {
  std::lock_guard lock(g_mutex);
  if (--g_depth == 0) g_used = 0;
}

DecodeTurns::Turn::Turn(DecodeTurns& turns, size_t index)
    : turns_(turns), index_(index), outer_(t_turn) {
  t_turn = this;
}

DecodeTurns::Turn::~Turn() {
  t_turn = outer_;
  // A turn that ends without its thread reserving still passes, so later turns never wait on it
  // forever.
  if (!passed_) turns_.Pass(*this);
}

void DecodeTurns::WaitFor(size_t index) {
  std::unique_lock lock(m_);
  // Turn index may go on once every lower turn has passed; current_ only grows.
  cv_.wait(lock, [&] { return current_ >= index; });
}

void DecodeTurns::Pass(Turn& turn) {
  turn.passed_ = true;
  {
    std::lock_guard lock(m_);
    // Marks this turn, then moves current_ past every consecutive passed turn: with turn 2 passed
    // early, current_ stays 0 until turn 0 passes (then 1), and when turn 1 passes it jumps to 3.
    passed_[turn.index_] = true;
    while (current_ < passed_.size() && passed_[current_]) ++current_;
  }
  // Notified after the lock is released; each waiter rechecks its own index.
  cv_.notify_all();
}

std::string ReserveOrTest(uint64_t bytes, bool keep) {
  // A turn already passed no longer waits, so a reader's budget calls after its first reservation
  // run freely.
  DecodeTurns::Turn* turn = t_turn && !t_turn->passed_ ? t_turn : nullptr;
  if (turn) turn->turns_.WaitFor(turn->index_);
  struct PassOn {
    DecodeTurns::Turn* turn;
    ~PassOn() {
      if (turn) turn->turns_.Pass(*turn);
    }
  } passOn{keep ? turn : nullptr};
  const uint64_t budget = DecodeBudget();
  std::lock_guard lock(g_mutex);
  // Outside any scope nothing has accumulated, so the request is tested on its own.
  const uint64_t used = g_depth > 0 ? g_used : 0;
  // The test is written as used > budget - bytes after bytes <= budget is known, so no sum can
  // overflow; budget 4096 MB, used 3000 MB, request 1200 MB: 3000 > 2896, refused.
  if (bytes > budget || used > budget - bytes) {
    g_refusals.fetch_add(1, std::memory_order_relaxed);
    // Saturates at UINT64_MAX instead of wrapping.
    g_refusedNeed.store(used + std::min(bytes, UINT64_MAX - used), std::memory_order_relaxed);
    return "decoding it would take " + Megabytes(bytes) +
           (used ? " more, after " + Megabytes(used) : "") + "; the decode budget is " +
           Megabytes(budget);
  }
  // A fit test or an unscoped reservation leaves the total untouched.
  if (keep && g_depth > 0) g_used += bytes;
  return "";
}

uint64_t LastRefusedDecodeNeed() { return g_refusedNeed.load(std::memory_order_relaxed); }
uint64_t DecodeRefusals() { return g_refusals.load(std::memory_order_relaxed); }
void ForgetRefusedDecodeNeed() { g_refusedNeed.store(0, std::memory_order_relaxed); }

std::string ReserveDecodeBytes(uint64_t bytes) { return ReserveOrTest(bytes, true); }
std::string FitsDecodeBudget(uint64_t bytes) { return ReserveOrTest(bytes, false); }

std::string ReservePicture(int64_t width, int64_t height) {
  if (std::string why = CheckImageSize(width, height); !why.empty()) return why;
  // CheckImageSize has already refused widths that are not positive or above kMaxPixelWidth; the
  // bytes are RowStride's 24-bit row size times the height.
  return ReserveDecodeBytes(RowStride(static_cast<int32_t>(width), PixelFormat::Bit24) *
                            static_cast<uint64_t>(height));
}

}  // namespace tv
