// The scene driver: the scene initialisation and the scene frame with every callee a recorder
// (call order and registers), the scene description reader over descriptions and set-up entries
// in guest RAM, the backdrop reset and the texture phase step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"
#include "gen/vars/shell.h"

namespace scene_driver_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

// Checks the routines that set a scene up and run its frames. For the initialisation and the frame
// every callee is a recorder that appends its name to one shared list, so a test compares the call
// order as a list of strings and then looks at registers and memory. The description reader, the
// backdrop reset and the phase step are instead run on prepared guest memory and judged by what
// they copy, clear or leave alone. Memory is often filled with a pattern first, so that an
// untouched word can be told from a written one.
constexpr u32 kTurn = 0x6487e;

// A fixture whose callees write their names into one list, in call order.
class DriverFixture : public SceneFixture {
 protected:
  std::vector<std::string> order;

  // The name is appended before the extra action runs, and an empty action is skipped. The stub
  // holds the name as a bare pointer, so pass a string literal. A run does not empty the list; a
  // test that runs twice and compares it must clear it in between.
  void record(GuestFn fn, const char* name, std::function<void(Context&)> more = {}) {
    stub(fn, [this, name, more](Context& c) {
      order.push_back(name);
      if (more) more(c);
    });
  }
};

// ---- Scene initialisation ---------------------------------------------------------------------

class SceneInit : public DriverFixture {
 protected:
  static constexpr u32 kOption = 0x88310000;

  // The path recorder is installed with the rest but appears in the list only when the chosen
  // camera start calls it.
  SceneInit() {
    record(func_88016860, "reset");
    record(func_88015bb4, "reader");
    record(func_88018320, "vertices");
    record(func_880185c4, "models");
    record(func_88017abc, "edges");
    record(func_88015ee8, "textures");
    record(func_88019c3c, "sprites");
    record(func_88013f90, "ramps");
    record(func_880177b8, "path");
    // The option is read through this pointer, so tests change the word at kOption, or the pointer
    // itself to provoke a fault.
    poke32(kSceneOptionPtr, kOption);
  }
};

TEST_F(SceneInit, SubInitialisersClearsAndViewBlock) {
  // A fill pattern over the whole block, so that bytes the initialisation must leave alone can be
  // checked as well as those it sets.
  for (u32 a = 0x8808de20; a < 0x8808de4c; a += 4) poke32(a, 0x5a5a5a5a);
  poke32(kCameraPathState, 7);
  poke32(kScreenFlashCounter, 3);
  for (u32 a = kFrameScaleBlock; a < kFrameScaleBlock + 0x34; a += 4) poke32(a, 0x77777777);
  // A zero option starts no camera path, which is why the expected order ends with the ramps.
  poke32(kOption, 0);
  service_everywhere();
  const Result result = run(func_88013d90);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(order, (std::vector<std::string>{"reset", "reader", "vertices", "models", "edges", "textures",
                                             "sprites", "ramps"}));
  for (const u32 a : {kCameraPathPitch, kCameraYaw, kCameraPitch, kCameraPathState, kCameraHeadingFlip,
                      kCameraHeading, kCameraYawRate, kScreenFlashCounter}) {
    EXPECT_EQ(peek32(a), 0u) << std::hex << a;
  }
  // 0x3243f is half of kTurn.
  EXPECT_EQ(peek32(kCameraPathYaw), 0x3243fu);
  // The bytes and halfwords of 0x8808de3c..0x8808de4b: only the listed ones change.
  EXPECT_EQ(peek32(0x8808de3c), 0x5a000000u);  // mode, repeat flag, sound done
  // Memory is little-endian, so the upper half of the word is the halfword at +2: 0xfb50 is -1200
  // as a signed 16-bit value. In the neighbouring words the surviving 0x5a marks the one byte that
  // is not written.
  EXPECT_EQ(peek32(0x8808de40), 0xfb500000u);  // fighter y 0, scroll -1200
  EXPECT_EQ(peek32(0x8808de44), 0x00005a00u);  // loaded, landing count
  EXPECT_EQ(peek32(0x8808de48), 0x00005a00u);  // shake count, overlay counter
  EXPECT_EQ(peek32(kFrameScaleBlock + 12), 0x8d9a0u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 16), 0u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 20), 30000u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 24), 0u);
  // The words at +8 and +28 border the ones that are set and must keep the fill pattern.
  EXPECT_EQ(peek32(kFrameScaleBlock + 8), 0x77777777u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 28), 0x77777777u);
  EXPECT_EQ(result.service_pcs.front(), 0x88013d90u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(peek32(kStack - 8), 0x88001234u);
}

TEST_F(SceneInit, CameraStartByRotation) {
  // A positive option first adds one to the rotation, and a result above 5 becomes 0, so 4 gives 5
  // while 5 and 9 give 0. The new value picks the start: 0, 2 and 4 start path 3, 1 starts path 2,
  // and 3 and 5 set fixed angles instead. From -2 the result is -1, which matches no start and
  // leaves both angles zero. A zero or negative option leaves the rotation as it was.
  struct Case {
    s32 option;
    s16 before;
    s16 after;
    u32 path;  // 0: none started
    u32 yaw;
    u32 pitch;
  };
  const Case cases[] = {
      {1, 5, 0, 3, 0, 0},       {1, 0, 1, 2, 0, 0},       {1, 1, 2, 3, 0, 0},
      {1, 2, 3, 0, 0x3243f, static_cast<u32>(-70000)}, {1, 3, 4, 3, 0, 0},
      {1, 4, 5, 0, 0x3243f, 0}, {1, 9, 0, 3, 0, 0},       {1, -1, 0, 3, 0, 0},
      {1, -2, -1, 0, 0, 0},     {0, 2, 2, 0, 0x3243f, 0}, {-5, 4, 4, 0, 0x3243f, 0},
  };
  for (const Case& c : cases) {
    order.clear();
    poke32(kOption, static_cast<u32>(c.option));
    poke16(kCameraPathRotation, static_cast<u16>(c.before));
    // A non-zero pitch beforehand, so that the cases expecting 0 show that it was written.
    poke32(kCameraPitch, 123);
    // Recorded calls add up over the cases, so a new path start shows as one more call than
    // before.
    const size_t paths = calls_of(func_880177b8).size();
    const Result result = run(func_88013d90);
    ASSERT_FALSE(result.fault);
    SCOPED_TRACE(testing::Message() << "option " << c.option << " rotation " << c.before);
    EXPECT_EQ(static_cast<s16>(peek16(kCameraPathRotation)), c.after);
    if (c.path != 0) {
      ASSERT_EQ(calls_of(func_880177b8).size(), paths + 1);
      EXPECT_EQ(calls_of(func_880177b8).back().reg(R::v1) & 0xffffffff, c.path);
      EXPECT_EQ(order.back(), "path");
    } else {
      EXPECT_EQ(calls_of(func_880177b8).size(), paths);
    }
    EXPECT_EQ(peek32(kCameraPathYaw), c.yaw);
    EXPECT_EQ(peek32(kCameraPitch), c.pitch);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(SceneInit, OptionLoadFaultsAtItsPc) {
  // The pointer itself loads normally; it is the word load through it that faults, so the reported
  // address is the misaligned option address.
  poke32(kSceneOptionPtr, kOption + 2);
  const Result result = run(func_88013d90);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(result.fault->pc, 0x88013e9cu);
  EXPECT_EQ(result.fault->address, kOption + 2);
}

// ---- Scene frame ------------------------------------------------------------------------------

class SceneFrame : public DriverFixture {
 protected:
  // The word at +0x30 of the frame block as it stood during the view call. The frame puts the old
  // value back afterwards, so it has to be sampled inside the stub.
  u32 count_at_view = 0;

  SceneFrame() {
    record(func_880168a0, "camera");
    record(func_88015eb8, "phase");
    record(func_8801882c, "fill");
    record(func_880162c8, "panorama");
    record(func_88017fbc, "edges");
    record(func_880194e0, "sprites");
    record(func_88019f44, "view", [this](Context&) { count_at_view = peek32(kFrameScaleBlock + 0x30); });
    record(func_8801457c, "ring-out");
    record(func_88018948, "white");
    record(func_880017e4, "fighters");
    record(func_8801445c, "extra");
    record(func_880148c4, "split");
    record(func_880144a0, "repeat");
    record(func_88001e78, "fighter");
    record(func_880160cc, "updates");
    record(func_88018994, "additive");
    record(func_88018a64, "step");
    poke32(kDrawPage, 0x80030000);
    poke32(kVertexSourcePointer, 0x88340000);
    poke32(kVertexArrayPointer, 0x88350000);
    poke32(kSpriteVertexBase, 57);
    poke32(kFrameScaleBlock + 0x30, 0x00030009);
    // Both fighters start at 5000, well above the level of 1000, so no ring-out begins unless a
    // test lowers one of them or sets a different level.
    poke32(kRingOutLevel, 1000);
    poke32(kTrackedY1, 5000);
    poke32(kTrackedY2, 5000);
  }
  // Clears the list, runs one frame and returns the names it recorded. The checks are EXPECT
  // because ASSERT needs a function that returns void.
  std::vector<std::string> run_frame() {
    order.clear();
    const Result result = run(func_88014138);
    EXPECT_FALSE(result.fault);
    EXPECT_EQ(reg32(R::sp), kStack);
    return order;
  }
};

// The calls that open every frame except one that begins with the ring-out sequence already
// running.
const std::vector<std::string> kPrelude = {"camera", "phase", "fill", "panorama", "edges", "sprites", "view"};
std::vector<std::string> with_prelude(std::vector<std::string> rest, const std::vector<std::string>& head = kPrelude) {
  std::vector<std::string> all = head;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

TEST_F(SceneFrame, NormalFrameOrderAndRegisters) {
  poke32(kSceneSpritesFlag, 1);
  service_everywhere();
  const Result result = run(func_88014138);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(order, with_prelude({"extra", "split", "updates", "additive", "step"}));
  EXPECT_EQ(calls_of(func_8801882c)[0].reg(R::v0) & 0xffffffff, 0x80030000u);
  EXPECT_EQ(calls_of(func_880162c8)[0].reg(R::v0) & 0xffffffff, 0x80030000u);
  const Call& view = calls_of(func_88019f44)[0];
  EXPECT_EQ(view.reg(R::a0) & 0xffffffff, 0x88340000u);
  EXPECT_EQ(view.reg(R::a1) & 0xffffffff, 0x88350000u);
  EXPECT_EQ(view.reg(R::a2) & 0xffffffff, kFrameScaleBlock);
  // For the length of the view call the count word is replaced by the sprite vertex base, 57.
  // Afterwards the old word is back in place, and a copy of it remains in the saved word.
  EXPECT_EQ(count_at_view, 57u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 0x30), 0x00030009u);
  EXPECT_EQ(peek32(kSavedPointCountWord), 0x00030009u);
  EXPECT_EQ(peek32(kSceneSpritesFlag), 0u);
  EXPECT_EQ(result.service_pcs.front(), 0x88014138u);

  // display_flag: the sprite-object update twice, everything else once.
  poke8(kDisplayFlag, 1);
  EXPECT_EQ(run_frame(), with_prelude({"extra", "split", "updates", "additive", "step"},
                                      {"camera", "phase", "fill", "panorama", "edges", "sprites", "sprites", "view"}));
}

TEST_F(SceneFrame, WhiteFlashFrameAndItsSuppressedForm) {
  // At a count of 10 the frame draws the white picture and the fighters in place of the models.
  // With the suppress byte set the models return, but the additive layer and the step are still
  // left out; at 9 the frame is a normal one again, although the suppress byte is still set.
  poke32(kScreenFlashCounter, 10);
  EXPECT_EQ(run_frame(), with_prelude({"white", "fighters"}));
  poke8(kFlashSuppress, 1);
  EXPECT_EQ(run_frame(), with_prelude({"extra", "split", "updates"}));
  poke32(kScreenFlashCounter, 9);
  EXPECT_EQ(run_frame(), with_prelude({"extra", "split", "updates", "additive", "step"}));
}

TEST_F(SceneFrame, FocusBytesDrawTheRepeatedModelAndTheFighter) {
  // The fighter's height is still 5000 from the constructor, so the byte adds the repeated model
  // and the fighter between split and updates without starting the ring-out picture.
  poke8(kCameraFocusBytes + 3, 1);  // a fighter out, not yet at the ring-out level
  poke8(kArenaOutIndex, 1);
  EXPECT_EQ(run_frame(), with_prelude({"extra", "split", "repeat", "fighter", "updates", "additive", "step"}));
  const Call& fighter = calls_of(func_88001e78)[0];
  EXPECT_EQ(fighter.reg(R::gp), 1u);
  EXPECT_EQ(fighter.reg(R::t1), 0u);
  EXPECT_EQ(fighter.reg(R::t8), 240u);
  EXPECT_EQ(peek8(kRingOutPictureMode), 0u);
}

TEST_F(SceneFrame, RingOutTrigger) {
  // A fighter triggers when its byte is non-zero and its y is at or below the level of 1000,
  // compared as signed values; the byte then becomes the mode. Byte +2 goes with y1 and byte +3
  // with y2. In the first case y2 = -50 is low enough but its byte is 0, so the mode comes from
  // the first fighter.
  struct Case {
    u8 b2, b3;
    s32 y1, y2;
    u8 mode;
  };
  const Case cases[] = {
      {1, 0, 1000, -50, 1},   // at the level
      {1, 0, 1001, -50, 0},   // above it
      {0, 0, -50, -50, 0},    // no byte
      {2, 3, 900, 900, 3},    // both: the second byte wins
      {2, 3, 900, 1100, 2},   // only the first fighter low enough
      {0, 0xff, 2000, 900, 0xff},  // a negative byte is non-zero too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.b2} << " " << int{c.b3} << " " << c.y1 << " " << c.y2);
    // The mode has to be cleared for each case, because a mode left from the previous one would
    // make the next frame skip its opening calls.
    poke8(kRingOutPictureMode, 0);
    poke8(kCameraFocusBytes + 2, c.b2);
    poke8(kCameraFocusBytes + 3, c.b3);
    poke32(kTrackedY1, static_cast<u32>(c.y1));
    poke32(kTrackedY2, static_cast<u32>(c.y2));
    const std::vector<std::string> got = run_frame();
    EXPECT_EQ(peek8(kRingOutPictureMode), c.mode);
    if (c.mode != 0) {
      EXPECT_EQ(got, with_prelude({"ring-out"}));  // the sequence starts in the same frame
    } else {
      EXPECT_NE(got.back(), "ring-out");
    }
  }
  // Once set, the frame is the sequence alone; the trigger still runs (byte +3 over the old mode).
  poke8(kRingOutPictureMode, 1);
  poke8(kCameraFocusBytes + 2, 0);
  poke8(kCameraFocusBytes + 3, 4);
  poke32(kTrackedY2, 0);
  // A different sprite base, so that the count word checked below would show it if this frame had
  // swapped it in and left it there.
  poke32(kSpriteVertexBase, 12);
  EXPECT_EQ(run_frame(), (std::vector<std::string>{"ring-out"}));
  EXPECT_EQ(peek8(kRingOutPictureMode), 4u);
  EXPECT_EQ(peek32(kFrameScaleBlock + 0x30), 0x00030009u);
}

TEST_F(SceneFrame, AnglesWrapIntoOneTurnInclusive) {
  // The sum is brought into the range 0 to kTurn with both ends possible: a sum of 0 becomes
  // kTurn, while kTurn and -kTurn both become 0. Three turns plus 5 gives 5, and -1 gives kTurn -
  // 1.
  struct Case {
    s32 a, b;  // the two summands
    u32 wrapped;
  };
  const Case cases[] = {
      {0, 0, kTurn},
      {100, static_cast<s32>(kTurn) - 100, 0},
      {-static_cast<s32>(kTurn), 0, 0},
      {0, -1, kTurn - 1},
      {5, 3 * static_cast<s32>(kTurn), 5},
      {-3 * static_cast<s32>(kTurn), -1, kTurn - 1},
      {1, static_cast<s32>(kTurn) - 2, kTurn - 1},
      {0x7fffffff, 1, 329536},  // the sum wraps to -2^31: 5216 turns added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
    poke32(kCameraYaw, static_cast<u32>(c.a));
    poke32(kCameraPathYaw, static_cast<u32>(c.b));
    // The pitch pair gets the same two summands with their roles exchanged, so both sums are equal
    // and one expected value serves for both angles.
    poke32(kCameraPitch, static_cast<u32>(c.b));
    poke32(kCameraPathPitch, static_cast<u32>(c.a));
    run_frame();
    // Added as unsigned, because 0x7fffffff + 1 would overflow a signed int, which C++ leaves
    // undefined. The panorama angle and the view pitch keep this raw sum; the frame block gets the
    // wrapped one.
    const u32 sum = static_cast<u32>(c.a) + static_cast<u32>(c.b);
    EXPECT_EQ(peek32(kPanoramaAngle), sum);
    EXPECT_EQ(peek32(kViewPitch), sum);
    EXPECT_EQ(peek32(kFrameScaleBlock + 16), c.wrapped);
    EXPECT_EQ(peek32(kFrameScaleBlock + 20), c.wrapped);
  }
}

TEST_F(SceneFrame, ViewPositionCopied) {
  write_words(kFrameScaleBlock, {11, 22, 33});
  run_frame();
  EXPECT_EQ(peek32(kViewPositionCopy), 11u);
  EXPECT_EQ(peek32(kViewPositionCopy + 4), 22u);
  EXPECT_EQ(peek32(kViewPositionCopy + 8), 33u);
}

// ---- Scene description reader -----------------------------------------------------------------

class DescriptionReader : public SceneFixture {
 protected:
  static constexpr u32 kDesc = 0x88310000;
  static constexpr u32 kWords = 0x88311000;  // the words the description points to

  // A description of n models and m further models, set-up entry `index`.
  void describe(u32 n, u32 m, s32 index) {
    poke32(kScenePointers + 8, kDesc);
    poke32(kWords + 0, n);
    poke32(kWords + 4, m);
    for (u32 i = 0; i < 8; ++i) poke32(kWords + 8 + 4 * i, 0xd0 + i);
    // Each table has its own range of values, so an entry copied from the wrong table or the wrong
    // index can be recognised.
    for (u32 i = 0; i < 30; ++i) {
      poke32(0x88312000 + 4 * i, 0x1000 + i);  // model roots
      poke32(0x88313000 + 4 * i, 0x2000 + i);  // bounds
      poke32(0x88314000 + 4 * i, 0x3000 + i);  // further models
    }
    // Some of these words are followed and others are stored as they stand. The counts and the
    // words from kWords + 8 on are read through their pointers, while entries such as 0x88315000
    // are themselves the value expected in the result.
    write_words(kDesc, {kWords, 0x88312000, 0x88313000, kWords + 4, 0x88314000, kWords + 8, kWords + 12,
                        kWords + 16, 0x88315000, kWords + 20, kWords + 24, 0x88316000, 0xabcd, 0x88317000,
                        0x4455, 0x88318000, 0x88319000, static_cast<u32>(index), 0x8831a000});
    // A set-up entry is ten words, 40 bytes, and the index is signed: -1 addresses the entry that
    // ends where the table begins.
    const u32 entry = kSceneSetupTable + static_cast<u32>(40 * index);
    // Both halves of each word are equal, for example 0x60036003 for word 3, so a field stored as
    // a halfword has the same expected value whichever half it came from.
    for (u32 i = 0; i < 10; ++i) poke32(entry + 4 * i, 0x60006000u + 0x10001u * i);
  }
  void distinct_registers() {
    for (int x = 1; x < 32; ++x) set32(static_cast<Reg>(x), 0x88000000u + 0x100u * x);
    // The loop has overwritten sp and ra as well, so they get their working values back before the
    // run.
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
  }
};

TEST_F(DescriptionReader, CopiesCountsTablesAndWords) {
  describe(2, 0, 2);
  for (u32 i = 0; i < 24; ++i) poke32(kExtraModelTable + 4 * i, 0xee);
  // Guards just past the end of each copy. Two models have three bounds, so the last one copied is
  // at +8 and the guard is at +12.
  poke32(kSceneModelTable + 8, 0x99);
  poke32(kSceneModelBounds + 12, 0x99);
  poke32(kSpriteObjectMode, 0x77);
  // Only the low byte decides whether the sprite object mode is taken from the description. A 1 in
  // the second byte must not have the effect of a non-zero counter.
  poke32(kShellCounterWord, 0x100);  // the counter byte 0, the word's second byte set
  distinct_registers();
  service_everywhere();
  const Result result = run(func_88015bb4);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 174u + 12 * 2 + 3);
  // After the entry come the back edges of two loops: one for two models, then two for three
  // bounds.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88015bb4, 0x88015c68, 0x88015c90, 0x88015c90}));
  EXPECT_EQ(peek32(kSceneModelCount), 2u);
  EXPECT_EQ(peek32(kSceneModelTable), 0x1000u);
  EXPECT_EQ(peek32(kSceneModelTable + 4), 0x1001u);
  EXPECT_EQ(peek32(kSceneModelTable + 8), 0x99u);
  EXPECT_EQ(peek32(kSceneModelBounds + 8), 0x2002u);
  EXPECT_EQ(peek32(kSceneModelBounds + 12), 0x99u);
  EXPECT_EQ(peek32(kExtraModelCount), 0u);
  EXPECT_EQ(peek32(kExtraModelTable), 0xeeu);
  EXPECT_EQ(peek32(kSpriteInnerHeight), 0xd0u);
  EXPECT_EQ(peek32(kSpriteBaseHeight), 0xd1u);
  EXPECT_EQ(peek32(kSpriteVertexBase), 0xd2u);
  EXPECT_EQ(peek32(kVertexSourcePointer), 0x88315000u);
  EXPECT_EQ(peek32(kSceneCornerOffsetF), 0xd3u);
  EXPECT_EQ(peek32(kSpriteInnerHalfSize), 0xd4u);
  EXPECT_EQ(peek32(kVertexArrayPointer), 0x88316000u);
  // This field receives the address of the description word that holds 0xabcd, at +48, and not its
  // contents.
  EXPECT_EQ(peek32(kModelSetupFlagPtr), kDesc + 48);
  EXPECT_EQ(peek32(kSceneOptionPtr), 0x88317000u);
  EXPECT_EQ(peek32(kSpriteObjectMode), 0x4455u);
  EXPECT_EQ(peek32(kSceneryUpdateList), 0x88318000u);
  EXPECT_EQ(peek32(kPanoramaList), 0x88319000u);
  EXPECT_EQ(peek32(kSceneSetupIndex), 2u);
  EXPECT_EQ(peek32(kSpriteListPointer), 0x8831a000u);
  // The set-up entry, ten distinct words.
  EXPECT_EQ(peek32(kRepeatCount), 0x60006000u);
  EXPECT_EQ(peek32(kRepeatStep), 0x60016001u);
  EXPECT_EQ(peek32(kRingOutLevel), 0x60026002u);
  EXPECT_EQ(peek16(kRingOutFighterLimit), 0x6003u);
  EXPECT_EQ(peek16(kRingOutFighterMode), 0x6004u);
  EXPECT_EQ(peek16(kOverlayAnimY), 0x6005u);
  EXPECT_EQ(peek16(kOverlayAnimShift), 0x6006u);
  EXPECT_EQ(peek32(kRingOutFirstSector), 0x60076007u);
  EXPECT_EQ(peek32(kRingOutSectorCount), 0x60086008u);
  EXPECT_EQ(peek32(kRingOutSound), 0x60096009u);
  // Every register but at as it came; at from the last store; HI and LO from the index product.
  for (int x = 2; x < 32; ++x) {
    const u32 want = x == R::sp ? kStack : x == R::ra ? 0x88001234u : 0x88000000u + 0x100u * x;
    // The full 64-bit registers are compared, so each restored value must also be sign-extended
    // from its 32-bit word.
    EXPECT_EQ(reg(static_cast<Reg>(x)), kit::sx32(want)) << "register " << x;
  }
  EXPECT_EQ(reg32(R::at), 0x88020000u);
  // The product of the index and the entry size, 2 * 40, is left in LO.
  EXPECT_EQ(ctx.lo, 80u);
  EXPECT_EQ(ctx.hi, 0u);
  // The frame: ra at +0, v1 at +8, the lowered sp at +112.
  EXPECT_EQ(peek32(kStack - 120), 0x88001234u);
  EXPECT_EQ(peek32(kStack - 112), 0x88000300u);
  EXPECT_EQ(peek32(kStack - 8), kStack - 120);
}

TEST_F(DescriptionReader, FurtherModelsShellByteAndNegativeIndex) {
  describe(1, 3, -1);
  // With a non-zero counter byte the sprite object mode becomes 0, neither the old 0x77 nor the
  // 0x4455 of the description.
  poke8(kShellCounterWord, 2);
  poke32(kSpriteObjectMode, 0x77);
  service_everywhere();
  const Result result = run(func_88015bb4);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 174u + 12 + 4 + 6 * 3);
  EXPECT_EQ(result.service_pcs,
            (std::vector<u32>{0x88015bb4, 0x88015c90, 0x88015ccc, 0x88015ccc}));
  EXPECT_EQ(peek32(kSceneModelCount), 1u);
  EXPECT_EQ(peek32(kExtraModelCount), 3u);
  EXPECT_EQ(peek32(kExtraModelTable + 8), 0x3002u);
  EXPECT_EQ(peek32(kSpriteObjectMode), 0u);
  EXPECT_EQ(peek32(kRepeatCount), 0x60006000u);  // the entry just below the table
  // The product -1 * 40 is signed, so LO holds -40 sign-extended and HI is all ones.
  EXPECT_EQ(ctx.lo, kit::sx32(static_cast<u32>(-40)));
  EXPECT_EQ(ctx.hi, ~u64{0});
}

TEST_F(DescriptionReader, NoModelsCopiesOneBound) {
  describe(0, 0, 0);
  // A guard in the first slot: with a count of zero no model word is copied, but the number of
  // bounds is one more than the number of models, so the first bound still is.
  poke32(kSceneModelTable, 0x99);
  poke8(kShellCounterWord, 1);
  const Result result = run(func_88015bb4);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 174u);
  EXPECT_EQ(peek32(kSceneModelTable), 0x99u);
  EXPECT_EQ(peek32(kSceneModelBounds), 0x2000u);
}

// ---- Backdrop layer state -----------------------------------------------------------------------

class BackdropState : public SceneFixture {};

TEST_F(BackdropState, ResetClearsExactlyItsWords) {
  // The filled range reaches one word beyond the cleared area at each end, so a clear that starts
  // too early or runs too far is noticed.
  for (u32 a = 0x8808dfd4; a < 0x8808e018; a += 4) poke32(a, 0xa5a5a5a5);
  const Result result = run(func_88016860);
  ASSERT_FALSE(result.fault);
  for (u32 a = 0x8808dfd4; a < 0x8808e018; a += 4) {
    const bool kept = a == 0x8808dfd4 || a == kTexturePhase || (a >= 0x8808dfe4 && a < 0x8808dff0) || a == 0x8808e014;
    EXPECT_EQ(peek32(a), kept ? 0xa5a5a5a5u : 0u) << std::hex << a;
  }
  // Both registers end on the first address after the cleared words, which itself keeps its
  // pattern.
  EXPECT_EQ(reg32(R::v1), 0x8808e014u);
  EXPECT_EQ(reg32(R::a0), 0x8808e014u);
}

TEST_F(BackdropState, TexturePhaseSteps) {
  struct Case {
    // The phase advances by 2, or by 4 when the display byte is non-zero, and wraps at 128: 126 +
    // 2 gives 0 and 126 + 4 gives 2. The value 0x80 shows that any non-zero byte counts, not just
    // 1.
    u32 phase;
    u8 display;
    u32 next;
  };
  for (const Case& c : {Case{126, 0, 0}, Case{126, 1, 2}, Case{10, 0, 12}, Case{10, 0x80, 14}}) {
    poke32(kTexturePhase, c.phase);
    poke8(kDisplayFlag, c.display);
    const Result result = run(func_88015eb8);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(peek32(kTexturePhase), c.next);
    EXPECT_EQ(reg32(R::a0), c.next);
    EXPECT_EQ(reg32(R::a2), c.display != 0 ? 4u : 2u);
    EXPECT_EQ(reg32(R::at), 0x88090000u);
  }
}

}  // namespace
