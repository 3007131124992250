// The fighters' facing update (guarded and not), the contact pass between the two fighters, the
// speed step and the data entry that traps.
#include <array>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace motion_contact_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Runs the guest's facing, contact and speed routines on two fighter records in guest memory and
// checks the memory and registers they leave. The fixture makes the fighters overlap and puts
// marker values in fields a routine may write, so a test changes just the inputs it is about. For
// the routines that work on a record, enter_record(n) picks the fighter to run, and the other
// record is then the opponent. Guest memory carries over between the cases of a loop, so a case
// must reset what an earlier one moved. The speed tests also stub two callees to see what they are
// handed.
class MotionFighters : public Motion {
 protected:
  MotionFighters() {
    for (u32 c = 0; c < 11; ++c) {
      poke8(kContactWidths + c, 20);
      poke8(kContactWidthsAlt + c, 20);
    }
    for (u32 n = 0; n < 2; ++n) {
      // The two records get different values, 3 and 4, because this byte indexes the contact width
      // tables. The table test further down narrows entry 3 for the own fighter and entry 4 for
      // the opponent, and needs them to be separate entries.
      poke8(record(n) + kRecState, static_cast<u8>(3 + n));
      poke32(record(n) + kRecX, 50000 + 10000 * n);
      poke32(record(n) + kRecY, 7000);
      poke32(record(n) + kRecAxisPosition, 1000 + 500 * n);
      // 0x55 is neither 2 nor 0xfe, the two sides the facing update writes, so a facing that still
      // reads 0x55 proves that the update did not run.
      poke8(record(n) + kRecFacing, 0x55);
      poke32(record(n) + kRecDirectionX, 0x11111111);
      poke32(record(n) + kRecDirectionY, 0x22222222);
    }
    poke32(kDirectionX, 4096);
    poke32(kDirectionY, 0);
    poke32(kFighterDistance, 6144);  // widths 20 + 20: reach 10240, overlap 4096
  }
  // A snapshot of 512 bytes from the start of record 0. Comparing it before and after a call
  // catches a stray change to a field that the test does not name.
  std::vector<u8> fighters() { return read_bytes(record(0), 512); }
};

// ---- Facing -------------------------------------------------------------------------------

TEST_F(MotionFighters, FacingSideFromBit26OfTheDifference) {
  struct Case {
    s32 own, other;
    u8 side;
  };
  // The side comes from bit 26 of own minus other, not from the true sign. 1000 - 1500 = -500 has
  // the bit set and gives 2; a difference of 0 gives 0xfe. The last two rows go past the range: a
  // difference of 1 << 26 sets the bit although own is larger, and -(2 << 26) has it clear
  // although own is smaller.
  const Case cases[] = {{1000, 1500, 2}, {1500, 1000, 0xfe}, {1000, 1000, 0xfe}, {-5, 5, 2},
                        {(1 << 26) + 100, 100, 2}, {100, 100 + (2 << 26), 0xfe}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " against " << c.other);
    poke32(record(1) + kRecAxisPosition, static_cast<u32>(c.own));
    poke32(record(0) + kRecAxisPosition, static_cast<u32>(c.other));
    // Values with both halves filled show that the two direction words are copied whole from the
    // globals into the record, not worked out again from the positions.
    poke32(kDirectionX, 0xaaaa0001);
    poke32(kDirectionY, 0xbbbb0002);
    enter_record(1);
    call(func_880058a0);
    EXPECT_EQ(peek8(record(1) + kRecFacing), c.side);
    EXPECT_EQ(peek32(record(1) + kRecDirectionX), 0xaaaa0001u);
    EXPECT_EQ(peek32(record(1) + kRecDirectionY), 0xbbbb0002u);
    EXPECT_EQ(peek8(record(0) + kRecFacing), 0x55);  // the other's is not touched
    // The leftovers in a2 and a3 are part of what is checked: the address of the opponent's record
    // and the last direction word copied.
    EXPECT_EQ(reg32(R::a2), record(0));
    EXPECT_EQ(reg32(R::a3), 0xbbbb0002u);
  }
}

TEST_F(MotionFighters, FacingWaitsWhileTheOpponentIsHighAndClose) {
  struct Case {
    s32 other_above, distance;
    bool updates;
  };
  // The update waits when the opponent is at least 4096 up and the distance is below 2816. The
  // first three rows sit on both edges. The row with -1 needs a signed compare, since as an
  // unsigned number -1 would count as very high.
  const Case cases[] = {{4096, 2815, false}, {4095, 2815, true}, {4096, 2816, true}, {100000, 0, false}, {-1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.other_above << " above, " << c.distance << " apart");
    // An updating case leaves 2 here, so the marker is put back; otherwise the next updating case
    // would pass without a write.
    poke8(record(0) + kRecFacing, 0x55);
    poke32(record(1) + kRecAboveGround, static_cast<u32>(c.other_above));
    poke32(kFighterDistance, static_cast<u32>(c.distance));
    enter_record(0);
    // The snapshot has to come after the pokes above, or the test's own writes would show up as
    // changes.
    const std::vector<u8> before = fighters();
    call(func_880058a0);
    if (c.updates) {
      EXPECT_EQ(peek8(record(0) + kRecFacing), 2);
      EXPECT_EQ(peek32(record(0) + kRecDirectionX), 4096u);
    } else {
      EXPECT_EQ(fighters(), before);
    }
  }
}

TEST_F(MotionFighters, GuardedFacingNeedsLowHeightAndEntryByteBelow2) {
  struct Case {
    s32 above;
    u8 entry;
    bool updates;
  };
  // The height limit of 8192 is inclusive and signed, so -100000 passes. The entry byte is
  // compared unsigned: 255 is refused, while as a signed -1 it would count as below 2.
  const Case cases[] = {{8192, 1, true}, {8193, 1, false}, {-100000, 0, true}, {0, 2, false}, {0, 255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.above << ", " << int{c.entry});
    poke8(record(0) + kRecFacing, 0x55);
    poke32(record(0) + kRecAboveGround, static_cast<u32>(c.above));
    poke8(record(0) + kRecEntryParam, c.entry);
    enter_record(0);
    const std::vector<u8> before = fighters();
    call(func_88005880);
    if (c.updates) {
      EXPECT_EQ(peek8(record(0) + kRecFacing), 2);
    } else {
      EXPECT_EQ(fighters(), before);
    }
  }
}

// ---- Contact pass -------------------------------------------------------------------------

TEST_F(MotionFighters, ContactOffWhileSuspended) {
  // Each pair sets one of the two switches and leaves the other at 0, which shows that either one
  // alone stops the pass.
  for (const auto& [flag, suspend] : {std::pair<u8, u8>{90, 0}, std::pair<u8, u8>{0, 1}}) {
    poke8(kFightFlag, flag);
    poke8(kContactSuspendFlag, suspend);
    enter_record(0);
    const std::vector<u8> before = fighters();
    call(func_88005914);
    EXPECT_EQ(fighters(), before) << int{flag} << " " << int{suspend};
  }
  // Any other flag value lets the push happen.
  poke8(kFightFlag, 89);
  poke8(kContactSuspendFlag, 0);
  // No enter_record is needed here, since record 0 is still the one selected by the last turn of
  // the loop.
  call(func_88005914);
  EXPECT_NE(static_cast<s32>(peek32(record(0) + kRecX)), 50000);
}

TEST_F(MotionFighters, ContactShiftFromFlagsAndModifiers) {
  // Overlap 4096 times direction 4096 is 2^24: the step of record 0 is -2^(24 - shift).
  struct Case {
    const char* name;
    u16 other_owner;  // other +84
    u8 own_flags, other_flags;
    s32 other_above;
    u8 own_mod, other_mod;
    int shift;  // -1: no contact
  };
  // The shift starts at 11, or 10 with the opponent's +84 set, and own bit 0 adds 2. An own
  // modifier of 6, 9 or 12 takes off 1, 2 or 3, while 5 and the negative 0xf0 take off nothing.
  // From 10, a modifier of 12 would give 7, but the result stops at 8. A smaller shift means a
  // longer push.
  const Case cases[] = {
      {"plain", 0, 0, 0, 100, 0, 0, 11},
      {"opponent's +84 set", 1, 0, 0, 100, 0, 0, 10},
      {"own bit 0", 0, 1, 0, 100, 0, 0, 13},
      {"own bit 0, opponent's +84", 5, 1, 0, 100, 0, 0, 12},
      {"own bit 0, opponent on the ground", 0, 1, 0, 0, 0, 0, -1},
      {"own bit 0, opponent on the ground with bit 0", 0, 1, 1, 0, 0, 0, 12},
      {"own bit 0, opponent on the ground, a modifier", 0, 1, 0, 0, 0, 3, 10},
      {"own modifier 5", 0, 0, 0, 100, 5, 0, 11},
      {"own modifier 6", 0, 0, 0, 100, 6, 0, 10},
      {"own modifier 9", 0, 0, 0, 100, 9, 0, 9},
      {"own modifier 12", 0, 0, 0, 100, 12, 0, 8},
      {"own modifier 12 from 10: not below 8", 1, 0, 0, 100, 12, 0, 8},
      {"own modifier 6 from 13", 0, 1, 0, 100, 6, 0, 12},
      {"own modifier negative", 0, 0, 0, 100, 0xf0, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(record(0) + kRecX, 50000);
    poke32(record(0) + kRecY, 7000);
    poke16(record(1) + kRecOwner, c.other_owner);
    poke8(record(0) + kRecFlags, c.own_flags);
    poke8(record(1) + kRecFlags, c.other_flags);
    poke32(record(1) + kRecAboveGround, static_cast<u32>(c.other_above));
    poke8(record(0) + kRecContactModifier, c.own_mod);
    poke8(record(1) + kRecContactModifier, c.other_mod);
    // The counter starts from 0 in each case, so the 2 expected below stands for exactly one push.
    poke8(record(0) + kRecPushCounter, 0);
    enter_record(0);
    call(func_88005914);
    // For shift 11 this is -(1 << 13) = -8192, so X goes from 50000 to 41808. Y stays at 7000
    // because the fixture's direction has no Y part.
    const s32 step = c.shift < 0 ? 0 : -(1 << (24 - c.shift));
    EXPECT_EQ(static_cast<s32>(peek32(record(0) + kRecX)), 50000 + step);
    EXPECT_EQ(static_cast<s32>(peek32(record(0) + kRecY)), 7000);
    EXPECT_EQ(peek8(record(0) + kRecPushCounter), c.shift < 0 ? 0 : 2);
    EXPECT_EQ(peek32(record(1) + kRecX), 60000u);  // only the own fighter moves
  }
}

TEST_F(MotionFighters, ContactSeparatesTheFightersAlongTheDirection) {
  poke32(kDirectionX, 3000);
  poke32(kDirectionY, static_cast<u32>(-2000));
  // Record 0 moves against fighter_direction, record 1 along it.
  for (const u32 n : {0u, 1u}) {
    SCOPED_TRACE(n);
    poke32(record(n) + kRecX, 50000);
    poke32(record(n) + kRecY, 7000);
    enter_record(n);
    call(func_88005914);
    const s32 sign = n == 0 ? -1 : 1;
    // With the fixture's overlap of 4096 the X step is 4096 * 3000 >> 11 = 6000, so record 0 ends
    // at 44000 and record 1 at 56000. In Y the same rule gives 11000 and 3000.
    EXPECT_EQ(static_cast<s32>(peek32(record(n) + kRecX)), 50000 + sign * (4096 * 3000 >> 11));
    EXPECT_EQ(static_cast<s32>(peek32(record(n) + kRecY)), 7000 + (sign * 4096 * -2000 >> 11));
  }
}

TEST_F(MotionFighters, ContactNeedsHeightsReachAndWidths) {
  struct Case {
    const char* name;
    s32 dh;  // own height above the other's, in whole units
    u8 other_flags, other_contact;
    u32 distance;
    s8 override_width;
    u8 other_facing;
    bool moves;
  };
  // The height window is not symmetric: -48 up to 47 units pass, and an opponent with flag bit 0
  // lowers the top to 31. The distance must be strictly less than the reach of (20 + 20) * 256 =
  // 10240. An override of -40 counts as width 40, so the reach grows to 60 * 256 = 15360 and
  // covers 14335.
  const Case cases[] = {
      {"31 above a low opponent", 31, 1, 0, 6144, 0, 2, true},
      {"32 above a low opponent", 32, 1, 0, 6144, 0, 2, false},
      {"47 above", 47, 0, 0, 6144, 0, 2, true},
      {"48 above", 48, 0, 0, 6144, 0, 2, false},
      {"48 below", -48, 0, 0, 6144, 0, 2, true},
      {"49 below", -49, 0, 0, 6144, 0, 2, false},
      {"far above, the opponent's +165 bit 0 skips the test", 1000, 0, 1, 6144, 0, 2, true},
      {"reach equals the distance", 0, 0, 0, 10240, 0, 2, false},
      {"out of reach", 0, 0, 0, 10241, 0, 2, false},
      {"override while facing the own fighter: width 40", 0, 0, 0, 14335, -40, 0xfe, true},
      {"override ignored while facing away", 0, 0, 0, 14335, -40, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(record(0) + kRecX, 50000);
    // Heights are in 1/256 units. The base of 5000 is the opponent's height and cancels out in the
    // difference.
    poke32(record(0) + kRecHeight, static_cast<u32>(c.dh * 256 + 5000));
    poke32(record(1) + kRecHeight, 5000);
    poke32(record(1) + kRecAboveGround, 100);
    poke8(record(1) + kRecFlags, c.other_flags);
    poke8(record(1) + kRecContactFlags, c.other_contact);
    poke32(kFighterDistance, c.distance);
    poke8(record(1) + kRecWidthOverride, static_cast<u8>(c.override_width));
    poke8(record(1) + kRecFacing, c.other_facing);
    enter_record(0);
    call(func_88005914);
    EXPECT_EQ(peek32(record(0) + kRecX) != 50000, c.moves);
  }
  // The tables by each fighter's flag bit 0 and character.
  poke8(record(1) + kRecWidthOverride, 0);
  // The other entries still hold 20, so reading a wrong table or index gives a much longer push
  // than the one expected below.
  poke8(kContactWidths + 3, 1);  // own, bit 0 clear
  poke8(kContactWidthsAlt + 4, 2);  // the other, bit 0 set
  poke8(record(1) + kRecFlags, 1);
  poke32(record(0) + kRecHeight, 5000);
  // The reach is now (1 + 2) * 256 = 768, which leaves an overlap of 256 and a step of 256 * 4096
  // >> 11 = 512.
  poke32(kFighterDistance, 512);
  poke32(record(0) + kRecX, 50000);
  call(func_88005914);
  EXPECT_EQ(static_cast<s32>(peek32(record(0) + kRecX)), 50000 - (256 * 4096 >> 11));
}

TEST_F(MotionFighters, ContactPushCounterAndEndTest) {
  // The counter rises by 2 per strong push while below 8.
  for (const auto& [before, after] : {std::pair<u8, u8>{0, 2}, {7, 9}, {8, 8}, {0xfe, 0}}) {
    poke8(record(0) + kRecPushCounter, before);
    enter_record(0);
    call(func_88005914);
    EXPECT_EQ(peek8(record(0) + kRecPushCounter), after) << int{before};
  }
  // A weak push (both steps 127 or less) leaves it.
  poke32(kDirectionX, 127 * 2048 / 4096);
  // The integer division above gives direction 63, so the step is 4096 * 63 >> 11 = 126, just
  // within the limit. Direction 64 would already give 128.
  poke8(record(0) + kRecPushCounter, 4);
  call(func_88005914);
  EXPECT_EQ(peek8(record(0) + kRecPushCounter), 4);
  // Own +165 set against an opponent standing idle on the ground: the pass ends untouched.
  poke32(kDirectionX, 4096);
  // The direction is back at full strength, so if the pass did go on, both the position and the
  // counter would change.
  poke8(record(0) + kRecContactFlags, 1);
  poke32(record(1) + kRecAboveGround, 0);
  const std::vector<u8> before = fighters();
  call(func_88005914);
  EXPECT_EQ(fighters(), before);
  poke8(record(1) + kRecWallCountdown, 3);
  call(func_88005914);
  EXPECT_NE(fighters(), before);
}

// ---- Speed step and the data entry -----------------------------------------------------------

TEST_F(MotionFighters, SpeedMovesByItsStepWithoutChangingSign) {
  struct Case {
    s16 speed, step;
    s16 new_speed, new_step;
  };
  // Zero counts as positive here. 2 - 3 = -1 would flip the sign, so speed and step both become 0,
  // and 0 - 3 ends the same way. 3 - 3 = 0 flips nothing and keeps the step, as does 0 + 3.
  const Case cases[] = {{5, -3, 2, -3}, {2, -3, 0, 0}, {0, -3, 0, 0}, {0, 3, 3, 3},
                        {-5, 0, -5, 0}, {3, -3, 0, -3}, {-100, 40, -60, 40}};
  // With both callees stubbed, the speed and its step change through the tested routine alone, and
  // the recorded calls show the registers handed over.
  stub(func_8800842c);
  stub(func_88003ae4);
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " by " << c.step);
    // The stubs keep their calls from earlier cases, so the expected total grows by one with each
    // case.
    ++n;
    poke16(record(0) + kRecSpeed, static_cast<u16>(c.speed));
    poke16(record(0) + kRecSpeedStep, static_cast<u16>(c.step));
    enter_record(0);
    // The routine takes the count in a0 and stores it less one, hence the 29 below.
    set32(R::a0, 30);
    const harness::Result r = run(func_8800583c, harness::Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek16(record(0) + kRecStepCounter), 29);
    EXPECT_EQ(static_cast<s16>(peek16(record(0) + kRecSpeed)), c.new_speed);
    EXPECT_EQ(static_cast<s16>(peek16(record(0) + kRecSpeedStep)), c.new_step);
    ASSERT_EQ(calls_of(func_8800842c).size(), n);
    // Guest registers are wider than 32 bits and hold an address sign-extended, so the expected
    // value is extended in the same way.
    EXPECT_EQ(calls_of(func_8800842c).back().reg(R::fp), kit::sx32(record(0)));
    ASSERT_EQ(calls_of(func_88003ae4).size(), n);
    EXPECT_EQ(static_cast<s32>(calls_of(func_88003ae4).back().reg(R::s6)), c.new_speed);
    EXPECT_EQ(static_cast<u32>(calls_of(func_88003ae4).back().reg(R::s7)), 50000u);
  }
}

TEST_F(MotionFighters, SpeedStepReadsTheSpeedAfterTheVerticalStep) {
  // Whatever the vertical step leaves in +40 is what the speed step works on.
  stub(func_8800842c, [this](Context&) { poke16(record(0) + kRecSpeed, 100); });
  stub(func_88003ae4);
  // If the speed were read before the vertical step, 7 - 10 would change sign and leave 0. The
  // expected 90 can come only from the stub's 100.
  poke16(record(0) + kRecSpeed, 7);
  poke16(record(0) + kRecSpeedStep, -10);
  enter_record(0);
  run(func_8800583c, harness::Mode::Trampoline);
  EXPECT_EQ(peek16(record(0) + kRecSpeed), 90);
}

TEST_F(MotionFighters, DataEntryTraps) {
  set32(R::a0, 0x88100000);
  set32(R::s3, 0x88100001);
  set32(R::t2, 0x1234);
  const harness::Result r = run(func_880057d8);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::Syscall);
  // The trap is 0x2c bytes, or eleven words, after the entry. The words before it run as
  // instructions and take effect, which is why t2 ends as 0x1234 shifted left by 16.
  EXPECT_EQ(r.fault->pc, 0x88005804u);
  EXPECT_EQ(r.fault->address, 0u);
  EXPECT_EQ(reg(R::s0), 0u);
  EXPECT_EQ(reg32(R::t2), 0x12340000u);
}

}  // namespace
