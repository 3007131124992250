// Numbers and times in the image font: the digits each field entry hands the image blitter, the
// x advances, the registers the entries keep, and their cycles.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/engine2d/blits.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"

namespace engine2d_numbers_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;

using Digit = Blit;  // a digit's image as the blitter was asked for it

class ImageNumbers : public GuestTest {
 protected:
  u64 before[32] = {};
  std::size_t first_ = 0;  // the blitter calls before the last draw

  ImageNumbers() {
    poke16(kImageFontScales + 0, 4096);  // style 0
    poke16(kImageFontScales + 2, 4096);  // style 1 (the low half of the 0-digit place value)
    for (u32 image = 0; image < 10; ++image) poke8(kImageFontWidths + image, 10);
    poke8(kImageFontWidths + 9, 12);
    poke8(kImageFontWidths + 37, 7);
    poke32(kPlaceValues + 4 * 2, 10);
    poke32(kPlaceValues + 4 * 3, 100);
    poke32(kPlaceValues + 4 * 10, 1000000000);
    for (u32 r = 1; r < 32; ++r) set(static_cast<Reg>(r), 0x1000u * r + r);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    stub(func_880227b8, [](Context& c) { c.gpr[R::at] = 41; });
  }

  Result draw(GuestFn fn, s32 value, s32 x, s32 y = 30) {
    set32(R::a2, static_cast<u32>(value));
    set32(R::v1, static_cast<u32>(x));
    set32(R::a0, static_cast<u32>(y));
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    first_ = calls_of(func_880227b8).size();
    return run(fn, Mode::Trampoline);
  }
  std::vector<Digit> digits() { return blits(calls_of(func_880227b8), first_); }
  // Every register but at as the caller left it.
  void expect_kept() {
    u64 expected[32];
    std::copy(std::begin(before), std::end(before), expected);
    expected[R::at] = ctx.gpr[R::at];
    EXPECT_TRUE(same_registers(expected, ctx.gpr));
  }
};

TEST_F(ImageNumbers, FieldEntriesDrawTheirPositions) {
  struct Case {
    const char* name;
    GuestFn fn;
    s32 value;
    std::vector<Digit> drawn;
    u64 cycles;  // 0: not asserted
  };
  const Case cases[] = {
      {"two positions, 0", func_880222cc, 0, {{0, 110, 30}}, 94},
      {"two positions, 5", func_880222cc, 5, {{5, 110, 30}}, 0},
      {"two positions, 10", func_880222cc, 10, {{1, 100, 30}, {0, 110, 30}}, 102},
      // Too large: 9 first, then the true last digit, advanced by the width of the 9 drawn.
      {"two positions, 100", func_880222cc, 100, {{9, 100, 30}, {0, 112, 30}}, 103},
      {"two positions, -5", func_880222cc, -5, {{0, 100, 30}}, 62},
      {"two digits, 7", func_8802229c, 7, {{0, 100, 30}, {7, 110, 30}}, 97},
      {"three positions, 7", func_880222fc, 7, {{7, 120, 30}}, 0},
      {"three positions, -1", func_880222fc, -1, {{0, 100, 30}}, 0},
      {"ten positions, 7", func_8802232c, 7,
       {{0, 140, 30}, {0, 150, 30}, {0, 160, 30}, {0, 170, 30}, {0, 180, 30}, {7, 190, 30}}, 0},
      {"ten positions, 1234567", func_8802232c, 1234567,
       {{1, 130, 30}, {2, 140, 30}, {3, 150, 30}, {4, 160, 30}, {5, 170, 30}, {6, 180, 30}, {7, 190, 30}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = draw(c.fn, c.value, 100);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(digits(), c.drawn);
    if (c.cycles != 0) {
      EXPECT_EQ(r.cycles, c.cycles);
    }
    expect_kept();
  }
}

TEST_F(ImageNumbers, TheDrawerLeavesTSevenAndTakesTheStyleScaleUnclamped) {
  // Style 4 reads the halfword after style 3's: the high half of the one-digit place value.
  poke32(kPlaceValues + 4, 0x0800'0000);
  poke32(kImageStyle, 4);
  set32(R::t7, 2);
  set32(R::s0, 1);
  draw(func_8802235c, 42, 0);
  EXPECT_EQ(digits(), (std::vector<Digit>{{4, 0, 30}, {2, 5, 30}}));
  EXPECT_EQ(reg(R::t7), 0u);
  EXPECT_EQ(reg(R::s0), 1u);
  EXPECT_EQ(reg(R::a2), 42u);
  EXPECT_EQ(reg(R::sp), kit::sx32(kStack));
  set32(R::t7, 3);
  draw(func_8802235c, -9, 0);
  EXPECT_EQ(reg(R::t7), 3u);
}

TEST_F(ImageNumbers, TimesAreSecondsAndHundredths) {
  struct Case {
    s32 frames;
    std::vector<Digit> drawn;
    u32 hundredths;
  };
  const Case cases[] = {
      {754, {{1, 60, 5}, {2, 70, 5}, {37, 83, 5}, {5, 92, 5}, {6, 102, 5}}, 56},
      {59, {{0, 70, 5}, {37, 83, 5}, {9, 92, 5}, {8, 104, 5}}, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    poke32(kImageStyle, 0);
    const Result r = draw(func_8802220c, c.frames, 0, 5);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(digits(), c.drawn);
    EXPECT_EQ(peek32(kImageStyle), 1u);
    EXPECT_EQ(reg(R::v1), 0u);
    EXPECT_EQ(reg(R::ra), kit::sx32(kReturn));
    EXPECT_EQ(reg(R::sp), kit::sx32(kStack));
    EXPECT_EQ(reg(R::a1), c.hundredths);
    EXPECT_EQ(reg(R::a2), c.hundredths);
    EXPECT_EQ(reg(R::a3), 10u);
  }
}

}  // namespace
