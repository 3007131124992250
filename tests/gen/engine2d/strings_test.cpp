// Image-font strings: the per-glyph loop's characters, tabs and advances, the centring measure,
// the style entries' settings and their ways into the set-up and the centring, and the registers
// and cycles of each; the image blitter is a recorder of the glyphs it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/engine2d/blits.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"

namespace engine2d_strings_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;
constexpr u32 kString = 0x88100000;
// The value of at on leaving the string routines, as the sign extension of 0x88090000.
constexpr u64 kAt = 0xffffffff88090000u;

using Glyph = Blit;  // a glyph as the blitter received it

class ImageStrings : public GuestTest {
 protected:
  // The registers as they stood when the last draw() began, against which expect_kept() compares.
  u64 before[32] = {};

  // The order matters: the fill of 220 code bytes also covers the scales, so they must be written
  // after it. The fill reaches from character -128, 160 bytes before the table, to character 91.
  // Scales have 12 fraction bits, so 6144 is 1.5.
  ImageStrings() {
    // No character has a glyph unless given one below.
    for (u32 i = 0; i < 160 + 60; ++i) poke8(kImageFontCodes - 160 + i, 0xff);
    // Scales (they lie among the bytes before the codes): style 0 1.0, 1 1.5, 2 1.0, 3 0.5.
    poke16(kImageFontScales + 0, 4096);
    poke16(kImageFontScales + 2, 6144);
    poke16(kImageFontScales + 4, 4096);
    poke16(kImageFontScales + 6, 2048);
    glyph('A', 10, 10);
    glyph('B', 11, 11);
    glyph('E', 14, 75);
    // Negative widths show how the advance and the halving round below zero, as the odd width of
    // 'E' does above it.
    glyph('F', 15, -3);
    glyph('G', 16, -1);
    glyph(9, 17, 7);      // the byte a tab is measured by
    glyph(-128, 12, 6);   // a negative byte indexes the bytes before the table
    // Each register gets a value of its own, so one restored from the wrong slot is noticed.
    for (u32 r = 1; r < 32; ++r) set(static_cast<Reg>(r), 0x1000u * r + r);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    // The recorder spoils at, so the value that expect_kept() wants must be loaded again after the
    // last glyph.
    stub(func_880227b8, [](Context& c) { c.gpr[R::at] = 41; });
  }

  // The code table starts at character 32, hence the -32; a negative `c` wraps in u32 and lands
  // before the table. The width belongs to the image and not to the character, so two characters
  // that share an image share its width.
  void glyph(s32 c, u8 image, s8 width) {
    poke8(kImageFontCodes - 32 + static_cast<u32>(c), image);
    poke8(kImageFontWidths + image, static_cast<u8>(width));
  }
  void string(const std::string& s) {
    std::vector<u8> bytes(s.begin(), s.end());
    bytes.push_back(0);
    write_bytes(kString, bytes);
  }

  // The string goes in a2, x in v1 and y in a0. The snapshot is taken after these are set, so
  // expect_kept() demands that the arguments survive too. sp and ra are not set here and must
  // still be good from the constructor or the previous run.
  Result draw(GuestFn fn, const std::string& s, s32 x, s32 y, Mode mode = Mode::Trampoline) {
    string(s);
    set32(R::a2, kString);
    set32(R::v1, static_cast<u32>(x));
    set32(R::a0, static_cast<u32>(y));
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    return run(fn, mode);
  }

  // The recorder keeps the glyphs of every run in a test, so a test with several runs must
  // remember how many there were before each one.
  std::vector<Glyph> glyphs() { return blits(calls_of(func_880227b8)); }

  // Every register but at as the caller left it; at holds 0x88090000.
  void expect_kept() {
    u64 expected[32];
    std::copy(std::begin(before), std::end(before), expected);
    expected[R::at] = kAt;
    EXPECT_TRUE(same_registers(expected, ctx.gpr));
  }
  auto end_x() { return peek16(kStringEndX); }
  auto end_y() { return peek16(kStringEndY); }
};

// Entering costs 18 and leaving 19. The pen is stored as its low 16 bits: 0x12345 gives 0x2345 and
// -7 gives 0xfff9. hi and lo change only when a width is multiplied by the scale, which an empty
// string never needs.
TEST_F(ImageStrings, AnEmptyStringLeavesThePenAndKeepsHiAndLo) {
  ctx.hi = 5;
  ctx.lo = 6;
  const Result r = draw(func_880226a4, "", 0x12345, -7);
  EXPECT_EQ(r.cycles, 37u);
  EXPECT_EQ(end_x(), 0x2345u);
  EXPECT_EQ(end_y(), 0xfff9u);
  EXPECT_EQ(ctx.hi, 5u);
  EXPECT_EQ(ctx.lo, 6u);
  EXPECT_TRUE(glyphs().empty());
  expect_kept();
  // Centred: the pen is the centre.
  draw(func_880225ac, "", 160, 20);
  EXPECT_EQ(end_x(), 160u);
  EXPECT_EQ(ctx.lo, 6u);
  expect_kept();
}

TEST_F(ImageStrings, TabsMoveThePenToTheNextStopWithinSixteenBits) {
  struct Case {
    s32 pen;
    u16 stop;
  };
  // Stops lie 4 below the multiples of 32, and a pen already on a stop stays: 28 stays 28, while
  // 29 goes to 60. From -10 the stop is -4, stored as 65532; from 70000 it is 70012, stored as
  // 70012 - 65536 = 4476.
  const Case cases[] = {{0, 28}, {28, 28}, {29, 60}, {61, 92}, {-10, 65532}, {70000, 4476}};
  service_everywhere();
  for (const Case& c : cases) {
    const Result r = draw(func_880226a4, "\t", c.pen, 0);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.cycles, 47u) << c.pen;
    EXPECT_EQ(end_x(), c.stop) << c.pen;
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x880226a4, 0x88022774})) << c.pen;
    expect_kept();
  }
  // The trapping add of the tab.
  const Result r = draw(func_880226a4, "A\t", 0x7ffffff3, 0);
  // 'A' moves the pen from 0x7ffffff3 to 0x7ffffffd, only 2 below the largest signed word, so the
  // tab's rounding add overflows and traps.
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x8802276cu);
}

TEST_F(ImageStrings, EachCharacterKindAdvancesThePenAndCostsItsCycles) {
  // `end` is the pen after the text. Characters without a glyph advance by 20, so "AB#A" goes 100,
  // 110, 121, 141 and ends at 151. Negative widths move it back: "GG" draws at 100 and 99 and ends
  // at 98.
  struct Case {
    std::string text;
    std::vector<Glyph> drawn;
    u16 end;
    u64 cycles;  // the blitter's own cycles not counted
  };
  // A glyph 26, no glyph (negative code) 21, from 92 up 14, tab 10; 18 to enter, 19 to leave.
  const Case cases[] = {
      {"A", {{10, 100, 50}}, 110, 18 + 26 + 19},
      {"#", {}, 120, 18 + 21 + 19},
      {"a", {}, 120, 18 + 14 + 19},
      {"\x7f", {}, 120, 18 + 14 + 19},
      {"\x80", {{12, 100, 50}}, 106, 18 + 26 + 19},
      {"\x01", {}, 120, 18 + 21 + 19},
      {"AB#A", {{10, 100, 50}, {11, 110, 50}, {10, 141, 50}}, 151, 18 + 3 * 26 + 21 + 19},
      {"GG", {{16, 100, 50}, {16, 99, 50}}, 98, 18 + 2 * 26 + 19},
  };
  service_everywhere();
  for (const Case& c : cases) {
    const std::size_t first = glyphs().size();
    const Result r = draw(func_880226a4, c.text, 100, 50);
    ASSERT_FALSE(r.fault);
    const std::vector<Glyph> all = glyphs();
    EXPECT_EQ(std::vector<Glyph>(all.begin() + static_cast<long>(first), all.end()), c.drawn) << c.text;
    EXPECT_EQ(end_x(), c.end) << c.text;
    EXPECT_EQ(end_y(), 50u);
    EXPECT_EQ(r.cycles, c.cycles) << c.text;
    expect_kept();
  }
}

TEST_F(ImageStrings, TheBlitterGetsThePenTheNextCharacterAndTheScale) {
  draw(func_880226a4, "AB", 7, 9);
  const std::vector<Call>& calls = calls_of(func_880227b8);
  ASSERT_EQ(calls.size(), 2u);
  // The string pointer has already moved past the character being drawn when the blitter is
  // called.
  EXPECT_EQ(calls[0].reg(R::t0), kit::sx32(kString + 1));
  EXPECT_EQ(calls[1].reg(R::t0), kit::sx32(kString + 2));
  EXPECT_EQ(calls[0].reg(R::t1), kit::sx32(kImageFontCodes));
  EXPECT_EQ(calls[0].reg(R::t2), 4096u);
  EXPECT_EQ(calls[0].reg(R::at), 1u);
  EXPECT_EQ(calls[0].reg(R::ra), kit::sx32(0x88022730));
}

TEST_F(ImageStrings, AdvancesAreRoundedDownOneByOne) {
  poke32(kImageStyle, 1);  // 6144: 1.5
  draw(func_880226a4, "BB", 0, 0);
  // 11 * 6144 >> 12 is 16.5 cut to 16 for each glyph, so two end at 32; adding the widths before
  // scaling would give 33.
  EXPECT_EQ(glyphs(), (std::vector<Glyph>{{11, 0, 0}, {11, 16, 0}}));
  EXPECT_EQ(end_x(), 32u);
  EXPECT_EQ(ctx.lo, 67584u);  // the last product: 11 x 6144
  poke32(kImageStyle, 3);  // 2048: a width of -1 advances -1
  draw(func_880226a4, "G", 10, 0);
  // -1 * 2048 is -0.5 with 12 fraction bits, and the shift rounds it down to -1, not to 0.
  EXPECT_EQ(end_x(), 9u);
}

TEST_F(ImageStrings, CentringStartsAtTheCentreLessHalfTheWidth) {
  struct Case {
    std::string text;
    s32 left;
    u64 cycles;
  };
  // The terms up to 8 + 10 are the measuring pass, where a glyph costs 22, a character without one
  // 19 and one from 92 up 12; the drawing pass follows with its usual costs. Half of W is rounded
  // down: 75 gives 37, and -3 gives -2, so "F" starts to the right of the centre, at 162.
  const Case cases[] = {
      {"E", 160 - 37, 20 + 22 + 8 + 10 + 18 + 26 + 19},                // W = 75
      {"F", 162, 20 + 22 + 8 + 10 + 18 + 26 + 19},                     // W = -3
      {"#a", 160 - 20, 20 + 19 + 12 + 8 + 10 + 18 + 21 + 14 + 19},     // W = 40
      {"\tA", 160 - 8, 20 + 22 + 22 + 8 + 10 + 18 + 10 + 26 + 19},     // W = 17: the tab's byte
  };
  for (const Case& c : cases) {
    const std::size_t first = glyphs().size();
    const Result r = draw(func_880225ac, c.text, 160, 30);
    ASSERT_FALSE(r.fault);
    const std::vector<Glyph> all = glyphs();
    if (c.text[0] == '\t') {
      // Measured through the byte of character 9 but drawn as a tab stop.
      ASSERT_EQ(all.size(), first + 1);
      // The measure gives 7 + 10 = 17 and a start at 160 - 8 = 152, but the drawn tab goes to the
      // stop at 156.
      EXPECT_EQ(all.back(), (Glyph{10, 156, 30}));
    } else if (c.text[0] != '#') {
      ASSERT_EQ(all.size(), first + 1) << c.text;
      EXPECT_EQ(all.back().x, c.left) << c.text;
    }
    EXPECT_EQ(r.cycles, c.cycles) << c.text;
    expect_kept();
  }
  EXPECT_EQ(end_x(), 166u);  // the tab from 152 to 156, then A(10)
}

TEST_F(ImageStrings, StyleEntriesSetWhiteUnclippedUnbiasedDrawingAndGoOnToTheSetUp) {
  struct Case {
    GuestFn fn;
    u32 style;
    u64 cycles;
  };
  // The last entry costs one cycle less because it needs no jump: its four instructions end right
  // at the set-up, 0x88022508 + 16 = 0x88022518.
  const Case cases[] = {{func_880224cc, 0, 5}, {func_880224e0, 1, 5}, {func_880224f4, 2, 5}, {func_88022508, 3, 4}};
  for (const Case& c : cases) {
    // Values that differ from what the set-up must store, so that each reset is seen to happen.
    poke32(kImageColour, 0x1234);
    poke32(kImageClipTop, 77);
    poke32(kImageLevelBias, 8);
    const Result alone = draw(c.fn, "A", 200, 10, Mode::Alone);
    EXPECT_EQ(alone.continuation, &func_88022518) << c.style;
    EXPECT_EQ(alone.cycles, c.cycles);
    EXPECT_EQ(reg(R::v1), c.style);
    // The entry has pushed 8 bytes, for ra and the caller's v1, since v1 now carries the style.
    // The set-up pops them.
    EXPECT_EQ(reg(R::sp), kit::sx32(kStack - 8));

    // The run of the entry alone stopped before the pop, so sp has to be put back before the whole
    // run.
    set32(R::sp, kStack);
    const std::size_t first = glyphs().size();
    const Result whole = draw(c.fn, "A", 200, 10);
    ASSERT_FALSE(whole.fault);
    EXPECT_EQ(peek32(kImageStyle), c.style);
    EXPECT_EQ(peek32(kImageColour), 0x7fffu);
    EXPECT_EQ(peek32(kImageClipTop), 0u);
    EXPECT_EQ(peek32(kImageLevelBias), 0u);
    const std::vector<Glyph> all = glyphs();
    ASSERT_EQ(all.size(), first + 1);
    // Centred: A(10) in the style's scale, halved.
    const s32 width = static_cast<s32>((10 * (c.style == 1 ? 6144 : c.style == 3 ? 2048 : 4096)) >> 12);
    // The scaled widths are 10, 15, 10 and 5 for styles 0 to 3, so the glyph starts at 195, 193,
    // 195 and 198.
    EXPECT_EQ(all.back(), (Glyph{10, 200 - (width >> 1), 10})) << c.style;
    // The entry, 13 for the set-up, 20 + 22 + 8 + 10 for measuring one glyph and 18 + 26 + 19 for
    // drawing it.
    EXPECT_EQ(whole.cycles, c.cycles + 13 + 20 + 22 + 8 + 10 + 18 + 26 + 19);
    expect_kept();
  }
}

TEST_F(ImageStrings, TheSetUpOnItsOwnTakesTheStyleFromV1AndTheSavedRegistersFromTheStack) {
  set32(R::sp, kStack - 8);
  // A frame laid out as the style entries leave it. The v1 restored from here is the x that the
  // centring goes on with, while the style in the register is used up by the set-up.
  poke32(kStack - 8, 0x88007770);  // ra
  poke32(kStack - 4, 0x44);        // v1
  set32(R::v1, 3);
  const Result r = run(func_88022518);
  EXPECT_EQ(r.continuation, &func_880225ac);
  EXPECT_EQ(r.cycles, 13u);
  EXPECT_EQ(peek32(kImageStyle), 3u);
  EXPECT_EQ(peek32(kImageColour), 0x7fffu);
  EXPECT_EQ(reg(R::v1), 0x44u);
  EXPECT_EQ(reg(R::ra), kit::sx32(0x88007770));
  EXPECT_EQ(reg(R::sp), kit::sx32(kStack));
  EXPECT_EQ(reg(R::at), kAt);
}

TEST_F(ImageStrings, StyleTwoEntriesKeepTheCallersColourAndBias) {
  struct Case {
    GuestFn fn;
    GuestFn next;
    s32 x;  // where "A" starts from a v1 of 200
  };
  // The first entry goes on to drawing from the left, the second to centring, where the width 10
  // puts "A" at 200 - 5 = 195.
  const Case cases[] = {{func_8802254c, func_880226a4, 200}, {func_8802257c, func_880225ac, 195}};
  for (const Case& c : cases) {
    poke32(kImageStyle, 0);
    poke32(kImageColour, 0x1234);
    poke32(kImageClipTop, 77);
    poke32(kImageLevelBias, 8);
    const Result alone = draw(c.fn, "A", 200, 10, Mode::Alone);
    EXPECT_EQ(alone.continuation, c.next);
    EXPECT_EQ(alone.cycles, 12u);
    // This holds for sp too: these entries leave nothing on the stack, so the whole run can follow
    // without setting it again.
    expect_kept();
    const Result whole = draw(c.fn, "A", 200, 10);
    ASSERT_FALSE(whole.fault);
    EXPECT_EQ(peek32(kImageStyle), 2u);
    EXPECT_EQ(peek32(kImageClipTop), 0u);
    EXPECT_EQ(peek32(kImageColour), 0x1234u);
    EXPECT_EQ(peek32(kImageLevelBias), 8u);
    EXPECT_EQ(glyphs().back(), (Glyph{10, c.x, 10}));
    expect_kept();
  }
}

TEST_F(ImageStrings, AStringOutsideRamFaultsWhereItsCharacterIsRead) {
  struct Case {
    GuestFn fn;
    u32 pc;
  };
  // The centring faults at the read of its measuring pass, before the drawing loop is reached,
  // hence the two different addresses.
  for (const Case& c : {Case{func_880226a4, 0x880226ec}, Case{func_880225ac, 0x880225fc}}) {
    set32(R::a2, 0x70000000);
    // A faulting run does not return to its caller, so sp is set again before each one.
    set32(R::sp, kStack);
    const Result r = run(c.fn);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, Fault::BadAddress);
    EXPECT_EQ(r.fault->pc, c.pc);
  }
}

}  // namespace
