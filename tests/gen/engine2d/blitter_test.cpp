// The core image blitter: full and partial pixels against the shadow pixel, runs, the level
// bias, the top and bottom clips, the image-50 mark, the choice of image set, and the cycles of
// each path; with the partial-pixel step and the mark on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "gen/engine2d/frame.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace engine2d_blitter_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;
constexpr u32 kPage = 0x80030000;
constexpr u32 kSets = 0x88200000;  // five sets, 0x10000 apart
constexpr u16 kBackground = 0x6318;  // 24 in each channel
constexpr u16 kColour = 0x7fff;

// Cycles of the common path (half-dark shadow, y offset, style in range, image below 42, no
// cut at the top, room below): frame 33, image-50 test 3, shadow 4 + 3, bias 6 + 5, set 5 + 4 +
// 3 + 2 + 3, header 28, bottom 5 + 3, 10.
constexpr u64 kHead = 33 + 3 + 7 + 11 + 17 + 28 + 8 + 10;
constexpr u64 kRowStart = 2;
constexpr u64 kEndCode = 5 + 2 + 4 + 3;
constexpr u64 kEpilogue = 32;
// A one-pixel code of a positive level: the code, its test, the level test, after the code.
constexpr u64 kPixelCode = 5 + 2 + 3 + 2 + 3;
constexpr u64 kFull = 9;
constexpr u64 partial(u32 level) { return 3 + 17 + 6 * std::popcount(level & 7u) + 3; }

std::array<u32, 3> channels(u16 p) { return {p & 31u, (p >> 5) & 31u, (p >> 10) & 31u}; }
u16 pixel(std::array<u32, 3> ch) { return static_cast<u16>(ch[0] | ch[1] << 5 | ch[2] << 10); }

// A partial pixel channel by channel: eighths, quarters and halves of the background taken off
// and those of the colour put on, by the level's bits.
u16 blend(u16 s, u16 c, u32 level) {
  std::array<u32, 3> out{};
  const auto sc = channels(s), cc = channels(c);
  for (int i = 0; i < 3; ++i) {
    s32 v = static_cast<s32>(sc[i]);
    if (level & 1) v += static_cast<s32>(cc[i] >> 3) - static_cast<s32>(sc[i] >> 3);
    if (level & 2) v += static_cast<s32>(cc[i] >> 2) - static_cast<s32>(sc[i] >> 2);
    if (level & 4) v += static_cast<s32>(cc[i] >> 1) - static_cast<s32>(sc[i] >> 1);
    out[i] = static_cast<u32>(v);
  }
  return pixel(out);
}

class ImageBlitter : public GuestTest {
 protected:
  u64 before[32] = {};

  ImageBlitter() {
    poke32(kDrawPage, kPage);
    fill_page(kBackground);
    poke32(kImageClipBottom, 239);
    poke32(kImageColour, kColour);
    for (u32 s = 0; s < 5; ++s) poke32(kImageSetPointers + 4 * s, kSets + 0x10000 * s);
    for (u32 r = 1; r < 32; ++r) set(static_cast<Reg>(r), 0x3c3c000000000000u | (0x1020304u * r));
  }

  void fill_page(u16 value) {
    std::vector<u8> bytes(320 * 240 * 2);
    for (u32 i = 0; i < 320 * 240; ++i) write_le<u16>(&bytes[2 * i], value);
    write_bytes(kPage, bytes);
  }
  auto at(s32 x, s32 y) { return peek16(kPage + 640 * static_cast<u32>(y) + 2 * static_cast<u32>(x)); }

  // Image k of set s: width, height and the row codes (each row ended by 0xff).
  void image(u32 set, u32 k, s16 width, s16 height, const std::vector<u8>& codes) {
    const u32 base = kSets + 0x10000 * set;
    const u32 offset = 0x100 + 0x100 * k;
    for (u32 i = 0; i < 4; ++i) poke8(base + 12 + 4 * k + i, static_cast<u8>(offset >> (24 - 8 * i)));
    poke16(base + offset, static_cast<u16>(width));
    poke16(base + offset + 2, static_cast<u16>(height));
    write_bytes(base + offset + 4, codes);
  }

  Result blit(u32 number, s32 x, s32 y) {
    set32(R::a2, number);
    set32(R::v1, static_cast<u32>(x));
    set32(R::a0, static_cast<u32>(y));
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    ctx.hi = 0x55;
    ctx.lo = 0x66;
    return run(func_880227b8, Mode::Trampoline);
  }

  // Every register but at back as the sign extension of its low word; HI and LO untouched.
  void expect_restored() {
    u64 expected[32];
    for (u32 r = 0; r < 32; ++r) expected[r] = kit::sx32(static_cast<u32>(before[r]));
    expected[R::at] = ctx.gpr[R::at];
    EXPECT_TRUE(same_registers(expected, ctx.gpr));
    EXPECT_EQ(ctx.hi, 0x55u);
    EXPECT_EQ(ctx.lo, 0x66u);
  }
};

TEST_F(ImageBlitter, AFullPixelTakesTheColourAndCastsItsShadow) {
  image(0, 5, 1, 1, {8, 0xff});
  for (u8 dark : {0, 1}) {
    fill_page(kBackground);
    poke8(kImageShadowDark, dark);
    const Result r = blit(5, 10, 20);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(at(10, 20), kColour);
    EXPECT_EQ(at(13, 22), dark == 0 ? 0x318c : 0) << "shadow, dark " << int(dark);
    EXPECT_EQ(at(11, 20), kBackground);
    EXPECT_EQ(at(12, 22), kBackground);
    EXPECT_EQ(r.cycles, kHead + (dark == 0 ? 0 : 1) + kRowStart + kPixelCode + kFull + kEndCode + kEpilogue);
    EXPECT_EQ(r.returned_to, kReturn);
    expect_restored();
  }
}

TEST_F(ImageBlitter, PartialPixelsBlendTheColourOverTheShadowPixel) {
  struct Case {
    u8 code;
    s32 bias;
    u32 level;  // drawn level
  };
  const Case cases[] = {{1, 0, 1}, {2, 0, 2}, {4, 0, 4}, {7, 0, 7}, {5, 0, 5}, {9, 0, 9}, {8, 4, 7}, {0, -4, 1}};
  for (u8 dark : {0, 1}) {
    for (const Case& c : cases) {
      fill_page(kBackground);
      poke16(kPage + 640 * 22 + 2 * 13, 0x1234);  // S, different from the pixel's own old value
      poke8(kImageShadowDark, dark);
      poke32(kImageLevelBias, static_cast<u32>(c.bias));
      image(0, 6, 1, 1, {c.code, 0xff});
      const Result r = blit(6, 10, 20);
      ASSERT_FALSE(r.fault);
      EXPECT_EQ(at(10, 20), blend(0x1234, kColour, c.level)) << "code " << int(c.code) << " bias " << c.bias;
      const u16 shadow = dark == 0 ? 0x1234 - ((0x1234 & 0x739c) >> 2) : 0x1234 - ((0x1234 & 0x7bde) >> 1);
      EXPECT_EQ(at(13, 22), shadow);
      const u64 code = c.code == 0 ? 5 + 3 + 2 + 3 : kPixelCode;
      EXPECT_EQ(r.cycles, kHead + (dark == 0 ? 0 : 1) + kRowStart + code + partial(c.level) + 2 + kEndCode + kEpilogue);
      expect_restored();
    }
  }
}

TEST_F(ImageBlitter, RunsAndLevelsAtOrBelowZeroMoveOnWithoutDrawing) {
  poke32(kImageLevelBias, 4);  // levels drop by 1
  // A code of level 1 (nothing), a run of 3 at level 9 (full), a run of 2 at 0xff (nothing), 8.
  image(0, 7, 7, 1, {1, 0xfd, 9, 0xfe, 0xff, 9, 0xff});
  const Result r = blit(7, 0, 0);
  ASSERT_FALSE(r.fault);
  const u16 expected[] = {kBackground, kColour, kColour, kColour, kBackground, kBackground, kColour, kBackground};
  for (s32 x = 0; x < 8; ++x) EXPECT_EQ(at(x, 0), expected[x]) << x;
  const u64 empty = 5 + 2 + 3 + 3;
  const u64 run = 5 + 2 + 4 + 2 + 3;
  EXPECT_EQ(r.cycles, kHead + kRowStart + empty + (run + 2 + 3 * kFull + 3) + (run + 3) + (kPixelCode + kFull) +
                          kEndCode + kEpilogue);
}

TEST_F(ImageBlitter, RowsAboveTheTopClipAreSkippedAndRowsFromTheBottomClipAreNotDrawn) {
  // Three rows of a full pixel and an empty one.
  image(0, 8, 2, 3, {8, 0, 0xff, 8, 0, 0xff, 8, 0, 0xff});
  struct Case {
    s32 top, bottom;
    std::vector<int> drawn;  // rows of the image drawn
    u64 cycles;
  };
  const u64 row = kRowStart + kPixelCode + kFull + (5 + 3 + 3) + kEndCode;
  const u64 skipped = kRowStart + 1 + 2 * 7 + 5 + 3;
  const u64 header = kHead - 8 - 10;  // up to the bottom test
  const Case cases[] = {
      {0, 239, {0, 1, 2}, kHead + 3 * row + kEpilogue},
      {51, 239, {1, 2}, kHead + 4 + 1 + skipped + 2 * row + kEpilogue},
      {52, 239, {2}, kHead + 4 + 1 + 2 * skipped + row + kEpilogue},
      {53, 239, {}, header + 4 + kEpilogue},
      {0, 52, {0, 1}, kHead + 1 + 2 * row + kEpilogue},
      {0, 51, {0}, kHead + 1 + row + kEpilogue},
      {0, 50, {}, header + 5 + kEpilogue},
  };
  for (const Case& c : cases) {
    fill_page(kBackground);
    poke32(kImageClipTop, static_cast<u32>(c.top));
    poke32(kImageClipBottom, static_cast<u32>(c.bottom));
    const Result r = blit(8, 30, 50);
    ASSERT_FALSE(r.fault);
    for (int k = 0; k < 3; ++k) {
      const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), k) != c.drawn.end();
      EXPECT_EQ(at(30, 50 + k), drawn ? kColour : kBackground) << "top " << c.top << " bottom " << c.bottom << " row " << k;
    }
    EXPECT_EQ(r.cycles, c.cycles) << "top " << c.top << " bottom " << c.bottom;
    expect_restored();
  }
}

TEST_F(ImageBlitter, ImageFiftyDrawsOnlyItsMarkAndReturnsToTheCaller) {
  const u8 mask[25] = {1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0xff, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1};
  for (u32 i = 0; i < 25; ++i) poke8(kImageMarkMask + i, mask[i]);
  poke32(kImageLevelBias, 100);
  service_everywhere();
  const Result r = blit(50, 40, 60);
  ASSERT_FALSE(r.fault);
  for (s32 y = 55; y < 75; ++y) {
    for (s32 x = 35; x < 55; ++x) {
      const s32 row = y - 63, col = x - 41;
      const bool mark = row >= 0 && row < 5 && col >= 0 && col < 5 && mask[row * 5 + col] != 0;
      EXPECT_EQ(at(x, y), mark ? kColour : kBackground) << x << ", " << y;
    }
  }
  u32 written = 0;
  for (u8 m : mask) written += m != 0 ? 1 : 0;
  EXPECT_EQ(r.cycles, 33 + 3 + 2 + 15 + 5 * (1 + 3) + 25 * 6 + written + 2 + kEpilogue);
  EXPECT_EQ(r.returned_to, kReturn);
  EXPECT_EQ(r.service_pcs.front(), 0x880227b8u);
  EXPECT_EQ(r.service_pcs[1], 0x88022bd8u);  // the mark's entry
  expect_restored();
}

TEST_F(ImageBlitter, TheSetComesFromTheStyleClampedOrFromTheFixedLayoutOrTheFifthSet) {
  // Images 3, 36 and 37 of each set, as wide as the set's number + 1; image 1 of set 4.
  for (u32 s = 0; s < 4; ++s) {
    std::vector<u8> row(s + 1, 8);
    row.push_back(0xff);
    image(s, 3, static_cast<s16>(s + 1), 1, row);
    image(s, 36, static_cast<s16>(s + 1), 1, row);
    image(s, 37, static_cast<s16>(s + 1), 1, row);
  }
  image(4, 1, 6, 1, {8, 8, 8, 8, 8, 8, 0xff});
  poke8(kImageYOffsets + 36, 2);
  struct Case {
    s32 style;
    s8 fixed;
    u32 number;
    u32 width;  // pixels drawn
    s32 y;      // row drawn
    s64 set_cycles;  // the set selection's cycles over the common path
  };
  const Case cases[] = {
      {2, 0, 3, 3, 10, 0},   {-3, 0, 3, 1, 10, 1},  {7, 0, 3, 4, 10, 1},   {2, 0, 36, 3, 12, 0},
      {2, 1, 36, 1, 10, 3 - 5 - 9}, {2, 1, 37, 1, 10, 3 + 2 - 5 - 9}, {2, 1, 3, 3, 10, 3 + 2 - 5},
      {2, 0, 37, 3, 10, 0}, {2, 0, 43, 6, 10, 3},
      {2, 0, 41, 3, 1, 2},
  };
  for (const Case& c : cases) {
    fill_page(kBackground);
    poke32(kImageStyle, static_cast<u32>(c.style));
    poke8(kImageFixedLayout, static_cast<u8>(c.fixed));
    const Result r = blit(c.number, 20, 10);
    ASSERT_FALSE(r.fault);
    for (u32 x = 0; x < 8; ++x) {
      EXPECT_EQ(at(20 + static_cast<s32>(x), c.y), x < c.width ? kColour : kBackground)
          << "style " << c.style << " image " << c.number << " x " << x;
    }
    const u64 rows = kRowStart + c.width * (kPixelCode + kFull) + kEndCode;
    EXPECT_EQ(r.cycles, kHead + static_cast<u64>(c.set_cycles) + rows + kEpilogue)
        << "style " << c.style << " image " << c.number;
    expect_restored();
  }
}

TEST_F(ImageBlitter, AnOddImageAddressFaultsAtTheWidthLoad) {
  poke8(kSets + 12 + 4 * 2 + 3, 0x01);  // image 2 at offset 1
  const Result r = blit(2, 0, 0);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->address, kSets + 1);
}

}  // namespace
