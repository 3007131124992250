// The fighter post-update: records 2 to 31 pass on in 3 cycles; a fighter gets its input word
// back, is clamped to the view (pushing the other fighter), and runs the arena check, the
// snapshot, the contact pass and the facing step, which returns into the next-record step.
#include <string>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace fighter_post_update_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr s32 kCentre = 0x40000;  // view centre, 24.8
// Left edge of the view, 0x36000: 0xa000 is 160 pixels in 24.8. The clamp tests place fighters by
// their offset from it.
constexpr s32 kLeft = kCentre - 0xa000;

class FighterPostUpdate : public Motion {
 protected:
  std::vector<std::string> log;
  // X and Y of the snapshot as they stand when the contact stub runs. Reading them after the frame
  // would not prove that the snapshot comes first.
  u32 snapshot_at_contact[2] = {};

  FighterPostUpdate() {
    stub(func_88008794, [this](Context& c) {
      log.push_back("arena");
      arena_s2 = static_cast<u32>(c.gpr[R::s2]);
      arena_s3 = static_cast<u32>(c.gpr[R::s3]);
    });
    stub(func_88005914, [this](Context& c) {
      log.push_back("contact");
      const u32 gp = static_cast<u32>(c.gpr[R::gp]);
      snapshot_at_contact[0] = peek32(kFighterPositionSnapshots + 8 * gp);
      snapshot_at_contact[1] = peek32(kFighterPositionSnapshots + 8 * gp + 4);
    });
    stub(func_88005880, [this](Context& c) {
      log.push_back("facing");
      facing_ra = static_cast<u32>(c.gpr[R::ra]);
    });
    stub(func_880021c8, [this](Context&) { log.push_back("next"); });
    // Defaults that let the clamp run: a known view centre and a non-zero hold flag. The saved
    // word is distinctive, so a copy into the input table is easy to recognise.
    poke32(kScrollTarget, kCentre);
    poke8(kSceneFlagHold, 1);
    poke32(kSavedInputWord, 0x12345678);
  }
  u32 arena_s2 = 0;
  u32 arena_s3 = 0;
  u32 facing_ra = 0;

  // Trampoline mode follows each continuation, so one call runs the whole chain up to the "next"
  // stub. The log is cleared first because some tests call this in a loop.
  harness::Result post(u32 n) {
    log.clear();
    enter_record(n);
    const harness::Result result = run(func_88002088, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault);
    EXPECT_EQ(reg32(R::fp), record(n));
    EXPECT_EQ(reg32(R::gp), n);
    return result;
  }
  // Signed, because a case can lie left of zero: offset -0x50000 gives 0x36000 - 0x50000 =
  // -0x1a000.
  auto x(u32 n) { return peek32(record(n) + kRecX).as<s32>(); }
};

TEST_F(FighterPostUpdate, OtherRecordsPassStraightOn) {
  for (u32 n : {2u, 17u, 31u}) {
    SCOPED_TRACE(n);
    // X = 0 lies far left of the view, so a clamp applied to this record by mistake would move it.
    poke32(record(n) + kRecX, 0);
    enter_record(n);
    const harness::Result result = run(func_88002088);
    EXPECT_EQ(result.cycles, 3u);
    EXPECT_EQ(result.continuation, func_880021c8);
    EXPECT_EQ(peek32(kPlayerInputTable + 4 * n), 0u);
    EXPECT_EQ(x(n), 0);
  }
  EXPECT_EQ(peek64(kFighterPositionSnapshots), 0u);
}

TEST_F(FighterPostUpdate, CallsInOrderAndSnapshotBeforeTheContactPass) {
  // Offset 0x5000 is inside the window, so the clamp leaves X alone and the snapshot must equal
  // the value set here.
  poke32(record(1) + kRecX, kLeft + 0x5000);
  poke32(record(1) + kRecY, 0x777);
  post(1);
  EXPECT_EQ(log, (std::vector<std::string>{"arena", "contact", "facing", "next"}));
  EXPECT_EQ(peek32(kPlayerInputTable + 4), 0x12345678u);
  // s3 holds the byte offset of the fighter's snapshot, 8 * 1, and s2 its address.
  EXPECT_EQ(arena_s3, 8u);
  EXPECT_EQ(arena_s2, kFighterPositionSnapshots + 8);
  EXPECT_EQ(snapshot_at_contact[0], static_cast<u32>(kLeft + 0x5000));
  EXPECT_EQ(snapshot_at_contact[1], 0x777u);
  EXPECT_EQ(facing_ra, 0x880021c8u);
}

TEST_F(FighterPostUpdate, ArenaCheckMovesAreInTheSnapshot) {
  poke32(record(0) + kRecX, kLeft + 0x5000);
  // Replaces the logging stub. 0x1234 is outside the window, so finding it unchanged also shows
  // that no clamp follows the arena check.
  stub(func_88008794, [this](Context&) { poke32(record(0) + kRecX, 0x1234); });
  post(0);
  EXPECT_EQ(peek32(kFighterPositionSnapshots), 0x1234u);
}

TEST_F(FighterPostUpdate, WindowClampAndThePush) {
  // The window is offsets 0x2000 to 0x12000, both inclusive. With flag 0x10 the other fighter
  // moves by the correction: 0x12100 is pulled back by 0x100, so the push is -0x100. Flag 0x08
  // doubles it (0x1f00 gives 0x200), and neither flag gives no push. With 0x10, a distance of
  // 0x9200 still pushes and 0x9201 does not.
  const struct {
    s32 offset;  // x - left
    u8 flags;
    s32 distance;
    s32 expected;
    s32 pushed;
  } cases[] = {
      {0x2000, 0x18, 0, 0x2000, 0},         {0x12000, 0x18, 0, 0x12000, 0},
      {0x1fff, 0x10, 0, 0x2000, 1},         {0x12100, 0x10, 0, 0x12000, -0x100},
      {0x1f00, 0x08, 0, 0x2000, 0x200},     {0x1f00, 0x00, 0, 0x2000, 0},
      {0x1f00, 0x10, 0x9201, 0x2000, 0},    {0x1f00, 0x10, 0x9200, 0x2000, 0x100},
      {-0x50000, 0x10, -5, 0x2000, 0x52000}, {0x120ff, 0x10, 0, 0x12000, -0xff},
      {0x11fff, 0x10, 0, 0x11fff, 0},
  };
  for (u32 n : {0u, 1u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "record " << n << " offset " << c.offset);
      const u32 other = 1 - n;
      poke32(record(n) + kRecX, static_cast<u32>(kLeft + c.offset));
      poke8(record(n) + kRecFlags, c.flags);
      poke8(record(n) + kRecWallCountdown, 0);
      // Also outside the window, yet only the push may move it: the update clamps just the record
      // it runs for.
      poke32(record(other) + kRecX, 0x1000);
      poke32(kFighterDistance, static_cast<u32>(c.distance));
      post(n);
      EXPECT_EQ(x(n), kLeft + c.expected);
      // The countdown is set to 21 only when the clamp changed X; a fighter exactly on an edge
      // keeps 0.
      EXPECT_EQ(peek8(record(n) + kRecWallCountdown), c.expected != c.offset ? 21 : 0);
      EXPECT_EQ(x(other), 0x1000 + c.pushed);
    }
  }
}

TEST_F(FighterPostUpdate, ClampOnlyWhereTheModeAndFlagsAllowIt) {
  // A non-zero hold flag overrides the scene limit, which otherwise allows values up to 32. Modes
  // 5 and 6 block the clamp even with hold set, while 7 allows it.
  const struct {
    u8 hold;
    u8 scene;
    u8 mode;
    bool clamps;
  } cases[] = {{1, 40, 0, true},  {0, 32, 0, true},  {0, 33, 0, false}, {1, 0, 5, false},
               {1, 0, 6, false},  {0, 0, 7, true},   {0, 200, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.hold} << " " << int{c.scene} << " mode " << int{c.mode});
    poke8(kSceneFlagHold, c.hold);
    poke8(kSceneFlag, c.scene);
    poke8(kGameMode, c.mode);
    poke32(record(0) + kRecX, static_cast<u32>(kLeft));
    poke8(record(0) + kRecFlags, 0x18);
    poke32(record(1) + kRecX, 0);
    // Cleared for each case, so the word copied in the previous one cannot satisfy the check
    // below.
    poke32(kPlayerInputTable, 0);
    post(0);
    EXPECT_EQ(x(0), c.clamps ? kLeft + 0x2000 : kLeft);
    // The correction is 0x2000 and flags 0x18 include 0x08, so the push is doubled to 0x4000.
    EXPECT_EQ(x(1), c.clamps ? 0x4000 : 0);
    EXPECT_EQ(peek32(kPlayerInputTable), 0x12345678u);
    EXPECT_EQ(log, (std::vector<std::string>{"arena", "contact", "facing", "next"}));
  }
}

}  // namespace
