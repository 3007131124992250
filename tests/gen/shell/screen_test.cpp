// The shell's whole-screen services: the blends and the darkened copy against a per-component
// model, the page clear inside the RAM, past its end and at an unmapped page, the saved screen
// brought back, the per-screen reset and the screen set-up with a recorder for the picture
// drawer.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_screen_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using shell_test::Registers;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b400;
constexpr u32 kDoublewords = kPageBytes / 8;

using Lanes = std::array<u16, 4>;
// The loop starts from lane 3 and shifts upwards, so lane 0 ends in the low 16 bits: {1, 2, 3, 4}
// gives 0x0004000300020001.
u64 pack(const Lanes& lanes) {
  u64 d = 0;
  for (int i = 3; i >= 0; --i) d = (d << 16) | lanes[i];
  return d;
}

// One pixel of a blend, component by component; bit 15 comes from the side kept whole.
u16 blend_model(u16 p, u16 s, int mode) {
  u16 out = 0;
  for (int shift : {0, 5, 10}) {
    const int pc = (p >> shift) & 31;
    const int sc = (s >> shift) & 31;
    // Each share is rounded down before the sum, so in mode 1 two full components give 15 + 15 =
    // 30 and not 31. The other modes keep a component less its quarter and add a quarter of the
    // other side: at most 31 - 7 + 7 = 31, which still fits in five bits.
    const int c = mode == 1 ? pc / 2 + sc / 2 : mode == 2 ? pc - pc / 4 + sc / 4 : sc - sc / 4 + pc / 4;
    out = static_cast<u16>(out | c << shift);
  }
  if (mode == 2) out |= p & 0x8000;
  if (mode != 1 && mode != 2) out |= s & 0x8000;
  return out;
}

// Halves each five-bit component, rounding down, and drops bit 15. 0x7fff holds 31 three times and
// gives 15 three times, 0x3def; 0x8421 holds 1 three times and gives 0.
u16 darken_model(u16 p) {
  return static_cast<u16>(((p & 31) / 2) | (((p >> 5) & 31) / 2) << 5 | (((p >> 10) & 31) / 2) << 10);
}

// Pages are handled as kDoublewords values of four pixels each. Most checks fill a page with one
// repeated value, run a routine and ask first_not for the first doubleword that differs; -1 means
// that the whole page matches, and another result tells where it went wrong.
class ShellScreen : public GuestTest {
 protected:
  void SetUp() override {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  void fill_page(u32 page, u64 value) {
    for (u32 i = 0; i < kDoublewords; ++i) poke64(page + 8 * i, value);
  }
  // The index of the first doubleword of the page that is not `value`, or -1.
  int first_not(u32 page, u64 value) {
    for (u32 i = 0; i < kDoublewords; ++i) {
      if (peek64(page + 8 * i) != value) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(ShellScreen, BlendsMixTheSavedScreenIntoTheDrawPageWithoutCarries) {
  struct Case {
    Lanes page, saved;
  };
  const Case cases[] = {
      {{0x7fff, 0x7fff, 0x7fff, 0x7fff}, {0, 0, 0, 0}},
      {{0, 0, 0, 0}, {0x7fff, 0x7fff, 0x7fff, 0x7fff}},
      {{0x0421, 0x0421, 0x0421, 0x0421}, {0x0421, 0x7fff, 0, 0x0842}},
      {{0xffff, 0x001f, 0x03e0, 0x7c00}, {0x8001, 0x7c1f, 0x0001, 0xffff}},  // mixed lanes, bit 15 set
  };
  // 0, 3 and -1 must give the same blend, since a mode other than 1 or 2 falls to the last case.
  for (const int mode : {1, 2, 0, 3, -1}) {
    for (const Case& c : cases) {
      poke32(kDrawPage, kFramePage1);
      fill_page(kFramePage1, pack(c.page));
      fill_page(kSavedScreen, pack(c.saved));
      poke64(kFramePage0, 0x1111);
      set(R::a0, static_cast<u64>(static_cast<s64>(mode)));
      const Result r = run(func_880230fc);
      ASSERT_FALSE(r.fault);
      Lanes expected;
      for (int i = 0; i < 4; ++i) expected[i] = blend_model(c.page[i], c.saved[i], mode);
      EXPECT_EQ(first_not(kFramePage1, pack(expected)), -1) << "mode " << mode << std::hex << " page " << c.page[0];
      EXPECT_EQ(first_not(kSavedScreen, pack(c.saved)), -1);
      EXPECT_EQ(peek64(kFramePage0), 0x1111u);
      // Four pixels are shifted at once, so the bits that would slide into the neighbouring
      // component have to be masked off first. Halving clears the lowest bit of each component and
      // bit 15, which leaves 0x7bde; quartering clears the lowest two and bit 15, which leaves
      // 0x739c. t3 ends with the upper half of the mask.
      const u64 mask = mode == 1 ? 0x7bde7bde7bde7bdeu : 0x739c739c739c739cu;
      EXPECT_EQ(reg(R::t2), mask);
      EXPECT_EQ(reg(R::t3), mask & 0xffffffff00000000u);
      EXPECT_EQ(reg(R::t1), 0u);
      EXPECT_EQ(r.returned_to, kCaller);
    }
  }
  // The three documented whole-page values.
  EXPECT_EQ(blend_model(0x7fff, 0, 1), 0x3def);
  EXPECT_EQ(blend_model(0, 0x7fff, 2), 0x1ce7);
  EXPECT_EQ(blend_model(0, 0x7fff, 0), 0x6318);
}

TEST_F(ShellScreen, DarkenedCopyHalvesTheShownPageIntoTheSavedScreenAndTheDrawPage) {
  const Lanes shown = {0x7fff, 0x3def, 0x8421, 0x5a5a};
  for (const u32 draw : {kFramePage0, kFramePage1}) {
    // The shown page is the one kDrawPage does not name. Trying both pages as the draw page shows
    // that the source follows from kDrawPage and is not fixed.
    const u32 other = draw == kFramePage0 ? kFramePage1 : kFramePage0;
    poke32(kDrawPage, draw);
    fill_page(other, pack(shown));
    fill_page(draw, 0x2222);
    const Result r = run(func_88023008);
    ASSERT_FALSE(r.fault);
    Lanes expected;
    for (int i = 0; i < 4; ++i) expected[i] = darken_model(shown[i]);
    EXPECT_EQ(expected[0], 0x3def);
    EXPECT_EQ(expected[1], 0x1ce7);
    EXPECT_EQ(first_not(kSavedScreen, pack(expected)), -1);
    EXPECT_EQ(first_not(draw, pack(expected)), -1);
    EXPECT_EQ(first_not(other, pack(shown)), -1);
    EXPECT_EQ(reg(R::t2), 0x7bde7bde7bde7bdeu);
    EXPECT_EQ(reg(R::t3), 0x7bde7bde00000000u);
    EXPECT_EQ(reg(R::at), kPageBytes);
    EXPECT_EQ(reg(R::t0), pack(expected));
    EXPECT_EQ(reg32(R::v1), kSavedScreen + kPageBytes);
    EXPECT_EQ(reg32(R::a2), kSavedScreen + kPageBytes);
    EXPECT_EQ(reg32(R::a0), draw + kPageBytes);
  }
}

TEST_F(ShellScreen, SavedScreenComesBackToTheDrawPage) {
  // Each doubleword gets its own value, so a copy from a wrong offset or in a wrong order is seen,
  // which a uniform fill would hide. The last value is the one left in a2.
  for (u32 i = 0; i < kDoublewords; ++i) poke64(kSavedScreen + 8 * i, 0x0001000200030004u * (i + 1));
  poke32(kDrawPage, kFramePage0);
  const Result r = run(func_8802309c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(read_bytes(kFramePage0, kPageBytes), read_bytes(kSavedScreen, kPageBytes));
  EXPECT_EQ(reg32(R::v1), kFramePage0 + kPageBytes);
  EXPECT_EQ(reg32(R::a0), kSavedScreen + kPageBytes);
  EXPECT_EQ(reg(R::a1), 0u);
  EXPECT_EQ(reg(R::a2), 0x0001000200030004u * kDoublewords);
}

TEST_F(ShellScreen, PageClearZeroesExactlyTheDrawPage) {
  fill_page(kFramePage0, 0x5555555555555555u);
  fill_page(kFramePage1, 0x6666666666666666u);
  // A marker in the doubleword just after the page: a loop that ran one store too far would clear
  // it.
  poke64(kFramePage1 + kPageBytes, 0x7777);
  poke64(kFramePage1 - 8, 0x5555555555555555u);
  poke32(kDrawPage, kFramePage1);
  shell_test::fill_registers(ctx, 0x07070707);
  set32(R::sp, kStack);
  const Registers before(ctx);
  const Result r = run(func_8802c9b8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(first_not(kFramePage1, 0), -1);
  EXPECT_EQ(first_not(kFramePage0, 0x5555555555555555u), -1);
  EXPECT_EQ(peek64(kFramePage1 + kPageBytes), 0x7777u);
  // at is the one register the clear may change; a wider exception here would hide a new side
  // effect from its callers.
  EXPECT_TRUE(before.kept_except(ctx, {R::at}));
  EXPECT_TRUE(r.accesses.empty());
}

TEST_F(ShellScreen, PageClearPastTheRamGoesOnAtTheBoardAndAnUnmappedPageFaults) {
  // 65,536 bytes of the 512 KiB RAM are left from 0x80070000; the rest goes to the board.
  constexpr u32 kLate = 0x80070000;
  for (u32 a = kLate; a < 0x80080000; a += 8) poke64(a, ~u64{0});
  poke32(kDrawPage, kLate);
  const Result r = run(func_8802c9b8);
  ASSERT_FALSE(r.fault);
  for (u32 a = kLate; a < 0x80080000; a += 8) ASSERT_EQ(peek64(a), 0u) << std::hex << a;
  // The first 0x10000 bytes are 8192 doublewords inside the RAM. The others reach the board as
  // 8-byte writes, starting at 0x00080000, which is 0x80080000 without its segment bits.
  ASSERT_EQ(r.accesses.size(), kDoublewords - 0x10000 / 8);
  // The cycles field is copied from the access itself, so it takes no part in the comparison.
  EXPECT_EQ(r.accesses.front(), (Access{'w', 0x00080000, 8, 0, r.accesses.front().cycles}));
  EXPECT_EQ(r.accesses.back().address, 0x00070000u + kPageBytes - 8);
  EXPECT_EQ(reg32(R::sp), kStack);

  poke32(kDrawPage, 0x40000000);
  const Result unmapped = run(func_8802c9b8);
  ASSERT_TRUE(unmapped.fault);
  EXPECT_EQ(unmapped.fault->kind, Fault::BadAddress);
  EXPECT_EQ(unmapped.fault->address, 0x40000000u);
}

TEST_F(ShellScreen, ScreenSetUpResetsTheStepStateAndDrawsTheBackdropOnPageBitZero) {
  std::vector<u32> bits_seen;
  stub(func_8800c598, [&](Context& c) {
    // The drawer must see page bit 0 whatever the bit was on entry; the routine puts the old value
    // back afterwards. Overwriting a0 below shows that the bit returned in it is loaded after the
    // draw and not carried across it.
    bits_seen.push_back(test::guest_read<u8>(c, kDrawPageBit));
    c.gpr[R::a0] = 0x1234;  // the drawer changes registers
  });
  for (const u8 demo : {0, 1}) {
    for (const u8 bit : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "demo " << int{demo} << " bit " << int{bit});
      poke8(kRandomModeOnly, demo);
      poke8(kDrawPageBit, bit);
      poke16(kStepListPosition, 5);
      for (const u32 field : {kStepFrameIndex, kCueFrame, kStepFrameTotal}) poke16(field, 9);
      for (const u32 field : {kStreamMoreFlag, kStreamStateFlag, kSavedRestoreOff}) poke8(field, 9);
      poke32(kStepModeWord, 9);
      fill_page(kSavedScreen, 0x3333);
      poke64(kSavedScreen + kPageBytes, 0x3333);
      bits_seen.clear();
      const Result r = run(func_880237c8);
      ASSERT_FALSE(r.fault);
      ASSERT_EQ(calls_of(func_8800c598).size() > 0, true);
      const Call& draw = calls_of(func_8800c598).back();
      EXPECT_EQ(draw.reg(R::v0), kit::sx32(kShellBackdrop));
      EXPECT_EQ(draw.reg(R::v1), 0u);
      EXPECT_EQ(draw.reg(R::a1), kit::sx32(kShellPictureBuffer + 0xec));
      EXPECT_EQ(draw.reg(R::t7), 2u);
      EXPECT_EQ(draw.reg(R::s0), 638u);
      EXPECT_EQ(bits_seen, std::vector<u32>{0});
      EXPECT_EQ(peek8(kDrawPageBit), bit);
      EXPECT_EQ(reg(R::a0), bit);
      // With kRandomModeOnly at 0 the list position is set to 0xffff; with 1 it keeps its place, 5
      // here, while the other step fields are cleared in both cases.
      EXPECT_EQ(peek16(kStepListPosition), demo == 0 ? 0xffff : 5);
      for (const u32 field : {kStepFrameIndex, kCueFrame, kStepFrameTotal}) EXPECT_EQ(peek16(field), 0);
      for (const u32 field : {kStreamMoreFlag, kStreamStateFlag, kSavedRestoreOff}) EXPECT_EQ(peek8(field), 0);
      EXPECT_EQ(peek32(kStepModeWord), 0u);
      EXPECT_EQ(first_not(kSavedScreen, 0), -1);
      EXPECT_EQ(peek64(kSavedScreen + kPageBytes), 0x3333u);
      EXPECT_EQ(r.returned_to, kCaller);
      EXPECT_EQ(reg32(R::ra), kCaller);
      EXPECT_EQ(reg32(R::sp), kStack);
    }
  }
}

TEST_F(ShellScreen, TheRewoundResetDiffersOnlyByTheListPositionAndContinuesIntoTheReset) {
  poke16(kStepListPosition, 5);
  poke16(kStepFrameIndex, 9);
  // This entry stores 0xffff and leaves by a continuation, which run() reports without following,
  // so the frame index is still 9. The continuation is then cleared and the reset run directly to
  // check the second half.
  const Result rewound = run(func_8802a1b0);
  ASSERT_FALSE(rewound.fault);
  EXPECT_EQ(rewound.continuation, &func_8802a1bc);
  EXPECT_EQ(reg(R::v1), ~u64{0});
  EXPECT_EQ(peek16(kStepListPosition), 0xffff);
  EXPECT_EQ(peek16(kStepFrameIndex), 9);  // the reset itself runs as the continuation
  ctx.continuation = nullptr;
  const Result reset = run(func_8802a1bc);
  ASSERT_FALSE(reset.fault);
  EXPECT_EQ(peek16(kStepFrameIndex), 0);
  EXPECT_EQ(reg(R::at), kPageBytes);
  EXPECT_EQ(reg32(R::v1), kSavedScreen + kPageBytes);
  EXPECT_EQ(reg32(R::a0), kSavedScreen + kPageBytes);
}

}  // namespace
