// A bound on the memory one command or one load may decode in total: every
// reader reserves a picture's bytes here before it allocates them, so that
// many small inputs (or many records pointing at one stream) cannot add up
// to more than the machine holds. Outside a scope each picture is checked
// against the budget on its own.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tv {

// The environment's TOLLVANE_DECODE_BUDGET_MB when set (for scripts and
// tests), else half the physical memory but at most 4 GB.
uint64_t DefaultDecodeBudget();
uint64_t DecodeBudget();
// 0 restores the default.
void SetDecodeBudget(uint64_t bytes);

// One command or load: reservations add up until the outermost scope ends.
// Scopes nest (a project load inside a batch run shares the run's budget);
// thread-safe, so decode workers may reserve concurrently.
class DecodeBudgetScope {
 public:
  DecodeBudgetScope();
  ~DecodeBudgetScope();
  DecodeBudgetScope(const DecodeBudgetScope&) = delete;
  DecodeBudgetScope& operator=(const DecodeBudgetScope&) = delete;
};

// "" when `bytes` more fit the budget (and reserves them), else the reason.
std::string ReserveDecodeBytes(uint64_t bytes);
// The same test without reserving (for data that is decoded later, and
// reserved then).
std::string FitsDecodeBudget(uint64_t bytes);

// The total the last refusal would have needed (what was reserved before it
// plus the request), so that a caller can offer to load anyway with a
// larger budget; 0 before any refusal. Decode workers refuse on their own
// threads, so this is the process's last refusal, not the thread's.
uint64_t LastRefusedDecodeNeed();
// Back to 0, so that a caller can tell whether its own load was refused.
void ForgetRefusedDecodeNeed();

// The machine's physical memory in bytes (0 when unknown).
uint64_t PhysicalMemoryBytes();

// How many reservations and fit tests the budget has refused in this
// process so far: a caller compares two readings to learn whether anything
// was refused in between, on any thread.
uint64_t DecodeRefusals();

// Decodes that run side by side but meet the budget as one thread decoding
// them in order would: turn i's budget calls wait until every turn before it
// has reserved its picture or ended. Which input a tight budget refuses, and
// with what reason, is then the same on every run. Turns must be taken in
// order (turn i only once turn i - 1 has a thread), so every wait is for a
// decode that is under way.
class DecodeTurns {
 public:
  explicit DecodeTurns(size_t count) : passed_(count, false) {}

  // While it lives, budget calls on this thread take turn `index`. The turn
  // passes on at the thread's first reservation (a reader's picture, its
  // last call to the budget) or when the Turn ends.
  class Turn {
   public:
    Turn(DecodeTurns& turns, size_t index);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    friend class DecodeTurns;
    friend std::string ReserveOrTest(uint64_t, bool);
    DecodeTurns& turns_;
    size_t index_;
    bool passed_ = false;
    Turn* outer_;
  };

 private:
  friend std::string ReserveOrTest(uint64_t, bool);
  void WaitFor(size_t index);
  void Pass(Turn& turn);

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<bool> passed_;
  size_t current_ = 0;  // the lowest turn not passed yet
};

// The picture limits (width, pixel count) and then the budget for a 24-bit
// width x height picture: "" when it may be allocated, else the reason.
std::string ReservePicture(int64_t width, int64_t height);

}  // namespace tv
