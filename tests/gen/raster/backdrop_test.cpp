// Full-screen backdrop layers: the band fill, the top clear and the strip copy on a page, a strip
// picture and layer lists in guest RAM; the backdrop's layer walk through recorders and through
// the real routines, its vertical offset and the divisor-0 position; mirror mode with its
// run-length frames, frame numbers and symmetry; cycles, service points and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace raster_backdrop_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kPage = 0x80030000;
constexpr u32 kStack = 0x88200000;
constexpr u32 kReturn = 0x88014200;
constexpr u32 kSentinel = 0x5a5a;
constexpr u32 kPictureBase = 0x88400000;
constexpr u32 kPictureWidth = 400;
constexpr u32 kPictureRows = 64;
constexpr u32 kPicture = kPictureBase + 0x100;  // the strip picture, at +0x100 from the base

// Source pixel x of picture row r: unique over the picture, margin included.
constexpr u16 source(u32 r, u32 x) { return static_cast<u16>((r << 10) | x); }

class Backdrop : public GuestTest {
 protected:
  Backdrop() {
    poke32(kDrawPage, kPage);
    fill_page(kSentinel);
    poke16(kPage + 153600, kSentinel);  // just past the page
    for (u32 r = 0; r < kPictureRows; ++r) {
      for (u32 x = 0; x < kPictureWidth + 4; ++x) poke16(pixel_at(r, x), source(r, x));
    }
    poke32(kSceneryPictureTable, 0x88310000);
    poke32(0x88310000, kPictureBase);
  }
  static u32 pixel_at(u32 r, u32 x) { return kPicture + 8 + 2 * ((kPictureWidth + 4) * r + x); }
  void fill_page(u16 value) {
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, value);
  }
  auto pixel(u32 x, u32 y) { return peek16(kPage + 640 * y + 2 * x); }
  // The rows of [first, last] whose pixels are not all `value`.
  u32 rows_not(u32 first, u32 last, u16 value) {
    u32 count = 0;
    for (u32 y = first; y <= last; ++y) {
      bool same = true;
      for (u32 x = 0; x < 320; ++x) same = same && pixel(x, y) == value;
      count += same ? 0 : 1;
    }
    return count;
  }
  Result call(GuestFn fn) {
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(fn);
  }
  u32 next_ = 0x88300000;
  u32 place(std::initializer_list<u32> words) {
    const u32 at = next_;
    write_words(at, words);
    next_ += 4 * static_cast<u32>(words.size()) + 16;
    return at;
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  u32 band(s32 row, u32 colour) { return place({1, u(row), colour}); }
  u32 strip(s32 row, s32 height, s32 divisor, u32 width = kPictureWidth) {
    return place({0, u(row), u(height), width, u(divisor), kPicture - kPictureBase});
  }
};

TEST_F(Backdrop, BandFillFromItsRowDown) {
  struct Case {
    s32 row;
    u32 first;  // first row filled, 240 for none
    u32 cycles;
  };
  const Case cases[] = {
      {-5, 0, 22 + 324 * 240 + 1}, {0, 0, 22 + 324 * 240}, {100, 100, 22 + 324 * 140},
      {239, 239, 22 + 324}, {240, 240, 15}, {1000, 240, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    fill_page(kSentinel);
    set32(R::a1, u(c.row));
    set32(R::t1, 0x1234);
    service_everywhere();
    const Result r = call(func_88018bb8);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    if (c.first > 0) { EXPECT_EQ(rows_not(0, c.first - 1, kSentinel), 0u); }
    if (c.first < 240) { EXPECT_EQ(rows_not(c.first, 239, 0x1234), 0u); }
    EXPECT_EQ(reg(R::t1), 0x1234123412341234u);
    EXPECT_EQ(reg32(R::a1), c.row < 0 ? 0u : u(c.row));
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
    const u32 rows = 240 - c.first;
    EXPECT_EQ(std::count(r.service_pcs.begin(), r.service_pcs.end(), 0x88018c00u), 79 * rows);
    EXPECT_EQ(std::count(r.service_pcs.begin(), r.service_pcs.end(), 0x88018c10u), rows == 0 ? 0 : rows - 1);
  }
  // A colour with bit 15 set spreads its sign into the upper pixels, as the guest's shifts do.
  set32(R::a1, 238);
  set(R::t1, 0x8001);
  call(func_88018bb8);
  EXPECT_EQ(reg(R::t1), 0xffffffff80018001u);
  EXPECT_EQ(pixel(0, 238), 0x8001);
  EXPECT_EQ(pixel(1, 238), 0x8001);
  EXPECT_EQ(pixel(2, 238), 0xffff);
  EXPECT_EQ(pixel(3, 239), 0xffff);
}

TEST_F(Backdrop, TopClearAboveTheFirstStrip) {
  struct Case {
    u32 n, rows, cycles;
  };
  const Case cases[] = {{1, 1, 340}, {100, 100, 20 + 32000}, {240, 239, 20 + 320 * 239 + 1}, {250, 239, 20 + 320 * 239 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    fill_page(kSentinel);
    const u64 v0 = 0x1111, v1 = 0xffffffff88887777u, a0 = 0x3333;
    set(R::v0, v0);
    set(R::v1, v1);
    set(R::a0, a0);
    set32(R::a1, c.n);
    service_everywhere();
    const Result r = call(func_88018c34);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(rows_not(0, c.rows - 1, 0), 0u);
    EXPECT_EQ(rows_not(c.rows, 239, kSentinel), 0u);
    EXPECT_EQ(reg(R::v0), v0);
    EXPECT_EQ(reg(R::v1), v1);
    EXPECT_EQ(reg(R::a0), a0);
    EXPECT_EQ(reg32(R::a1), c.n);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
    EXPECT_EQ(std::count(r.service_pcs.begin(), r.service_pcs.end(), 0x88018c70u), 80 * c.rows - 1);
  }
}

TEST_F(Backdrop, StripCopyClipsReducesAndWraps) {
  constexpr s32 W = kPictureWidth;
  struct Case {
    const char* name;
    s32 x, top, height;
    u32 first_row, rows, skipped;  // page rows shown, source rows skipped at the top
    u32 adds, subs;
  };
  const Case cases[] = {
      {"plain", 10, 5, 20, 5, 20, 0, 0, 0},
      {"top clipped", 10, -10, 30, 0, 20, 10, 0, 0},
      {"bottom clipped", 10, 230, 30, 230, 10, 0, 0, 0},
      {"last plain position", W - 316, 0, 3, 0, 3, 0, 0, 0},
      {"first wrapping position", W - 315, 0, 3, 0, 3, 0, 0, 0},
      {"x = -1", -1, 0, 3, 0, 3, 0, 1, 0},
      {"three widths below", -3 * W + 2, 0, 3, 0, 3, 0, 3, 0},
      {"five widths above", 5 * W + 7, 0, 3, 0, 3, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_page(kSentinel);
    set32(R::v0, kPage);
    set32(R::v1, kPicture);
    set32(R::a0, u(c.x));
    set32(R::a1, u(c.top));
    set32(R::a2, W);
    set32(R::a3, u(c.height));
    set(R::t2, 0x2222);
    set(R::t3, 0x3333);
    set(R::t4, 0x4444);
    service_everywhere();
    const Result r = call(func_88018c98);
    ASSERT_FALSE(r.fault.has_value());
    const s32 x = ((c.x % W) + W) % W;
    const bool wraps = x > W - 316;
    const u32 g1 = static_cast<u32>((W - x) >> 2) + 1;
    u32 wrong = 0;
    for (u32 y = 0; y < 240; ++y) {
      const bool shown = y >= c.first_row && y < c.first_row + c.rows;
      for (u32 d = 0; d < 320; ++d) {
        u32 col = static_cast<u32>(x) + d;
        if (wraps && d >= 4 * g1) col -= W;
        const u16 want = shown ? source(y - c.first_row + c.skipped, col) : kSentinel;
        wrong += pixel(d, y) != want ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0u);
    const u32 cycles = 6 + (c.top < 0 ? 12 : 0) + 3 + 7 + (c.top + c.height > 240 ? 1 : 0) + 6 + 3 +
                       3 * c.adds + 4 * c.subs + 4 + (wraps ? 27 + 566 * c.rows : 14 + 324 * c.rows) + 6;
    EXPECT_EQ(r.cycles, cycles);
    EXPECT_EQ(reg32(R::a0), wraps ? 2 * u(x) : u(x));
    EXPECT_EQ(reg(R::t2), 0x2222u);
    EXPECT_EQ(reg(R::t3), 0x3333u);
    EXPECT_EQ(reg(R::t4), 0x4444u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
    EXPECT_EQ(ctx.lo, 640u * c.first_row);
    auto count = [&](u32 pc) { return static_cast<u32>(std::count(r.service_pcs.begin(), r.service_pcs.end(), pc)); };
    EXPECT_EQ(count(0x88018d18), c.adds);
    EXPECT_EQ(count(0x88018d2c), c.subs);
    if (wraps) {
      EXPECT_EQ(count(0x88018de4), (g1 - 1) * c.rows);
      EXPECT_EQ(count(0x88018e08), (79 - g1) * c.rows);
      EXPECT_EQ(count(0x88018e1c), c.rows - 1);
    } else {
      EXPECT_EQ(count(0x88018d88), 19 * c.rows);
      EXPECT_EQ(count(0x88018d98), c.rows - 1);
    }
  }
  // The wrap cases of the window, pixel by pixel: W - 315 ends its 79 doublewords at pixel W
  // and goes on from pixel 1; -1 shows W - 1 to W + 2, then pixels from 3.
  set32(R::v0, kPage);
  set32(R::v1, kPicture);
  set32(R::a0, u(W - 315));
  set32(R::a1, 0);
  set32(R::a2, W);
  set32(R::a3, 1);
  call(func_88018c98);
  EXPECT_EQ(pixel(315, 0), source(0, W));
  EXPECT_EQ(pixel(316, 0), source(0, 1));
  set32(R::v0, kPage);
  set32(R::v1, kPicture);
  set32(R::a0, u(-1));
  set32(R::a2, W);
  set32(R::a3, 1);
  call(func_88018c98);
  EXPECT_EQ(pixel(0, 0), source(0, W - 1));
  EXPECT_EQ(pixel(3, 0), source(0, W + 2));
  EXPECT_EQ(pixel(4, 0), source(0, 3));
}

TEST_F(Backdrop, StripCopyDrawsNothingOffThePageAndFaultsAtTheAccess) {
  struct Case {
    s32 top, height;
    u32 cycles;
  };
  const Case cases[] = {{-40, 30, 6 + 3 + 6}, {-30, 30, 6 + 3 + 6}, {240, 5, 6 + 3 + 6}, {250, 5, 6 + 3 + 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    set32(R::v0, kPage);
    set32(R::v1, kPicture);
    set32(R::a0, 0);
    set32(R::a1, u(c.top));
    set32(R::a2, kPictureWidth);
    set32(R::a3, u(c.height));
    const Result r = call(func_88018c98);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(rows_not(0, 239, kSentinel), 0u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  // A page that is not doubleword-aligned faults at the first store, a picture outside RAM at
  // the first load.
  struct Bad {
    u32 page, picture, pc;
    Fault kind;
  };
  const Bad bad[] = {{kPage + 2, kPicture, 0x88018d70, Fault::AddressStore},
                     {kPage, 0xc0000000, 0x88018d50, Fault::BadAddress}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.pc);
    set32(R::v0, b.page);
    set32(R::v1, b.picture);
    set32(R::a0, 0);
    set32(R::a1, 0);
    set32(R::a2, kPictureWidth);
    set32(R::a3, 1);
    const Result r = call(func_88018c98);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, b.kind);
    EXPECT_EQ(r.fault->pc, b.pc);
  }
}

// A width of 0 never leaves the reduction loop; it stays responsive, a service check each turn.
class EndlessStrip : public Backdrop {
 protected:
  void service_point(Context& c, u32 pc) override {
    Backdrop::service_point(c, pc);
    if (++checks_ == 1000) throw GuestFault{Fault::Unsupported, pc, 0};
  }
  int checks_ = 0;
};

TEST_F(EndlessStrip, WidthZeroLoopsWithAServiceCheckEachTurn) {
  for (const s32 x : {-5, 5}) {
    checks_ = 0;
    set32(R::v0, kPage);
    set32(R::v1, kPicture);
    set32(R::a0, u(x));
    set32(R::a1, 0);
    set32(R::a2, 0);
    set32(R::a3, 1);
    service_everywhere();
    const Result r = call(func_88018c98);
    ASSERT_TRUE(r.fault.has_value());
    ASSERT_EQ(r.service_pcs.size(), 1000u);
    EXPECT_EQ(std::count(r.service_pcs.begin() + 1, r.service_pcs.end(), x < 0 ? 0x88018d18u : 0x88018d2cu), 999);
  }
}

TEST_F(Backdrop, LayersInListOrderWithTheVerticalOffset) {
  stub(func_88018bb8);
  stub(func_88018c34);
  stub(func_88018c98);
  poke32(kPanoramaAngle, 1000);
  poke32(kPanoramaLateral, 500);
  struct Offset {
    s16 shake;
    s32 pitch;
    s32 offset;
  };
  const Offset offsets[] = {{21, 286 * 5 + 3, 10 - 5}, {21, -(286 * 5 + 3), 10 + 5}, {-21, 0, -11}, {0, 285, 0}};
  for (const Offset& o : offsets) {
    SCOPED_TRACE(o.pitch);
    poke16(kCameraShake, static_cast<u16>(o.shake));
    poke32(kViewPitch, u(o.pitch));
    poke8(kBackdropFirstStripFlag, 1);
    const u32 first = strip(60 - o.offset, 30, 100);
    const u32 second = strip(80 - o.offset, 10, 500);
    const u32 list = place({4, band(7, 0x1234), first, second, band(-300, 0x4321)});
    poke32(kSceneOptionPtr, list);
    const size_t bands = calls_of(func_88018bb8).size(), clears = calls_of(func_88018c34).size(),
                 strips = calls_of(func_88018c98).size();
    service_everywhere();
    const Result r = call(func_8801882c);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(static_cast<s32>(peek32(kPanoramaYOffset)), o.offset);
    EXPECT_EQ(peek8(kBackdropFirstStripFlag), 1);
    ASSERT_EQ(calls_of(func_88018bb8).size(), bands + 2);
    ASSERT_EQ(calls_of(func_88018c34).size(), clears + 1);
    ASSERT_EQ(calls_of(func_88018c98).size(), strips + 2);
    const Call& b1 = calls_of(func_88018bb8)[bands];
    const Call& b2 = calls_of(func_88018bb8)[bands + 1];
    EXPECT_EQ(static_cast<s32>(b1.reg(R::a1)), 7 + o.offset);
    EXPECT_EQ(b1.reg(R::t1), 0x1234u);
    EXPECT_EQ(b1.reg(R::ra), kit::sx32(0x88018890));
    EXPECT_EQ(static_cast<s32>(b2.reg(R::a1)), -300 + o.offset);
    EXPECT_EQ(calls_of(func_88018c34)[clears].reg(R::a1), 60u);
    const Call& s1 = calls_of(func_88018c98)[strips];
    const Call& s2 = calls_of(func_88018c98)[strips + 1];
    // The first strip's divisor is below 401: the lateral scroll counts.
    EXPECT_EQ(s1.reg(R::v0), kit::sx32(kPage));
    EXPECT_EQ(s1.reg(R::v1), kit::sx32(kPicture));
    EXPECT_EQ(s1.reg(R::a0), 15u);
    EXPECT_EQ(s1.reg(R::a1), 60u);
    EXPECT_EQ(s1.reg(R::a2), kPictureWidth);
    EXPECT_EQ(s1.reg(R::a3), 30u);
    EXPECT_EQ(s2.reg(R::a0), 2u);
    EXPECT_EQ(s2.reg(R::a1), 80u);
    EXPECT_EQ(r.cycles, 21u + 1 + 11 + (32 + 3 + 4 + 2) + 32 + 11 + 4);
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801882c, 0x88018928, 0x88018928, 0x88018928}));
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
  }
  // The first strip calls the top clear only from row 1: at row 0 or above nothing is cleared,
  // but the later strips still never clear.
  poke16(kCameraShake, 0);
  poke32(kViewPitch, 0);
  for (const s32 row : {0, -10}) {
    const size_t clears = calls_of(func_88018c34).size();
    poke32(kSceneOptionPtr, place({2, strip(row, 5, 500), strip(50, 5, 500)}));
    const Result r = call(func_8801882c);
    EXPECT_EQ(calls_of(func_88018c34).size(), clears);
    EXPECT_EQ(r.cycles, 22u + (32 + 4) + 32 + 4);
  }
}

TEST_F(Backdrop, LayersDrawnThroughTheRealRoutines) {
  poke16(kCameraShake, 0);
  poke32(kViewPitch, 0);
  poke32(kPanoramaAngle, 0);
  // A band over the whole screen, a strip from row 50, a later band from row 100 over it.
  poke32(kSceneOptionPtr, place({3, band(-3, 0x0421), strip(50, 20, 1000), band(100, 0x7c00)}));
  Result r = call(func_8801882c);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(rows_not(0, 49, 0), 0u);
  EXPECT_EQ(pixel(0, 50), source(0, 0));
  EXPECT_EQ(pixel(319, 69), source(19, 319));
  EXPECT_EQ(rows_not(70, 99, 0x0421), 0u);
  EXPECT_EQ(rows_not(100, 239, 0x7c00), 0u);
  const u32 band_all = 22 + 324 * 240 + 1, band_low = 22 + 324 * 140, clear = 20 + 320 * 50;
  const u32 copy = 6 + 3 + 7 + 6 + 3 + 4 + 14 + 324 * 20 + 6;
  EXPECT_EQ(r.cycles, 22u + 11 + band_all + 32 + 4 + 2 + clear + copy + 11 + band_low + 4);

  // A first strip at row 250 clears rows 0 to 238 and draws nothing.
  fill_page(kSentinel);
  poke32(kSceneOptionPtr, place({1, strip(250, 20, 1000)}));
  r = call(func_8801882c);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(rows_not(0, 238, 0), 0u);
  EXPECT_EQ(rows_not(239, 239, kSentinel), 0u);

  // A divisor of 0 takes the position LO held: 640 x the top row of the strip copied before it.
  fill_page(kSentinel);
  poke32(kSceneOptionPtr, place({2, strip(1, 1, 1000), strip(2, 1, 0)}));
  r = call(func_8801882c);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(pixel(0, 2), source(0, 640 % kPictureWidth));
}

class Mirror : public Backdrop {
 protected:
  static constexpr u32 kDirectory = 0x88320000;
  // One frame of runs (count - 1, colour high, colour low) after a 4-byte header.
  u32 frame(const std::vector<std::pair<u32, u16>>& runs) {
    std::vector<u8> bytes = {0xde, 0xad, 0xbe, 0xef};
    for (const auto& [length, colour] : runs) {
      for (u32 left = length; left > 0;) {
        const u32 n = std::min(left, 256u);
        bytes.push_back(static_cast<u8>(n - 1));
        bytes.push_back(static_cast<u8>(colour >> 8));
        bytes.push_back(static_cast<u8>(colour));
        left -= n;
      }
    }
    const u32 at = next_;
    write_bytes(at, bytes);
    next_ += (static_cast<u32>(bytes.size()) + 16) & ~3u;
    return at;
  }
  Mirror() {
    poke32(kColourTableDirectory, kDirectory);
    poke32(kSceneOptionPtr, place({0}));
  }
};

TEST_F(Mirror, FramesDecodeIntoTheLowerHalfAndMirror) {
  // Runs that cross rows: 100 pixels of each of four colours in turn, over-long at the end.
  std::vector<std::pair<u32, u16>> runs;
  for (u32 i = 0; i < 384; ++i) runs.push_back({100, static_cast<u16>(0x0100 + i % 4)});
  runs.push_back({500, 0x7fff});
  const u32 f = frame(runs);
  const u32 runs_read = 384;  // the last run is never reached: 38,400 pixels
  for (u32 n = 0; n < 50; ++n) poke32(kDirectory + 4 * n, f);
  poke16(kMirrorPictureFrame, 6);
  service_everywhere();
  const Result r = call(func_8801882c);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(peek16(kMirrorPictureFrame), 7);
  u32 wrong = 0;
  for (u32 i = 0; i < 38400; ++i) {
    const u32 x = i % 320, y = 120 + i / 320;
    const u16 want = static_cast<u16>(0x0100 + (i / 100) % 4);
    wrong += pixel(x, y) != want ? 1 : 0;
    wrong += pixel(x, 239 - y) != want ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(peek16(kPage + 153600), kSentinel);
  const u32 decode = 5 * 38400 + 7 * runs_read + 5 * 120;
  EXPECT_EQ(r.cycles, 21u + 8 + 16 + decode + 58087);
  auto count = [&](u32 pc) { return static_cast<u32>(std::count(r.service_pcs.begin(), r.service_pcs.end(), pc)); };
  EXPECT_EQ(count(0x88018b2c), 38400u - runs_read);
  EXPECT_EQ(count(0x88018b3c), runs_read - 1);
  EXPECT_EQ(count(0x88018b6c), 79u * 120);
  EXPECT_EQ(count(0x88018b7c), 119u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), kReturn);

  // A run ending exactly at the last row's end, and one run ending inside the frame: the decode
  // stops at pixel 38,400 either way.
  const u32 exact = frame({{38400, 0x1234}});
  poke32(kDirectory + 4 * 8, exact);
  const Result e = call(func_8801882c);
  EXPECT_EQ(rows_not(0, 239, 0x1234), 0u);
  EXPECT_EQ(e.cycles, 21u + 8 + 16 + 5 * 38400 + 7 * 150 + 5 * 120 + 58087);
}

TEST_F(Mirror, FrameNumbersRunToFortyNineAndWrap) {
  std::vector<u32> frames;
  for (u32 n = 0; n < 50; ++n) poke32(kDirectory + 4 * n, frame({{38400, static_cast<u16>(n)}}));
  poke16(kMirrorPictureFrame, 0);
  // A negative count is an empty list too.
  poke32(kSceneOptionPtr, place({u(-1)}));
  for (u32 call_number = 1; call_number <= 51; ++call_number) {
    const Result r = call(func_8801882c);
    ASSERT_FALSE(r.fault.has_value());
    const u32 want = call_number % 50;
    EXPECT_EQ(peek16(kMirrorPictureFrame), want);
    EXPECT_EQ(pixel(5, 7), want);
    EXPECT_EQ(r.cycles, 21u + (want == 0 ? 9 : 8) + 16 + 5 * 38400 + 7 * 150 + 5 * 120 + 58087);
  }
}

}  // namespace
