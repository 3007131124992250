// Backdrop layers: the scenery update list and its animated patches (pictures and frame images
// in guest RAM), the sprite bank lookup and the two full-screen sprite draws (the screen inset
// and the sprite renderer are recorders).
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/scene.h"

namespace scene_backdrop_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

// Each test lays out guest memory, puts a record's address in a1, runs one guest routine and then
// compares memory, registers, service points and fault addresses with worked values. The
// constructor sets up two pointer chains: the picture table leads through one entry to kPicture,
// and the frame table leads to kFrames, an array of frame image addresses. A patch starts from a
// record and a frame image and ends as pixels in the picture, which pixel() reads back. The
// picture's entries must be in place before a routine runs, and frame_image() has to fill a frame
// before a patch copies from it.
class SceneryUpdates : public SceneFixture {
 protected:
  static constexpr u32 kPicture = 0x88500000;
  static constexpr u32 kFrames = 0x88320000;

  SceneryUpdates() {
    poke32(kSceneryPictureTable, 0x88310000);
    poke32(0x88310000, kPicture);
    poke32(kPatchFrameTable, kFrames);
  }
  // Frame image f: 8 bytes of header, then pixels 0x100 * (f + 1) + i.
  void frame_image(u32 f, u32 pixels) {
    // Images sit 0x1000 bytes apart, so one with its 8 byte header can hold up to 2044 pixels
    // before it runs into the next. The pixel values tell both the frame and the position: pixel 2
    // of frame 1 is 0x202.
    const u32 image = 0x88330000 + 0x1000 * f;
    poke32(kFrames + 4 * f, image);
    for (u32 i = 0; i < pixels; ++i) poke16(image + 8 + 2 * i, static_cast<u16>(0x100 * (f + 1) + i));
  }
  u32 patch(s32 x, s32 y, s32 w, s32 h, s32 frames, s32 ticks, s32 tick, s32 frame) {
    // Word 0 is the kind the update list dispatches on, 1 for a patch. The counters the routine
    // writes back are words 7 and 8, so the tests read the tick at +28 and the frame at +32.
    return place({1, static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(w), static_cast<u32>(h),
                  static_cast<u32>(frames), static_cast<u32>(ticks), static_cast<u32>(tick),
                  static_cast<u32>(frame)});
  }
  // A picture row takes 1928 bytes, which is 964 pixels of 16 bits, so a step down one row is not
  // a multiple of any rectangle's width.
  auto pixel(u32 x, u32 y) { return peek16(kPicture + 1928 * y + 2 * x); }
};

TEST_F(SceneryUpdates, TheListCallsByKindInOrder) {
  std::vector<u32> order;
  stub(func_8801613c, [&](Context& c) { order.push_back(static_cast<u32>(c.gpr[R::a1])); });
  // The recorder overwrites t0, so the walk reaches the third entry only if it keeps nothing it
  // needs in t0 across the call.
  stub(func_880161ec, [&](Context& c) {
    order.push_back(static_cast<u32>(c.gpr[R::a1]));
    c.gpr[R::t0] = 0xbad;
  });
  // Kind 1 goes to func_880161ec and kind 0 to func_8801613c. Kind 5 matches neither and has to be
  // passed over without ending the walk, since the inset after it is still expected.
  const u32 p = place({1}), other = place({5}), inset = place({0});
  // The list's first word is its entry count, followed by that many record addresses.
  const u32 list = place({3, p, other, inset});
  poke32(kSceneryUpdateList, list);
  service_everywhere();
  Result result = run(func_880160cc);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(order, (std::vector<u32>{p, inset}));
  EXPECT_EQ(calls_of(func_880161ec).size(), 1u);
  EXPECT_EQ(calls_of(func_8801613c).size(), 1u);
  // Three entries give two back edges: the entry of unknown kind still takes one, and the last
  // entry takes none.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x880160cc, 0x88016120, 0x88016120}));
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), 0x88001234u);

  // An empty list calls nothing.
  poke32(kSceneryUpdateList, place({0}));
  result = run(func_880160cc);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(order.size(), 2u);

  // The list address is not a multiple of 4, so the walk stops at its first word load, before it
  // calls anything.
  poke32(kSceneryUpdateList, 0x88340002);
  result = run(func_880160cc);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(result.fault->pc, 0x880160dcu);
}

TEST_F(SceneryUpdates, PatchTicksAndFrames) {
  struct Case {
    const char* name;
    s32 frames, ticks, tick, frame;
    s32 new_tick, new_frame;
    bool copies;
  };
  // The tick goes up by one; on reaching the tick count it returns to 0 and the frame advances,
  // wrapping to 0 at or past the frame count. A copy happens when the new tick is 0. Tick 1 of 2
  // with frame 2 of 3 gives tick 0, frame 0 and a copy. From tick -1 the new tick is 0 without
  // reaching the count, so frame 1 is copied without advancing.
  const Case cases[] = {
      {"ticking", 3, 2, 0, 2, 1, 2, false},
      {"wraps to frame 0", 3, 2, 1, 2, 0, 0, true},
      {"next frame", 3, 2, 1, 0, 0, 1, true},
      {"out of range frame", 3, 2, 1, 5, 0, 0, true},
      {"tick -1: the current frame", 3, 2, -1, 1, 0, 1, true},
      {"one tick a frame", 3, 1, 0, 1, 0, 2, true},
  };
  for (u32 f = 0; f < 3; ++f) frame_image(f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the pixel the previous case may have copied, so that a 0 afterwards proves this case
    // copied nothing.
    poke16(kPicture, 0);
    const u32 rec = patch(0, 0, 1, 1, c.frames, c.ticks, c.tick, c.frame);
    set32(R::a1, rec);
    set32(R::v1, 0x1111);
    set32(R::a0, 0x2222);
    const Result result = run(func_880161ec);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(static_cast<s32>(peek32(rec + 28)), c.new_tick);
    EXPECT_EQ(static_cast<s32>(peek32(rec + 32)), c.new_frame);
    EXPECT_EQ(pixel(0, 0), c.copies ? 0x100u * (c.new_frame + 1) : 0u);
    EXPECT_EQ(reg32(R::v1), 0x1111u);
    EXPECT_EQ(reg32(R::a0), 0x2222u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(SceneryUpdates, PatchCopiesExactlyItsRectangle) {
  frame_image(0, 8);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 20; ++x) poke16(kPicture + 1928 * y + 2 * x, 0x7777);
  }
  // With one frame and one tick the patch is due on this call, and its frame wraps straight back
  // to 0.
  set32(R::a1, patch(10, 3, 4, 2, 1, 1, 0, 0));
  service_everywhere();
  const Result result = run(func_880161ec);
  ASSERT_FALSE(result.fault);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 20; ++x) {
      const bool inside = x >= 10 && x < 14 && (y == 3 || y == 4);
      // The source pixels are packed row after row with no gap: the second row starts at source
      // pixel 4, so picture pixel (12, 4) gets 0x100 + 4 + 2 = 0x106.
      const u16 expected = inside ? static_cast<u16>(0x100 + (y - 3) * 4 + (x - 10)) : 0x7777;
      EXPECT_EQ(pixel(x, y), expected) << x << "," << y;
    }
  }
  // Three pixel back edges per row, one row back edge.
  std::vector<u32> expected{0x880161ec, 0x880162a0, 0x880162a0, 0x880162a0, 0x880162ac,
                            0x880162a0, 0x880162a0, 0x880162a0};
  EXPECT_EQ(result.service_pcs, expected);

  // A width or a height of 0 copies nothing.
  for (const auto& [w, h] : {std::pair{0, 2}, std::pair{4, 0}}) {
    // The snapshot covers eight whole picture rows, so a stray write beside the rectangle would
    // show up too.
    const std::vector<u8> before = read_bytes(kPicture, 1928 * 8);
    set32(R::a1, patch(10, 3, w, h, 1, 1, 0, 0));
    ASSERT_FALSE(run(func_880161ec).fault);
    EXPECT_EQ(read_bytes(kPicture, 1928 * 8), before);
  }
}

TEST_F(SceneryUpdates, PatchFaultPcs) {
  frame_image(0, 1);
  struct Case {
    const char* name;
    u32 word;  // the record word made bad
    u32 value;
    u32 pc;
  };
  const Case cases[] = {
      {"source pixel", 0, 0, 0x88016290},
      {"destination pixel", 1, 0, 0x880162a4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 rec = patch(0, 0, 1, 1, 1, 1, 0, 0);
    // The 8 byte header keeps the address odd, so the first halfword load faults at 0x88330009.
    if (c.word == 0) poke32(kFrames, 0x88330001);               // an odd source
    if (c.word == 1) poke32(0x88310000, kPicture + 1);           // an odd picture
    set32(R::a1, rec);
    const Result result = run(func_880161ec);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->pc, c.pc);
    // Both pointers are put back, so that the next case faults only for its own reason.
    poke32(kFrames, 0x88330000);
    poke32(0x88310000, kPicture);
  }
  set32(R::a1, 0x88340002);
  const Result result = run(func_880161ec);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x880161fcu);
}

// ---- Panorama sprite helpers -----------------------------------------------------------------

TEST_F(SceneryUpdates, BankFrameLookup) {
  // Bank 2 is the directory word at +8. Frame 3's offset is the bank's word at 8 + 4 * 3 = 0x14,
  // and it counts from the start of the bank, which gives 0x88400000 + 0x120.
  poke32(kImageDirectory, 0x88380000);
  poke32(0x88380008, 0x88400000);
  poke32(0x88400014, 0x120);
  set32(R::t3, 2);
  set32(R::t2, 3);
  Result result = run(func_880164dc);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(reg32(R::v1), 0x88400120u);
  EXPECT_EQ(reg32(R::t2), 0x120u);
  EXPECT_EQ(reg32(R::t3), 8u);

  poke32(0x88380008, 0x88400002);
  // The lookup overwrote t2 and t3 with the offset and the scaled index, so both inputs are loaded
  // again.
  set32(R::t3, 2);
  set32(R::t2, 3);
  result = run(func_880164dc);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x880164f8u);
}

TEST_F(SceneryUpdates, SpriteDrawsSetTheRenderersRegisters) {
  // The recorder ruins registers 1 to 28, which include a1. The draw routines must therefore save
  // the record address before the call and restore it after.
  stub(func_880107a8, [](Context& c) {
    for (int x = 1; x < 29; ++x) c.gpr[x] = 0xbad00000u + x;
  });
  // Word 14, at +56, is the parameter that only the mode 96 draw is checked for: the full word
  // goes into s5 and its low half, 0x2345, into the render parameter bytes.
  const u32 rec = place({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12345});
  struct Case {
    GuestFn fn;
    u32 mode;
  };
  for (const Case c : {Case{func_88016598, 0}, Case{func_880165dc, 96}}) {
    SCOPED_TRACE(c.mode);
    set32(R::a1, rec);
    set32(R::v1, 0x88450000);
    set32(R::s4, 0x4444);
    const Result result = run(c.fn);
    ASSERT_FALSE(result.fault);
    const Call& d = calls_of(func_880107a8).back();
    EXPECT_EQ(d.reg(R::s6), c.mode);
    EXPECT_EQ(static_cast<u32>(d.reg(R::v1)), 0x88450000u);
    EXPECT_EQ(d.reg(R::a0), 0u);
    EXPECT_EQ(d.reg(R::t4), 2u);
    EXPECT_EQ(d.reg(R::s2), 640u);
    EXPECT_EQ(d.reg(R::k0), 0u);
    EXPECT_EQ(d.reg(R::k1), 320u);
    EXPECT_EQ(d.reg(R::gp), 0u);
    EXPECT_EQ(d.reg(R::fp), 240u);
    EXPECT_EQ(static_cast<u32>(d.reg(R::s4)), 0x4444u);
    if (c.mode == 96) {
      EXPECT_EQ(d.reg(R::s5), 0x12345u);
      EXPECT_EQ(peek16(kRenderParamBytes), 0x2345u);
    }
    EXPECT_EQ(reg32(R::a1), rec);
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  set32(R::a1, rec + 2);
  const Result result = run(func_880165dc);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x880165e8u);
}

}  // namespace

namespace scene_backdrop_test {

// ---- Screen inset ----------------------------------------------------------------------------

class ScreenInset : public SceneryUpdates {
 protected:
  static constexpr u32 kPage = 0x88600000;
  ScreenInset() { poke32(kDrawPage, kPage); }
  // Fills all 320 by 240 pixels of the page, 640 bytes to a row.
  void fill_page(u16 c) {
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, c);
  }
};

TEST_F(ScreenInset, UniformPagesBlendToHalves) {
  for (const u16 c : {u16{0x7fff}, u16{0xffff}}) {
    SCOPED_TRACE(c);
    fill_page(c);
    set32(R::a1, place({0, 0, 0}));
    set32(R::v1, 0x1111);
    set32(R::a0, 0x2222);
    service_everywhere();
    const Result result = run(func_8801613c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, 29665u);
    // The entry, then the pixel loop's back-edge 57 times a row and the row loop's between rows.
    std::vector<u32> services = {0x8801613c};
    for (u32 j = 0; j < 39; ++j) {
      services.insert(services.end(), 57, 0x880161b0);
      if (j + 1 < 39) services.push_back(0x880161c8);
    }
    EXPECT_EQ(result.service_pcs, services);
    // Each sample is halved channel by channel before the two are added, so the low bits are lost:
    // 31 becomes 15, and 15 + 15 = 30, which makes 0x7bde rather than 0x7fff. Bit 15 is dropped,
    // so both page colours give the same result.
    for (u32 j = 0; j < 39; ++j) {
      for (u32 i = 0; i < 58; ++i) ASSERT_EQ(pixel(i, j), 0x7bdeu) << i << "," << j;
    }
    EXPECT_EQ(pixel(58, 0), 0u);
    EXPECT_EQ(pixel(0, 39), 0u);
    EXPECT_EQ(reg32(R::v1), 0x1111u);
    EXPECT_EQ(reg32(R::a0), 0x2222u);
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
    EXPECT_EQ(reg32(R::sp), kStack);
    // Unlike v1 and a0, a1 does not survive the call, so a caller that still needs the record must
    // keep its address elsewhere.
    EXPECT_EQ(reg32(R::a1), 0u);
  }
}

TEST_F(ScreenInset, SamplesAndSideBySideCaptures) {
  fill_page(0);
  // Sample (i, j) = page (15 + 5i, 6j) with (17 + 5i, 6j).
  poke16(kPage + 640 * 6 * 2 + 2 * (15 + 5 * 3), 0x001f);  // i = 3, j = 2
  poke16(kPage + 640 * 6 * 2 + 2 * (17 + 5 * 3), 0x0000);
  poke16(kPage + 640 * 0 + 2 * (15 + 5 * 57), 0x0842);     // i = 57, j = 0
  poke16(kPage + 640 * 0 + 2 * (17 + 5 * 57), 0x0842);
  poke16(kPage + 640 * 1 + 2 * 15, 0x7fff);                // row 1 is not sampled
  set32(R::a1, place({0, 0, 0}));
  ASSERT_FALSE(run(func_8801613c).fault);
  // Word 1 of the record is the destination column. At 58, the width of one capture, the second
  // lands directly beside the first and the pair ends at column 115.
  set32(R::a1, place({0, 58, 0}));
  ASSERT_FALSE(run(func_8801613c).fault);
  for (const u32 base : {0u, 58u}) {
    EXPECT_EQ(pixel(base + 3, 2), 0x000fu);
    EXPECT_EQ(pixel(base + 57, 0), 0x0842u);
    EXPECT_EQ(pixel(base + 0, 0), 0u);
  }
  EXPECT_EQ(pixel(116, 0), 0u);
}

}  // namespace

namespace scene_backdrop_test {

// ---- Panorama anchor -------------------------------------------------------------------------

TEST_F(SceneryUpdates, PanoramaAnchor) {
  struct Case {
    const char* name;
    s32 angle, lateral, divisor, x, y, y_offset;
    s32 column;  // s7 >> 8
    u64 cycles;
  };
  // The angle over the divisor gives a position, brought into 0 to 959 by steps of 960, and the
  // column is x minus it, plus 960 if below -320. Angle -1500 becomes 420, then -420, then 540;
  // angle 3000 becomes 120, and -120 stays as it is. The lateral value counts up to a divisor of
  // 400, where it moves the column from -2 to -3.
  const Case cases[] = {
      // 411774 / 429 = 959; 100 - 959 = -859, below -320: + 960.
      {"a whole turn over 429", 0x6487e, 0, 429, 100, 7, 3, 101, 7 + 4 + 3 + 5 + 1 + 9},
      {"scroll 1000 over 100", 1000, 0, 100, 200, 0, 0, 190, 7 + 1 + 4 + 3 + 5 + 9},
      {"x - pos = -400", 400, 0, 1, 0, 0, 0, 560, 7 + 1 + 4 + 3 + 5 + 1 + 9},
      {"lateral below 401", 1000, 500, 400, 0, 0, 0, -3, 7 + 1 + 4 + 3 + 5 + 9},
      {"no lateral from 401", 1000, 500, 401, 0, 0, 0, -2, 7 + 4 + 3 + 5 + 9},
      {"negative: two 960s added", -1500, 0, 1, 0, 0, 0, -420 + 960, 7 + 1 + 4 + 6 + 3 + 5 + 1 + 9},
      {"three 960s subtracted", 3000, 0, 1, 0, 0, 0, -120, 7 + 1 + 4 + 3 + 7 + 8 + 5 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kPanoramaAngle, static_cast<u32>(c.angle));
    poke32(kPanoramaLateral, static_cast<u32>(c.lateral));
    poke32(kPanoramaYOffset, static_cast<u32>(c.y_offset));
    set32(R::a1, place({static_cast<u32>(c.x), static_cast<u32>(c.y), static_cast<u32>(c.divisor)}));
    const Result result = run(func_88016504);
    ASSERT_FALSE(result.fault);
    // s7 and t8 hold the anchor with 8 fraction bits. The cast to unsigned comes before the shift,
    // so a column of -3 is compared as 0xfffffd00.
    EXPECT_EQ(reg32(R::s7), static_cast<u32>(c.column) << 8);
    EXPECT_EQ(reg32(R::t8), static_cast<u32>(c.y + c.y_offset) << 8);
    EXPECT_EQ(reg32(R::t0), static_cast<u32>(c.y_offset));
    EXPECT_EQ(reg32(R::t1), 4096u);
    EXPECT_EQ(reg32(R::t3), 4096u);
    EXPECT_EQ(result.cycles, c.cycles);
  }
  // A divisor of 0: the quotient as LO held it.
  ctx.lo = 300;
  // The angle must have no effect here: the column is 500 - 300 = 200, taken from the old LO value
  // alone.
  poke32(kPanoramaAngle, 5000);
  set32(R::a1, place({500, 0, 0}));
  ASSERT_FALSE(run(func_88016504).fault);
  EXPECT_EQ(reg32(R::s7), 200u << 8);
}

}  // namespace
