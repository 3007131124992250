// The operands of translated code: register names, sign extension, the immediates checked where
// they are written, and the constant RAM addresses proven at compile time.
#pragma once

#include <initializer_list>

#include "runtime/ram_map.h"
#include "runtime/runtime.h"

#define VT_INLINE inline __attribute__((always_inline))
#define VT_INLINE_LAMBDA __attribute__((always_inline))

namespace vt::kit {

// Sign extension of a 32-bit result to the 64-bit register (the runtime's, one for both).
using vt::sx32;
// A byte or halfword sign-extended to 32 bits, as LB and LH load it.
constexpr u32 sx8(u8 v) { return static_cast<u32>(static_cast<s32>(static_cast<s8>(v))); }
constexpr u32 sx16(u16 v) { return static_cast<u32>(static_cast<s32>(static_cast<s16>(v))); }

// The coprocessor 0 registers by number (7 and 21 to 25, 31 are reserved).
enum Cop0 : u32 {
  Index = 0,
  Random = 1,
  EntryLo0 = 2,
  EntryLo1 = 3,
  ContextReg = 4,  // Context, named so that it does not hide vt::Context
  PageMask = 5,
  Wired = 6,
  BadVAddr = 8,
  Count = 9,
  EntryHi = 10,
  Compare = 11,
  Status = 12,
  Cause = 13,
  EPC = 14,
  PRId = 15,
  Config = 16,
  LLAddr = 17,
  WatchLo = 18,
  WatchHi = 19,
  XContext = 20,
  ECC = 26,
  CacheErr = 27,
  TagLo = 28,
  TagHi = 29,
  ErrorEPC = 30,
};

// What every Cpu names, whatever it holds: the registers, and the transfer of a block
// (gen/kit/control.h).
struct Transfer;
class CpuBase {
 public:
  // The general and floating-point registers by their ABI names: bare inside a routine's body,
  // and in the rest of the translated code too (gen/guest.h brings them into vt::gen).
  enum Reg : u8 {
    zero, at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
    s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra,
  };
  enum Fpr : u8 {
    f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15,
    f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31,
  };
  using Transfer = kit::Transfer;
};
using Reg = CpuBase::Reg;
using Fpr = CpuBase::Fpr;

// The set of general registers a routine holds in host locals, one bit per register.
constexpr u32 held_set(std::initializer_list<Reg> regs) {
  u32 set = 0;
  for (const Reg x : regs) {
    if (x == CpuBase::zero) throw "register zero is never held";
    set |= 1u << x;
  }
  return set;
}

// Immediates checked where they are written: an instruction line with a value its field cannot
// hold does not compile.
struct Simm16 {
  s32 value;
  consteval Simm16(s32 v) : value(v) {
    if (v < -32768 || v > 32767) throw "signed 16-bit immediate out of range";
  }
};
struct Uimm16 {
  u32 value;
  consteval Uimm16(s64 v) : value(static_cast<u32>(v)) {
    if (v < 0 || v > 0xffff) throw "unsigned 16-bit immediate out of range";
  }
};
struct Shamt {
  u32 value;
  consteval Shamt(s32 v) : value(static_cast<u32>(v)) {
    if (v < 0 || v > 31) throw "shift amount out of range";
  }
};

// A guest address proven at compile time, on the map of guest RAM, to lie inside one of the two
// RAMs through kseg0 or kseg1 and to be aligned for an access of N bytes; only such addresses
// take the unchecked path.
template <u32 N>
struct Ram {
  u32 address;
  u32 offset;  // into the selected RAM vector
  bool dram;
  consteval Ram(u64 a) : address(static_cast<u32>(a)), offset(0), dram(false) {
    if (a > 0xffffffffu) throw "not a 32-bit guest address";
    if ((a & (N - 1)) != 0) throw "misaligned constant RAM address";
    // Which RAM, by the map's mask and compare of each: GCC's null-pointer checks (part of
    // -fsanitize=undefined) leave a comparison of a RAM's address, as kseg_spot gives it, no
    // constant in a consteval function.
    const u32 address32 = static_cast<u32>(a);
    dram = (address32 & kseg_mask(kDram)) == kseg_match(kDram);
    if (!dram && (address32 & kseg_mask(kSram)) != kseg_match(kSram)) throw "constant address outside both RAMs";
    offset = address32 & ((dram ? kDram : kSram).size - 1);
  }
};

// Whether `value` is one of the values listed (the return addresses of local calls, say).
constexpr bool one_of(u32) { return false; }
template <typename... Rest>
constexpr bool one_of(u32 value, u32 first, Rest... rest) {
  return value == first || one_of(value, static_cast<u32>(rest)...);
}
// Whether `value` is in the constant table `table` (the targets a register jump lands on).
template <class Table>
constexpr bool listed_in(u32 value, const Table& table) {
  for (const u32 entry : table) {
    if (entry == value) return true;
  }
  return false;
}

}  // namespace vt::kit
