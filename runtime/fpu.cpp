// Floating-point conversion, comparison and control, and the 64-bit signed multiply.
#include <cmath>
#include <limits>

#include "runtime/runtime.h"

namespace vt {

s32 cvt_w_s(const Context& ctx, float value) {
  if (std::isnan(value)) return 0;
  const double x = value;
  double r;
  switch (ctx.fcr31 & 3) {
    case 0: {  // nearest, ties to even
      r = std::floor(x);
      const double fraction = x - r;
      // floor rounds down even below zero, so fraction is never negative: 2.5 stays 2, 3.5 becomes
      // 4, and -2.5 goes from -3 up to -2.
      if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
      break;
    }
    case 1:
      r = std::trunc(x);
      break;
    case 2:
      r = std::ceil(x);
      break;
    default:
      r = std::floor(x);
      break;
  }
  // Out-of-range values, infinities included, saturate here, because the cast below is undefined
  // for a value that does not fit s32.
  if (r >= 2147483648.0) return 0x7fffffff;
  if (r < -2147483648.0) return std::numeric_limits<s32>::min();
  return static_cast<s32>(r);
}

u32 fcompare(u32 cond, float a, float b) {
  const bool unordered = std::isnan(a) || std::isnan(b);
  // With a NaN operand both later tests are false, so bit 0 alone decides the result.
  if ((cond & 1) != 0 && unordered) return 1;
  if ((cond & 2) != 0 && a == b) return 1;
  if ((cond & 4) != 0 && a < b) return 1;
  return 0;
}

void ctc1(Context& ctx, u32 reg, u64 value) {
  // The low two bits stored here pick the rounding in cvt_w_s; writes to other control registers
  // are dropped.
  if (reg == 31) ctx.fcr31 = static_cast<u32>(value);
}

void dmult(Context& ctx, u64 a, u64 b) {
  // Widening before multiplying keeps the full signed product; even the extreme operands give
  // 2^126, which fits.
  const __int128 product = static_cast<__int128>(static_cast<s64>(a)) * static_cast<s64>(b);
  ctx.lo = static_cast<u64>(product);
  ctx.hi = static_cast<u64>(static_cast<unsigned __int128>(product) >> 64);
}

}  // namespace vt
