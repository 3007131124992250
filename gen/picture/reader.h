// The bit reader's one-bit take, carried inline by the bodies that consume single bits: s0 loses
// its bit 0 (which the body has copied before), s2 counts it, and a take with no bit buffered
// refills s0 from the 8 bytes at s1. Eight instruction lines from `pc`; `after` names the label
// that the branch over the refill lands on, unique in the body.
#pragma once

#include "gen/guest.h"

namespace vt::gen {

// The take's lines that always run (the count, the branch over the refill with the shift in its
// slot), then the refill's five.
inline constexpr u32 kTakeBitLines = 3;
inline constexpr u32 kRefillLines = 5;
// Line k of the refill of the take at `pc`.
constexpr u32 refill_line(u32 pc, u32 k) { return pc + 4 * (kTakeBitLines + k); }

}  // namespace vt::gen

#define VT_PICTURE_TAKE_BIT(pc, after)                              \
  VT_I_AT(pc) addi(s2, s2, 1);                                      \
  VT_BRANCH_AT((pc) + 4, blez(s2), dsrl(s0, s0, 1), goto after)     \
  VT_I_AT(::vt::gen::refill_line(pc, 0)) ldl(s0, 7, s1);            \
  VT_I_AT(::vt::gen::refill_line(pc, 1)) ldr(s0, 0, s1);            \
  VT_I_AT(::vt::gen::refill_line(pc, 2)) addi(s1, s1, 7);           \
  VT_I_AT(::vt::gen::refill_line(pc, 3)) dsrlv(s0, s0, s2);         \
  VT_I_AT(::vt::gen::refill_line(pc, kRefillLines - 1)) addi(s2, s2, -56); \
  flush();                                                          \
  after : __attribute__((unused));
