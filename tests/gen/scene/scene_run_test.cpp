// The 3D scene end to end: a small synthetic scene in guest RAM (two models with a shared edge,
// a leaf list with the sprite marker, one panorama sprite, one scenery patch, a layer list with
// a band and a strip, a camera path), prepared by the scene initialisation and drawn by a dozen
// scene frames with the real code of the scene, the rasterisers and the maths routines; the
// callees of other subsystems (sprite objects, fighters, sprite renderer, colour tables, cache
// flush, console, random numbers, sound) are recorders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "tests/synthetic/maths_constants.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace scene_scene_run_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

constexpr u32 kPage = 0x80030000;
constexpr u32 kPictureTable = 0x882f0000;
constexpr u32 kPictureBase = 0x88500000;
constexpr u32 kStripWidth = 400;
constexpr u16 kBand = 0x0421;
constexpr u32 kPoints = 0x882f1000;
constexpr u32 kDirectory = 0x88600000;
constexpr u32 kTextures = 0x88610000;

class SceneRun : public SceneFixture {
 protected:
  u32 deepest = 0;
  u32 p1 = 0, p2 = 0, description = 0;

  static u32 u(s32 v) { return static_cast<u32>(v); }
  auto pixel(u32 x, u32 y) { return peek16(kPage + 640 * y + 2 * x); }

  SceneRun() {
    poke8(kGameMode, 6);
    poke32(kDrawPage, kPage);
    for (GuestFn fn : {func_88019c3c, func_880194e0, func_88019150, func_880017e4, func_88001e78, func_880107a8,
                       func_8801905c, func_880190d0, func_880125d4, func_88013504, func_88000cdc, func_88003e08}) {
      stub(fn, [this](Context& c) { deepest = std::max(deepest, c.depth); });
    }
    maths_and_camera_data();

    // Six points: two quadrilaterals side by side sharing the edge of points 1 and 2.
    const float points[6][3] = {{-2, -1, 4}, {0, -1, 4}, {0, 1, 4}, {-2, 1, 4}, {2, -1, 4}, {2, 1, 4}};
    for (u32 i = 0; i < 6; ++i) {
      for (u32 k = 0; k < 3; ++k) poke32(kPoints + 12 * i + 4 * k, fbits(points[i][k]));
    }
    // Model A: a leaf with one face of one flat primitive, every side marked.
    p1 = primitive(0, 0x1111, 0, 1, 2, 3);
    const u32 face_a = place_with({0, 0, fbits(1.0f), fbits(-10.0f), 1}, {p1});
    const u32 model_a = place_with({1, 0, 0, 1}, {face_a});
    // Model B: a leaf list of a leaf with a second primitive (its first side is 2 to 1) and the
    // sprite marker.
    p2 = primitive(0, 0x0011, 2, 1, 4, 5);
    const u32 face_b = place_with({0, 0, fbits(1.0f), fbits(-10.0f), 1}, {p2});
    const u32 leaf_b = place_with({1, 0, 1, 1}, {face_b});
    const u32 marker = place({1, 2, 0, 0});
    const u32 model_b = leaf_list({leaf_b, marker});

    // Backdrop layers: a band over the whole screen and a strip from row 50.
    poke32(kSceneryPictureTable, kPictureTable);
    poke32(kPictureTable, kPictureBase);
    for (u32 r = 0; r < 20; ++r) {
      for (u32 x = 0; x < kStripWidth + 4; ++x) poke16(kPictureBase + 0x100 + 8 + 2 * ((kStripWidth + 4) * r + x), 0x7c00 | r);
    }
    const u32 band = place({1, u(-3), kBand});
    const u32 strip = place({0, 50, 20, kStripWidth, 1000, 0x100});
    const u32 layers = place({2, band, strip});
    // One scenery patch of two frames, one tick each.
    poke32(kPatchFrameTable, 0x882f2000);
    for (u32 f = 0; f < 2; ++f) {
      poke32(0x882f2000 + 4 * f, 0x882f3000 + 0x100 * f);
      for (u32 i = 0; i < 8; ++i) poke16(0x882f3000 + 0x100 * f + 8 + 2 * i, static_cast<u16>(0x1000 * (f + 1) + i));
    }
    const u32 patch = place({1, 10, 3, 4, 2, 2, 1, 0, 0});
    const u32 updates = place({1, patch});
    // One panorama sprite of kind 0 and its banks.
    poke32(kImageDirectory, 0x882f4000);
    for (u32 b = 0; b < 4; ++b) {
      poke32(0x882f4000 + 4 * b, 0x882f5000 + 0x100 * b);
      for (u32 n = 0; n < 8; ++n) poke32(0x882f5000 + 0x100 * b + 8 + 4 * n, 0x40 + 4 * n);
    }
    const u32 sprite = place({100, 20, 1000, 5, 4, 2, 0, 0, 0, 0, 0, 0, 1, 2, 0x12345});
    const u32 panorama = place({1, sprite});
    // Textures and filter kernels of one tap.
    poke32(kTextureDirectory, kDirectory);
    for (u32 t = 0; t < 8; ++t) poke32(kDirectory + 4 * t, kTextures + 8200 * t);
    for (u32 k = 0; k < 3; ++k) poke32(kTextureFilterKernels + 4 * k, place({1, 0}));

    // The description and its set-up entry (no repeat, the ring-out level far below).
    const u32 words = place({2, 0, 0, 0x10000, 6, 0, 0});
    const u32 models = place({model_a, model_b});
    const u32 bounds = place({u(-250000), 0, 250000});
    description = place({words, models, bounds, words + 4, 0, words + 4 * 2, words + 4 * 3, words + 4 * 4,
                         kPoints, words + 4 * 5, words + 4 * 6, kVertices, 0, layers, 1, updates, panorama, 1, 0});
    poke32(kScenePointers + 8, description);
    write_words(kSceneSetupTable + 40, {0, 0, u(-0x7fffffff), 150, 0, 100, 1, 0, 0, 0});
    // Camera path 2: 30 steps of 1000 after a delay of 2 frames.
    poke32(kCameraPathTable + 4, place({30, 1000, 2, 0, 0}));
    poke16(kCameraPathRotation, 0);
    // The view target at the origin; focal factor 1 and a zoom of 320.
    write_words(kFrameScaleBlock, {0, 0, 0});
    write_words(kFrameScaleBlock + 28, {0x10000, 0x1400000});
    // The two fighters on either side of the scene's centre.
    poke32(kWorldPoints, fbits(-1.0f));
    poke32(kWorldPoints + 12, fbits(1.0f));
  }

  void maths_and_camera_data() {
    const float table[] = {1.0f / 65536, 160.0f * 65536, 120.0f * 65536};
    const auto& trig = synthetic::kTrigConstants;
    for (u32 i = 0; i < trig.size(); ++i) poke32(kMathsConstants + 4 * i, fbits(trig[i]));
    for (u32 i = 0; i < std::size(table); ++i) poke32(kMathsConstants + 4 * static_cast<u32>(trig.size() + i), fbits(table[i]));
    poke32(kMathsConstants + 0x38, fbits(256.0f));
    poke32(kMathsConstants + 0x44, fbits(1.0e9f));
    poke32(kMathsConstants + 0x48, fbits(0.5f));
    poke32(kMathsConstants + 0x4c, fbits(2.0f));
    for (u32 i = 0; i < 90; ++i) poke32(kCameraTanTable + 4 * i, synthetic::camera_tangent(i));
  }
};

TEST_F(SceneRun, InitialisationThenADozenFrames) {
  set32(R::ra, 0x88001234);
  const Result init = run(func_88013d90, Mode::Trampoline);
  ASSERT_FALSE(init.fault) << std::hex << init.fault->pc << " " << init.fault->address;
  ASSERT_EQ(reg32(R::sp), kStack);

  // The prepared tables: vertex references resolved, bounds in world units, the shared edge
  // merged into one record, the texture levels entered, camera path 2 started.
  EXPECT_EQ(peek32(kSceneModelCount), 2u);
  EXPECT_EQ(peek32(kSceneModelBounds + 8), fbits(1000.0f));
  EXPECT_EQ(peek32(p1 + 16), vertex(0));
  EXPECT_EQ(peek32(p2 + 24), vertex(4));
  EXPECT_EQ(peek32(kEdgeUseCount), 6u);
  EXPECT_EQ(peek32(kEdgeCount), 5u);
  EXPECT_EQ(peek32(p1 + slot(0, 1)), peek32(p2 + slot(0, 0)));
  EXPECT_NE(peek32(p1 + slot(0, 0)), peek32(p2 + slot(0, 0)));
  EXPECT_EQ(peek32(kDirectory + 32), kTextures + 65600);
  EXPECT_EQ(peek32(kDirectory + 4 * 31), kTextures + 65600 + 23 * 8200);
  EXPECT_EQ(static_cast<s16>(peek16(kCameraPathRotation)), 1);
  EXPECT_EQ(peek32(kCameraPathState), 2u);
  EXPECT_EQ(static_cast<s16>(peek16(kRingOutScroll)), -1200);
  EXPECT_EQ(peek32(kSpriteObjectMode), 1u);

  const u32 after_init = deepest;
  u32 phase = peek32(kTexturePhase);
  u32 yaw = peek32(kCameraPathYaw);
  u32 patch_runs = 0;
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    for (u32 i = 0; i < 320 * 240; i += 4) poke64(kPage + 2 * i, 0x5a5a5a5a5a5a5a5au);
    if (frame == 6) poke32(kScreenFlashCounter, 10);  // a hit's white flash in this frame
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
    const Result result = run(func_88014138, Mode::Trampoline);
    ASSERT_FALSE(result.fault) << std::hex << result.fault->pc << " " << result.fault->address;
    ASSERT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(ctx.depth, ctx.root_depth);

    phase = (phase + 2) & 0x7f;
    EXPECT_EQ(peek32(kTexturePhase), phase);
    EXPECT_EQ(peek8(kRingOutPictureMode), 0u);
    // The path turns the camera from its third frame on.
    const u32 now = peek32(kCameraPathYaw);
    EXPECT_EQ(now - yaw, frame < 2 ? 0u : 1000u);
    yaw = now;
    // The white frame: the whole page white, no model drawn; then the additive flash counts down.
    EXPECT_EQ(peek32(kScreenFlashCounter), frame < 6 ? 0u : 9u - (frame - 6));
    if (frame == 6) {
      EXPECT_EQ(peek32(kSceneSpritesFlag), 0u);
      u32 white = 0;
      for (u32 i = 0; i < 320 * 240; ++i) white += peek16(kPage + 2 * i) == 0xffff ? 1 : 0;
      EXPECT_EQ(white, 320u * 240);
      continue;
    }
    EXPECT_EQ(peek32(kSceneSpritesFlag), 1u);  // the marker was reached
    patch_runs += 1;
    // The band and the strip of the backdrop, and the scenery patch's frame for the next frame.
    EXPECT_EQ(pixel(319, 239), kBand);
    u32 strip_pixels = 0;
    for (u32 y = 0; y < 240; ++y) {
      for (u32 x = 0; x < 320; ++x) strip_pixels += (pixel(x, y) & 0x7c00) == 0x7c00 ? 1 : 0;
    }
    // The strip moves up as the camera pitches up: whole rows of it (four pixels may be the
    // panorama sprite's or the wrap's), never more than its 20.
    EXPECT_GT(strip_pixels, 0u);
    EXPECT_LE(strip_pixels, 320u * 20);
    EXPECT_LE((strip_pixels + 8) % 320, 8u);
    EXPECT_EQ(peek16(kPictureBase + 1928 * 3 + 20), 0x1000 * (patch_runs % 2 + 1));
    // The models drew over the backdrop somewhere in the middle of the screen.
    u32 drawn = 0;
    for (u32 y = 70; y < 240; ++y) {
      for (u32 x = 0; x < 320; ++x) drawn += pixel(x, y) != kBand ? 1 : 0;
    }
    EXPECT_GT(drawn, 0u);
  }
  // The host stack: every frame reaches the same depth as the first.
  EXPECT_LE(deepest, after_init + 16);
  EXPECT_LT(deepest, 64u);
}

}  // namespace
