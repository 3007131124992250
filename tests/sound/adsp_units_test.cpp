// Results and flags of the ALU, the multiplier-accumulator and the shifter, one instruction per
// case, run through the interpreter.
#include "tests/sound/adsp_harness.h"

namespace adsp_test {
namespace {

// Runs one instruction word at address 0.
void execute(Machine& m, u32 word) {
  // Registers and flags carry over between calls on the same Machine, because only program memory
  // word 0 and the PC are set here. Tests that call this in a loop must reseed whatever the
  // previous instruction overwrote.
  m.bus.pm[0] = word;
  m.s().pc = 0;
  // A failed ASSERT returns from this helper, not from the calling test, so the caller's EXPECTs
  // still run and report as well.
  ASSERT_EQ(m.core.run(1), 1);
}

// ---------------------------------------------------------------------------------------------
// ALU: AR = X op Y with X in AX0, Y in AY0.

struct AluCase {
  // Becomes the test name suffix, so it must be unique within the table and use only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  u32 fn;
  u16 x, y;
  u32 astat_in;
  u32 mstat;
  u16 ar;
  // Compared with the whole register, so bits the instruction leaves alone must be repeated here
  // from astat_in.
  u32 astat;
};

// Flags describe the sum before saturation: 0x7fff + 1 gives 0x8000, so AN and AV are expected
// even when kArSaturate clamps AR to 0x7fff. With AV set, AC picks the limit: clear gives 0x7fff,
// set gives 0x8000. A latched AV therefore clamps even 1 + 1 to 0x7fff. In X - Y, AC means no
// borrow: 7 - 5 sets it, 5 - 7 does not. The borrow forms add C - 1, so 5 - 5 with AC clear is
// 0xffff. An add rewrites the low four flags and keeps the upper ones, 0xff becoming 0xf0.
const AluCase kAluCases[] = {
    // name                fn           x       y       in    mstat  AR      ASTAT
    {"AddOverflow", X_PLUS_Y, 0x7fff, 0x0001, 0x00, 0x00, 0x8000, kAN | kAV},
    {"AddOverflowSaturates", X_PLUS_Y, 0x7fff, 0x0001, 0x00, kArSaturate, 0x7fff, kAN | kAV},
    {"AddNegOverflow", X_PLUS_Y, 0x8000, 0x8000, 0x00, 0x00, 0x0000, kAZ | kAV | kAC},
    {"AddNegOverflowSaturates", X_PLUS_Y, 0x8000, 0x8000, 0x00, kArSaturate, 0x8000,
     kAZ | kAV | kAC},
    {"AddCarryNoOverflow", X_PLUS_Y, 0xffff, 0x0001, 0x00, 0x00, 0x0000, kAZ | kAC},
    {"AddClearsOldFlagsKeepsUpper", X_PLUS_Y, 1, 1, 0xff, 0x00, 2, 0xf0},
    {"AvLatchKeepsAv", X_PLUS_Y, 1, 1, kAV, kAvLatch, 2, kAV},
    {"AvLatchSaturatesLater", X_PLUS_Y, 1, 1, kAV, kAvLatch | kArSaturate, 0x7fff, kAV},
    {"AddWithCarryIn", X_PLUS_Y_C, 0x0001, 0x0002, kAC, 0x00, 0x0004, 0},
    {"AddWithCarryYAllOnes", X_PLUS_Y_C, 0x0001, 0xffff, kAC, 0x00, 0x0001, kAV | kAC},
    {"AddWithCarryOverflow", X_PLUS_Y_C, 0x7fff, 0x0000, kAC, 0x00, 0x8000, kAN | kAV},
    {"SubNegative", X_MINUS_Y, 5, 7, 0x00, 0x00, 0xfffe, kAN},
    {"SubPositive", X_MINUS_Y, 7, 5, 0x00, 0x00, 0x0002, kAC},
    {"SubEqual", X_MINUS_Y, 7, 7, 0x00, 0x00, 0x0000, kAZ | kAC},
    {"SubOverflow", X_MINUS_Y, 0x8000, 0x0001, 0x00, 0x00, 0x7fff, kAV | kAC},
    {"SubBorrowNoCarry", X_MINUS_Y_C, 5, 5, 0x00, 0x00, 0xffff, kAN},
    {"SubBorrowWithCarry", X_MINUS_Y_C, 5, 5, kAC, 0x00, 0x0000, kAZ | kAC},
    {"ReverseSub", Y_MINUS_X, 5, 3, 0x00, 0x00, 0xfffe, kAN},
    {"ReverseSubOverflow", Y_MINUS_X, 0x0001, 0x8000, 0x00, 0x00, 0x7fff, kAV | kAC},
    {"ReverseSubBorrow", Y_MINUS_X_C, 3, 5, 0x00, 0x00, 0x0001, kAC},
    {"ReverseSubBorrowEqual", Y_MINUS_X_C, 5, 5, 0x00, 0x00, 0xffff, kAN},
    {"IncrementOverflow", Y_PLUS_1, 0, 0x7fff, 0x00, 0x00, 0x8000, kAN | kAV},
    {"IncrementCarry", Y_PLUS_1, 0, 0xffff, 0x00, 0x00, 0x0000, kAZ | kAC},
    {"DecrementZero", Y_MINUS_1, 0, 0x0000, 0x00, 0x00, 0xffff, kAN | kAC},
    {"DecrementOverflow", Y_MINUS_1, 0, 0x8000, 0x00, 0x00, 0x7fff, kAV},
    {"DecrementOne", Y_MINUS_1, 0, 0x0001, 0x00, 0x00, 0x0000, kAZ},
    {"NegateZero", NEG_Y, 0, 0x0000, 0x00, 0x00, 0x0000, kAZ | kAC},
    {"NegateMinimum", NEG_Y, 0, 0x8000, 0x00, 0x00, 0x8000, kAN | kAV},
    {"NegateOne", NEG_Y, 0, 0x0001, 0x00, 0x00, 0xffff, kAN},
    {"PassY", PASS_Y, 0x1234, 0x8001, kAC | kAV, 0x00, 0x8001, kAN},
    {"NotY", NOT_Y, 0, 0x0000, 0x00, 0x00, 0xffff, kAN},
    {"NotX", NOT_X, 0xffff, 0, 0x00, 0x00, 0x0000, kAZ},
    {"And", AND, 0xf0f0, 0xff00, 0x00, 0x00, 0xf000, kAN},
    {"Or", OR, 0x00f0, 0x0f00, 0x00, 0x00, 0x0ff0, 0},
    {"Xor", XOR, 0x5a5a, 0x5a5a, kAC, 0x00, 0x0000, kAZ},
    {"AbsMinimum", ABS_X, 0x8000, 0, 0x00, 0x00, 0x8000, kAN | kAV | kAS},
    {"AbsNegative", ABS_X, 0xfffb, 0, 0x00, 0x00, 0x0005, kAS},
    {"AbsPositiveClearsAs", ABS_X, 0x0003, 0, kAS, 0x00, 0x0003, 0},
    {"AbsZero", ABS_X, 0x0000, 0, kAS | kMV, 0x00, 0x0000, kAZ | kMV},
    {"AddKeepsAs", X_PLUS_Y, 1, 2, kAS, 0x00, 3, kAS},
};

class AdspAluTest : public ::testing::TestWithParam<AluCase> {};

TEST_P(AdspAluTest, ResultAndFlags) {
  const AluCase& c = GetParam();
  Machine m;
  m.core.set_mstat(c.mstat);
  m.r().r[AX0] = c.x;
  m.r().r[AY0] = c.y;
  // Must be in place before the instruction runs: the carry forms read AC from it, and the latch
  // rows need AV already set.
  m.s().astat = c.astat_in;
  execute(m, alu(c.fn, 0, 0));
  EXPECT_EQ(m.r().r[AR], c.ar) << std::hex << "AR " << m.r().r[AR];
  EXPECT_EQ(m.s().astat, c.astat) << std::hex << "ASTAT " << m.s().astat;
}

INSTANTIATE_TEST_SUITE_P(Functions, AdspAluTest, ::testing::ValuesIn(kAluCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdspAlu, OperandSelectionAndFeedbackResult) {
  Machine m;
  // The index is the X selection field of the instruction, so the order of this list is the
  // encoding under test.
  const Reg kX[8] = {AX0, AX1, AR, MR0, MR1, MR2, SR0, SR1};
  for (u32 sel = 0; sel < 8; ++sel) {
    // Giving each register its own value, 0x100 plus its index, makes the result show which one
    // was read. The refill is needed on every pass because the previous result went to AR, which
    // is itself X selection 2.
    for (int k = 0; k < kBankSize; ++k) m.r().r[k] = u16(0x100 + k);
    // The constant 0 is a slot in the same bank, and the fill loop has just overwritten it.
    // Without this reset, Y selection 3 would add 0x100 + ZERO to the sum.
    m.r().r[ZERO] = 0;
    execute(m, alu(X_PLUS_Y, sel, 3));  // Y selection 3 is the constant 0
    EXPECT_EQ(m.r().r[AR], 0x100 + kX[sel]) << "X selection " << sel;
  }
  const Reg kY[3] = {AY0, AY1, AF};
  for (u32 sel = 0; sel < 3; ++sel) {
    for (int k = 0; k < kBankSize; ++k) m.r().r[k] = u16(0x100 + k);
    // PASS_Y ignores X, so AF ends up with the selected Y register unchanged and AR must keep its
    // seeded value.
    execute(m, alu(PASS_Y, 0, sel, TRUE, /*af=*/true));
    EXPECT_EQ(m.r().r[AF], 0x100 + kY[sel]) << "Y selection " << sel;
    EXPECT_EQ(m.r().r[AR], 0x100 + AR) << "AF result leaves AR";
  }
  // AF results never saturate.
  m.core.set_mstat(kArSaturate);
  // 0x7fff + 1 is the sum that AddOverflowSaturates expects as 0x7fff in AR; sent to AF it must
  // stay 0x8000.
  m.r().r[AX0] = 0x7fff;
  m.r().r[AY0] = 1;
  execute(m, alu(X_PLUS_Y, 0, 0, TRUE, true));
  EXPECT_EQ(m.r().r[AF], 0x8000);
}

// DIVS then fifteen DIVQ divide a positive 31-bit dividend, shifted left by one into AY1:AY0,
// by a positive 16-bit divisor: the quotient ends in AY0.
TEST(AdspAlu, DivisionSteps) {
  struct Case {
    u32 dividend;
    u16 divisor;
  };
  // The quotients fit in 15 bits, so the sign bit that DIVS produces is 0. The largest is
  // 0x3fff0001 / 0x7fff = 0x7fff; 0 / 5 and 0x7ffe / 0x7fff give 0.
  const Case kCases[] = {{100, 7}, {0x12345, 0x100}, {0x3fff0001, 0x7fff},
                         {6, 3},   {0, 5},           {0x7ffe, 0x7fff}};
  for (const Case& c : kCases) {
    Machine m;
    // DIVS has to come first: it yields the sign bit and sets the AQ that the first DIVQ uses. The
    // fifteen DIVQ then yield one quotient bit each, sixteen in all.
    std::vector<u32> program = {divs(1 /*AY1*/, 0 /*AX0*/)};
    for (int k = 0; k < 15; ++k) program.push_back(divq(0));
    // Splits dividend << 1 across the two registers. For 0x12345 the shifted value is 0x2468a, so
    // AY1 = 0x0002 and AY0 = 0x468a.
    m.r().r[AY1] = u16(c.dividend >> 15);
    m.r().r[AY0] = u16(c.dividend << 1);
    m.r().r[AX0] = c.divisor;
    // Nonzero flags are preset so that a divide step that wrongly cleared them would be noticed.
    m.s().astat = kAZ | kAC;
    m.run_program(program, 16);
    EXPECT_EQ(m.r().r[AY0], c.dividend / c.divisor) << c.dividend << " / " << c.divisor;
    EXPECT_EQ(m.s().astat & ~kAQ, kAZ | kAC) << "only AQ changes";
  }
  // One DIVS step: AQ from the signs, AF and AY0 shift left.
  Machine m;
  // The signs of AX0 and AF differ, so AQ becomes 1. AF shifts left and takes the top bit of AY0:
  // 0x4001 becomes 0x8002 + 1 = 0x8003. AY0 shifts left and takes AQ: 0x8001 becomes 0x0002 + 1 =
  // 0x0003.
  m.r().r[AX0] = 0x8000;
  m.r().r[AF] = 0x4001;
  m.r().r[AY0] = 0x8001;
  m.run_program({divs(2 /*AF*/, 0)}, 1);
  EXPECT_EQ(m.s().astat, kAQ);
  EXPECT_EQ(m.r().r[AF], 0x8003);
  EXPECT_EQ(m.r().r[AY0], 0x0003);
}

// ---------------------------------------------------------------------------------------------
// Multiplier: MR (or MF) = function of MX0 and MY0.

struct MacCase {
  const char* name;
  u32 fn;
  u16 x, y;
  u64 mr_in;  // MR2:MR1:MR0 as 48 bits
  // False selects fractional mode, which doubles the product before use: 0xffff * 3 is -3 and ends
  // in MR as -6. True uses the product as it is.
  bool integer;
  u64 mr;  // expected MR2:MR1:MR0
  // Expected when the low byte of MR2 and the top bit of MR1 are not all equal. The upper byte of
  // MR2 does not count: 0xff00'0000'0006 leaves MV clear, while 0x0080'0000'0006 sets it.
  bool mv;
};

// Values are the function field of the instruction word. Codes without an enumerator, such as the
// no-operation 0, are passed as plain numbers.
enum MacFn : u32 {
  MUL_RND = 1,
  MAC_RND = 2,
  MSUB_RND = 3,
  MUL_SS = 4,
  MUL_SU = 5,
  MUL_US = 6,
  MUL_UU = 7,
  MAC_SS = 8,
  MAC_UU = 11,
  MSUB_SS = 12,
  MSUB_UU = 15
};

// Rounding adds 0x8000 and leaves the low word in MR. If the low word of the product is exactly
// 0x8000, bit 16 of the result is then cleared: 0x28000 + 0x8000 = 0x30000 becomes 0x20000. The
// tie is judged on the product, not the sum: 0x8000 + 0x7fff + 0x8000 = 0x17fff still loses bit 16
// and gives 0x7fff. The 32-bit product is sign-extended to 48 bits even for unsigned operands, so
// 0xfffe0001 enters MR as 0xffff'fffe'0001.
const MacCase kMacCases[] = {
    // name                 fn        x       y       MR in              int    MR out   MV
    {"RoundedQuarter", MUL_RND, 0x4000, 0x4000, 0, false, 0x0000'2000'8000, false},
    {"RoundTieToEvenZero", MUL_RND, 0x4000, 0x0001, 0, false, 0x0000'0000'0000, false},
    {"RoundTieToEvenUp", MUL_RND, 0x6000, 0x0002, 0, false, 0x0000'0002'0000, false},
    {"RoundTieToEvenDown", MUL_RND, 0x5000, 0x0004, 0, false, 0x0000'0002'0000, false},
    {"RoundNoTie", MUL_RND, 0x4001, 0x0001, 0, false, 0x0000'0001'0002, false},
    {"RoundTieLooksAtProduct", MAC_RND, 0x4000, 0x0001, 0x7fff, false, 0x0000'0000'7fff, false},
    {"RoundedSubtract", MSUB_RND, 0x4000, 0x4000, 0, false, 0xffff'e000'8000, false},
    {"MinusOneSquaredFractional", MUL_SS, 0x8000, 0x8000, 0, false, 0xffff'8000'0000, false},
    {"MinusOneSquaredInteger", MUL_SS, 0x8000, 0x8000, 0, true, 0x0000'4000'0000, false},
    {"SignedFractional", MUL_SS, 0xffff, 0x0003, 0, false, 0xffff'ffff'fffa, false},
    {"SignedUnsigned", MUL_SU, 0xffff, 0xffff, 0, true, 0xffff'ffff'0001, false},
    {"UnsignedSigned", MUL_US, 0xffff, 0xffff, 0, true, 0xffff'ffff'0001, false},
    {"UnsignedExtendsNegative", MUL_UU, 0xffff, 0xffff, 0, true, 0xffff'fffe'0001, false},
    {"UnsignedFractionalWraps", MUL_UU, 0xffff, 0xffff, 0, false, 0xffff'fffc'0002, false},
    {"AccumulateIntoOverflow", MAC_SS, 0x0001, 0x0001, 0x0000'7fff'ffff, true, 0x0000'8000'0000,
     true},
    {"AccumulateCarriesIntoMr2", MAC_UU, 0x0001, 0x0001, 0x0000'ffff'ffff, true, 0x0001'0000'0000,
     true},
    {"SubtractBelowZero", MSUB_SS, 0x0001, 0x0001, 0, true, 0xffff'ffff'ffff, false},
    {"SubtractUnsigned", MSUB_UU, 0x8000, 0x0002, 0x0000'0001'0000, true, 0x0000'0000'0000, false},
    {"NegativeMrOperand", MAC_SS, 0x0002, 0x0003, 0xff00'0000'0000, true, 0xff00'0000'0006, false},
    {"OverflowIntoMr2Byte", MAC_SS, 0x0002, 0x0003, 0x0080'0000'0000, true, 0x0080'0000'0006, true},
};

class AdspMacTest : public ::testing::TestWithParam<MacCase> {};

// Takes all 16 bits of MR2, so the expected values must include its upper byte. The u64 cast has
// to precede the shift by 32, which a 32-bit type cannot hold.
u64 mr_of(Machine& m) { return u64(m.r().r[MR2]) << 32 | u64(m.r().r[MR1]) << 16 | m.r().r[MR0]; }

TEST_P(AdspMacTest, ResultAndOverflow) {
  const MacCase& c = GetParam();
  Machine m;
  if (c.integer) m.core.set_mstat(kIntegerMode);
  m.r().r[MX0] = c.x;
  m.r().r[MY0] = c.y;
  m.r().r[MR0] = u16(c.mr_in);
  m.r().r[MR1] = u16(c.mr_in >> 16);
  m.r().r[MR2] = u16(c.mr_in >> 32);
  m.s().astat = kAZ | kAC | (c.mv ? 0 : kMV);  // MV starts opposite to its expected value
  execute(m, mac(c.fn, 0, 0));
  EXPECT_EQ(mr_of(m), c.mr) << std::hex << "MR " << mr_of(m);
  EXPECT_EQ(m.s().astat, kAZ | kAC | (c.mv ? kMV : 0)) << "only MV changes";
}

INSTANTIATE_TEST_SUITE_P(Functions, AdspMacTest, ::testing::ValuesIn(kMacCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdspMac, FeedbackResultAndNoOperation) {
  Machine m;
  // The fractional product is 0x10000000 * 2 = 0x20000000, and MF receives its upper word, 0x2000.
  // It does not overflow, so presetting MV shows up an instruction that wrongly updates the flag.
  m.r().r[MX0] = 0x4000;
  m.r().r[MY0] = 0x4000;
  m.r().r[MR0] = 0x1111;
  m.r().r[MR1] = 0x2222;
  m.r().r[MR2] = 0x0033;
  m.s().astat = kMV;
  execute(m, mac(MUL_SS, 0, 0, TRUE, /*mf=*/true));
  EXPECT_EQ(m.r().r[MF], 0x2000);
  EXPECT_EQ(mr_of(m), 0x0033'2222'1111u);
  EXPECT_EQ(m.s().astat, kMV);
  execute(m, mac(0, 0, 0));  // function 0 changes nothing
  EXPECT_EQ(mr_of(m), 0x0033'2222'1111u);
  EXPECT_EQ(m.s().astat, kMV);
}

TEST(AdspMac, OperandSelection) {
  const Reg kX[8] = {MX0, MX1, AR, MR0, MR1, MR2, SR0, SR1};
  const Reg kY[4] = {MY0, MY1, MF, ZERO};
  for (u32 xs = 0; xs < 8; ++xs)
    for (u32 ys = 0; ys < 4; ++ys) {
      Machine m;
      // Integer mode makes the expected value the plain product. The register values are small,
      // nonzero and positive, so signed multiplication agrees with the unsigned arithmetic below.
      m.core.set_mstat(kIntegerMode);
      for (int k = 0; k < kBankSize; ++k) m.r().r[k] = u16(k + 1);
      m.r().r[ZERO] = 0;
      // Taken before the instruction runs, because MR0, MR1 and MR2 are both selectable operands
      // and the destination.
      const u32 expected = u32(m.r().r[kX[xs]]) * m.r().r[kY[ys]];
      execute(m, mac(MUL_SS, xs, ys));
      EXPECT_EQ(mr_of(m), expected) << "X " << xs << " Y " << ys;
    }
}

TEST(AdspMac, SaturateMr) {
  struct Case {
    u64 mr;
    bool mv;
    u64 expected;
  };
  const Case kCases[] = {
      {0x0000'8000'0000, true, 0x0000'7fff'ffff},
      {0x00ff'0000'0000, true, 0xffff'8000'0000},  // MR2 bit 7 set: negative overflow
      {0x0001'0000'1234, false, 0x0001'0000'1234},
  };
  for (const Case& c : kCases) {
    Machine m;
    m.r().r[MR0] = u16(c.mr);
    m.r().r[MR1] = u16(c.mr >> 16);
    m.r().r[MR2] = u16(c.mr >> 32);
    // MV is set by hand because saturation depends on the flag, not on the MR contents: the last
    // case holds a value beyond 32 bits but has MV clear, so it must stay as it is.
    m.s().astat = c.mv ? kMV : 0;
    execute(m, sat_mr());
    EXPECT_EQ(mr_of(m), c.expected) << std::hex << c.mr;
  }
}

// ---------------------------------------------------------------------------------------------
// Shifter: SR = function of SI by SE (or the immediate count).

struct ShiftCase {
  const char* name;
  u32 fn;
  u16 x;
  // Positive shifts left and negative right for the LSH and ASH functions. The NORM functions take
  // an exponent, so their direction is reversed: -6 shifts left by six.
  int count;
  u32 astat_in;
  u32 sr_in;
  u32 sr;
};

// The HI forms start with SI in the upper half of SR, the LO forms in the lower: 0x1234 by -4
// gives 0x01234000 for LSH_HI. ASH_LO sign-extends first, so 0x8000 by -4 is 0xfffff800. Counts
// past 31 do not wrap: LSH gives 0, and a far right ASH gives copies of the sign. The OR forms
// merge into the old SR, the others replace it. NORM_HI fills the bits vacated by a right shift
// with AC: 0 by 2 with AC set is 0xc0000000.
const ShiftCase kShiftCases[] = {
    // name                   fn          SI      SE    ASTAT  SR in        SR out
    {"LshiftHiRight", LSH_HI, 0x1234, -4, 0, 0xdeadbeef, 0x01234000},
    {"LshiftHiLeft", LSH_HI, 0x1234, 4, 0, 0, 0x23400000},
    {"LshiftHiZero", LSH_HI, 0x8234, 0, 0, 0, 0x82340000},
    {"LshiftHiFarLeft", LSH_HI, 0x1234, 40, 0, 0, 0},
    {"LshiftHiRight31", LSH_HI, 0xffff, -31, 0, 0, 0x00000001},
    {"LshiftHiRight32", LSH_HI, 0xffff, -32, 0, 0, 0},
    {"LshiftLoRight", LSH_LO, 0x8001, -1, 0, 0, 0x00004000},
    {"LshiftLoLeft16", LSH_LO, 0x8001, 16, 0, 0, 0x80010000},
    {"LshiftLoLeft31", LSH_LO, 0x8001, 31, 0, 0, 0x80000000},
    {"LshiftLoLeft32", LSH_LO, 0x8001, 32, 0, 0, 0},
    {"LshiftHiOr", LSH_HI_OR, 0x1234, 0, 0, 0x0000ffff, 0x1234ffff},
    {"LshiftLoOr", LSH_LO_OR, 0x00f0, 4, 0, 0xf0000001, 0xf0000f01},
    {"AshiftHiFarRight", ASH_HI, 0x8000, -40, 0, 0, 0xffffffff},
    {"AshiftHiFarRightPositive", ASH_HI, 0x4000, -40, 0, 0, 0},
    {"AshiftHiRight", ASH_HI, 0x8000, -4, 0, 0, 0xf8000000},
    {"AshiftHiLeft", ASH_HI, 0x4001, 1, 0, 0, 0x80020000},
    {"AshiftLoRight", ASH_LO, 0x8000, -4, 0, 0, 0xfffff800},
    {"AshiftLoLeft", ASH_LO, 0x8000, 4, 0, 0, 0xfff80000},
    {"AshiftLoFarRight", ASH_LO, 0x8000, -100, 0, 0, 0xffffffff},
    {"AshiftLoFarRightPositive", ASH_LO, 0x7fff, -100, 0, 0, 0},
    {"AshiftLoFarLeft", ASH_LO, 0x0001, 32, 0, 0, 0},
    {"AshiftLoOr", ASH_LO_OR, 0xffff, 0, 0, 0x00010000, 0xffffffff},
    {"NormHiLeft", NORM_HI, 0x0123, -6, 0, 0, 0x48c00000},
    {"NormHiCarryIn", NORM_HI, 0x8000, 1, kAC, 0, 0xc0000000},
    {"NormHiNoCarry", NORM_HI, 0x8000, 1, 0, 0, 0x40000000},
    {"NormHiCarryTwo", NORM_HI, 0x0000, 2, kAC, 0, 0xc0000000},
    {"NormHiFarLeft", NORM_HI, 0x0001, -32, 0, 0, 0},
    {"NormLoLeft", NORM_LO, 0x0001, -15, 0, 0, 0x00008000},
    {"NormLoRight", NORM_LO, 0x0080, 3, 0, 0, 0x00000010},
    {"NormLoFarRight", NORM_LO, 0xffff, 32, 0, 0, 0},
    {"NormHiOr", NORM_HI_OR, 0x0001, -1, 0, 0x00000005, 0x00020005},
};

class AdspShiftTest : public ::testing::TestWithParam<ShiftCase> {};

u32 sr_of(Machine& m) { return u32(m.r().r[SR1]) << 16 | m.r().r[SR0]; }

// Seeds both halves, giving the OR forms something to merge with and the other forms old bits to
// overwrite.
void set_sr(Machine& m, u32 sr) {
  m.r().r[SR0] = u16(sr);
  m.r().r[SR1] = u16(sr >> 16);
}

TEST_P(AdspShiftTest, CountInSe) {
  const ShiftCase& c = GetParam();
  Machine m;
  m.r().r[SI] = c.x;
  m.core.write_reg0(rSE, c.count);
  m.s().astat = c.astat_in;
  set_sr(m, c.sr_in);
  execute(m, shift(c.fn, 0));
  EXPECT_EQ(sr_of(m), c.sr) << std::hex << "SR " << sr_of(m);
  EXPECT_EQ(m.s().astat, c.astat_in);
}

TEST_P(AdspShiftTest, ImmediateCount) {
  const ShiftCase& c = GetParam();
  // The immediate form takes a signed 8-bit count. The counts now in the table, -100 to 40, all
  // fit, so the skip matters only for rows added later.
  if (c.count < -128 || c.count > 127) GTEST_SKIP();
  Machine m;
  m.r().r[SI] = c.x;
  m.core.write_reg0(rSE, 77);  // ignored by the immediate form
  m.s().astat = c.astat_in;
  set_sr(m, c.sr_in);
  execute(m, shift_imm(c.fn, 0, c.count));
  EXPECT_EQ(sr_of(m), c.sr) << std::hex << "SR " << sr_of(m);
}

INSTANTIATE_TEST_SUITE_P(Functions, AdspShiftTest, ::testing::ValuesIn(kShiftCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdspShifter, OperandSelection) {
  // Selections 0 and 1 both read SI.
  const Reg kX[8] = {SI, SI, AR, MR0, MR1, MR2, SR0, SR1};
  for (u32 sel = 0; sel < 8; ++sel) {
    Machine m;
    for (int k = 0; k < kBankSize; ++k) m.r().r[k] = u16(0x100 + k);
    // Read before the shift, since selections 6 and 7 name SR0 and SR1, which the result
    // overwrites. A zero LSH_LO shift then leaves x zero-extended in SR.
    const u16 x = m.r().r[kX[sel]];
    execute(m, shift_imm(LSH_LO, sel, 0));
    EXPECT_EQ(sr_of(m), x) << "X selection " << sel;
  }
}

struct ExpCase {
  const char* name;
  u32 fn;
  u16 x;
  int se_in;
  u32 astat_in;
  int se;
  u32 astat;
};

// EXP_HI gives minus the number of redundant sign bits: 0x0001 has fifteen leading zeros, fourteen
// of them redundant, so SE = -14. SS takes the sign. EXP_HIX does the same unless AV is set, when
// SE is 1. EXP_LO continues into the low word only if SE is -15, meaning the high word was all
// sign; it counts leading bits equal to SS, so 0x0100 has seven and SE = -15 - 7 = -22. Any other
// SE stays as it was.
const ExpCase kExpCases[] = {
    // name            fn       SI      SE in  ASTAT in  SE   ASTAT
    {"HiOne", EXP_HI, 0x0001, 0, 0, -14, 0},
    {"HiMinusOne", EXP_HI, 0xffff, 0, 0, -15, kSS},
    {"HiZero", EXP_HI, 0x0000, 5, kSS, -15, 0},
    {"HiFull", EXP_HI, 0x4000, 0, 0, 0, 0},
    {"HiMinimum", EXP_HI, 0x8000, 0, 0, 0, kSS},
    {"HiNegative", EXP_HI, 0xfff0, 0, 0, -11, kSS},
    {"HixOverflow", EXP_HIX, 0x8000, 0, kAV, 1, kAV},
    {"HixOverflowPositive", EXP_HIX, 0x7000, 0, kAV | kSS, 1, kAV | kSS},
    {"HixNoOverflow", EXP_HIX, 0x0100, 0, kSS, -6, 0},
    {"LoAfterAllSign", EXP_LO, 0x0100, -15, 0, -22, 0},
    {"LoAfterAllSignNegative", EXP_LO, 0xff00, -15, kSS, -23, kSS},
    {"LoTopBitDiffers", EXP_LO, 0x8000, -15, 0, -15, 0},
    {"LoZero", EXP_LO, 0x0000, -15, 0, -31, 0},
    {"LoOtherSeUnchanged", EXP_LO, 0x0100, -3, 0, -3, 0},
};

class AdspExpTest : public ::testing::TestWithParam<ExpCase> {};

TEST_P(AdspExpTest, Exponent) {
  const ExpCase& c = GetParam();
  Machine m;
  m.r().r[SI] = c.x;
  m.core.write_reg0(rSE, c.se_in);
  m.s().astat = c.astat_in;
  set_sr(m, 0x12345678);
  execute(m, shift(c.fn, 0));
  // The register holds a 16-bit pattern, so it is cast to signed to compare with the negative
  // exponents in the table.
  EXPECT_EQ(s16(m.r().r[SE]), c.se);
  EXPECT_EQ(m.s().astat, c.astat);
  EXPECT_EQ(sr_of(m), 0x12345678u) << "exponents leave SR";
}

INSTANTIATE_TEST_SUITE_P(Functions, AdspExpTest, ::testing::ValuesIn(kExpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdspShifter, ExpadjKeepsLargestExponentOfABlock) {
  Machine m;
  // Lower than -15, the smallest exponent of a 16-bit word, so the first sample of the block is
  // certain to replace it.
  m.core.write_reg3(rSB, -16);
  // The exponents are -6, -10 and -11. The largest comes first, so the two later samples must
  // leave SB alone.
  for (u16 x : {u16(0x0100), u16(0x0010), u16(0xfff0)}) {
    m.r().r[SI] = x;
    execute(m, shift(EXPADJ, 0));
  }
  EXPECT_EQ(s16(m.r().r[SB]), -6);
  // A positive SB is always replaced.
  m.core.write_reg3(rSB, 3);
  // Its exponent, -10, is less than 3, so a plain maximum would have kept the old SB.
  m.r().r[SI] = 0x0010;
  execute(m, shift(EXPADJ, 0));
  EXPECT_EQ(s16(m.r().r[SB]), -10);
  // Reading SB through the core gives the value sign-extended to 32 bits.
  EXPECT_EQ(m.core.read_reg3(rSB), u32(-10));
}

TEST(AdspShifter, ExponentsDoNothingWithImmediateCount) {
  Machine m;
  m.r().r[SI] = 0x0001;
  m.core.write_reg0(rSE, 7);
  m.core.write_reg3(rSB, -16);
  // With SE at 7 and SB at -16, a function that did run would show: the exponent of 0x0001 is -14,
  // which EXP_HI would put in SE and EXPADJ in SB.
  for (u32 fn : {EXP_HI, EXP_HIX, EXP_LO, EXPADJ}) execute(m, shift_imm(fn, 0, 0));
  EXPECT_EQ(s16(m.r().r[SE]), 7);
  EXPECT_EQ(s16(m.r().r[SB]), -16);
  EXPECT_EQ(m.s().astat, 0u);
}

// A block-floating normalisation: EXP, then NORM by the exponent, leaves a normalised SR.
TEST(AdspShifter, ExpThenNormNormalises) {
  Machine m;
  // 0x0034 has ten leading zeros, nine of them redundant, so EXP_HI leaves -9 in SE. NORM_HI takes
  // its count from there and shifts 0x00340000 left by nine to 0x68000000, whose bit 30 now
  // differs from the sign bit.
  m.r().r[SI] = 0x0034;
  m.run_program({shift(EXP_HI, 0), shift(NORM_HI, 0)}, 2);
  EXPECT_EQ(s16(m.r().r[SE]), -9);
  EXPECT_EQ(sr_of(m), 0x68000000u);
}

}  // namespace
}  // namespace adsp_test
