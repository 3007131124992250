// The ring-out picture sequence over a run of frames from the scene's start values (pictures
// with row and doubleword markers in guest RAM; disk read, decoders, sound, fighter pass, overlay
// and flash are recorders), and the overlay animation over a sprite bank in guest RAM.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace scene_ringout_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

constexpr u32 kFile = 0x88320000;
constexpr u32 kPage = 0x80030000;
constexpr u32 kFirst = 0x88700000;
constexpr u32 kSecond = 0x88760000;

class RingOutSequence : public SceneFixture {
 protected:
  std::vector<int> decode_order;  // +1 open, +2 decode

  RingOutSequence() {
    stub(func_8802d940);
    stub(func_88031170, [this](Context&) { decode_order.push_back(1); });
    stub(func_88031250, [this](Context&) { decode_order.push_back(2); });
    stub(func_88003e08);
    stub(func_88001e78);
    stub(func_880147f4);
    stub(func_88018994);
    poke32(kRingOutPictureFile, kFile);
    poke32(kFile + 8, 0x88321000);
    poke32(kFile + 12, 0x88322000);
    poke32(kDrawPage, kPage);
    poke32(kRingOutFirstSector, 777);
    poke32(kRingOutSectorCount, 55);
    poke32(kRingOutSound, 0x1234);
    poke16(kRingOutFighterLimit, 150);
    poke16(kRingOutFighterMode, static_cast<u16>(-3));
    poke8(kArenaOutIndex, 1);
    // The scene initialisation's start values.
    poke16(kRingOutScroll, static_cast<u16>(-1200));
    // Row markers in the first picture, doubleword markers in the second.
    for (u32 row = 0; row < 450; ++row) poke64(kFirst + 640 * row, 0x10000000u + row);
    for (u32 j = 0; j < 16; ++j) poke64(kSecond + 8 * j, 0x30000000u + j);
    for (u32 i = 0; i < 10; ++i) poke16(kRingOutShakeTable + 2 * i, static_cast<u16>(8 * (i + 1)));
    for (u32 a = 0x88785800 - 8; a < 0x88787100 + 8; a += 8) poke64(a, 0xdeadbeef);
  }
};

TEST_F(RingOutSequence, RunFromTheScenesStart) {
  service_everywhere();
  std::vector<u64> shown;
  std::vector<s32> fighter_rows;
  for (int frame = 0; frame < 95; ++frame) {
    const size_t fighters = calls_of(func_88001e78).size();
    const Result result = run(func_8801457c);
    ASSERT_FALSE(result.fault) << "frame " << frame;
    ASSERT_EQ(reg32(R::sp), kStack);
    shown.push_back(peek64(kPage));
    if (calls_of(func_88001e78).size() > fighters) {
      fighter_rows.push_back(static_cast<s32>(calls_of(func_88001e78).back().reg(R::t0)) >> 16);
    } else {
      fighter_rows.push_back(-1);
    }
    EXPECT_EQ(calls_of(func_88018994).size(), static_cast<size_t>(frame + 1));
    if (frame == 0) {
      // The file read and the two decodes, once; the ten rows after the second picture zeroed.
      ASSERT_EQ(calls_of(func_8802d940).size(), 1u);
      const Call& read = calls_of(func_8802d940)[0];
      EXPECT_EQ(read.reg(R::a1), 777u);
      EXPECT_EQ(read.reg(R::a2), 55u);
      EXPECT_EQ(read.reg(R::t0) & 0xffffffff, kFile);
      EXPECT_EQ(decode_order, (std::vector<int>{1, 2, 1, 2}));
      EXPECT_EQ(calls_of(func_88031170)[0].reg(R::a1) & 0xffffffff, 0x88321000u);
      EXPECT_EQ(calls_of(func_88031170)[1].reg(R::a1) & 0xffffffff, 0x88322000u);
      EXPECT_EQ(calls_of(func_88031250)[0].reg(R::k0) & 0xffffffff, kFirst);
      EXPECT_EQ(calls_of(func_88031250)[1].reg(R::k0) & 0xffffffff, kSecond);
      EXPECT_EQ(peek64(0x88785800 - 8), 0xdeadbeefu);
      EXPECT_EQ(peek64(0x88785800), 0u);
      EXPECT_EQ(peek64(0x88787100 - 8), 0u);
      EXPECT_EQ(peek64(0x88787100), 0xdeadbeefu);
      EXPECT_EQ(peek8(kRingOutPicturesLoaded), 1u);
    }
    if (frame == 44) {
      EXPECT_EQ(static_cast<s16>(peek16(kRingOutFighterY)), 150 + 150 + 60);
    }
  }
  EXPECT_EQ(calls_of(func_8802d940).size(), 1u);
  EXPECT_EQ(decode_order.size(), 4u);

  for (int f = 0; f < 40; ++f) EXPECT_EQ(shown[f], 0x10000000u) << f;  // the top of the first picture
  for (int f = 40; f < 48; ++f) EXPECT_EQ(shown[f], 0x10000000u + 30 * (f - 40)) << f;
  EXPECT_EQ(shown[48], 0x30000000u);  // the second picture, no shake yet
  for (int f = 49; f < 89; ++f) {
    EXPECT_EQ(shown[f], 0x30000000u + ((39 - (f - 49)) >> 2) + 1) << f;  // entries 9 down to 0
  }
  for (int f = 89; f < 95; ++f) EXPECT_EQ(shown[f], 0x30000000u) << f;

  // The fighter from the frame in which the scroll reaches 0, clamped at its limit.
  for (int f = 0; f < 39; ++f) EXPECT_EQ(fighter_rows[f], -1) << f;
  const std::vector<s32> rows(fighter_rows.begin() + 39, fighter_rows.begin() + 47);
  EXPECT_EQ(rows, (std::vector<s32>{0, 30, 60, 90, 120, 150, 150, 150}));
  for (int f = 47; f < 95; ++f) EXPECT_EQ(fighter_rows[f], 150) << f;
  const Call& fighter = calls_of(func_88001e78)[0];
  EXPECT_EQ(fighter.reg(R::gp), 1u);
  EXPECT_EQ(fighter.reg(R::a3), 0xa00000u);
  EXPECT_EQ(fighter.reg(R::t1), 4096u);
  EXPECT_EQ(fighter.reg(R::t8), ~u64{2});

  // The sound once, in the first frame that starts at 240; the overlay from the frame in which
  // the scroll reaches 240 (it tests the scroll after this frame's step); the counters stopped.
  ASSERT_EQ(calls_of(func_88003e08).size(), 1u);
  EXPECT_EQ(calls_of(func_88003e08)[0].reg(R::a0), 0x1234u);
  EXPECT_EQ(calls_of(func_880147f4).size(), 95u - 47);
  EXPECT_EQ(peek8(kRingOutSoundDone), 1u);
  EXPECT_EQ(static_cast<s16>(peek16(kRingOutScroll)), 240);
  EXPECT_EQ(peek16(kRingOutLandingCount), 5u);
  EXPECT_EQ(peek8(kRingOutShakeCount), 0u);
}

TEST_F(RingOutSequence, LandingStartsShakeAndFlash) {
  poke8(kRingOutPicturesLoaded, 1);
  poke16(kRingOutScroll, 240);
  poke16(kRingOutLandingCount, 1);
  const Result result = run(func_8801457c);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(kScreenFlashCounter), 10u);
  EXPECT_EQ(peek8(kRingOutShakeCount), 39u);
  EXPECT_EQ(peek64(kPage), 0x30000000u + 10);
  EXPECT_EQ(peek16(kRingOutLandingCount), 2u);
  EXPECT_TRUE(calls_of(func_8802d940).empty());

  // The landing count is tested as its low byte: 257 starts the shake again.
  poke16(kRingOutLandingCount, 257);
  poke8(kRingOutShakeCount, 0);
  poke32(kScreenFlashCounter, 0);
  ASSERT_FALSE(run(func_8801457c).fault);
  EXPECT_EQ(peek8(kRingOutShakeCount), 39u);
  EXPECT_EQ(peek16(kRingOutLandingCount), 257u);
}

TEST_F(RingOutSequence, MisalignedShakeFaultsAtTheCopy) {
  poke8(kRingOutPicturesLoaded, 1);
  poke16(kRingOutScroll, 240);
  poke8(kRingOutShakeCount, 40);
  poke16(kRingOutShakeTable + 18, 4);
  const Result result = run(func_8801457c);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(result.fault->pc, 0x880146e0u);
  EXPECT_EQ(result.fault->address, kSecond + 4);
}

// ---- Overlay animation ------------------------------------------------------------------------

class OverlayAnimation : public SceneFixture {
 protected:
  static constexpr u32 kColours = 0x88323000;
  static constexpr u32 kBank = 0x88324000;

  OverlayAnimation() {
    stub(func_8801905c);
    stub(func_880107a8);
    poke32(kRingOutPictureFile, kFile);
    poke32(kFile, kColours);
    poke32(kFile + 4, kBank);
    for (u32 i = 0; i < 8; ++i) poke32(kBank + 8 + 4 * i, 0x100 * (i + 1));
    poke16(kOverlayAnimY, 77);
  }
  // The frames drawn by `calls` calls (-1 for none) with the cycles of each call.
  std::vector<int> frames(int calls, std::vector<u64>* cycles = nullptr) {
    std::vector<int> drawn;
    for (int i = 0; i < calls; ++i) {
      const size_t before = calls_of(func_880107a8).size();
      const Result result = run(func_880147f4);
      EXPECT_FALSE(result.fault);
      EXPECT_EQ(reg32(R::sp), kStack);
      if (cycles != nullptr) cycles->push_back(result.cycles);
      if (calls_of(func_880107a8).size() > before) {
        drawn.push_back(static_cast<int>(((calls_of(func_880107a8).back().reg(R::v1) & 0xffffffff) - kBank) / 0x100 - 1));
      } else {
        drawn.push_back(-1);
      }
    }
    return drawn;
  }
};

TEST_F(OverlayAnimation, FramesByShiftAndTheRenderersRegisters) {
  poke16(kBank + 2, 5);
  poke16(kOverlayAnimShift, 1);
  std::vector<u64> cycles;
  EXPECT_EQ(frames(8, &cycles), (std::vector<int>{0, 0, 1, 1, 2, 2, -1, -1}));
  EXPECT_EQ(cycles, (std::vector<u64>{47, 47, 47, 47, 47, 47, 28, 28}));
  EXPECT_EQ(peek16(kOverlayAnimCounter), 6u);
  EXPECT_EQ(calls_of(func_8801905c).size(), 8u);
  EXPECT_EQ(calls_of(func_8801905c)[0].reg(R::gp) & 0xffffffff, kColours);
  const Call& draw = calls_of(func_880107a8)[0];
  EXPECT_EQ(draw.reg(R::s7), 0xaa00u);
  EXPECT_EQ(draw.reg(R::t8), 77u << 8);
  EXPECT_EQ(draw.reg(R::t1), 5376u);
  EXPECT_EQ(draw.reg(R::t3), 5376u);
  EXPECT_EQ(draw.reg(R::t4), 2u);
  EXPECT_EQ(draw.reg(R::s6), 0u);
  EXPECT_EQ(draw.reg(R::a0), 0u);
  EXPECT_EQ(draw.reg(R::k0), 0u);
  EXPECT_EQ(draw.reg(R::k1), 320u);
  EXPECT_EQ(draw.reg(R::gp), 0u);
  EXPECT_EQ(draw.reg(R::fp), 240u);
  EXPECT_EQ(draw.reg(R::s2), 640u);
  EXPECT_EQ(draw.reg(R::s0), 3u);
  EXPECT_EQ(draw.reg(R::a2) & 0xffffffff, kBank);

  // Shift 2: four calls a frame, then frame N - 2 stays.
  poke16(kOverlayAnimCounter, 0);
  poke16(kOverlayAnimShift, 2);
  cycles.clear();
  const std::vector<int> got = frames(15, &cycles);
  EXPECT_EQ(got, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(cycles.back(), 46u);
  EXPECT_EQ(cycles.front(), 47u);
  EXPECT_EQ(peek16(kOverlayAnimCounter), 12u);
}

TEST_F(OverlayAnimation, ShortBanks) {
  struct Case {
    s16 count, shift;
    int frame;
  };
  for (const Case& c : {Case{2, 2, 0}, Case{2, 1, -1}, Case{1, 2, 0}, Case{0, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << "N " << c.count << " shift " << c.shift);
    poke16(kBank + 2, static_cast<u16>(c.count));
    poke16(kOverlayAnimShift, static_cast<u16>(c.shift));
    poke16(kOverlayAnimCounter, 0);
    EXPECT_EQ(frames(3), (std::vector<int>(3, c.frame)));
    EXPECT_EQ(peek16(kOverlayAnimCounter), 0u);
  }
}

}  // namespace
