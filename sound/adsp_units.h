// ADSP-2105 computation units: ALU with the division steps, multiplier-accumulator, shifter.
// Included by the instruction handlers only, so that each unit is inlined into them.
#pragma once

#include <bit>
#include <cstring>

#include "sound/adsp2105.h"

namespace adsp {

namespace units {

// Operand selections: X by bits 10-8, Y by bits 12-11.
constexpr Reg kAluX[8] = {AX0, AX1, AR, MR0, MR1, MR2, SR0, SR1};
constexpr Reg kAluY[4] = {AY0, AY1, AF, ZERO};
constexpr Reg kMacX[8] = {MX0, MX1, AR, MR0, MR1, MR2, SR0, SR1};
constexpr Reg kMacY[4] = {MY0, MY1, MF, ZERO};
constexpr Reg kShiftX[8] = {SI, SI, AR, MR0, MR1, MR2, SR0, SR1};

constexpr u32 bit(u32 value, int n) { return (value >> n) & 1; }

// Overflow of a sum t of x and y: the carry into bit 15 differs from the carry out of it.
constexpr u32 add_overflow(u32 x, u32 y, u32 t) { return bit(x ^ y ^ t, 15) ^ bit(t, 16); }
// Overflow of a difference t of x and y (in either order).
constexpr u32 sub_overflow(u32 x, u32 y, u32 t) {
  return bit(t, 15) ^ bit(t, 16) ^ bit(x, 15) ^ bit(y, 15);
}

}  // namespace units

using namespace units;

// ---------------------------------------------------------------------------------------------
// ALU.

// The operation of an ALU or MAC word as the word selects it.
constexpr Operation alu_operation(u32 op) {
  return {(op >> 13) & 15, u32(kAluX[(op >> 8) & 7]), u32(kAluY[(op >> 11) & 3])};
}
constexpr Operation mac_operation(u32 op) {
  return {(op >> 13) & 15, u32(kMacX[(op >> 8) & 7]), u32(kMacY[(op >> 11) & 3])};
}

namespace units {

// ALU functions 2, 6 and 10 add the carry (ASTAT's AC).
constexpr bool alu_takes_carry(u32 function) {
  return function == 2 || function == 6 || function == 10;
}

// The ALU's result of `function` on x and y with carry in c, and the ASTAT bits that it sets
// (AZ, AN, AV, AC, and AS for ABS); the result alone where the flags are not used.
[[gnu::always_inline]] inline u32 alu_result(u32 function, u32 x, u32 y, u32 c, u32& flags) {
  u32 r = 0, av = 0, ac = 0, as = 0;
  switch (function & 15) {
    case 0: r = y; break;  // PASS Y
    case 1:                // Y + 1
      r = y + 1;
      av = y == 0x7fff;
      ac = y == 0xffff;
      break;
    case 2: {  // X + Y + C
      const u32 sum = y + c, t = x + sum;
      r = t;
      av = add_overflow(x, sum, t);
      ac = bit(t, 16);
      break;
    }
    case 3: {  // X + Y
      const u32 t = x + y;
      r = t;
      av = add_overflow(x, y, t);
      ac = bit(t, 16);
      break;
    }
    case 4: r = ~y; break;  // NOT Y
    case 5:                 // -Y
      r = 0u - y;
      av = y == 0x8000;
      ac = y == 0;
      break;
    case 6: {  // X - Y + C - 1
      const u32 t = x - y + c - 1;
      r = t;
      av = sub_overflow(x, y, t);
      ac = x + c > y;
      break;
    }
    case 7: {  // X - Y
      const u32 t = x - y;
      r = t;
      av = sub_overflow(x, y, t);
      ac = x >= y;
      break;
    }
    case 8:  // Y - 1
      r = y - 1;
      av = y == 0x8000;
      ac = y == 0;
      break;
    case 9: {  // Y - X
      const u32 t = y - x;
      r = t;
      av = sub_overflow(x, y, t);
      ac = y >= x;
      break;
    }
    case 10: {  // Y - X + C - 1
      const u32 t = y - x + c - 1;
      r = t;
      av = sub_overflow(x, y, t);
      ac = y + c > x;
      break;
    }
    case 11: r = ~x; break;     // NOT X
    case 12: r = x & y; break;  // AND
    case 13: r = x | y; break;  // OR
    case 14: r = x ^ y; break;  // XOR
    case 15:                    // ABS X: AS records the operand's sign
      as = bit(x, 15);
      r = as ? 0u - x : x;
      av = x == 0x8000;
      break;
  }
  r &= 0xffff;
  flags = (r == 0 ? kAZ : 0) | (bit(r, 15) ? kAN : 0) | (av ? kAV : 0) | (ac ? kAC : 0) |
          (as ? kAS : 0);
  return r;
}

}  // namespace units

// Outside the AV latch and AR saturation, which look at the flags at once, an operation other
// than ABS (whose AS the next one keeps) leaves its flags to be formed where they are read.
template <bool kModesOff>
[[gnu::always_inline]] inline bool Adsp2105::alu_defers(Operation o) const {
  return (o.function & 15) != 15 && (kModesOff || !(state.mstat & (kAvLatch | kArSaturate)));
}

// The result of an operation that alu_defers(), which keeps its operands and carry in for its
// flags. The carry is looked at only by the functions that add it.
[[gnu::always_inline]] inline u32 Adsp2105::alu_deferred(Operation o) {
  State& s = state;
  const u32 function = o.function & 15;
  const u32 x = s.regs.r[o.x];
  const u32 y = s.regs.r[o.y];
  u32 c = 0;
  if (alu_takes_carry(function)) {
    settle_alu();
    c = bit(s.astat, 3);
  }
  pending_alu = {u16(x), u16(y), kAluPending | c << 4 | function};
  u32 flags = 0;
  return alu_result(function, x, y, c, flags);
}

[[gnu::always_inline]] inline u32 Adsp2105::alu(Operation o) {
  if (alu_defers<false>(o)) return alu_deferred(o);
  State& s = state;
  const u32 function = o.function & 15;
  const u32 x = s.regs.r[o.x];
  const u32 y = s.regs.r[o.y];
  if (alu_takes_carry(function)) settle_alu();
  const u32 c = bit(s.astat, 3);
  u32 flags = 0;
  // A pending operation's flags are all replaced here: none is pending in the AV latch mode
  // (whose start forms them), and the pending one left AS as it was.
  pending_alu.function = 0;
  const u32 r = alu_result(function, x, y, c, flags);
  const u32 keep = function == 15 ? s.astat_keep & ~kAS : s.astat_keep;
  s.astat = (s.astat & keep) | flags;
  return r;
}


template <bool kModesOff>
[[gnu::always_inline]] inline void Adsp2105::alu_op_ar(Operation o) {
  if (alu_defers<kModesOff>(o)) [[likely]] {
    state.regs.r[AR] = u16(alu_deferred(o));
    return;
  }
  u32 r = alu(o);
  // AR saturation looks at the updated ASTAT, so a latched AV keeps saturating.
  if ((state.mstat & kArSaturate) && (state.astat & kAV)) r = (state.astat & kAC) ? 0x8000 : 0x7fff;
  state.regs.r[AR] = u16(r);
}

template <bool kModesOff>
[[gnu::always_inline]] inline void Adsp2105::alu_op_af(Operation o) {
  state.regs.r[AF] = u16(alu_defers<kModesOff>(o) ? alu_deferred(o) : alu(o));
}

inline void Adsp2105::divs(u32 op) {
  State& s = state;
  Bank& b = s.regs;
  const u32 x = b.r[kAluX[(op >> 8) & 7]];
  const u32 y = b.r[kAluY[(op >> 11) & 3]];
  const u32 ay0 = b.r[AY0];
  const u32 aq = bit(x ^ y, 15);
  b.r[AF] = u16(y << 1 | bit(ay0, 15));
  b.r[AY0] = u16(ay0 << 1 | aq);
  s.astat = (s.astat & ~kAQ) | (aq ? kAQ : 0);
}

inline void Adsp2105::divq(u32 op) {
  State& s = state;
  Bank& b = s.regs;
  const u32 x = b.r[kAluX[(op >> 8) & 7]];
  const u32 ay0 = b.r[AY0];
  const u32 r = ((s.astat & kAQ) ? b.r[AF] + x : b.r[AF] - x) & 0xffff;
  const u32 aq = bit(x ^ r, 15);
  b.r[AF] = u16(r << 1 | bit(ay0, 15));
  b.r[AY0] = u16(ay0 << 1 | (aq ^ 1));
  s.astat = (s.astat & ~kAQ) | (aq ? kAQ : 0);
}

// ---------------------------------------------------------------------------------------------
// Multiplier-accumulator.

namespace units {

// The product of the operands, each signed or unsigned as the function says, formed in 32
// bits, doubled in fractional mode (wrapping within 32 bits) and sign-extended. p receives
// the 32 bits, which rounding looks at.
template <bool kXSigned, bool kYSigned>
inline u64 mac_product(u32 x, u32 y, u32 mstat, u32& p) {
  const u32 xv = kXSigned ? u32(s32(s16(x))) : x;
  const u32 yv = kYSigned ? u32(s32(s16(y))) : y;
  p = (xv * yv) << ((mstat & kIntegerMode) ? 0 : 1);
  return u64(s64(s32(p)));
}

enum class Acc { Set, Add, Sub };

// MR0 and MR1 lie next to each other in a bank, so on a little-endian host they form bits 0-31
// of MR, loaded and stored in one piece, and MR2 its bits 32-47.
static_assert(MR1 == MR0 + 1);

// MR sign-extended from bit 47.
inline u64 load_mr(const Bank& b) {
  if constexpr (std::endian::native == std::endian::little) {
    u32 low;
    std::memcpy(&low, &b.r[MR0], sizeof low);
    return u64(s64(s16(b.r[MR2]))) << 32 | low;
  } else {
    return u64(s64(s16(b.r[MR2]))) << 32 | u64(b.r[MR1]) << 16 | b.r[MR0];
  }
}

// MR0, MR1, MR2 := bits 0-15, 16-31, 32-47 of v, in the pieces that load_mr() loads.
inline void store_mr(Bank& b, u64 v) {
  if constexpr (std::endian::native == std::endian::little) {
    const u32 low = u32(v);
    std::memcpy(&b.r[MR0], &low, sizeof low);
  } else {
    b.r[MR0] = u16(v);
    b.r[MR1] = u16(v >> 16);
  }
  b.r[MR2] = u16(v >> 32);
}

// One multiplier function: the product, MR plus it or MR minus it, optionally rounded (RND:
// add 0x8000; a product ending in exactly 0x8000 rounds to the even value).
template <bool kXSigned, bool kYSigned, Acc kAcc, bool kRnd>
inline u64 mac_value(u32 x, u32 y, u32 mstat, u64 mr) {
  u32 p;
  const u64 product = mac_product<kXSigned, kYSigned>(x, y, mstat, p);
  u64 v = kAcc == Acc::Set ? product : kAcc == Acc::Add ? mr + product : mr - product;
  if (kRnd) {
    v += 0x8000;
    if ((p & 0xffff) == 0x8000) v &= ~u64(0x10000);
  }
  return v;
}

}  // namespace units

namespace units {

// The multiplier's result for function 1-15 (0, no operation, leaves MR and MF as they are).
[[gnu::always_inline]] inline u64 mac_result(u32 function, u32 x, u32 y, u32 ms, u64 mr) {
  switch (function & 15) {
    case 1: return mac_value<true, true, Acc::Set, true>(x, y, ms, mr);      // X * Y (RND)
    case 2: return mac_value<true, true, Acc::Add, true>(x, y, ms, mr);      // MR + X * Y (RND)
    case 3: return mac_value<true, true, Acc::Sub, true>(x, y, ms, mr);      // MR - X * Y (RND)
    case 4: return mac_value<true, true, Acc::Set, false>(x, y, ms, mr);     // X * Y (SS)
    case 5: return mac_value<true, false, Acc::Set, false>(x, y, ms, mr);    // X * Y (SU)
    case 6: return mac_value<false, true, Acc::Set, false>(x, y, ms, mr);    // X * Y (US)
    case 7: return mac_value<false, false, Acc::Set, false>(x, y, ms, mr);   // X * Y (UU)
    case 8: return mac_value<true, true, Acc::Add, false>(x, y, ms, mr);     // MR + X * Y (SS)
    case 9: return mac_value<true, false, Acc::Add, false>(x, y, ms, mr);    // MR + X * Y (SU)
    case 10: return mac_value<false, true, Acc::Add, false>(x, y, ms, mr);   // MR + X * Y (US)
    case 11: return mac_value<false, false, Acc::Add, false>(x, y, ms, mr);  // MR + X * Y (UU)
    case 12: return mac_value<true, true, Acc::Sub, false>(x, y, ms, mr);    // MR - X * Y (SS)
    case 13: return mac_value<true, false, Acc::Sub, false>(x, y, ms, mr);   // MR - X * Y (SU)
    case 14: return mac_value<false, true, Acc::Sub, false>(x, y, ms, mr);   // MR - X * Y (US)
    default: return mac_value<false, false, Acc::Sub, false>(x, y, ms, mr);  // MR - X * Y (UU)
  }
}

// MV for a result stored to MR: bits 31 to 39 are not all equal, so adding 1 to them leaves
// more than bit 0 or carries out of them. MR keeps those bits, so MV is formed from MR itself
// where it is read (Adsp2105::mv_pending).
constexpr u32 mac_overflow(u64 v) { return ((u32(v >> 31) + 1) & 0x1ff) > 1 ? kMV : 0; }

}  // namespace units

template <bool kModesOff>
[[gnu::always_inline]] inline void Adsp2105::mac(Operation o, bool to_mr) {
  if ((o.function & 15) == 0) return;  // no operation
  State& s = state;
  Bank& b = s.regs;
  const u32 mstat = kModesOff ? 0 : s.mstat;
  const u64 v = mac_result(o.function, b.r[o.x], b.r[o.y], mstat, load_mr(b));
  if (to_mr) {
    store_mr(b, v);
    mv_pending = true;
  } else {
    b.r[MF] = u16(v >> 16);
  }
}

template <bool kModesOff>
[[gnu::always_inline]] inline void Adsp2105::mac_op_mr(Operation o) {
  mac<kModesOff>(o, true);
}
template <bool kModesOff>
[[gnu::always_inline]] inline void Adsp2105::mac_op_mf(Operation o) {
  mac<kModesOff>(o, false);
}

// ---------------------------------------------------------------------------------------------
// Shifter.

[[gnu::always_inline]] inline void Adsp2105::shift(u32 xop, u32 function, int c,
                                                   bool exponents) {
  State& s = state;
  Bank& b = s.regs;
  const u32 x = b.r[xop];
  const s32 xs = s16(x);
  if (function >= 12) {
    if (!exponents) return;
    const int n = std::countl_zero(u32(xs ^ (xs >> 15)));  // leading non-magnitude bits
    const u32 sign = bit(x, 15);
    const s32 se = s8(b.r[SE]);
    switch (function) {
      case 12:  // EXP (HI)
        s.astat = (s.astat & ~kSS) | (sign ? kSS : 0);
        b.r[SE] = u16(17 - n);
        break;
      case 13:  // EXP (HIX): an overflowed value needs a shift right by one
        settle_alu();
        if (s.astat & kAV) {
          s.astat = (s.astat & ~kSS) | (sign ? 0 : kSS);
          b.r[SE] = 1;
        } else {
          s.astat = (s.astat & ~kSS) | (sign ? kSS : 0);
          b.r[SE] = u16(17 - n);
        }
        break;
      case 14:  // EXP (LO): only continues an upper word that was all sign bits
        if (se == -15) {
          const u32 g = x ^ ((s.astat & kSS) ? 0xffffu : 0u);
          b.r[SE] = u16(1 - std::countl_zero(g));
        }
        break;
      default: {  // EXPADJ: SB keeps the largest exponent of a block
        const s32 sb = s16(b.r[SB]);
        if (u32(n - 17) < u32(-sb)) b.r[SB] = u16(17 - n);
        break;
      }
    }
    return;
  }
  const u32 hi = x << 16;
  u32 v = 0;
  switch (function >> 1) {
    case 0:  // LSHIFT (HI)
      if (c <= 0)
        v = c < -31 ? 0 : hi >> -c;
      else
        v = c >= 32 ? 0 : hi << c;
      break;
    case 1:  // LSHIFT (LO)
      if (c <= 0)
        v = c < -31 ? 0 : x >> -c;
      else
        v = c >= 32 ? 0 : x << c;
      break;
    case 2:  // ASHIFT (HI)
      if (c <= 0)
        v = c < -31 ? u32(xs >> 31) : u32(s32(hi) >> -c);
      else
        v = c >= 32 ? 0 : hi << c;
      break;
    case 3:  // ASHIFT (LO)
      if (c <= 0)
        v = u32(xs >> (-c < 31 ? -c : 31));
      else
        v = c >= 32 ? 0 : u32(xs) << c;
      break;
    case 4:  // NORM (HI): a positive count brings AC in at the top
      settle_alu();
      if (c <= 0)
        v = c < -31 ? 0 : hi << -c;
      else
        v = u32(s32(bit(s.astat, 3) << 31 | x << 15) >> ((c - 1) & 31));
      break;
    default:  // NORM (LO)
      if (c <= 0)
        v = c < -31 ? 0 : x << -c;
      else
        v = c >= 32 ? 0 : x >> c;
      break;
  }
  if (function & 1) v |= u32(b.r[SR1]) << 16 | b.r[SR0];  // the OR forms
  b.r[SR0] = u16(v);
  b.r[SR1] = u16(v >> 16);
}

[[gnu::always_inline]] inline void Adsp2105::shift_op(u32 x, u32 function) {
  shift(x, function, s8(state.regs.r[SE]), true);
}
[[gnu::always_inline]] inline void Adsp2105::shift_op_imm(u32 x, u32 function, u32 op) {
  shift(x, function, s8(op & 0xff), false);
}

}  // namespace adsp
