// The burst spawner: type-17 objects placed around the referenced record along the rotated launch
// direction, their speeds and velocities from the random spreads, the count and its cap by the
// operator setting, the end when the referenced record is in state 3, and the spawner that the
// allocator hands its own record 31.
#include <vector>

#include "tests/gen/motion/objects_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace motion_spawner_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Records 0 and 1 are the two that can be referenced and record 2 is the spawner, so the first
// free record the allocator finds is 3.
constexpr u32 kSpawner = 2;
constexpr u32 kFirstObject = 3;

class MotionSpawner : public Objects {
 protected:
  MotionSpawner() {
    // The two records differ in position and depth, which lets a test see from the new object
    // which of them was used.
    for (u32 n : {0u, 1u}) {
      poke8(record(n), 1);
      poke32(record(n) + kRecX, 0x1000 * (n + 1));
      poke32(record(n) + kRecY, 0x300 * (n + 1));
      poke32(record(n) + kRecHeight, 0x800);
      poke8(record(n) + kRecFacing, 2);
      poke32(record(n) + kRecDepth, 0x1234 + n);
    }
    // With the spawner's distance of 20 this direction gives an offset of 20 * 3 = 60 in x and 20
    // * -2 = -40 in y.
    poke32(kDirectionX, 3);
    poke32(kDirectionY, static_cast<u32>(-2));
    poke32(kAnimationTable + 8 * 6, kScript);
    spawner(1);
  }
  // Writes a whole template over the spawner's record. Its fields do not have the meaning they
  // have in other objects: the byte at kRecX is a distance, the one at kRecY a height, and the one
  // at kRecParent the number of objects still to come.
  void spawner(u8 count) {
    const u32 s = record(kSpawner);
    // Zeroing first drops what an earlier burst left and makes record 0 the referenced one by
    // default.
    write_bytes(s, std::vector<u8>(256, 0));
    poke8(s, 16);
    poke8(s + kRecX, 20);
    poke8(s + kRecY, 10);
    poke32(s + kRecVelocity, 0x600);
    poke8(s + kRecScript, 6);
    poke8(s + kRecParent, count);
    poke8(s + kRecSpeedSpread, 16);
    poke8(s + kRecRiseSpread, 32);
    poke8(s + kRecAngleLow, 10);
    poke8(s + kRecAngleHigh, 10);
    poke16(s + kRecPushX, 200);
    poke16(s + kRecPushY, static_cast<u16>(-100));
    poke16(s + kRecPushScale, 300);
    poke16(s + kRecPushDecay, 7);
    poke8(s + kRecColourTable, 44);
    // Set here on each call, so a test that wants another setting must write it after spawner().
    poke8(kDipFlags, 3);
  }
  u32 spawner_at(u32 offset) { return record(kSpawner) + offset; }
  u32 object_at(u32 offset) { return record(kFirstObject) + offset; }
};

TEST_F(MotionSpawner, TheNewObjectFromTheTemplate) {
  // The rolls feed the upward speed, the push scale and the angle, in that order. Only the low
  // byte of the first counts: 0x1ff is used as 0xff, otherwise the spread would come to 1022
  // instead of 510.
  rolls = {0x1ff, 0x10, 0};
  frame(func_8800420c, kSpawner);
  EXPECT_EQ(calls_of(func_880021c8).size(), 1u);
  const u32 n = record(kFirstObject);
  EXPECT_EQ(peek8(n), 17);
  EXPECT_EQ(peek32(n + kRecScaleX), 0x10001000u);
  EXPECT_EQ(peek8(n + kRecColourTable), 44);
  // Referenced record 0: its position plus 20 direction units, 10 height units up.
  EXPECT_EQ(s32_at(n + kRecX), 0x1000 + 60);
  EXPECT_EQ(s32_at(n + kRecY), 0x300 - 40);
  EXPECT_EQ(s32_at(n + kRecHeight), 0x800 + 10 * 256);
  // spread1 = (0xff * 32) >> 4, spread2 = (0x10 * 16) >> 4.
  EXPECT_EQ(s32_at(n + kRecVelocity), 0x600 + 510);
  EXPECT_EQ(peek32(n + kRecGravity), 80u);
  EXPECT_EQ(s16_at(n + kRecPushScale), 300 + 16);
  EXPECT_EQ(peek16(n + kRecPushDecay), 7);
  EXPECT_EQ(peek32(n + kRecParent), record(0));
  EXPECT_EQ(peek32(n + kRecReferenceDepth), 0x1234u);
  EXPECT_EQ(peek32(n + kRecScript), kScript);
  EXPECT_EQ(peek32(n + kRecTimeScale), 0x01000100u);
  EXPECT_EQ(peek32(n + kRecTimeScaleBase), 0x01000100u);
  // With both angle limits at 10 the angle is 10 whatever the third roll is.
  const auto [x, y] = rotated(200, -100, 10);
  EXPECT_EQ(s16_at(n + kRecPushX), x);
  EXPECT_EQ(s16_at(n + kRecPushY), y);
  // The last object of a count of 1: the spawner is gone.
  EXPECT_TRUE(is_free(kSpawner));
}

TEST_F(MotionSpawner, LaunchAngleFromTheRangeAndTheMirror) {
  struct Case {
    u8 low, high, q;
    s8 facing;
    u32 angle;
  };
  // The roll picks a point between the limits in 1/256 steps: 128 * 255 / 256 gives 127, and
  // limits given in reverse work too, 200 and 100 with 128 giving 150. A negative facing mirrors
  // the angle within 256, so 32 becomes 224 and 0 stays 0.
  const Case cases[] = {
      {10, 10, 200, 2, 10}, {0, 128, 255, 2, 127}, {0, 128, 0, 2, 0},
      {200, 100, 128, 2, 150}, {32, 32, 0, -2, 224}, {0, 0, 0, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low * 1000 + c.high);
    spawner(5);
    // Frees the object of the previous case, so that the allocator hands out record 3 again.
    write_bytes(record(kFirstObject), std::vector<u8>(256, 0));
    poke8(spawner_at(kRecAngleLow), c.low);
    poke8(spawner_at(kRecAngleHigh), c.high);
    poke8(record(0) + kRecFacing, static_cast<u8>(c.facing));
    rolls = {0, 0, c.q};
    frame(func_8800420c, kSpawner);
    const auto [x, y] = rotated(200, -100, c.angle);
    EXPECT_EQ(s16_at(object_at(kRecPushX)), x);
    EXPECT_EQ(s16_at(object_at(kRecPushY)), y);
  }
}

TEST_F(MotionSpawner, PlacementByReferencedRecordAndHeightByte) {
  struct Case {
    u8 referenced, height;
    s32 x, h;
  };
  // Referencing record 1 turns the offset round: 60 is subtracted from its x, not added. Height
  // bytes up to 207 go up by 256 each, while from 208 on they count down from 255: 208 gives 208 -
  // 255 = -47, and 255 gives 0.
  const Case cases[] = {
      {0, 207, 0x1000 + 60, 207 * 256}, {1, 208, 0x2000 - 60, -47 * 256}, {1, 255, 0x2000 - 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    spawner(5);
    write_bytes(record(kFirstObject), std::vector<u8>(256, 0));
    poke8(spawner_at(kRecReferenced), c.referenced);
    poke8(spawner_at(kRecY), c.height);
    frame(func_8800420c, kSpawner);
    EXPECT_EQ(s32_at(object_at(kRecX)), c.x);
    EXPECT_EQ(s32_at(object_at(kRecHeight)), 0x800 + c.h);
    EXPECT_EQ(peek32(object_at(kRecParent)), record(c.referenced));
  }
}

TEST_F(MotionSpawner, NoUpwardVelocityMeansNoGravity) {
  poke32(spawner_at(kRecVelocity), 0);
  // The first roll would add 0xff * 32 / 16 = 510 to the speed; with a base velocity of 0 that
  // spread is not applied.
  rolls = {0xff, 0, 0};
  frame(func_8800420c, kSpawner);
  EXPECT_EQ(peek32(object_at(kRecVelocity)), 0u);
  EXPECT_EQ(peek32(object_at(kRecGravity)), 0u);
}

TEST_F(MotionSpawner, CountCappedByTheOperatorSetting) {
  struct Case {
    u8 setting, count;
    u32 objects;
  };
  // Setting 3 has no cap, 2 caps at 7, and 1 and 0 cap at 3. A count of 0 passes the cap, wraps to
  // 255 after the first object and is capped from the next frame on: 1 + 7 = 8 objects, 1 + 3 = 4,
  // or 256 without a cap.
  const Case cases[] = {{3, 5, 5}, {2, 5, 5}, {2, 9, 7}, {1, 5, 3}, {0, 5, 3}, {0, 0, 4}, {2, 0, 8}, {3, 0, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting * 1000 + c.count);
    for (u32 n = kFirstObject; n < 32; ++n) poke8(record(n), 0);
    spawner(c.count);
    poke8(kDipFlags, c.setting);
    u32 frames = 0;
    // The limit of 300 lies above the longest expected burst, 256, and stops the test if a spawner
    // does not end.
    while (peek8(record(kSpawner)) == 16 && frames < 300) {
      // Keep records free so that every object finds one.
      for (u32 n = kFirstObject; n < 32; ++n) poke8(record(n), 0);
      frame(func_8800420c, kSpawner);
      ++frames;
      ASSERT_EQ(peek8(record(kFirstObject)), 17);
    }
    EXPECT_EQ(frames, c.objects);
    EXPECT_TRUE(is_free(kSpawner));
  }
}

TEST_F(MotionSpawner, ReferencedRecordInState3EndsTheBurst) {
  spawner(5);
  poke8(record(0), 3);
  frame(func_8800420c, kSpawner);
  EXPECT_TRUE(is_free(kSpawner));
  EXPECT_EQ(peek8(record(kFirstObject)), 0);
  // The rolls are drawn and func_880021c8 is called before the burst ends, so stopping earlier in
  // the frame would change how many random numbers are used.
  EXPECT_EQ(calls_of(func_88005bdc).size(), 3u);
  EXPECT_EQ(calls_of(func_880021c8).size(), 1u);
}

TEST_F(MotionSpawner, Record31HandedToItsOwnSpawnerBecomesTheObject) {
  // With records 2 to 30 busy the allocator falls back to record 31, which is the spawner itself.
  for (u32 n = 2; n < 31; ++n) poke8(record(n), 99);
  const u32 s = record(31);
  write_bytes(s, read_bytes(record(kSpawner), 256));
  poke8(s + kRecReferenced, 1);
  frame(func_8800420c, 31);
  EXPECT_EQ(peek8(s), 17);
  // The referenced index survives the clearing, so it must be read from the spawner before the
  // allocator is called.
  EXPECT_EQ(peek32(s + kRecParent), record(1));
  EXPECT_EQ(peek32(s + kRecScaleX), 0x10001000u);
  // The template was cleared with the record: no offset, no height, no velocity.
  EXPECT_EQ(s32_at(s + kRecX), 0x2000);
  EXPECT_EQ(s32_at(s + kRecHeight), 0x800);
  EXPECT_EQ(peek32(s + kRecVelocity), 0u);
  EXPECT_EQ(calls_of(func_880021c8).size(), 1u);
}

}  // namespace
