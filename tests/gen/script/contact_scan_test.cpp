// The projectile contact scan: which candidates a record tests by class and owner, the planar and
// height tests, the contact marks, the burst at the meeting point, the clash of class 22, the
// second loop entry; the contact point of class 11 by reach_table; the type-17 spawner.
#include <vector>

#include "tests/gen/script/helpers_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_contact_scan_test {

using namespace vt::helpers_test;

// Projectile records are placed in guest memory, a scan is run from one of them, and the marks,
// speeds and calls it leaves are checked. The scan walks the records, filters candidates by type,
// class and owner, compares contact points, and then either asks for a burst (func_8800aaa0) or
// treats the pair as a clash. A clash between two class 22 records also calls the type-17 spawner
// (func_8800a96c). The first fixture stubs both callees so that their calls can be counted and
// their registers read; the later fixtures run the contact-point routine and the spawner for real.
constexpr u32 kScanner = 4;
constexpr u32 kOther = 6;

class ScriptContactScan : public Helpers {
 protected:
  // Scanner and candidate start with the same class but different owners, and at one spot. They
  // touch unless a test changes something.
  ScriptContactScan() {
    stub(func_8800aaa0);
    stub(func_8800a96c);
    projectile(kScanner, 5, 0);
    projectile(kOther, 5, 1);
    enter(kScanner);
  }
  void projectile(u32 n, u8 cls, u8 owner) {
    // The whole 256-byte record is cleared first, so marks, flags and speeds from an earlier scan
    // cannot leak into the next case.
    write_bytes(record(n), std::vector<u8>(256, 0));
    poke8(record(n), 18);
    poke8(record(n) + kRecClass, cls);
    poke8(record(n) + kRecOwner, owner);
    poke32(record(n) + kRecX, 0x10000);
    poke32(record(n) + kRecY, 0x8000);
    poke32(record(n) + kRecHeight, 0x4000);
  }
  // Whether the last scan found the pair in contact.
  bool touched() { return peek8(record(kOther) + kRecParent) == 1; }
};

TEST_F(ScriptContactScan, CandidatesByClassTypeAndOwner) {
  struct Case {
    u8 own_class, own_owner, type, cls, owner;
    bool contact, clash;
  };
  // A class 22 scanner accepts only class 22 of the other owner. The class 5 scanner ignores
  // ownership but passes over classes 20 and 21 and records of type 17. A clash is any contact
  // with a class 22 candidate in this table.
  const Case cases[] = {
      {22, 0, 18, 22, 1, true, true},   {22, 0, 18, 22, 0, false, false}, {22, 0, 18, 5, 1, false, false},
      {5, 0, 18, 22, 0, true, true},    {5, 0, 18, 5, 0, true, false},    {5, 0, 18, 20, 1, false, false},
      {5, 0, 18, 21, 1, false, false},  {5, 0, 17, 5, 1, false, false},   {11, 1, 18, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own_class * 10000 + c.type * 100 + c.cls);
    projectile(kScanner, c.own_class, c.own_owner);
    projectile(kOther, c.cls, c.owner);
    poke8(record(kOther), c.type);
    // Recorded calls pile up over the cases, so the count before the scan is needed to see what
    // this one added.
    const std::size_t launches = calls_of(func_8800aaa0).size();
    call(func_8800a7e8);
    EXPECT_EQ(touched(), c.contact);
    EXPECT_EQ(calls_of(func_8800aaa0).size(), launches + (c.contact && !c.clash ? 1 : 0));
    // The scanner's flags tell the outcomes apart: 64 after a burst, 224 after a clash and 0
    // without contact.
    EXPECT_EQ(peek8(record(kScanner) + kRecFlags), c.contact ? (c.clash ? 224 : 64) : 0);
  }
}

TEST_F(ScriptContactScan, ARecordNeverTestsItself) {
  // Clearing the candidate leaves type 0, so the scanner is the only type-18 record that this test
  // has placed.
  write_bytes(record(kOther), std::vector<u8>(256, 0));
  call(func_8800a7e8);
  EXPECT_EQ(peek8(record(kScanner) + kRecParent), 0);
  EXPECT_TRUE(calls_of(func_8800aaa0).empty());
  // This address is one past record 31, with 256 bytes a record: the loop ran to its end.
  EXPECT_EQ(reg32(R::v1), 0x8808dc00u);
}

TEST_F(ScriptContactScan, ClashOfTwoClass22Records) {
  projectile(kScanner, 22, 0);
  projectile(kOther, 22, 1);
  call(func_8800a7e8);
  // The pair gets opposite velocities, 640 for the candidate and -640 for the scanner, but the
  // same launch speed.
  EXPECT_EQ(s32_at(record(kOther) + kRecVelocity), 640);
  EXPECT_EQ(s32_at(record(kScanner) + kRecVelocity), -640);
  EXPECT_EQ(s16_at(record(kScanner) + kRecLaunchSpeed), -320);
  EXPECT_EQ(s16_at(record(kOther) + kRecLaunchSpeed), -320);
  EXPECT_EQ(peek8(record(kOther) + kRecFlags), 64);
  EXPECT_EQ(peek8(record(kScanner) + kRecParent), 1);
  ASSERT_EQ(calls_of(func_8800a96c).size(), 1u);
  EXPECT_EQ(calls_of(func_8800a96c)[0].reg(R::fp), kit::sx32(record(kScanner)));
  // Another class against class 22: only the candidate is pushed back.
  projectile(kScanner, 5, 0);
  projectile(kOther, 22, 0);
  call(func_8800a7e8);
  EXPECT_EQ(s16_at(record(kOther) + kRecLaunchSpeed), 320);
  EXPECT_EQ(s16_at(record(kScanner) + kRecLaunchSpeed), 0);
  EXPECT_EQ(s32_at(record(kScanner) + kRecVelocity), 0);
  // The total is still the 1 from the first clash: a class 5 scanner does not call the spawner.
  EXPECT_EQ(calls_of(func_8800a96c).size(), 1u);
}

TEST_F(ScriptContactScan, PlanarAndHeightReachInWholeUnits) {
  struct Case {
    s32 dx, dy, dh;
    bool contact;
  };
  // Each of the two records brings a reach of 12, so they touch up to 24 whole units. Offsets of
  // 14 and 19 give 196 + 361 = 557, within 576, but 15 and 19 give 586. A y offset of -24 units
  // and 255/256 still counts as 24. Height is tested on its own against the same 24 units in both
  // directions.
  const Case cases[] = {
      {24 * 256, 0, 0, true},   {25 * 256, 0, 0, false},  {0, -24 * 256 - 255, 0, true},
      {0, -25 * 256 - 1, 0, false}, {14 * 256, 19 * 256, 0, true}, {15 * 256, 19 * 256, 0, false},
      {0, 0, 24 * 256, true},   {0, 0, 25 * 256, false},  {0, 0, -24 * 256, true},
      {0, 0, -25 * 256 - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx + c.dy * 3 + c.dh * 7);
    projectile(kScanner, 5, 0);
    projectile(kOther, 5, 1);
    poke32(record(kOther) + kRecX, static_cast<u32>(0x10000 + c.dx));
    poke32(record(kOther) + kRecY, static_cast<u32>(0x8000 + c.dy));
    poke32(record(kOther) + kRecHeight, static_cast<u32>(0x4000 + c.dh));
    call(func_8800a7e8);
    EXPECT_EQ(touched(), c.contact);
  }
}

TEST_F(ScriptContactScan, BurstAtTheMidpointOfThePointsB) {
  projectile(kScanner, 11, 0);
  poke8(record(kScanner) + kRecFrame, 2);
  // Class 11 looks up its reach by frame, so frame 2 needs byte 2 of the table.
  poke8(kReachTable + 2, 90);
  poke16(record(kScanner) + kRecPushX, 1);
  poke16(record(kScanner) + kRecPushY, static_cast<u16>(-2));
  // The 9 matches the scanner's first point, 90 - 81 = 9 steps along its velocity, so the two
  // points lie 2 units apart in x.
  poke32(record(kOther) + kRecX, 0x10000 + 9 + 2 * 256);
  call(func_8800a7e8);
  ASSERT_EQ(calls_of(func_8800aaa0).size(), 1u);
  const harness::Call& launch = calls_of(func_8800aaa0)[0];
  // The scanner's point B is its position plus the velocity times 2 * 90 - 81 = 99.
  EXPECT_EQ(static_cast<s32>(launch.reg(R::s1)), (0x10000 + 99 + 0x10000 + 9 + 512) >> 1);
  // The y velocity is -2, so point B lies 2 x 99 = 198 lower. The class 5 candidate has no such
  // offset and counts with its plain position.
  EXPECT_EQ(static_cast<s32>(launch.reg(R::s2)), (0x8000 - 198 + 0x8000) >> 1);
  EXPECT_EQ(launch.reg(R::v1), kit::sx32(record(kOther)));
  EXPECT_EQ(launch.reg(R::fp), kit::sx32(record(kScanner)));
}

TEST_F(ScriptContactScan, EveryContactOfOneScanIsHandled) {
  // Record 3 lies before the scanner and record 6 after it, so both directions are covered and the
  // first contact must not end the loop.
  projectile(3, 5, 1);
  call(func_8800a7e8);
  EXPECT_EQ(calls_of(func_8800aaa0).size(), 2u);
  EXPECT_EQ(peek8(record(3) + kRecParent), 1);
  EXPECT_TRUE(touched());
}

TEST_F(ScriptContactScan, SecondEntryContinuesTheLoopAtItsCandidate) {
  projectile(3, 5, 1);
  projectile(kOther, 5, 1);
  projectile(9, 21, 1);
  projectile(12, 5, 1);
  poke32(kSavedFpSlot, kCaller);
  set32(R::ra, 0x12345678);
  // Entering in mid-loop skips the set-up, so the test supplies the loop's state itself: v1 is the
  // candidate to test first and t6 the end of the records.
  set32(R::v1, record(kOther));
  set32(R::t6, 0x8808dc00);
  call(func_8800a7c8);
  // Record 3 would touch but lies before the starting candidate. Record 6 is tested itself, not
  // skipped, and record 9 fails by its class 21.
  EXPECT_EQ(peek8(record(3) + kRecParent), 0);
  EXPECT_EQ(peek8(record(kOther) + kRecParent), 1);
  EXPECT_EQ(peek8(record(9) + kRecParent), 0);
  EXPECT_EQ(peek8(record(12) + kRecParent), 1);
  EXPECT_EQ(calls_of(func_8800aaa0).size(), 2u);
}

class ScriptContactPoint : public Helpers {
 protected:
  ScriptContactPoint() {
    write_bytes(record(5), std::vector<u8>(256, 0));
    poke32(record(5) + kRecX, 1000);
    poke32(record(5) + kRecY, static_cast<u32>(-2000));
    set32(R::t2, record(5));
    // The routine adds the reach to what t4 already holds, so a start of 7 shows a sum rather than
    // an overwrite. One caller can thus add up the reach of two records.
    set32(R::t4, 7);
  }
};

TEST_F(ScriptContactPoint, OtherClassesStandAtTheirPositionWithReach12) {
  poke8(record(5) + kRecClass, 22);
  call(func_8800a9f4);
  // t0 and t1 hold the first point and s1 and s2 the second. Without an offset along the velocity
  // the two coincide.
  EXPECT_EQ(reg32(R::t0), 1000u);
  EXPECT_EQ(reg32(R::t1), static_cast<u32>(-2000));
  EXPECT_EQ(reg32(R::s1), 1000u);
  EXPECT_EQ(reg32(R::s2), static_cast<u32>(-2000));
  EXPECT_EQ(reg32(R::t4), 19u);
}

TEST_F(ScriptContactPoint, Class11ReachesAlongItsVelocityByItsFrame) {
  struct Case {
    u8 frame, reach;
  };
  // Frame 30 reads the byte 30 past reach_table, in the code that follows it.
  for (const Case& c : {Case{0, 81}, Case{5, 100}, Case{23, 3}, Case{30, 50}}) {
    SCOPED_TRACE(c.frame);
    poke8(record(5) + kRecClass, 11);
    poke8(record(5) + kRecFrame, c.frame);
    poke8(kReachTable + c.frame, c.reach);
    poke16(record(5) + kRecPushX, static_cast<u16>(-3));
    poke16(record(5) + kRecPushY, 4);
    // The previous case has added to t4, so it must be reset each time round.
    set32(R::t4, 7);
    call(func_8800a9f4);
    const s32 b = c.reach;
    // With reach 100 the first point is 19 steps along, 1000 - 57 = 943, the second is 119 steps
    // along, 1000 - 357 = 643, and t4 becomes 7 + 95 = 102. Reach 3 gives negative factors: the
    // first point moves backwards to 1234 and t4 falls to 5.
    EXPECT_EQ(static_cast<s32>(reg32(R::t0)), 1000 - 3 * (b - 81));
    EXPECT_EQ(static_cast<s32>(reg32(R::t1)), -2000 + 4 * (b - 81));
    EXPECT_EQ(static_cast<s32>(reg32(R::s1)), 1000 - 3 * (2 * b - 81));
    EXPECT_EQ(static_cast<s32>(reg32(R::s2)), -2000 + 4 * (2 * b - 81));
    EXPECT_EQ(static_cast<s32>(reg32(R::t4)), 7 + b - 5);
  }
}

class ScriptType17 : public Helpers {
 protected:
  ScriptType17() {
    poke32(kAnimationTable + 8, 0x8806a000);
    write_bytes(record(kScanner), std::vector<u8>(256, 0));
    poke8(record(kScanner), 18);
    poke32(record(kScanner) + kRecX, 111);
    poke32(record(kScanner) + kRecY, 222);
    poke32(record(kScanner) + kRecHeight, 0x5000);
    enter(kScanner);
    // A recognisable value that the spawner must hand back unchanged.
    set32(R::a2, 0xabcd);
  }
};

TEST_F(ScriptType17, TheNewRecordAndItsParent) {
  call(func_8800a96c);
  // Record 2 is the first candidate of the search; the fighters' records 0 and 1 are not
  // considered.
  const u32 n = record(2);
  EXPECT_EQ(peek8(n), 17);
  EXPECT_EQ(peek8(n + kRecColourTable), 68);
  EXPECT_EQ(peek32(n + kRecX), 111u);
  EXPECT_EQ(peek32(n + kRecY), 222u);
  EXPECT_EQ(peek32(n + kRecParent), record(kScanner));
  EXPECT_EQ(s32_at(n + kRecVelocity), -256);
  EXPECT_EQ(peek32(n + kRecGravity), 96u);
  // The new record starts 12 units below its parent, since 0xc00 is 12 x 256.
  EXPECT_EQ(s32_at(n + kRecHeight), 0x5000 - 0xc00);
  EXPECT_EQ(peek32(n + kRecScaleX), 0x08000800u);
  EXPECT_EQ(peek32(n + kRecTimeScale), 0x01000100u);
  EXPECT_EQ(peek32(n + kRecScript), 0x8806a000u);  // animation 1
  EXPECT_EQ(reg32(R::a2), 0xabcdu);
  EXPECT_EQ(reg32(R::t2), n);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(ScriptType17, Record31WhenNoneIsFreeEvenForTheScanningRecord) {
  // Records 2 to 30 are made busy, the scanner's included. Record 31 is the fallback and is taken
  // whatever it holds, as the second half shows.
  for (u32 n = 2; n < 31; ++n) poke8(record(n), 99);
  call(func_8800a96c);
  EXPECT_EQ(peek8(record(31)), 17);
  EXPECT_EQ(peek32(record(31) + kRecParent), record(kScanner));

  // The scanning record 31 of a clash is cleared and becomes the type-17 record; the scan goes on.
  write_bytes(record(31), std::vector<u8>(256, 0));
  for (u32 n : {31u, 20u}) {
    poke8(record(n), 18);
    poke8(record(n) + kRecClass, 22);
    poke8(record(n) + kRecOwner, n == 31 ? 0 : 1);
    poke32(record(n) + kRecX, 0x10000);
  }
  stub(func_8800aaa0);
  enter(31);
  // The spawner is not stubbed in this fixture, so the clash really overwrites the record that is
  // scanning.
  call(func_8800a7e8);
  EXPECT_EQ(peek8(record(31)), 17);
  // The parent is the scanning record, which is now the new record too, so the pointer leads back
  // to itself.
  EXPECT_EQ(peek32(record(31) + kRecParent), record(31));
  // The flags survive only because the scan writes them after the spawner has cleared the record.
  EXPECT_EQ(peek8(record(31) + kRecFlags), 224);
  EXPECT_EQ(s16_at(record(20) + kRecLaunchSpeed), -320);
}

}  // namespace
