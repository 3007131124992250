// The kit's instruction helpers one at a time: a table of cases (registers in, one instruction,
// registers, HI/LO and fault out), run by one runner that names each differing field.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_instructions_test {

using vt::Context;
using vt::u32;
using vt::u64;
using C = vt::kit::Cpu;

// Runs the Cpu helpers directly from C++ rather than through a routine. Table cases share one
// parameterised test: it seeds registers, HI/LO and two memory words, takes a snapshot of the
// registers, runs the case's lambda between step() and flush(), then compares the outcome. The
// float and bulk tests bypass the table and call several helpers in a row on one Cpu, so later
// checks build on the state that earlier calls left. The bulk tests also use the board's log to
// tell accesses that stayed in RAM from those that reached the board. Each Cpu here is constructed
// at kPc.
constexpr u32 kPc = 0x80004000;

// Serves both directions: a value to load before the instruction, or one to expect after it.
// Values are full 64-bit register contents, so a 32-bit result has to be written out with its
// extension.
struct RegValue {
  C::Reg reg;
  u64 value;
};

// Cases are brace-initialised by position, so the field order matters: in a row ending {}, {}, {},
// Fault, the empty braces are out, hi and lo. Adding a field anywhere but at the end shifts the
// existing rows.
struct Case {
  const char* name;
  std::vector<RegValue> in;
  std::function<void(C&)> op;
  std::vector<RegValue> out;  // registers not named must not change
  // Left empty, HI and LO are not compared at all, unlike registers, whose omission from out means
  // they must stay unchanged.
  std::optional<u64> hi = std::nullopt;
  std::optional<u64> lo = std::nullopt;
  std::optional<vt::Fault> fault = std::nullopt;
  // Compared on every expected fault, so the default also asserts that faults without an address,
  // such as Overflow or Trap, report 0.
  u32 fault_address = 0;
  // Checked only when no fault is raised. The charge belongs to the block and not to each helper
  // call: store_then_load_doubleword calls two helpers and still expects 1.
  u32 cycles = 1;  // added by the instruction's block
};

// GoogleTest prints a parameter through this operator. The suites are instantiated without a name
// generator, so tests are numbered and this is what shows the case's name.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Sixteen zero-padded digits plus the terminator fit in the 24 bytes. Comparing strings instead of
// numbers makes a failed HI/LO check print in hex.
std::string hex(u64 v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

class Instruction : public vt::harness::GuestTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Instruction, DoesExactlyWhatTheGuestDoes) {
  const Case& c = GetParam();
  // Recognisable values that the divide-by-zero cases expect to find untouched and that mfhi_mflo
  // expects to read back.
  ctx.hi = 0x1111;
  ctx.lo = 0x2222;
  for (const RegValue& r : c.in) ctx.gpr[r.reg] = r.value;
  // The Memory cases read these two words. Bytes are little-endian: offset 3 of the first word
  // holds 0x89 and offset 0 holds 0xef, which is why lb at offset 3 yields 0x89 sign-extended.
  poke32(0x80000200, 0x89abcdef);
  poke32(0x88000400, 0x01020304);
  u64 expected[32];
  // The snapshot is taken after the inputs are loaded, so an input register that the instruction
  // should leave alone is expected to keep its input value.
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(expected));
  for (const RegValue& r : c.out) expected[r.reg] = r.value;
  const u64 start = ctx.cycles;
  std::optional<vt::GuestFault> fault;
  try {
    C cpu(ctx, 0, kPc);
    // step() opens the block whose cycles are measured, and flush() comes last so that ctx.cycles
    // is complete when it is compared. A helper that throws skips flush(), so the cycle check is
    // confined to the branch without a fault.
    cpu.step(kPc);
    c.op(cpu);
    cpu.flush();
  } catch (const vt::GuestFault& f) {
    fault = f;
  }
  // Runs for faulting cases too, which proves that a fault leaves the destination alone:
  // add_overflow_faults_and_keeps_rd starts v0 at 9 and must still find 9.
  EXPECT_TRUE(vt::harness::same_registers(expected, ctx.gpr));
  if (c.hi) {
    EXPECT_EQ(hex(ctx.hi), hex(*c.hi)) << "hi";
  }
  if (c.lo) {
    EXPECT_EQ(hex(ctx.lo), hex(*c.lo)) << "lo";
  }
  // Must be an ASSERT: the lines below dereference c.fault on the strength of the two sides
  // agreeing.
  ASSERT_EQ(fault.has_value(), c.fault.has_value());
  if (fault) {
    EXPECT_EQ(fault->kind, *c.fault);
    EXPECT_EQ(fault->pc, kPc);
    EXPECT_EQ(fault->address, c.fault_address);
  } else {
    EXPECT_EQ(ctx.cycles - start, c.cycles);
  }
}

// The 32-bit value 0x80000000 as a 64-bit register holds it, sign-extended. It is both the most
// negative word and the result of 0x7fffffff + 1 in addiu.
constexpr u64 kNeg = 0xffffffff80000000u;

// The pairs matter: addiu wraps 0x7fffffff + 1 to kNeg where addi faults on the same operands. For
// sltiu the immediate -1 is sign-extended first and then compared unsigned, so 5 is less than 2^64
// - 1 and the result is 1.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Instruction, ::testing::Values(
    Case{"addiu_sign_extends", {{C::t0, 0x7fffffff}}, [](C& c) { c.addiu(C::v0, C::t0, 1); }, {{C::v0, kNeg}}},
    Case{"addiu_ignores_upper_half", {{C::t0, 0x123456789}}, [](C& c) { c.addiu(C::v0, C::t0, -1); }, {{C::v0, 0x23456788}}},
    Case{"addu_wraps", {{C::t0, 0xffffffff}, {C::t1, 2}}, [](C& c) { c.addu(C::v0, C::t0, C::t1); }, {{C::v0, 1}}},
    Case{"subu", {{C::t0, 0}, {C::t1, 1}}, [](C& c) { c.subu(C::v0, C::t0, C::t1); }, {{C::v0, ~u64{0}}}},
    Case{"lui", {}, [](C& c) { c.lui(C::v0, 0x8000); }, {{C::v0, kNeg}}},
    Case{"write_to_zero_is_dropped", {{C::t0, 5}}, [](C& c) { c.addu(C::zero, C::t0, C::t0); }, {}},
    Case{"add_overflow_faults_and_keeps_rd", {{C::t0, 0x7fffffff}, {C::t1, 1}, {C::v0, 9}},
         [](C& c) { c.add(C::v0, C::t0, C::t1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"add_negative_overflow", {{C::t0, kNeg}, {C::t1, ~u64{0}}},
         [](C& c) { c.add(C::v0, C::t0, C::t1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"add_in_range", {{C::t0, kNeg}, {C::t1, 1}}, [](C& c) { c.add(C::v0, C::t0, C::t1); }, {{C::v0, kNeg + 1}}},
    Case{"addi_overflow", {{C::t0, 0x7fffffff}}, [](C& c) { c.addi(C::v0, C::t0, 1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"sub_overflow", {{C::t0, kNeg}, {C::t1, 1}}, [](C& c) { c.sub(C::v0, C::t0, C::t1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"dadd_overflow", {{C::t0, 0x7fffffffffffffff}, {C::t1, 1}},
         [](C& c) { c.dadd(C::v0, C::t0, C::t1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"daddi_overflow", {{C::t0, 0x7fffffffffffffff}}, [](C& c) { c.daddi(C::v0, C::t0, 1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"dsub_overflow", {{C::t0, 0x8000000000000000}, {C::t1, 1}},
         [](C& c) { c.dsub(C::v0, C::t0, C::t1); }, {}, {}, {}, vt::Fault::Overflow},
    Case{"daddu_64_bits", {{C::t0, 0xffffffff}, {C::t1, 1}}, [](C& c) { c.daddu(C::v0, C::t0, C::t1); }, {{C::v0, 0x100000000}}},
    Case{"slt_is_signed_64", {{C::t0, ~u64{0}}, {C::t1, 0}}, [](C& c) { c.slt(C::v0, C::t0, C::t1); }, {{C::v0, 1}}},
    Case{"sltu_is_unsigned_64", {{C::t0, ~u64{0}}, {C::t1, 0}}, [](C& c) { c.sltu(C::v0, C::t0, C::t1); }, {{C::v0, 0}}},
    Case{"sltiu_sign_extends_its_immediate", {{C::t0, 5}}, [](C& c) { c.sltiu(C::v0, C::t0, -1); }, {{C::v0, 1}}},
    Case{"slti", {{C::t0, ~u64{0}}}, [](C& c) { c.slti(C::v0, C::t0, 0); }, {{C::v0, 1}}},
    Case{"andi_zero_extends", {{C::t0, ~u64{0}}}, [](C& c) { c.andi(C::v0, C::t0, 0x8001); }, {{C::v0, 0x8001}}},
    Case{"ori_keeps_upper_bits", {{C::t0, kNeg}}, [](C& c) { c.ori(C::v0, C::t0, 0xffff); }, {{C::v0, kNeg | 0xffff}}},
    Case{"nor", {{C::t0, 0xff}, {C::t1, 0xff00}}, [](C& c) { c.nor(C::v0, C::t0, C::t1); }, {{C::v0, ~u64{0xffff}}}}));

// Variable shifts use only the low bits of the count: 33 & 31 = 1 gives 2 for sllv, and 104 & 63 =
// 40 for dsllv. The "32" forms add 32 to the amount, so dsra32 and dsrl32 by 31 shift by 63 and
// leave just copies of the top bit, or that bit alone.
INSTANTIATE_TEST_SUITE_P(Shifts, Instruction, ::testing::Values(
    Case{"sll_sign_extends", {{C::t0, 1}}, [](C& c) { c.sll(C::v0, C::t0, 31); }, {{C::v0, kNeg}}},
    Case{"srl_works_on_the_low_word", {{C::t0, ~u64{0}}}, [](C& c) { c.srl(C::v0, C::t0, 4); }, {{C::v0, 0x0fffffff}}},
    Case{"sra", {{C::t0, kNeg}}, [](C& c) { c.sra(C::v0, C::t0, 4); }, {{C::v0, 0xfffffffff8000000}}},
    Case{"sllv_masks_to_five_bits", {{C::t0, 1}, {C::t1, 33}}, [](C& c) { c.sllv(C::v0, C::t0, C::t1); }, {{C::v0, 2}}},
    Case{"srav_masks_to_five_bits", {{C::t0, kNeg}, {C::t1, 0xffffffe0 + 31}},
         [](C& c) { c.srav(C::v0, C::t0, C::t1); }, {{C::v0, ~u64{0}}}},
    Case{"dsllv_masks_to_six_bits", {{C::t0, 1}, {C::t1, 64 + 40}}, [](C& c) { c.dsllv(C::v0, C::t0, C::t1); }, {{C::v0, u64{1} << 40}}},
    Case{"dsra32", {{C::t0, 0x8000000000000000}}, [](C& c) { c.dsra32(C::v0, C::t0, 31); }, {{C::v0, ~u64{0}}}},
    Case{"dsrl32", {{C::t0, 0x8000000000000000}}, [](C& c) { c.dsrl32(C::v0, C::t0, 31); }, {{C::v0, 1}}}));

// LO receives the quotient and HI the remainder, so -7 / 2 gives LO -3 and HI -1. Word forms
// sign-extend each half: multu of 0xffffffff by 2 is 0x1fffffffe, giving HI 1 and LO
// 0xfffffffffffffffe. The minimum divided by -1 needs its own cases because that quotient
// overflows and is undefined in plain C++ division.
INSTANTIATE_TEST_SUITE_P(MultiplyDivide, Instruction, ::testing::Values(
    Case{"mult_signed", {{C::t0, ~u64{0}}, {C::t1, 2}}, [](C& c) { c.mult(C::t0, C::t1); }, {}, ~u64{0}, ~u64{1}},
    Case{"multu_unsigned", {{C::t0, ~u64{0}}, {C::t1, 2}}, [](C& c) { c.multu(C::t0, C::t1); }, {}, 1, ~u64{1}},
    Case{"mult_high_word_sign_extends", {{C::t0, 0x40000000}, {C::t1, 4}}, [](C& c) { c.mult(C::t0, C::t1); }, {}, 1, 0},
    Case{"div_truncates_toward_zero", {{C::t0, static_cast<u64>(-7)}, {C::t1, 2}}, [](C& c) { c.div(C::t0, C::t1); },
         {}, ~u64{0}, static_cast<u64>(-3)},
    Case{"div_by_zero_leaves_hi_lo", {{C::t0, 7}, {C::t1, 0}}, [](C& c) { c.div(C::t0, C::t1); }, {}, 0x1111, 0x2222},
    Case{"divu_by_zero_leaves_hi_lo", {{C::t0, 7}, {C::t1, 0}}, [](C& c) { c.divu(C::t0, C::t1); }, {}, 0x1111, 0x2222},
    Case{"div_min_by_minus_one", {{C::t0, kNeg}, {C::t1, ~u64{0}}}, [](C& c) { c.div(C::t0, C::t1); }, {}, 0, kNeg},
    Case{"divu_large", {{C::t0, ~u64{0}}, {C::t1, 2}}, [](C& c) { c.divu(C::t0, C::t1); }, {}, 1, 0x7fffffff},
    Case{"ddiv_min_by_minus_one", {{C::t0, 0x8000000000000000}, {C::t1, ~u64{0}}}, [](C& c) { c.ddiv(C::t0, C::t1); },
         {}, 0, 0x8000000000000000},
    Case{"ddivu_by_zero_leaves_hi_lo", {{C::t0, 7}, {C::t1, 0}}, [](C& c) { c.ddivu(C::t0, C::t1); }, {}, 0x1111, 0x2222},
    Case{"mfhi_mflo", {}, [](C& c) { c.mfhi(C::v0); c.mflo(C::v1); }, {{C::v0, 0x1111}, {C::v1, 0x2222}}},
    Case{"hi_lo_read_by_value_after_a_signed_product", {{C::t0, static_cast<u64>(-3)}, {C::t1, 5}},
         [](C& c) {
           // -3 * 5 = -15, so the low value is -15 and the high one is all sign bits. The case
           // checks both what the accessors return and what is left in HI/LO after the flush.
           c.mult(C::t0, C::t1);
           c.set64(C::v0, c.hi_value());
           c.set64(C::v1, c.lo_value());
         },
         {{C::v0, ~u64{0}}, {C::v1, static_cast<u64>(-15)}}, ~u64{0}, static_cast<u64>(-15)},
    Case{"dmult", {{C::t0, ~u64{0}}, {C::t1, 2}}, [](C& c) { c.dmult(C::t0, C::t1); }, {}, ~u64{0}, ~u64{1}}));

// Addresses are formed in 32 bits: 0x80000210 - 16 reaches the seeded word at 0x80000200. On this
// little-endian layout, lwl at offset 1 puts the word's low half, 0xcdef, into the register's
// upper half and keeps 0x3344 below it.
INSTANTIATE_TEST_SUITE_P(Memory, Instruction, ::testing::Values(
    Case{"lb_sign_extends", {{C::t0, 0xffffffff80000200}}, [](C& c) { c.lb(C::v0, 3, C::t0); }, {{C::v0, 0xffffffffffffff89}}},
    Case{"lbu_zero_extends", {{C::t0, 0xffffffff80000200}}, [](C& c) { c.lbu(C::v0, 3, C::t0); }, {{C::v0, 0x89}}},
    Case{"lh_sign_extends", {{C::t0, 0xffffffff80000200}}, [](C& c) { c.lh(C::v0, 2, C::t0); }, {{C::v0, 0xffffffffffff89ab}}},
    Case{"lw_through_kseg1", {{C::t0, 0xffffffffa0000200}}, [](C& c) { c.lw(C::v0, 0, C::t0); }, {{C::v0, 0xffffffff89abcdef}}},
    Case{"lwu", {{C::t0, 0xffffffff80000200}}, [](C& c) { c.lwu(C::v0, 0, C::t0); }, {{C::v0, 0x89abcdef}}},
    Case{"lw_constant_dram", {}, [](C& c) { c.lw(C::v0, 0x88000400); }, {{C::v0, 0x01020304}}},
    Case{"lbu_constant_sram", {}, [](C& c) { c.lbu(C::v0, 0xa0000203); }, {{C::v0, 0x89}}},
    Case{"lh_misaligned_faults", {{C::t0, 0xffffffff80000201}, {C::v0, 5}}, [](C& c) { c.lh(C::v0, 0, C::t0); },
         {}, {}, {}, vt::Fault::AddressLoad, 0x80000201},
    Case{"sw_outside_every_segment_faults", {{C::t0, 0x1000}}, [](C& c) { c.sw(C::t0, 0, C::t0); },
         {}, {}, {}, vt::Fault::BadAddress, 0x1000},
    Case{"lw_negative_offset_wraps_in_32_bits", {{C::t0, 0xffffffff80000210}}, [](C& c) { c.lw(C::v0, -16, C::t0); },
         {{C::v0, 0xffffffff89abcdef}}},
    Case{"lwl_merges", {{C::t0, 0xffffffff80000200}, {C::v0, 0x11223344}}, [](C& c) { c.lwl(C::v0, 1, C::t0); },
         {{C::v0, 0xffffffffcdef3344}}},
    Case{"store_then_load_doubleword", {{C::t0, 0xffffffff80000300}, {C::t1, 0x0123456789abcdef}},
         [](C& c) { c.sd(C::t1, 8, C::t0); c.ld(C::v0, 8, C::t0); }, {{C::v0, 0x0123456789abcdef}}}));

// tltiu compares all ones with 0: unsigned it is not less, so no trap, whereas a signed comparison
// would see -1 < 0 and trap. Reading Cause or Count costs one cycle more than the default.
INSTANTIATE_TEST_SUITE_P(TrapsAndCop0, Instruction, ::testing::Values(
    Case{"teq_traps", {{C::t0, 3}, {C::t1, 3}}, [](C& c) { c.teq(C::t0, C::t1); }, {}, {}, {}, vt::Fault::Trap},
    Case{"tne_does_not", {{C::t0, 3}, {C::t1, 3}}, [](C& c) { c.tne(C::t0, C::t1); }, {}},
    Case{"tltiu_is_unsigned", {{C::t0, ~u64{0}}}, [](C& c) { c.tltiu(C::t0, 0); }, {}},
    Case{"break_faults", {}, [](C& c) { c.break_(); }, {}, {}, {}, vt::Fault::Break},
    Case{"syscall_faults", {}, [](C& c) { c.syscall_(); }, {}, {}, {}, vt::Fault::Syscall},
    Case{"mfc0_prid", {}, [](C& c) { c.mfc0(C::v0, vt::kit::PRId); }, {{C::v0, 0x2020}}},
    Case{"mfc0_cause_costs_two_cycles", {}, [](C& c) { c.mfc0(C::v0, vt::kit::Cause); }, {{C::v0, 0}}, {}, {}, {}, 0, 2},
    Case{"mfc0_count_costs_two_cycles", {}, [](C& c) { c.mfc0(C::v0, vt::kit::Count); }, {{C::v0, 0}}, {}, {}, {}, 0, 2}));

TEST(KitFloat, SinglePrecisionWritesOnlyTheLowWord) {
  Context ctx;
  C c(ctx, 0, kPc);
  // The junk upper half shows that the single-precision operations read just the low word of a
  // source. The one placed in fpr[3] shows that they preserve the destination's upper half.
  ctx.fpr[1] = 0xdeadbeef00000000u | std::bit_cast<u32>(1.5f);
  ctx.fpr[2] = std::bit_cast<u32>(2.25f);
  ctx.fpr[3] = 0x1234567800000000u;
  c.add_s(C::f3, C::f1, C::f2);
  EXPECT_EQ(ctx.fpr[3], 0x1234567800000000u | std::bit_cast<u32>(3.75f));
  c.c_lt_s(C::f1, C::f2);
  EXPECT_TRUE(c.bc1t());
  c.c_lt_s(C::f2, C::f1);
  EXPECT_TRUE(c.bc1f());
  ctx.gpr[C::t0] = static_cast<u64>(-3);
  c.mtc1(C::t0, C::f4);
  c.cvt_s_w(C::f5, C::f4);
  EXPECT_EQ(c.fs(C::f5), -3.0f);
  c.mfc1(C::v0, C::f1);
  // 1.5f is 0x3fc00000 with its top bit clear, so sign extension adds zeros and 0xdeadbeef must
  // not leak through.
  EXPECT_EQ(ctx.gpr[C::v0], static_cast<u64>(std::bit_cast<u32>(1.5f)));
  ctx.fpr[6] = std::bit_cast<u32>(-0.0f);
  c.mfc1(C::v1, C::f6);
  EXPECT_EQ(ctx.gpr[C::v1], 0xffffffff80000000u);  // the low word, sign-extended
  ctx.fpr[7] = std::bit_cast<u32>(2.5f);
  c.cvt_w_s(C::f8, C::f7);
  EXPECT_EQ(c.fw(C::f8), 2u);  // to nearest, ties to even
}

// ---- Bulk copies and fills ----------------------------------------------------------------
class KitBulk : public vt::harness::GuestTest {};

TEST_F(KitBulk, CopyInsideRamMatchesTheGuestLoopIncludingForwardOverlap) {
  write_bytes(0x80000400, {1, 2, 3, 4, 5, 6, 7, 8});
  C c(ctx, 0, kPc);
  // Arguments are destination, source and a count of elements, not bytes: four halfwords make the
  // eight bytes checked below.
  c.copy<vt::u16>(0x88000100, 0x80000400, 4);
  EXPECT_EQ(read_bytes(0x88000100, 8), (std::vector<vt::u8>{1, 2, 3, 4, 5, 6, 7, 8}));
  // A destination one element above the source repeats the first element, as the loop does.
  c.copy<vt::u16>(0x80000402, 0x80000400, 3);
  // Each store is visible to the next load, so the pair 1, 2 spreads forward. A memmove would
  // instead leave 1, 2, 1, 2, 3, 4, 5, 6.
  EXPECT_EQ(read_bytes(0x80000400, 8), (std::vector<vt::u8>{1, 2, 1, 2, 1, 2, 1, 2}));
  // Written through the 0xa0000000 segment and read back through 0x80000000, which reach the same
  // RAM.
  c.fill<vt::u32>(0xa0000500, 0xa1b2c3d4, 2);
  EXPECT_EQ(peek32(0x80000500), 0xa1b2c3d4u);
  EXPECT_EQ(peek32(0x80000504), 0xa1b2c3d4u);
  EXPECT_TRUE(board.log.empty());
}

TEST_F(KitBulk, CopyFaultsAtTheExactElementWithTheEarlierOnesDone) {
  poke32(0x80000600, 0x11111111);
  poke32(0x80000604, 0x22222222);
  poke32(0x80000608, 0x33333333);
  C c(ctx, 0, kPc);
  std::optional<vt::GuestFault> fault;
  try {
    // Page 0 ends at 0xfff: the third element's store leaves it.
    c.copy<u32>(0x00000ff8, 0x80000600, 3);
  } catch (const vt::GuestFault& f) {
    fault = f;
  }
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, vt::Fault::BadAddress);
  // The faulting address is the destination's, 0xff8 + 2 * 4, since the third load from 0x80000608
  // succeeds. The two earlier stores must remain in memory.
  EXPECT_EQ(fault->address, 0x1000u);
  EXPECT_EQ(fault->pc, kPc);
  EXPECT_EQ(peek32(0x00000ff8), 0x11111111u);
  EXPECT_EQ(peek32(0x00000ffc), 0x22222222u);
}

TEST_F(KitBulk, FillThatRunsPastTheRamGoesToTheBoardElementByElement) {
  C c(ctx, 0, kPc);
  c.fill<vt::u16>(0x8007fffc, 0x5a5a, 4);
  EXPECT_EQ(peek16(0x8007fffc), 0x5a5au);
  EXPECT_EQ(peek16(0x8007fffe), 0x5a5au);
  ASSERT_EQ(board.log.size(), 2u);
  // The board sees physical addresses, with the segment bits removed, and one access per halfword
  // instead of a single combined write.
  EXPECT_EQ(board.log[0], (vt::harness::Access{'w', 0x00080000, 2, 0x5a5a, 0}));
  EXPECT_EQ(board.log[1], (vt::harness::Access{'w', 0x00080002, 2, 0x5a5a, 0}));
}

TEST_F(KitBulk, ModifyInPlaceInsideRamAndAcrossItsEnd) {
  write_words(0x88000200, {1, 2, 3});
  C c(ctx, 0, kPc);
  c.modify<u32>(0x88000200, 3, [](u32 v) { return v * 10 + 1; });
  EXPECT_EQ(peek32(0x88000200), 11u);
  EXPECT_EQ(peek32(0x88000208), 31u);
  EXPECT_TRUE(board.log.empty());
  // The last element lies past the small RAM: loaded from and stored to the board.
  poke16(0x8007fffe, 0x0102);
  board.read_value = 0x0707;
  // The first halfword goes from 0x0102 to 0x0103 in RAM. The second is read from the board as
  // 0x0707 and written back as 0x0708, with one read followed by one write.
  c.modify<vt::u16>(0x8007fffe, 2, [](vt::u16 v) { return static_cast<vt::u16>(v + 1); });
  EXPECT_EQ(peek16(0x8007fffe), 0x0103u);
  ASSERT_EQ(board.log.size(), 2u);
  EXPECT_EQ(board.log[0].kind, 'r');
  EXPECT_EQ(board.log[1], (vt::harness::Access{'w', 0x00080000, 2, 0x0708, 0}));
}

TEST_F(KitBulk, MisalignedCopyFaultsOnItsFirstElement) {
  C c(ctx, 0, kPc);
  std::optional<vt::GuestFault> fault;
  try {
    // The destination is aligned and the source is not, so the expected AddressLoad at the source
    // address pins the load as the first access made.
    c.copy<u32>(0x80000700, 0x80000602, 2);
  } catch (const vt::GuestFault& f) {
    fault = f;
  }
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, vt::Fault::AddressLoad);
  EXPECT_EQ(fault->address, 0x80000602u);
}

TEST_F(KitBulk, TransformAndBlendStoreTheirFunctionAsTheGuestLoop) {
  write_words(0x80000800, {1, 2, 3, 4});
  write_words(0x88000800, {10, 20, 30, 40});
  C c(ctx, 0, kPc);
  c.transform<u32>(0x88000900, 0x80000800, 4, [](u32 s) { return s * 3; });
  EXPECT_EQ(peek32(0x88000900), 3u);
  EXPECT_EQ(peek32(0x8800090c), 12u);
  // The function receives the destination element first and the source second: 10 - 1 = 9 and 30 -
  // 3 = 27. Swapping them would change the sign.
  c.blend<u32>(0x88000800, 0x80000800, 3, [](u32 d, u32 s) { return d - s; });
  EXPECT_EQ(peek32(0x88000800), 9u);
  EXPECT_EQ(peek32(0x88000808), 27u);
  EXPECT_EQ(peek32(0x8800080c), 40u);  // past the count
  // In place, one element behind: each element sees the one already changed before it.
  c.blend<u32>(0x80000804, 0x80000800, 3, [](u32 d, u32 s) { return d + s; });
  // Starting from 1, 2, 3, 4, the sums are 2 + 1 = 3, 3 + 3 = 6 and 4 + 6 = 10. Loading all the
  // sources beforehand would give 3, 5 and 7.
  EXPECT_EQ(peek32(0x80000804), 3u);
  EXPECT_EQ(peek32(0x80000808), 6u);
  EXPECT_EQ(peek32(0x8000080c), 10u);
  EXPECT_TRUE(board.log.empty());
}

TEST_F(KitBulk, BlendPastTheRamLoadsBothElementsThenStoresAndFaultsAtTheElement) {
  // The destination runs from the last two halfwords of the 512 KiB RAM onto the board.
  poke16(0x8007fffc, 5);
  poke16(0x8007fffe, 6);
  // As little-endian halfwords these are 1, 2, 3 and 4.
  write_bytes(0x80001000, {1, 0, 2, 0, 3, 0, 4, 0});
  board.read_value = 100;
  C c(ctx, 0, kPc);
  c.blend<vt::u16>(0x8007fffc, 0x80001000, 4, [](vt::u16 d, vt::u16 s) { return d + s; });
  EXPECT_EQ(peek16(0x8007fffc), 6u);
  EXPECT_EQ(peek16(0x8007fffe), 8u);
  ASSERT_EQ(board.log.size(), 4u);
  // Each board element is loaded and stored before the next one starts, so the log alternates read
  // and write: 100 + 3 = 103, then 100 + 4 = 104.
  EXPECT_EQ(board.log[0], (vt::harness::Access{'r', 0x00080000, 2, 100, 0}));
  EXPECT_EQ(board.log[1], (vt::harness::Access{'w', 0x00080000, 2, 103, 0}));
  EXPECT_EQ(board.log[3], (vt::harness::Access{'w', 0x00080002, 2, 104, 0}));
  // A transform whose source leaves page 0 faults at that element, the earlier ones stored.
  poke32(0x00000ffc, 7);
  std::optional<vt::GuestFault> fault;
  try {
    // The source's first word is the last one in page 0 and its second lies at 0x1000, so 7 + 1 =
    // 8 is stored before the load faults.
    c.transform<u32>(0x80001100, 0x00000ffc, 2, [](u32 s) { return s + 1; });
  } catch (const vt::GuestFault& f) {
    fault = f;
  }
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->address, 0x1000u);
  EXPECT_EQ(peek32(0x80001100), 8u);
}

}  // namespace
