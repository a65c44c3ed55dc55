// Overflow-checked integer arithmetic for the view and paint code: an overflow
// or an out-of-range conversion stops the operation with ArithmeticError.
#pragma once
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tv {

class ArithmeticError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw ArithmeticError("Integer overflow");
  return r;
}
inline int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw ArithmeticError("Integer overflow");
  return r;
}
inline int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw ArithmeticError("Integer overflow");
  return r;
}
// Integer division truncating toward zero; INT32_MIN div -1 overflows.
inline int32_t CheckedDiv(int32_t a, int32_t b) {
  if (b == 0) throw ArithmeticError("Division by zero");
  if (a == INT32_MIN && b == -1) throw ArithmeticError("Integer overflow");
  return a / b;
}
inline int32_t CheckedAbs(int32_t a) {
  if (a == INT32_MIN) throw ArithmeticError("Integer overflow");
  return a < 0 ? -a : a;
}
inline int32_t CheckedNeg(int32_t a) { return CheckedSub(0, a); }

// Round half to even in extended precision, range-checked to int32. rintl
// rounds in the current (nearest-even) mode like nearbyintl, but compiles to
// one instruction instead of a library call.
inline int32_t RoundToInt32(long double v) {
  const long double r = __builtin_rintl(v);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) throw ArithmeticError("Range check error");
  return static_cast<int32_t>(r);
}
inline uint32_t RoundToUInt32(long double v) {
  const long double r = __builtin_rintl(v);
  if (!(r >= 0.0L && r <= 4294967295.0L)) throw ArithmeticError("Range check error");
  return static_cast<uint32_t>(r);
}

}  // namespace tv
