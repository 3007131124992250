// Backgrounds: the dispatcher's mode mapping, the picture copy's destination and position, the
// point sprites of game mode 5 and the run-length pictures of the shell. The renderer, the
// blitter, the 3D scene and the colour-table loader are recorders.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/fight_fixture.h"
#include "gen/vars/kernel.h"

namespace display_backgrounds_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::display_test;
using R = kit::Cpu;

constexpr u32 kGameMode = 0x88086238;
constexpr u32 kPageBit = 0x88086200;
constexpr u32 kSaveArea = 0x88086248;
constexpr u32 kStartLine = 0x880884eb;
constexpr u32 kViewPosition = 0x880861c0;
constexpr u32 kDivisors = 0x8800e424;
constexpr u32 kPictures = 0x885b1004;
constexpr u32 kPoints = 0x88088980;
constexpr u32 kBuffer = 0x88600000;
constexpr u32 kAnimSlot = 0x8808727c;
constexpr u32 kPage0 = 0x80030000;
constexpr u32 kPage1 = 0x80058000;

// The chain of the point sprites: banks at +0x1000 steps, image n of bank b at b + 0x400 + 0x10 n.
constexpr u32 kPointBank1 = 0x88420000;
constexpr u32 kPointBank2 = kPointBank1 + 0x1000;
constexpr u32 kPointBank3 = kPointBank1 + 0x2000;
constexpr u32 image(u32 bank, u32 n) { return bank + 0x400 + 0x10 * n; }

class Backgrounds : public FightDisplays {
 protected:
  Backgrounds() {
    stub(func_88030ac0);
    stub(func_88014138);
    stub(func_8801905c);
    poke32(kBuffer + 0x00, 0x88430000);
    poke32(kBuffer + 0x08, kPointBank1);
    for (const u32 bank : {kPointBank1, kPointBank2, kPointBank3}) {
      poke32(bank + 4, 0x1000);
      for (u32 n = 0; n < 32; ++n) poke32(bank + 8 + 4 * n, 0x400 + 0x10 * n);
    }
  }
  // Point i at screen (x, y) in whole pixels plus a quarter, scale word `scale`.
  void point(u32 i, s32 x, s32 y, u32 scale) {
    poke32(kPoints + 12 * i, static_cast<u32>(x * 65536 + 0x4000));
    poke32(kPoints + 12 * i + 4, static_cast<u32>(y * 65536 + 0x4000));
    poke32(kPoints + 12 * i + 8, scale);
  }
};

// ---- Dispatcher and picture copy ----------------------------------------------------------

TEST_F(Backgrounds, DispatcherMapsEveryModeToItsBackground) {
  struct Case {
    u8 mode;
    char taken;  // p picture copy, s 3D scene, n nothing
    u64 cycles;
  };
  const Case cases[] = {{0, 'p', 7 + 37}, {4, 'p', 7 + 37},  {6, 's', 21},      {7, 'n', 13 + 7},
                        {9, 'n', 13 + 7}, {10, 'p', 10 + 37}, {255, 'p', 10 + 37}, {128, 'p', 10 + 37}};
  for (const Case& c : cases) {
    poke8(kGameMode, c.mode);
    const std::size_t copies = calls_of(func_88030ac0).size();
    const std::size_t scenes = calls_of(func_88014138).size();
    set32(R::v1, kPage1);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    const Result r = run(func_8800ce30, Mode::Trampoline);
    ASSERT_FALSE(r.fault) << int{c.mode};
    EXPECT_EQ(r.cycles, c.cycles) << int{c.mode};
    EXPECT_EQ(calls_of(func_88030ac0).size() - copies, c.taken == 'p' ? 1u : 0u) << int{c.mode};
    EXPECT_EQ(calls_of(func_88014138).size() - scenes, c.taken == 's' ? 1u : 0u) << int{c.mode};
    EXPECT_EQ(peek32(kSaveArea), kReturn);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    if (c.taken == 's') {
      EXPECT_EQ(reg32(R::v1), kPage1);
    }
  }
  // Mode 5 hands over to the layer routine with v1 the page.
  stub(func_8800c674);
  poke8(kGameMode, 5);
  set32(R::v1, kPage1);
  run(func_8800ce30, Mode::Trampoline);
  ASSERT_EQ(calls_of(func_8800c674).size(), 1u);
  EXPECT_EQ(calls_of(func_8800c674)[0].reg(R::v1), kit::sx32(kPage1));
}

TEST_F(Backgrounds, PictureCopyPlacesThePictureAtTheDividedViewPosition) {
  struct Case {
    const char* name;
    s8 line;
    u8 page;
    u16 divisor;
    s32 position;
    u32 destination;
    u64 k1;
  };
  const Case cases[] = {
      {"line 10, divisor 4", 10, 0, 4, 1000, kPage0 + 6400, 250},
      {"page 1", 10, 1, 4, 1000, kPage1 + 6400, 250},
      {"negative line", -3, 0, 3, 1000, kPage0 - 1920, 333},
      {"negative position", 0, 0, 4, -1001, kPage0, kit::sx32(static_cast<u32>(-250))},
      {"no divisor: the line's product", 10, 0, 0, 1000, kPage0 + 6400, 6400},
      {"no divisor, negative line", -3, 1, 0, 1000, kPage1 - 1920, kit::sx32(static_cast<u32>(-1920))},
  };
  poke8(kGameMode, 2);
  poke32(kPictures, 0x88500000);
  poke32(kPictures + 4, 0x88510000);
  for (const Case& c : cases) {
    poke8(kStartLine, static_cast<u8>(c.line));
    poke8(kPageBit, c.page);
    poke16(kDivisors + 4, c.divisor);
    poke32(kViewPosition, static_cast<u32>(c.position));
    poke32(kSaveArea, kReturn);
    set32(R::ra, 0x88001111);  // the copy returns through the save word
    const Result r = run(func_8800cd9c, Mode::Trampoline);
    ASSERT_FALSE(r.fault) << c.name;
    const Call& blit = calls_of(func_88030ac0).back();
    EXPECT_EQ(blit.reg(R::k0), kit::sx32(c.destination)) << c.name;
    EXPECT_EQ(blit.reg(R::k1), c.k1) << c.name;
    EXPECT_EQ(blit.reg(R::s7), kit::sx32(0x88500000));
    EXPECT_EQ(blit.reg(R::gp), kit::sx32(0x88510000));
    EXPECT_EQ(blit.reg(R::a2), 2u);
    EXPECT_EQ(blit.reg(R::t0), c.divisor);
    EXPECT_EQ(blit.reg(R::v0), kit::sx32(kPage0 | c.page * 0x8000u));
    EXPECT_EQ(blit.reg(R::v1), c.page * 0x20000u);
    EXPECT_EQ(r.cycles, 37u);
    EXPECT_EQ(r.returned_to, kReturn);
  }
}

// ---- Point sprites ------------------------------------------------------------------------

TEST_F(Backgrounds, PointSpritesChooseTheirImagesByScreenX) {
  poke8(kGameMode, 5);
  // Points 5 on: screen x around the image boundaries; every other point mid-screen.
  const s32 xs[] = {-50, 0, 15, 16, 25, 26, 303, 304, 1000};
  const u32 images[] = {31, 31, 31, 31, 31, 30, 3, 3, 3};
  for (u32 i = 0; i < 45; ++i) point(i, 100, 50 + static_cast<s32>(i), 0x200000 + 512 * i);
  for (u32 i = 0; i < 9; ++i) point(5 + i, xs[i], 20, 0x100000);
  set32(R::sp, kStack);
  set32(R::ra, kReturn);
  const Result r = run(func_8800ce90, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(renders.size(), 42u);
  EXPECT_EQ(calls_of(func_8801905c).back().reg(R::gp), kit::sx32(0x88430000));
  for (u32 k = 0; k < 42; ++k) {
    const u32 i = k + 3;
    const Render& d = renders[k];
    u32 expected = image(kPointBank1, 31 - (100 - 16) / 10);
    if (i == 3 || i == 4) expected = image(kPointBank2, 0);
    if (i >= 5 && i < 14) expected = image(kPointBank1, images[i - 5]);
    EXPECT_EQ(d.v1, kit::sx32(expected)) << "point " << i;
    EXPECT_EQ(d.t4, i == 4 ? kit::sx32(static_cast<u32>(-2)) : 2u) << "point " << i;
    const u32 scale = (i >= 5 && i < 14 ? 0x100000 : 0x200000 + 512 * i) >> 9;
    EXPECT_EQ(d.t1, scale) << "point " << i;
    EXPECT_EQ(d.t3, scale);
    EXPECT_EQ(d.s7, kit::sx32(static_cast<u32>((i >= 5 && i < 14 ? xs[i - 5] : 100) * 256 + 0x40))) << "point " << i;
    EXPECT_EQ(d.t8, static_cast<u64>((i >= 5 && i < 14 ? 20 : 50 + i) * 256 + 0x40)) << "point " << i;
    EXPECT_EQ(d.s6, 0u);
    EXPECT_EQ(d.fp, 240u);
  }
  EXPECT_EQ(r.returned_to, kReturn);
  EXPECT_EQ(peek32(kAnimSlot), kReturn);

  // Points 1 and 2: image 0 of the third bank, the second mirrored.
  renders.clear();
  set32(R::ra, kReturn);
  const Result first = run(func_8800cf78, Mode::Trampoline);
  ASSERT_EQ(renders.size(), 2u);
  EXPECT_EQ(renders[0].v1, kit::sx32(image(kPointBank3, 0)));
  EXPECT_EQ(renders[1].v1, kit::sx32(image(kPointBank3, 0)));
  EXPECT_EQ(renders[0].t4, 2u);
  EXPECT_EQ(renders[1].t4, kit::sx32(static_cast<u32>(-2)));
  EXPECT_EQ(renders[0].s7, static_cast<u64>(100 * 256 + 0x40));
  EXPECT_EQ(renders[1].t8, static_cast<u64>(52 * 256 + 0x40));
  EXPECT_EQ(first.returned_to, kReturn);
}

TEST_F(Backgrounds, PointSpriteCostsAndServicePoints) {
  // Outside game mode 5: 5 cycles and the 2 of the exit.
  for (const u8 mode : {0, 6}) {
    poke8(kGameMode, mode);
    EXPECT_EQ(run(func_8800ce90, Mode::Trampoline).cycles, 7u);
    EXPECT_EQ(run(func_8800cf78, Mode::Trampoline).cycles, 7u);
  }
  EXPECT_TRUE(renders.empty());
  poke8(kGameMode, 5);
  // Points with mid-screen, left and right x: 41, 42 and 43 cycles besides the drawing, which
  // costs the draw step 6 and the preambles 1 + 3 + 8.
  struct Case {
    s32 x;
    u64 per_point;
  };
  for (const Case& c : {Case{100, 41}, {5, 42}, {400, 43}}) {
    for (u32 i = 0; i < 45; ++i) point(i, c.x, 10, 0x200000);
    set32(R::ra, kReturn);
    const Result r = run(func_8800ce90, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.cycles, 5 + 6 + 3 + 28 + 32 + 40 * c.per_point + 2 + 2 + 42 * (6 + 1 + 3 + 8)) << c.x;
  }
  service_everywhere();
  set32(R::ra, kReturn);
  const Result serviced = run(func_8800ce90, Mode::Trampoline);
  EXPECT_EQ(std::count(serviced.service_pcs.begin(), serviced.service_pcs.end(), 0x8800cf60u), 41);
  board.next = ~u64{0};
  set32(R::ra, kReturn);
  EXPECT_EQ(run(func_8800cf78, Mode::Trampoline).cycles, 5 + 6 + 4 + 4 + 4 + 2 * (10 + 6 + 1 + 3 + 8));
}

// ---- Run-length picture -------------------------------------------------------------------

class RunLengthPicture : public FightDisplays {
 protected:
  static constexpr u32 kTable = 0x885a00d4;
  static constexpr u32 kPicture = 0x88440000;
  u32 runs = 0;
  u32 at = kPicture + 4;
  void add(u8 count, u16 colour) {
    write_bytes(at, {count, static_cast<u8>(colour >> 8), static_cast<u8>(colour)});
    at += 3;
    runs += 1;
  }
  Result draw(u32 destination) {
    arguments(destination, 2, 638);
    return run(func_8800c598);
  }
  void arguments(u32 destination, u32 step, u32 last_offset) {
    poke32(kTable + 4, kPicture);
    set32(R::v0, destination);
    set32(R::a1, kTable);
    set32(R::v1, 4);
    set32(R::t7, step);
    set32(R::s0, last_offset);
    set32(R::ra, kReturn);
  }
};

TEST_F(RunLengthPicture, RunsCrossRowsAndTheLastRunIsCutOff) {
  // 300 runs of 256 pixels fill the page exactly; a further run is never read.
  for (u32 i = 0; i < 300; ++i) add(255, static_cast<u16>(0x0421 * (i % 31) + i / 31));
  add(255, 0x7fff);
  service_everywhere();
  const Result r = draw(kPage0);
  ASSERT_FALSE(r.fault);
  for (u32 p = 0; p < 320 * 240; ++p) {
    const u32 i = p / 256;
    ASSERT_EQ(peek16(kPage0 + 2 * p), static_cast<u16>(0x0421 * (i % 31) + i / 31)) << "pixel " << p;
  }
  EXPECT_EQ(peek16(kPage0 + 320 * 240 * 2), 0u);
  // A pixel 5, a run 9 more, a row end 8 more; 4 + 4 + 4 before the first run, the last run
  // and row end without their continuations, the return 2.
  EXPECT_EQ(r.cycles, 5u * 76800 + 9 * 300 + 8 * 240 + 12 - 4 - 2 + 2);
  auto count = [&r](u32 pc) { return std::count(r.service_pcs.begin(), r.service_pcs.end(), pc); };
  EXPECT_EQ(count(0x8800c624), 76800 - 300);
  EXPECT_EQ(count(0x8800c62c), 299);
  EXPECT_EQ(count(0x8800c640), 239);
  EXPECT_EQ(reg(R::a0), 0u);
  EXPECT_EQ(reg(R::a1), 0u);
  EXPECT_EQ(reg32(R::v0), kPage0 + 240 * 640);
  EXPECT_EQ(reg32(R::v1), kPicture + 4 + 3 * 300);
  EXPECT_EQ(r.returned_to, kReturn);
}

TEST_F(RunLengthPicture, ThePageByteMovesThePictureAndARunEndsInside) {
  // Single pixels and a long run that ends the picture 100 pixels into it.
  add(0, 0x1234);
  add(1, 0x0042);
  for (u32 i = 0; i < 299; ++i) add(255, 0x0101);
  add(255, 0x7c00);
  const u32 painted = 1 + 2 + 299 * 256;
  const u32 buffer = 0x883a0000;
  for (const auto& [bit, destination, offset] : {std::tuple<u8, u32, u32>{0, buffer, 0}, {1, kPage0, 0x28000},
                                                 {2, buffer, 0x28000}}) {
    poke8(kPageBit, bit);
    const Result r = draw(destination);
    ASSERT_FALSE(r.fault);
    const u32 first = destination + offset;
    EXPECT_EQ(peek16(first), 0x1234);
    EXPECT_EQ(peek16(first + 2), 0x0042);
    EXPECT_EQ(peek16(first + 4), 0x0042);
    EXPECT_EQ(peek16(first + 6), 0x0101);
    EXPECT_EQ(peek16(first + 2 * painted - 2), 0x0101);
    EXPECT_EQ(peek16(first + 2 * painted), 0x7c00);
    EXPECT_EQ(peek16(first + 2 * 76799), 0x7c00);
    EXPECT_EQ(reg(R::a0), offset);
    EXPECT_EQ(reg32(R::v1), kPicture + 4 + 3 * runs);
    EXPECT_EQ(r.cycles, 5u * 76800 + 9 * runs + 8 * 240 + 12 - 4 - 2 + 2 + (bit != 0 ? 3 : 0));
  }
}

// The pixels inside a run are painted at once where they lie in RAM: each picture leaves the same
// pixels, registers, cycles, service points and board accesses as pixel by pixel, with board
// events falling at many places of the runs; the last picture runs off the end of the 512 KiB
// RAM into the board's map, the one before it steps 4 bytes a pixel.
TEST_F(RunLengthPicture, RunsPaintedAtOnceGiveTheSameDrawAsPixelByPixel) {
  for (u32 i = 0; i < 700; ++i) add(static_cast<u8>(i * 37 % 256 < 40 ? i % 3 : i * 37 % 256), static_cast<u16>(i));
  struct Case {
    u32 destination, step, last_offset;
  };
  const Context initial = ctx;
  for (const Case& c : {Case{kPage0, 2, 638}, {kPage1, 4, 636}, {0x80070000, 2, 638}}) {
    for (const u64 every : {u64{0}, u64{37}, u64{1001}, u64{20'000}}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.destination << " step " << c.step << " every " << std::dec
                                      << every);
      expect_idle_turns_unseen(
          [&] {
            ctx = initial;
            ctx.cycles = 5000;
            board.every = every;
            board.next = every == 0 ? ~u64{0} : 5000 + every / 2;
            schedule(ctx);
            arguments(c.destination, c.step, c.last_offset);
          },
          func_8800c598);
    }
  }
}

}  // namespace
