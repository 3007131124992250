// The panorama: the sprite list (hidden and visible runs, frames, kinds, the flash trigger and its
// shared latch, kind 3 through the panorama backdrop and back to the loop tail) with recorders
// for the sprite renderer and the colour-table loader; the panorama backdrop's two paths, its
// visibility tests, clips and the saturating add onto a page, with their cycles.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace scene_panorama_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

constexpr u32 kPage = 0x80030000;
constexpr u32 kBanks = 0x88500000;  // bank b at kBanks + 0x1000 b
constexpr u32 kReturn = 0x88001234;

u32 u(s32 v) { return static_cast<u32>(v); }

// What the renderer was asked to draw: bank, frame, mode, anchor column, s4 and s5.
struct Drawn {
  u32 bank, frame, mode;
  s32 column;
  u32 s4, s5;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "{bank " << d.bank << " frame " << d.frame << " mode " << d.mode << " column " << d.column
             << " s4 " << d.s4 << " s5 " << d.s5 << "}";
}

class PanoramaList : public SceneFixture {
 protected:
  PanoramaList() {
    poke8(kGameMode, 6);
    poke32(kImageDirectory, 0x88480000);
    for (u32 b = 0; b < 8; ++b) {
      poke32(0x88480000 + 4 * b, kBanks + 0x1000 * b);
      for (u32 n = 0; n < 16; ++n) poke32(kBanks + 0x1000 * b + 8 + 4 * n, 0x100 + 0x10 * n);
    }
    poke32(kPanoramaAngle, 0);
    poke32(kPanoramaLateral, 0);
    poke32(kPanoramaYOffset, 0);
    stub(func_880190d0);
    stub(func_880107a8, [this](Context& c) {
      const u32 image = static_cast<u32>(c.gpr[R::v1]);
      drawn.push_back({(image - kBanks) / 0x1000, (image % 0x1000 - 0x100) / 0x10, static_cast<u32>(c.gpr[R::s6]),
                       static_cast<s32>(c.gpr[R::s7]) >> 8, static_cast<u32>(c.gpr[R::s4]),
                       static_cast<u32>(c.gpr[R::s5])});
      c.gpr[R::s4] = 0x777;  // what the renderer leaves
    });
  }
  std::vector<Drawn> drawn;

  // A sprite: x, y, divisor 1000, colour table 5, N frames of T ticks, tick u, frame f, hidden
  // length, countdown, kind, drift, banks 1 and 2, band parameter 0x12345.
  u32 sprite(s32 x, s32 frames, s32 ticks, s32 tick, s32 frame, s32 hidden, s32 countdown, s32 kind,
             s32 drift = 0) {
    return place({u(x), 20, 1000, 5, u(frames), u(ticks), u(tick), u(frame), u(hidden), u(countdown), u(kind),
                  u(drift), 1, 2, 0x12345});
  }
  Result run_list(std::initializer_list<u32> sprites) {
    std::vector<u32> words = {static_cast<u32>(sprites.size())};
    words.insert(words.end(), sprites);
    const u32 list = next_;
    for (u32 i = 0; i < words.size(); ++i) poke32(list + 4 * i, words[i]);
    next_ += 4 * static_cast<u32>(words.size()) + 16;
    poke32(kPanoramaList, list);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(func_880162c8, Mode::Trampoline);
  }
  void expect_back(const Result& r) {
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
  }
};

TEST_F(PanoramaList, EmptyAndHiddenSpritesDrawNothing) {
  expect_back(run_list({}));
  // Hidden runs drift, wrapping once past 959 but never below 0, and clear the latch.
  const u32 a = sprite(950, 4, 1, 0, 0, 5, 3, 0, 20);
  const u32 b = sprite(2, 4, 1, 0, 0, 5, 1, 2, -5);
  poke32(kPanoramaFlashLatch, 10);
  service_everywhere();
  const Result r = run_list({a, b});
  expect_back(r);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x880162c8, 0x880163c0}));
  EXPECT_EQ(peek32(a), 10u);
  EXPECT_EQ(peek32(a + 36), 2u);
  EXPECT_EQ(static_cast<s32>(peek32(b)), -3);
  EXPECT_EQ(peek32(b + 36), 0u);
  EXPECT_EQ(peek32(kPanoramaFlashLatch), 0u);
  EXPECT_TRUE(drawn.empty());
  EXPECT_TRUE(calls_of(func_880190d0).empty());
}

TEST_F(PanoramaList, FramesTicksAndTheHiddenPhase) {
  // Kind 0, 4 frames of 1 tick, at frame 3, hiding for 5 runs after the last frame.
  const u32 s = sprite(100, 4, 1, 0, 3, 5, 0, 0, 10);
  std::vector<u32> frames;
  for (int pass = 0; pass < 7; ++pass) {
    const size_t before = drawn.size();
    expect_back(run_list({s}));
    frames.push_back(drawn.size() > before ? drawn.back().frame : 99);
    if (pass == 0) {
      EXPECT_EQ(peek32(s + 28), 0u);
      EXPECT_EQ(peek32(s + 24), 0u);
      EXPECT_EQ(peek32(s + 36), 5u);
    }
  }
  EXPECT_EQ(frames, (std::vector<u32>{3, 99, 99, 99, 99, 99, 0}));
  EXPECT_EQ(peek32(s + 28), 1u);
  EXPECT_EQ(peek32(s), 150u);
  // Two ticks a frame: the frame advances every second run, s4 and s5 carry frame and tick.
  const u32 t = sprite(100, 4, 2, 0, 1, 0, 0, 0);
  expect_back(run_list({t}));
  EXPECT_EQ(peek32(t + 24), 1u);
  EXPECT_EQ(peek32(t + 28), 1u);
  expect_back(run_list({t}));
  EXPECT_EQ(peek32(t + 24), 0u);
  EXPECT_EQ(peek32(t + 28), 2u);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn.back().frame, 1u);
}

TEST_F(PanoramaList, KindsDrawTheirImages) {
  // Kind 1: bank 1 in mode 0 after the colour table, then bank 2 in mode 96, both frame 2, the
  // band draw seeing the s4 the first draw left. Kind 7 as kind 0. Kind 2 the band image with
  // s4 = the new frame (0 here: no tick wrap).
  const u32 one = sprite(300, 4, 3, 0, 2, 0, 0, 1);
  const u32 seven = sprite(400, 4, 3, 0, 2, 0, 0, 7);
  const u32 two = sprite(500, 4, 3, 0, 2, 0, 0, 2);
  poke32(kPanoramaFlashLatch, 10);
  expect_back(run_list({one, seven, two}));
  const std::vector<Drawn> want = {
      {1, 2, 0, 300, 0, 1}, {2, 2, 96, 300, 0x777, 0x12345}, {1, 2, 0, 400, 0, 1}, {2, 2, 96, 500, 0, 0x12345}};
  EXPECT_EQ(drawn, want);
  ASSERT_EQ(calls_of(func_880190d0).size(), 2u);
  EXPECT_EQ(calls_of(func_880190d0)[0].reg(R::gp), 5u);
  EXPECT_EQ(calls_of(func_880190d0)[0].reg(R::t2), 2u);
  EXPECT_EQ(peek16(kRenderParamBytes), 0x2345);
}

TEST_F(PanoramaList, FlashWindowLatchAndFlags) {
  struct Case {
    const char* name;
    s32 x;
    u32 latch;
    u8 scene_flag, suppress;
    u32 latch_after, counter_after;
    bool draws;
  };
  const Case cases[] = {
      {"right edge of the window", 350, 0, 0, 0, 10, 10, true},
      {"past the right edge", 351, 0, 0, 0, 0, 3, true},
      {"left edge", -30, 0, 0, 0, 10, 10, true},
      {"past the left edge", -31, 0, 0, 0, 0, 3, true},
      {"scene_flag: latch only, no draw", 100, 0, 1, 0, 10, 3, false},
      {"flash_suppress: flash, no draw", 100, 0, 0, 1, 10, 10, false},
      {"latch already set", 100, 10, 0, 0, 10, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kPanoramaFlashLatch, c.latch);
    poke32(kScreenFlashCounter, 3);
    poke8(kSceneFlag, c.scene_flag);
    poke8(kFlashSuppress, c.suppress);
    drawn.clear();
    service_everywhere();
    const Result r = run_list({sprite(c.x, 4, 3, 0, 2, 0, 0, 2)});
    expect_back(r);
    EXPECT_EQ(peek32(kPanoramaFlashLatch), c.latch_after);
    EXPECT_EQ(peek32(kScreenFlashCounter), c.counter_after);
    EXPECT_EQ(drawn.size(), c.draws ? 1u : 0u);
    // The branch back to the loop tail makes a service check when nothing is drawn.
    const bool checked = std::find(r.service_pcs.begin(), r.service_pcs.end(),
                                   c.scene_flag ? 0x88016458u : 0x88016468u) != r.service_pcs.end();
    EXPECT_EQ(checked, !c.draws);
  }
  // The latch is shared: a hidden sprite before it clears it in every run, so the flash starts
  // again in every run.
  poke8(kSceneFlag, 0);
  poke8(kFlashSuppress, 0);
  poke32(kPanoramaFlashLatch, 0);
  const u32 hidden = sprite(0, 4, 3, 0, 0, 5, 1000, 0);
  const u32 flasher = sprite(100, 4, 3, 0, 0, 0, 0, 2);
  for (int pass = 0; pass < 3; ++pass) {
    poke32(kScreenFlashCounter, 3);
    expect_back(run_list({hidden, flasher}));
    EXPECT_EQ(peek32(kScreenFlashCounter), 10u);
  }
}

TEST_F(PanoramaList, KindThreeGoesThroughTheBackdropToTheLoopTail) {
  // A kind-3 record carries the panorama backdrop's fields: x on the panorama, row, divisor,
  // speed +44, width +48, height +52 (a picture wholly off the screen draws nothing).
  const u32 strip = place({100, 300, 1000, 0, 4, 3, 0, 0, 0, 0, 3, 7, 64, 8, 0});
  poke32(kPanoramaVariants, place({0x88600000, 0x88600000, 0x88600000, 0x88600000}));
  const u32 after = sprite(200, 4, 3, 0, 1, 0, 0, 0);
  const Result r = run_list({strip, after});
  expect_back(r);
  EXPECT_EQ(peek32(strip), 107u);  // moved by its speed
  EXPECT_EQ(peek32(strip + 24), 1u);  // the tick of its visible run
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].column, 200);
}

TEST_F(PanoramaList, FaultsAtTheAccess) {
  struct Case {
    const char* name;
    u32 list_word, record, stack;
    u32 pc;
    Fault kind;
  };
  const u32 good = sprite(0, 4, 3, 0, 0, 0, 0, 0);
  const Case cases[] = {
      {"misaligned list", 0x88300002, good, kStack, 0x880162d8, Fault::AddressLoad},
      {"misaligned record", 0, good + 2, kStack, 0x880162fc, Fault::AddressLoad},
      {"misaligned stack", 0, good, kStack + 2, 0x880162d4, Fault::AddressStore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 list = place({1, c.record});
    poke32(kPanoramaList, c.list_word != 0 ? c.list_word : list);
    set32(R::sp, c.stack);
    set32(R::ra, kReturn);
    const Result r = run(func_880162c8, Mode::Trampoline);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
  }
}

// ---- Panorama backdrop -----------------------------------------------------------------------

class PanoramaBackdrop : public SceneFixture {
 protected:
  static constexpr u32 kPictures = 0x88540000;  // variant k at kPictures + 0x4000 k
  static constexpr u32 kMode5Table = 0x88600030;

  PanoramaBackdrop() {
    poke32(kDrawPage, kPage);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, 0);
    for (u32 k = 0; k < 4; ++k) poke32(kMode5Table + 4 * k, kPictures + 0x4000 * k);
    poke8(kGameMode, 5);
  }
  // Pixel i of row r of variant k: never 0, and the picture's rows 2W bytes apart.
  static u16 pic(u32 k, u32 r, u32 i) { return static_cast<u16>(((k + 1) << 12) | (r << 6) | (i & 63)); }
  void pictures(u32 w, u32 h) {
    for (u32 k = 0; k < 4; ++k) {
      for (u32 r = 0; r < h; ++r) {
        for (u32 i = 0; i < w; ++i) poke16(kPictures + 0x4000 * k + 8 + 2 * (w * r + i), pic(k, r, i));
      }
    }
  }
  u32 record(s32 x, s32 y, s32 speed, s32 w, s32 h, s32 divisor = 1000) {
    pictures(static_cast<u32>(w), static_cast<u32>(std::max(h, 0)));
    return place({u(x), u(y), u(divisor), 0, 0, 0, 0, 0, 0, 0, 0, u(speed), u(w), u(h)});
  }
  auto pixel(u32 x, u32 y) { return peek16(kPage + 640 * y + 2 * x); }
  // The page pixels that differ from the picture of variant k at column c (the left edge
  // rounded down to a group), row y, w by h, on a black page.
  u32 wrong(u32 k, s32 c, s32 y, s32 w, s32 h) {
    u32 count = 0;
    for (s32 py = 0; py < 240; ++py) {
      for (s32 px = 0; px < 320; ++px) {
        const s32 i = px - c, r = py - y;
        const u16 want = i >= 0 && i < w && r >= 0 && r < h ? pic(k, static_cast<u32>(r), static_cast<u32>(i)) : 0;
        count += pixel(static_cast<u32>(px), static_cast<u32>(py)) != want ? 1 : 0;
      }
    }
    return count;
  }
  Result call(u32 rec) {
    set32(R::a1, rec);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(func_8801662c);
  }
};

TEST_F(PanoramaBackdrop, GameModeFiveDrawsAtTheOldPositionAndMoves) {
  struct Case {
    const char* name;
    s32 x, y, speed, w, h;
    s32 moved;
    bool drawn;
    u32 cycles;
  };
  // Drawing cost of a picture of g groups a row and h rows, every doubleword non-zero.
  auto draw = [](u32 g, u32 h) { return 6 + h * (g * 17 + 4) + (h - 1); };
  const Case cases[] = {
      // 430 + 20 = 450, 560 off: -110. The picture lies right of the screen (L = 398).
      {"past 440", 430, 10, 20, 64, 8, -110, false, 7 + 15 + 1 + 11 + 3 + 9},
      {"below -120", -100, 10, -30, 64, 8, 430, false, 7 + 15 + 1 + 11 + 3 + 3 + 9},
      // Centre 160, W 64: L = 128, 16 groups; rows 200..238 end inside the screen.
      {"ending at row 238", 160, 200, 0, 64, 39, 160, true, 7 + 15 + 24 + 6 + 5 + 12 + draw(16, 39) + 9},
      {"reaching row 239", 160, 200, 0, 64, 40, 160, false, 7 + 15 + 22 + 9},
      {"above the screen", 160, -8, 0, 64, 8, 160, false, 7 + 15 + 11 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, 0);
    const u32 rec = record(c.x, c.y, c.speed, c.w, c.h);
    const Result r = call(rec);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(static_cast<s32>(peek32(rec)), c.moved);
    const s32 left = c.x - c.w / 2;
    EXPECT_EQ(wrong(static_cast<u32>(c.x) & 3, left & ~3, c.y, c.drawn ? c.w : 0, c.h), 0u);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::a1), rec);
    EXPECT_EQ(reg32(R::ra), kReturn);
  }
}

TEST_F(PanoramaBackdrop, ClipsAtTheEdges) {
  struct Case {
    const char* name;
    s32 x, y, w, h;
    s32 c, shown_w;  // first column drawn (rounded down), pixels drawn a row
    u32 cycles;
  };
  const Case cases[] = {
      // L = -6 with W = 64: c = -8, the first 8 pixels skipped, 56 drawn from column 0.
      {"left clip", 26, 10, 64, 4, -8, 64, 7 + 15 + 24 + 6 + 6 + 5 + 12 + 6 + 4 * (14 * 17 + 4) + 3 + 9},
      // L = 290: c = 288, 32 of 64 pixels fit.
      {"right clip", 322, 10, 64, 4, 288, 32, 7 + 15 + 24 + 6 + 5 + 2 + 12 + 6 + 4 * (8 * 17 + 4) + 3 + 9},
      // Rows -3 to 4: the first three picture rows skipped.
      {"top clip", 161, -3, 64, 8, 128, 64, 7 + 15 + 24 + 7 + 6 + 5 + 12 + 6 + 5 * (16 * 17 + 4) + 4 + 9},
      {"wholly left", -40, 10, 64, 4, 0, 0, 7 + 15 + 11 + 3 + 3 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, 0);
    const u32 rec = record(c.x, c.y, 0, c.w, c.h);
    const Result r = call(rec);
    ASSERT_FALSE(r.fault.has_value());
    u32 count = 0;
    const u32 k = static_cast<u32>(c.x) & 3;
    for (s32 py = 0; py < 240; ++py) {
      for (s32 px = 0; px < 320; ++px) {
        const s32 i = px - c.c, row = py - c.y;
        const bool in = px >= std::max(c.c, 0) && px < std::min(c.c + c.w, 320) && row >= 0 && row < c.h && c.shown_w > 0;
        const u16 want = in ? pic(k, static_cast<u32>(row), static_cast<u32>(i)) : 0;
        count += pixel(static_cast<u32>(px), static_cast<u32>(py)) != want ? 1 : 0;
      }
    }
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(r.cycles, c.cycles);
  }
}

TEST_F(PanoramaBackdrop, AddsOnlyNonZeroDoublewordsWithTheFlashFormula) {
  const u32 rec = record(162, 0, 0, 4, 2);  // one group at column 160, rows 0 and 1
  const u32 picture = kPictures + 0x4000 * 2 + 8;
  poke64(picture, 0x0020002000200020u);  // row 0: 0x0020 four times
  poke64(picture + 8, 0);  // row 1: black
  for (u32 i = 0; i < 4; ++i) {
    poke16(kPage + 2 * (160 + i), 0x7fff);
    poke16(kPage + 640 + 2 * (160 + i), 0x1234);
  }
  Result r = call(rec);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(pixel(160, 0), 0xffff);
  EXPECT_EQ(pixel(161, 0), 0xfffe);
  EXPECT_EQ(pixel(163, 0), 0xfffe);
  EXPECT_EQ(pixel(160, 1), 0x1234);
  EXPECT_EQ(r.cycles, 7u + 15 + 24 + 6 + 5 + 12 + 6 + (17 + 4) + 1 + (7 + 4) + 9);
  // A doubleword with one non-zero pixel adds all four, the black ones adding nothing; a black
  // doubleword reads nothing of the page, even a page that would fault.
  poke64(picture, 0x0000000000000001u);
  poke16(kPage + 2 * 160, 0x0000);
  poke16(kPage + 2 * 161, 0x03e0);
  call(rec);
  EXPECT_EQ(pixel(160, 0), 0x0001);
  EXPECT_EQ(pixel(161, 0), 0x03e0);
  EXPECT_EQ(pixel(162, 0), 0xfffe);
  poke64(picture, 0);
  poke32(kDrawPage, kPage + 2);
  r = call(rec);
  EXPECT_FALSE(r.fault.has_value());
  poke64(picture, 1);
  r = call(rec);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x880167ccu);
}

TEST_F(PanoramaBackdrop, TheSceneFormFollowsTheViewAndContinuesAtTheLoopTail) {
  poke8(kGameMode, 6);
  poke32(kPanoramaVariants, kMode5Table);
  poke32(kPanoramaAngle, 1000);
  poke32(kPanoramaLateral, 0);
  poke32(kPanoramaYOffset, 4);
  struct Case {
    s32 x, speed, divisor, moved;
    s32 centre;
    u32 anchor_cycles, position_extra;
  };
  const Case cases[] = {
      // pos 10: the centre at 190; 200 + 800 = 1000 wraps to 40.
      {200, 800, 100, 40, 190, 7 + 1 + 4 + 3 + 5 + 9, 1},
      // pos 500: 100 - 500 = -400 becomes 560, off the screen; 100 - 130 wraps to 930.
      {100, -130, 2, 930, 560, 7 + 1 + 4 + 3 + 5 + 1 + 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, 0);
    const u32 rec = record(c.x, 6, c.speed, 64, 4, c.divisor);
    const Result r = call(rec);
    ASSERT_FALSE(r.fault.has_value()) << static_cast<int>(r.fault->kind) << " " << std::hex << r.fault->pc << " " << r.fault->address;
    EXPECT_EQ(r.continuation, &func_880163ac);
    ctx.continuation = nullptr;
    EXPECT_EQ(static_cast<s32>(peek32(rec)), c.moved);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
    const s32 left = c.centre - 32;
    const bool visible = left < 320;
    EXPECT_EQ(wrong(static_cast<u32>(c.centre) & 3, left & ~3, 10, visible ? 64 : 0, 4), 0u);
    const u32 tests = visible ? 24 + 6 + 5 + 12 + 6 + 4 * (16 * 17 + 4) + 3 : 11 + 3;
    EXPECT_EQ(r.cycles, 7 + 2 + c.anchor_cycles + 15 + c.position_extra + tests + 7);
  }
}

}  // namespace
