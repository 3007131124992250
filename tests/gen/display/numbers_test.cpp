// Number printing: the decimal printer over a place-value table in RAM, the hexadecimal family,
// the floating-point printer reached through its two data-as-code entries, the fixed texts
// executed as code, service points and the registers every printer gives back. Print character
// and print string are recorders that collect the output.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "tests/gen/display/console.h"

namespace display_numbers_test {

using namespace vt;
using namespace vt::console_test;
using namespace vt::gen;

constexpr u32 kPlaces = 0x88012860;
constexpr u32 kIntMin = 0x8801288c;
constexpr u32 kFloatStart = 0x88012a34;
constexpr u32 kFloatRatio = 0x88012a38;

class Numbers : public Console {
 protected:
  Numbers() {
    record_printing();
    poke32(kPlaces - 4, 0);
    u32 place = 1;
    for (u32 i = 0; i < 10; ++i, place *= 10) poke32(kPlaces + 4 * i, place);
    poke32(kPlaces + 40, 0xffffffff);
    write_text(kIntMin, "2147483648");
    // Powers of ten from 1, which single precision holds exactly.
    poke32(kFloatStart, std::bit_cast<u32>(1.0f));
    poke32(kFloatRatio, std::bit_cast<u32>(10.0f));
    write_text(0x88012a3c, "NaN");
    write_text(0x88012a40, "Inf");
    write_text(0x88012a4c, "Denorm");
    write_text(0x88012a54, "0.0");
  }
  std::string print(GuestFn fn, u64 a0) {
    printed.clear();
    set(R::a0, a0);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    return printed;
  }
  // The floating-point printer through its zero-text entry, with at below s0 so that its trap
  // is not taken.
  Result print_float(u32 bits, u64 digits) {
    printed.clear();
    ctx.fpr[R::f0] = bits;
    set(R::a0, digits);
    set(R::at, 0);
    set(R::s0, 1);
    return run(func_88012a54);
  }
};

TEST_F(Numbers, DecimalPrintsSignAndDigitsWithoutLeadingZeros) {
  struct Case {
    u64 value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {100, "100"},
      {kit::sx32(static_cast<u32>(-5)), "-5"},
      {2147483647, "2147483647"},
      {1000000000, "1000000000"},
      {kit::sx32(0x80000000), "-[2147483648]"},
      // Registers that are not sign-extended words: the low word decides after the sign.
      {0x0000000080000000, "[2147483648]"},
      {0xffffffff00000005, "-[2147483648]"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(func_88012898, c.value), c.text) << c.value;
}

TEST_F(Numbers, DecimalLoopsAreServicePoints) {
  service_everywhere();
  set32(R::a0, 21);
  const Result r = run(func_88012898);
  EXPECT_EQ(printed, "21");
  // Search past 1 and 10; two tens, a digit loop back-edge with v1 left, one unit.
  EXPECT_EQ(r.service_pcs,
            (std::vector<u32>{0x88012898, 0x88012920, 0x88012920, 0x88012944, 0x88012944, 0x88012958, 0x88012944}));
}

TEST_F(Numbers, HexadecimalPrintersPrintUpperCaseDigits) {
  struct Case {
    GuestFn fn;
    u64 value;
    const char* text;
  };
  const Case cases[] = {
      {func_88012c80, 0xfa, "A"},
      {func_88012c80, 0x19, "9"},
      {func_88012c4c, 0x1234, "34"},
      {func_88012760, 0x0000abcd, "0000ABCD"},
      {func_88012760, 0xffffffff9abcdef0, "9ABCDEF0"},
      {func_880127c8, 0xdeadbeef, "DEADBEEF "},
      {func_88012818, 0x0123456789abcdef, "0123456789ABCDEF"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(c.fn, c.value), c.text) << std::hex << c.value;
}

TEST_F(Numbers, EveryPrinterGivesBackItsRegisters) {
  struct Case {
    GuestFn fn;
    u64 a0;
    u64 a0_after;  // saved and restored as a word
  };
  const Case cases[] = {
      {func_88012898, kit::sx32(static_cast<u32>(-1234)), kit::sx32(static_cast<u32>(-1234))},
      {func_88012898, kit::sx32(0x80000000), kit::sx32(0x80000000)},
      {func_88012c80, 0xab, 0xab},
      {func_88012c4c, 0x0000000155667788, 0x55667788},
      {func_88012760, 0x12345678, 0x12345678},
      {func_880127c8, 0x12345678, 0x12345678},
      {func_88012818, 0x0123456789abcdef, kit::sx32(0x89abcdef)},
  };
  for (const Case& c : cases) {
    distinct_registers();
    set(R::a0, c.a0);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(c.fn);
    ASSERT_FALSE(r.fault);
    before[R::at] = ctx.gpr[R::at];
    before[R::a0] = c.a0_after;
    EXPECT_TRUE(same_registers(before, ctx.gpr)) << std::hex << c.a0;
    EXPECT_EQ(r.returned_to, kReturn);
  }
}

// ---- Floating point -----------------------------------------------------------------------

TEST_F(Numbers, FloatPrintsScientificFormOrItsTexts) {
  struct Case {
    u32 bits;
    u64 digits;
    const char* text;
  };
  const Case cases[] = {
      {std::bit_cast<u32>(3.0f), 1, "3.E-37"},
      {std::bit_cast<u32>(250.0f), 3, "2.50E-35"},
      {std::bit_cast<u32>(-250.0f), 2, "-2.5E-35"},
      {std::bit_cast<u32>(1.0f), 2, "1.0E-37"},
      {std::bit_cast<u32>(0.5f), 3, "[0.0]"},  // below the first power
      {0x00000000, 3, "[0.0]"},
      {0x80000000, 3, "-[0.0]"},
      {0x00000001, 3, "[Denorm]"},
      {0x7f800000, 3, "[Inf]"},
      {0xff800000, 3, "-[Inf]"},
      {0x7fc00000, 3, "[NaN]"},
      {0xffc00001, 3, "-[NaN]"},
  };
  for (const Case& c : cases) {
    const Result r = print_float(c.bits, c.digits);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(printed, c.text) << std::hex << c.bits;
  }
  // A digit stops at the character after 9 when the ratio leaves room for more.
  poke32(kFloatRatio, std::bit_cast<u32>(100.0f));
  print_float(std::bit_cast<u32>(50.0f), 1);
  EXPECT_EQ(printed, ":.E-37");
}

TEST_F(Numbers, FloatKeepsItsRegistersAndChecksAtItsLoops) {
  distinct_registers();
  for (int f = 0; f < 32; ++f) ctx.fpr[f] = 0x1111111100000000u * static_cast<u64>(f & 7) + 0x3f000000u + static_cast<u32>(f);
  ctx.fpr[R::f0] = (ctx.fpr[R::f0] & 0xffffffff00000000u) | std::bit_cast<u32>(250.0f);
  set(R::a0, 3);
  set(R::at, 0);
  set(R::s0, 1);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  u64 fprs[32];
  std::copy(std::begin(ctx.fpr), std::end(ctx.fpr), std::begin(fprs));
  service_everywhere();
  const Result r = run(func_88012a54);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(printed, "2.50E-35");
  before[R::at] = ctx.gpr[R::at];
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  for (int f = 0; f < 32; ++f) EXPECT_EQ(ctx.fpr[f], fprs[f]) << "f" << f;
  // Three scale steps; 2 and 5 subtractions; two digit loop back-edges; then the decimal
  // printer of -35.
  std::vector<u32> expected = {0x88012a54, 0x88012b04, 0x88012b04, 0x88012b04, 0x88012b4c, 0x88012b4c, 0x88012b70};
  expected.insert(expected.end(), 5, 0x88012b4c);
  expected.insert(expected.end(), {0x88012b70, 0x88012898, 0x88012920, 0x88012920, 0x88012944, 0x88012944,
                                   0x88012944, 0x88012958});
  expected.insert(expected.end(), 5, 0x88012944);
  EXPECT_EQ(r.service_pcs, expected);
}

TEST_F(Numbers, TextsExecutedAsCodeTrapOrRunIntoThePrinter) {
  // The zero text: a trap when at >= s0 (signed), from both entries.
  for (const GuestFn fn : {func_88012a54, func_88012a4c}) {
    set(R::at, 5);
    set(R::s0, 5);
    set32(R::k1, kText);
    const Result r = run(fn);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, Fault::Trap);
    EXPECT_EQ(r.fault->pc, 0x88012a54u);
    EXPECT_EQ(r.fault->address, 0u);
  }
  set(R::at, ~u64{0});
  set(R::s0, 0);
  EXPECT_FALSE(run(func_88012a54).fault);

  // The denormal text: the unaligned load into t6, then on into the printer.
  write_words(kText + 0x6540, {0x44332211, 0x88776655});
  set32(R::k1, kText);
  set(R::t6, 0xaaaaaaaaaaaaaaaa);
  const u64 expected_t6 = vt::ldr(ctx, kText + 0x6544, 0xaaaaaaaaaaaaaaaa, 0x88012a4c);
  printed.clear();
  ctx.fpr[R::f0] = std::bit_cast<u32>(3.0f);
  set(R::a0, 1);
  set(R::at, 0);
  set(R::s0, 1);
  ASSERT_FALSE(run(func_88012a4c).fault);
  EXPECT_EQ(reg(R::t6), expected_t6);
  EXPECT_EQ(printed, "3.E-37");

  // "2147483648": two ORs, then a trap that is always taken.
  set(R::t9, 0x0000000100000001);
  set(R::s1, 0xffffffff80000000);
  const Result trap = run(func_8801288c);
  ASSERT_TRUE(trap.fault);
  EXPECT_EQ(trap.fault->kind, Fault::Trap);
  EXPECT_EQ(trap.fault->pc, 0x88012894u);
  EXPECT_EQ(reg(R::s4), 0x0000000100003133u);
  EXPECT_EQ(reg(R::s3), 0xffffffff80003834u);
}

}  // namespace
