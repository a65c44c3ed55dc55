// A bound on the memory one command or one load may decode in total: every
// reader reserves a picture's bytes here before it allocates them, so that
// many small inputs (or many records pointing at one stream) cannot add up
// to more than the machine holds. Outside a scope each picture is checked
// against the budget on its own.
#pragma once
#include <cstdint>
#include <string>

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

// The picture limits (width, pixel count) and then the budget for a 24-bit
// width x height picture: "" when it may be allocated, else the reason.
std::string ReservePicture(int64_t width, int64_t height);

}  // namespace tv
