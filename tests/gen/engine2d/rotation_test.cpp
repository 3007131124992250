// The rotation and scaling effect: the capture into the texture with its zero margins, state
// words, start poses, cycles and service points; the transform's projection and registers; the
// face walk through the real rasterisers; and the driver's three modes over whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <numbers>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/synthetic/maths_constants.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"

namespace engine2d_rotation_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;
constexpr u32 kPage = 0x80030000;
// One texture row is 1024 bytes, 512 pixels of 16 bits, and the capture fills 257 rows: 257 * 1024
// = 263168 bytes.
constexpr u32 kTexture = 0x88300000;
constexpr u32 kMesh = 0x88100000;     // vertices, then the forward vector
constexpr u32 kFaceList = 0x88101000;
constexpr u32 kPieces = 0x88102000;   // piece objects, 64 bytes apart

u32 bits(float f) { return std::bit_cast<u32>(f); }
// Neighbouring pixels differ by 7 and neighbouring rows by 131, so a copy that is off by a pixel
// or a row shows. The mask keeps bit 15 clear.
u16 page_pattern(u32 x, u32 y) { return static_cast<u16>((x * 7 + y * 131 + 1) & 0x7fff); }

class RotationEffect : public GuestTest {
 protected:
  RotationEffect() {
    // Whole degrees to radians, results as 16.16: cos 0 is 65536, sin 0 is 0.
    poke32(kRotationAngleDivisor, bits(1.0f));
    poke32(kRotationAngleMultiplier, bits(std::numbers::pi_v<float> / 180.0f));
    poke32(kRotationTrigScale, bits(65536.0f));
    const auto& maths = synthetic::kTrigConstants;
    for (u32 i = 0; i < maths.size(); ++i) poke32(kMathsConstants + 4 * i, bits(maths[i]));
    poke32(kDrawPage, kPage);
    poke32(kRotationTexturePointer, kTexture);
    for (u32 y = 0; y < 240; ++y) {
      for (u32 x = 0; x < 320; ++x) poke16(kPage + 640 * y + 2 * x, page_pattern(x, y));
    }
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }

  // An object at `object` with the mesh at kMesh and the faces at kFaceList.
  void object(u32 object, u32 vertices, u32 faces) {
    // The object's head is four words: vertex count, face count, mesh address and face list
    // address. The six pose words follow at +16, and a piece also keeps its rest x and y at +40
    // and +44.
    poke32(object + 0, vertices);
    poke32(object + 4, faces);
    poke32(object + 8, kMesh);
    poke32(object + 12, kFaceList);
  }
  // Writes position x, y, z at +16 to +24 and then the three angles in whole degrees at +28 to
  // +36, with yaw first.
  void pose(u32 object, std::vector<s32> words) {
    for (u32 k = 0; k < words.size(); ++k) poke32(object + 16 + 4 * k, static_cast<u32>(words[k]));
  }
  auto word(u32 address) { return peek32(address).as<s32>(); }
  void words(u32 address, std::vector<s32> values) {
    for (u32 k = 0; k < values.size(); ++k) poke32(address + 4 * k, static_cast<u32>(values[k]));
  }
  // Sets ra afresh but not sp, which must still be kStack from the constructor or from the
  // previous call. The check on sp at the end is what lets calls follow one another within a test.
  Result call(GuestFn fn) {
    set32(R::ra, kReturn);
    const Result r = run(fn, Mode::Trampoline);
    EXPECT_FALSE(r.fault) << (r.fault ? r.fault->pc.value() : 0);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg(R::sp), kit::sx32(kStack));
    return r;
  }
};

TEST_F(RotationEffect, TheCaptureCopiesThePageIntoTextureRowsWithZeroMargins) {
  // The fill is neither zero nor a page pixel's value here, since bit 15 is set, so a margin the
  // capture failed to clear cannot pass for a cleared one.
  write_bytes(kTexture, std::vector<u8>(263168, 0xee));
  poke32(kRotationPieceCount, 1);
  poke32(kRotationPieceList, kPieces);
  // Six stale pose words, then the rest position (-80, 40) that the capture must copy over the
  // first two of them.
  words(kPieces + 16, {9, 9, 9, 9, 9, 9, -80, 40});
  pose(kRotationPrimaryObject, {1, 2, 3, 4, 5, 6});
  // The mode is handed over in s4 and is expected in kRotationEffectMode afterwards.
  set32(R::s4, 3);
  for (R::Reg r : {R::v1, R::a0, R::a1, R::a2, R::a3}) set32(r, 0x1000u + r);
  service_everywhere();
  const Result r = call(func_88020ea0);
  // 171311 cycles without pieces plus 12 for the single piece; the test with three pieces counts
  // 36.
  EXPECT_EQ(r.cycles, 171323u);
  std::map<u32, u32> points;
  for (u32 pc : r.service_pcs) points[pc] += 1;
  // A loop of n turns is checked n - 1 times, on going round again. A page row of 640 bytes takes
  // 80 turns of 8 bytes, its right margin of 384 bytes takes 48, and each of the 17 rows below the
  // page takes 128. The 240 page rows and 17 blank rows give the outer counts 239 and 16.
  EXPECT_EQ(points, (std::map<u32, u32>{{0x88020ea0, 1}, {0x88020eec, 240 * 79}, {0x88020f00, 240 * 47},
                                         {0x88020f0c, 239}, {0x88020f24, 17 * 127}, {0x88020f30, 16}}));
  for (u32 v = 0; v < 257; ++v) {
    for (u32 u = 0; u < 512; ++u) {
      const u16 expected = v < 240 && u < 320 ? page_pattern(u, v) : 0;
      ASSERT_EQ(peek16(kTexture + 1024 * v + 2 * u), expected) << u << "," << v;
    }
  }
  EXPECT_EQ(peek32(kRotationEffectActive), 1u);
  EXPECT_EQ(peek32(kRotationEffectFrame), 0u);
  EXPECT_EQ(peek32(kRotationEffectMode), 3u);
  EXPECT_EQ(peek8(kRotationDrawSuppress), 0);
  for (u32 k = 0; k < 6; ++k) {
    // The primary object starts at (0, -125, 170) with its second angle at 270, whatever its pose
    // held before. The piece starts at its rest x and y with the same depth of 170 and no
    // rotation.
    const s32 primary[6] = {0, -125, 170, 0, 270, 0};
    const s32 piece[6] = {-80, 40, 170, 0, 0, 0};
    EXPECT_EQ(word(kRotationPrimaryObject + 16 + 4 * k), primary[k]);
    EXPECT_EQ(word(kRotationSecondaryObject + 16 + 4 * k), k == 2 ? 170 : 0);
    EXPECT_EQ(word(kPieces + 16 + 4 * k), piece[k]);
  }
  for (R::Reg reg_ : {R::v1, R::a0, R::a1, R::a2, R::a3}) EXPECT_EQ(reg(reg_), 0x1000u + reg_);
  EXPECT_EQ(reg(R::ra), kit::sx32(kReturn));
  EXPECT_EQ(reg(R::at), kit::sx32(0x88040000));
}

TEST_F(RotationEffect, EveryPieceStartsAtItsRestPosition) {
  poke32(kRotationPieceCount, 3);
  for (u32 k = 0; k < 3; ++k) {
    poke32(kRotationPieceList + 4 * k, kPieces + 64 * k);
    // Only the rest words are written, (-5, 0), (5, 1) and (15, 2), so the pose words read below
    // can have come from nowhere but the capture.
    words(kPieces + 64 * k + 40, {static_cast<s32>(10 * k) - 5, static_cast<s32>(k)});
  }
  const Result r = call(func_88020ea0);
  EXPECT_EQ(r.cycles, 171311u + 36);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(word(kPieces + 64 * k + 16), static_cast<s32>(10 * k) - 5);
    EXPECT_EQ(word(kPieces + 64 * k + 20), static_cast<s32>(k));
    EXPECT_EQ(word(kPieces + 64 * k + 24), 170);
  }
}

TEST_F(RotationEffect, TheTransformProjectsVerticesInFrontOfTheViewer) {
  const u32 obj = kRotationSecondaryObject;
  object(obj, 3, 1);
  // Three vertices, then (3, -4, 5) as the forward vector, which the transform finds directly
  // after the last vertex. The vertex count therefore also decides where that vector is read.
  words(kMesh, {170, 0, 0, -1, 0, 150, 0, 40, 0, 3, -4, 5});
  pose(obj, {0, 0, 170, 0, 0, 0});
  set32(R::v1, obj);
  const Result r = call(func_88021588);
  // With no rotation a vertex only gains the position: (170, 0, 0) goes to depth 170, and 160 +
  // 160 * 170 / 170 = 320. Projected records are 12 bytes apart, with x at +0 and y at +4.
  EXPECT_EQ(word(kRotationProjectedVertices + 0), 320);
  EXPECT_EQ(word(kRotationProjectedVertices + 4), 120);
  EXPECT_EQ(word(kRotationProjectedVertices + 12), 160);  // -160 / 320 truncates to 0
  EXPECT_EQ(word(kRotationProjectedVertices + 16), 120);
  EXPECT_EQ(word(kRotationProjectedVertices + 24), 160);
  // Page rows grow downwards, so y is subtracted from the centre: 160 * 40 / 170 truncates to 37,
  // which gives row 83.
  EXPECT_EQ(word(kRotationProjectedVertices + 28), 120 - 160 * 40 / 170);
  // The forward vector is rotated but not moved by the position; its z stays 5 although the object
  // stands at 170.
  EXPECT_EQ((std::vector<s32>{word(kRotationForwardVector), word(kRotationForwardVector + 4), word(kRotationForwardVector + 8)}),
            (std::vector<s32>{3, -4, 5}));
  // The three cosines and three sines stay in registers as 16.16 values, 65536 and 0 for angles of
  // zero.
  for (R::Reg c : {R::a0, R::a2, R::t0}) EXPECT_EQ(reg(c), 65536u);
  for (R::Reg s : {R::a1, R::a3, R::t1}) EXPECT_EQ(reg(s), 0u);
  // The centre of the 320 by 240 page, to which the projected offsets are added.
  EXPECT_EQ(reg(R::s3), 160u);
  EXPECT_EQ(reg(R::s4), 120u);
  EXPECT_EQ(reg(R::fp), 1u);
  EXPECT_EQ(reg(R::v1), kit::sx32(obj));

  // Behind the viewer: the records keep what the last projection left.
  pose(obj, {0, 0, -200, 0, 0, 0});
  // The depths are now -200, -50 and -200, so no vertex can be projected and the earlier 320 and
  // 160 must survive.
  call(func_88021588);
  EXPECT_EQ(word(kRotationProjectedVertices + 0), 320);
  EXPECT_EQ(word(kRotationProjectedVertices + 12), 160);

  // A half turn of yaw mirrors x and z: the vertex (170, 0, 0) lands at x -170, z 170.
  pose(obj, {0, 0, 170, 180, 0, 0});
  call(func_88021588);
  EXPECT_EQ(word(kRotationProjectedVertices + 0), 0);
  EXPECT_EQ(word(kRotationForwardVector), -3);
  EXPECT_EQ(word(kRotationForwardVector + 8), -5);
}

TEST_F(RotationEffect, FacesAreCulledDrawnFlatOrTexturedOrSkipped) {
  const u32 obj = kRotationSecondaryObject;
  // Projected corners: a clockwise (visible) triangle 0, 1, 2 and the same corners reversed.
  words(kRotationProjectedVertices, {100, 100, 0, 100, 140, 0, 140, 100, 0});
  // Every texel has the same value, so the expected colour does not depend on which texel the
  // rasteriser samples.
  for (u32 i = 0; i < 512 * 256; ++i) poke16(kTexture + 2 * i, 0x0155);
  // A face is three vertex indices, a kind (0 flat, 1 textured, 2 not drawn) and words that depend
  // on the kind. `length` is the size in bytes of the whole face, 24, 44 or 32. The walk must step
  // over it even when the face is culled, or the next face would be read from the wrong place.
  struct Case {
    const char* name;
    std::vector<s32> face;
    bool drawn;
    u16 colour;
    u32 length;
  };
  const Case cases[] = {
      {"flat, visible", {0, 1, 2, 0, 0x7c00, 0}, true, 0x7c00, 24},
      {"flat, reversed", {0, 2, 1, 0, 0x7c00, 0}, false, 0, 24},
      {"kind 2, visible", {0, 1, 2, 2, 0, 0, 0, 0}, false, 0, 32},
      {"kind 2, reversed", {0, 2, 1, 2, 0, 0, 0, 0}, false, 0, 32},
      {"textured, visible", {0, 1, 2, 1, 5, 5, 5, 40, 40, 5, 0}, true, 0x0155, 44},
      {"textured, reversed", {0, 2, 1, 1, 5, 5, 5, 40, 40, 5, 0}, false, 0, 44},
      {"collinear", {0, 0, 1, 0, 0x7c00, 0}, false, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The square around the triangle is cleared for every case, because a pixel left by an earlier
    // visible face would make a culled one look drawn.
    for (u32 y = 95; y < 145; ++y) {
      for (u32 x = 95; x < 145; ++x) poke16(kPage + 640 * y + 2 * x, 0);
    }
    object(obj, 3, 1);
    words(kFaceList, c.face);
    set32(R::v1, obj);
    call(func_880218c0);
    // Pixel (110, 110) lies inside the triangle: its offsets from corner (100, 100) add up to 20,
    // and the slanted edge is at 40.
    EXPECT_EQ(peek16(kPage + 640 * 110 + 2 * 110), c.drawn ? c.colour : 0);
    // After the single face, s0 points just past it, which proves the length that the walk used
    // for this kind.
    EXPECT_EQ(reg(R::s0), kit::sx32(kFaceList + c.length));
    EXPECT_EQ(reg(R::s1), 0u);
    EXPECT_EQ(reg(R::s2), kit::sx32(kRotationProjectedVertices));
    EXPECT_EQ(reg(R::v1), kit::sx32(obj));
  }
  // Suppressed: nothing drawn, only s0 changes.
  poke8(kRotationDrawSuppress, 1);
  // The flat face that was drawn in the first case, so only the suppress flag can keep it off the
  // page now.
  words(kFaceList, {0, 1, 2, 0, 0x7c00, 0});
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  poke16(kPage + 640 * 110 + 2 * 110, 0);
  call(func_880218c0);
  before[R::s0] = 1;
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(peek16(kPage + 640 * 110 + 2 * 110), 0);
}

// The driver over whole runs, the transform and the face walk real on a one-vertex mesh whose
// only face is never drawn.
class RotationEffectDriver : public RotationEffect {
 protected:
  RotationEffectDriver() {
    // One vertex at the origin, followed by the forward vector (16, 32, -64) that mode 0 moves
    // along.
    words(kMesh, {0, 0, 0, 16, 32, -64});
    words(kFaceList, {0, 0, 0, 2});
    object(kRotationPrimaryObject, 1, 1);
    object(kRotationSecondaryObject, 1, 1);
    poke32(kRotationPieceCount, 1);
    poke32(kRotationPieceList, kPieces);
    object(kPieces, 1, 1);
    // Active and at frame 0, the state in which the capture leaves these two words, set directly
    // so that no capture has to run.
    poke32(kRotationEffectActive, 1);
    poke32(kRotationEffectFrame, 0);
  }
  // Runs frames until the effect ends (at most `limit`); the number run.
  u32 run_effect(u32 limit) {
    u32 frames = 0;
    // The driver clears the active word on its last frame, which ends the loop. A result equal to
    // `limit` can also mean that the effect never ended.
    while (peek32(kRotationEffectActive) != 0 && frames < limit) {
      call(func_88021048);
      frames += 1;
    }
    return frames;
  }
};

TEST_F(RotationEffectDriver, ModeTwoRunsFiftyFiveFrames) {
  poke32(kRotationEffectMode, 2);
  pose(kRotationSecondaryObject, {0, 0, 170, 0, 0, 0});
  EXPECT_EQ(run_effect(100), 55u);
  const u32 obj = kRotationSecondaryObject;
  // Each frame adds 12 to x, 4 to z and 4 to each of the last two angles: 55 * 12 = 660, 170 + 55
  // * 4 = 390 and 55 * 4 = 220.
  EXPECT_EQ(word(obj + 16), 660);
  EXPECT_EQ(word(obj + 24), 390);
  EXPECT_EQ(word(obj + 32), 220);
  EXPECT_EQ(word(obj + 36), 220);
  EXPECT_EQ(peek32(kRotationEffectFrame), 0u);
  // Angles wrap once at 360.
  poke32(kRotationEffectActive, 1);
  // The finished run cleared the active word, hence the new start. 358 + 4 = 362 becomes 2, and
  // 356 + 4 = 360 becomes 0, so the wrap already applies at exactly 360.
  pose(obj, {0, 0, 170, 0, 358, 356});
  call(func_88021048);
  EXPECT_EQ(word(obj + 32), 2);
  EXPECT_EQ(word(obj + 36), 0);
}

TEST_F(RotationEffectDriver, ModeThreeMovesEachPieceByItsVelocity) {
  poke32(kRotationEffectMode, 3);
  pose(kPieces, {0, 0, 170, 0, 0, 350});
  // Six velocities for each piece, in the order of the pose words. The last angle shows the wrap:
  // 350 + 30 = 380 becomes 20.
  words(kRotationPieceVelocities, {1, -2, 3, -10, 5, 30});
  call(func_88021048);
  EXPECT_EQ((std::vector<s32>{word(kPieces + 16), word(kPieces + 20), word(kPieces + 24), word(kPieces + 28),
                              word(kPieces + 32), word(kPieces + 36)}),
            (std::vector<s32>{1, -2, 173, -10, 5, 20}));
  // With the single call above this makes 100 frames, so the yaw ends at 100 * -10 = -1000.
  EXPECT_EQ(run_effect(200), 99u);
  EXPECT_EQ(word(kPieces + 28), -1000);  // yaw runs on below 0
  EXPECT_EQ(peek32(kRotationEffectFrame), 0u);
}

TEST_F(RotationEffectDriver, ModeZeroFollowsTheKeyframes) {
  poke32(kRotationEffectMode, 0);
  pose(kRotationPrimaryObject, {100, 0, 170, 0, 0, 0});
  poke32(kRotationKeyframeCount, 1);
  // Speed 64: each forward component (16, 32, -64) times 64 >> 10.
  poke16(kRotationKeyframes, 64);
  // A keyframe is four halfwords, the speed and three angles. The angles are read as signed and
  // replace those of the pose without a wrap, so -20 and 400 arrive unchanged.
  poke16(kRotationKeyframes + 2, 10);
  poke16(kRotationKeyframes + 4, static_cast<u16>(-20));
  poke16(kRotationKeyframes + 6, 400);
  EXPECT_EQ(run_effect(10), 1u);
  const u32 obj = kRotationPrimaryObject;
  // 64 * 16 >> 10 = 1, 64 * 32 >> 10 = 2 and 64 * -64 >> 10 = -4 move (100, 0, 170) to (101, 2,
  // 166). The move uses the forward vector of the pose's starting angles, all zero, and not of the
  // keyframe's.
  EXPECT_EQ((std::vector<s32>{word(obj + 16), word(obj + 20), word(obj + 24), word(obj + 28), word(obj + 32),
                              word(obj + 36)}),
            (std::vector<s32>{101, 2, 166, 10, -20, 400}));
}

TEST_F(RotationEffectDriver, CyclesOfEachModeAroundItsCalls) {
  // With the transform and the face walk stubbed, the counts below cover the driver's own work and
  // not the geometry.
  stub(func_88021588);
  stub(func_880218c0);
  poke32(kRotationKeyframeCount, 2);
  struct Case {
    s32 mode;
    u64 continuing, ending;
  };
  // Two keyframes let mode 0 continue on its first call and end on its second, where the last term
  // grows from 5 to 11. An `ending` of 0 marks a mode that is not run to its end here.
  const Case cases[] = {{0, 6 + 5 + 2 + 47 + 5, 6 + 5 + 2 + 47 + 11},
                        {2, 6 + 11 + 2 + 15 + 6 + 4 + 5, 0},
                        {3, 17 + 6 + 7 + 2 + 23 + 7 + 7 + 5 + 6 + 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    poke32(kRotationEffectMode, static_cast<u32>(c.mode));
    poke32(kRotationEffectFrame, 0);
    EXPECT_EQ(call(func_88021048).cycles, c.continuing);
    if (c.ending != 0) {
      EXPECT_EQ(call(func_88021048).cycles, c.ending);
    }
  }
  const std::vector<Call>& transforms = calls_of(func_88021588);
  // Mode 0 calls the transform twice, modes 2 and 3 once each, so index 2 belongs to mode 2 and
  // index 3 to mode 3.
  ASSERT_EQ(transforms.size(), 4u);
  EXPECT_EQ(transforms[0].reg(R::ra), kit::sx32(0x880210c0));
  EXPECT_EQ(transforms[2].reg(R::ra), kit::sx32(0x88021278));
  EXPECT_EQ(transforms[3].reg(R::ra), kit::sx32(0x88021360));
  EXPECT_EQ(transforms[3].reg(R::v1), kit::sx32(kPieces));
  // Eight bytes after the transform's return address: the walk's call and its delay slot follow
  // the transform at once, for the same object.
  EXPECT_EQ(calls_of(func_880218c0)[3].reg(R::ra), kit::sx32(0x88021368));
}

}  // namespace
