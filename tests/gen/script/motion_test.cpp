// The motion, speed and facing commands on their own: velocity and height, the time-scale
// commands for the record and both fighters, the facing, the drive value with its direction and
// the drive ramp.
#include <functional>
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace script_motion_test {

using namespace vt::script_test;

using ScriptMotion = Script;

constexpr u32 kAt = kScript + 0x100;

// func_8800680c sets the velocity at any height, while func_880067fc does so only below 256: 255
// passes and 256 does not. The comparison is signed, as -5 passes too.
TEST_F(ScriptMotion, VelocityIsSetBelowTheHeightLimit) {
  struct Case {
    GuestFn handler;
    s32 height;
    bool sets;
  };
  const Case cases[] = {{func_8800680c, 1000, true}, {func_880067fc, 255, true}, {func_880067fc, 256, false},
                        {func_880067fc, 0x10000, false}, {func_880067fc, -5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // The operand is a little-endian halfword, 0xfc00, and is sign-extended to the 0xfffffc00
    // expected in the record.
    write_bytes(kAt, {0, 0, 0x00, 0xfc});  // -1024
    poke32(kRecord + kRecVelocity, 7);
    poke32(kRecord + kRecAboveGround, static_cast<u32>(c.height));
    EXPECT_EQ(command_at(c.handler, kAt).continuation, &func_880067a4);
    // Commands that continue at func_880067a4 leave a1 on themselves; those that continue at the
    // fetch, func_880067a8, have already moved it on.
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(peek32(kRecord + kRecVelocity), c.sets ? 0xfffffc00u : 7u);
  }
}

// The height above ground is taken off the height word, 0x5000 - 0x1000 = 0x4000, and then becomes
// 0, so both fields agree that the fighter stands on the ground.
TEST_F(ScriptMotion, ToGroundLowersTheHeightWord) {
  poke32(kRecord + kRecHeight, 0x5000);
  poke32(kRecord + kRecAboveGround, 0x1000);
  EXPECT_EQ(command_at(func_88007968, kAt).continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 2);
  EXPECT_EQ(peek32(kRecord + kRecHeight), 0x4000u);
  EXPECT_EQ(peek32(kRecord + kRecAboveGround), 0u);
}

// The operands are signed bytes, 0x80 being -128 and 0xec being -20. From the bases, 256 - 128 =
// 128 and 256 + 64 = 320; by the operands, the current 300 + 16 = 316 and 200 - 20 = 180. The
// command for both fighters starts from each record's own bases, so record 1 gets 100 + 2 = 102.
// Nothing is clamped: 100 - 128 wraps to 0xffe4.
TEST_F(ScriptMotion, TimeScaleCommands) {
  struct Case {
    const char* name;
    GuestFn handler;
    u8 s, t;
    u8 own_flags;
    // +64 and +66 of records 0 and 1 afterwards (record 0 runs the command).
    u16 scale0, speed0, scale1, speed1;
  };
  // Record 0: bases 256/256, current 300/200; record 1: bases 100/110, current 10/20.
  const Case cases[] = {
      {"from the bases", func_88007378, 0x80, 64, 0, 128, 320, 10, 20},
      {"from the bases, bit 6 clear", func_88007368, 0x80, 64, 0, 300, 200, 10, 20},
      {"from the bases, bit 6 set", func_88007368, 0x80, 64, 0x40, 128, 320, 10, 20},
      {"by the operands", func_880073ac, 16, 0xec, 0, 316, 180, 10, 20},
      {"by the operands, bit 6 clear", func_8800739c, 16, 16, 0xbf, 300, 200, 10, 20},
      {"by the operands, bit 6 set", func_8800739c, 127, 16, 0x40, 427, 216, 10, 20},
      {"both fighters", func_880073e0, 2, 0xec, 0, 258, 236, 102, 90},
      {"both fighters, bit 6 clear", func_880073d0, 2, 0xec, 0, 300, 200, 10, 20},
      {"both fighters, bit 6 set", func_880073d0, 2, 0xec, 0x40, 258, 236, 102, 90},
      {"wraps in the halfword", func_880073e0, 0x80, 0x80, 0, 128, 128, 0xffe4, 0xffee},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kRecord + kRecTimeScaleBase, 0x01000100);
    poke32(kRecord + kRecTimeScale, (200u << 16) | 300);
    poke32(kRecordB + kRecTimeScaleBase, (110u << 16) | 100);
    poke32(kRecordB + kRecTimeScale, (20u << 16) | 10);
    poke8(kRecord + kRecFlags, c.own_flags);
    // Bit 6 stays set in the other record, so a handler that tested the wrong record's flags would
    // act in the cases where bit 6 is clear.
    poke8(kRecordB + kRecFlags, 0x40);
    write_bytes(kAt, {0, 0, c.s, c.t});
    EXPECT_EQ(command_at(c.handler, kAt).continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(peek16(kRecord + kRecTimeScale), c.scale0);
    EXPECT_EQ(peek16(kRecord + kRecScriptSpeed), c.speed0);
    EXPECT_EQ(peek16(kRecordB + kRecTimeScale), c.scale1);
    EXPECT_EQ(peek16(kRecordB + kRecScriptSpeed), c.speed1);
  }
  // Applied twice by +16/+16 on 256/256: 288/288.
  poke32(kRecord + kRecTimeScale, 0x01000100);
  write_bytes(kAt, {0, 0, 16, 16});
  // This command adds to the current values, so a repeat builds up; a command that starts from the
  // bases would give the same result each time.
  command_at(func_880073ac, kAt);
  command_at(func_880073ac, kAt);
  EXPECT_EQ(peek32(kRecord + kRecTimeScale), (288u << 16) | 288);
}

// The facing comes from bit 26 of own minus other position, not from a comparison. 0x100000 -
// 0x200000 is negative, so the bit is set and the facing is 2; equal positions leave it clear and
// give 0xfe. The last case is a positive difference of 0x4000000, which has only that bit set and
// still gives 2.
TEST_F(ScriptMotion, FacingByBit26OfTheDifference) {
  struct Case {
    GuestFn handler;
    u32 own_x, other_x;
    u8 facing;
    u32 advance;
  };
  // func_88006d34 enters one instruction earlier than func_88006d38 and moves a1 two bytes
  // further, 4 in place of 2.
  const Case cases[] = {{func_88006d38, 0x100000, 0x200000, 2, 2}, {func_88006d38, 0x200000, 0x100000, 0xfe, 2},
                        {func_88006d38, 0x100000, 0x100000, 0xfe, 2}, {func_88006d34, 0x100000, 0x200000, 2, 4},
                        {func_88006d38, 0x4000000, 0, 2, 2}};
  poke32(kDirectionX, 0x11);
  poke32(kDirectionY, 0xfffffff0);
  for (const bool second : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.own_x << " " << c.other_x << (second ? " from record 1" : ""));
      const u32 own = second ? kRecordB : kRecord;
      set32(R::fp, own);
      set32(R::gp, second ? 1 : 0);
      poke32(own + kRecAxisPosition, c.own_x);
      poke32((second ? kRecord : kRecordB) + kRecAxisPosition, c.other_x);
      poke32(own + kRecDirectionX, 0);
      poke32(own + kRecDirectionY, 0);
      EXPECT_EQ(command_at(c.handler, kAt).continuation, &func_880067a8);
      EXPECT_EQ(reg32(R::a1), kAt + c.advance);
      EXPECT_EQ(peek8(own + kRecFacing), c.facing);
      EXPECT_EQ(peek32(own + kRecDirectionX), 0x11u);
      EXPECT_EQ(peek32(own + kRecDirectionY), 0xfffffff0u);
    }
  }
}

// The halving is an arithmetic shift, not a division that truncates: -3 becomes -2, and -1 stays
// -1 however often the command runs, so a negative speed never reaches 0.
TEST_F(ScriptMotion, HalvingRoundsTowardsMinusInfinity) {
  for (const auto& [before, after] : {std::pair<s16, s16>{-3, -2}, {5, 2}, {-1, -1}, {-32768, -16384}}) {
    SCOPED_TRACE(before);
    poke16(kRecord + kRecSpeed, static_cast<u16>(before));
    EXPECT_EQ(command_at(func_88006c6c, kAt).continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt + 2);
    EXPECT_EQ(static_cast<s16>(peek16(kRecord + kRecSpeed)), after);
  }
}

// The speed is written in every case. The direction is replaced only if its dot product with the
// old one is not negative, or if the halt word is set. The product is kept to 32 bits: 2 *
// 0x40000000 is 0x80000000, which counts as negative although both directions point the same way.
TEST_F(ScriptMotion, DriveRefreshesTheDirectionUnlessItTurnsBack) {
  struct Case {
    const char* name;
    s32 old_x;
    s32 new_x, new_y;
    u16 halt;
    bool takes;
  };
  const Case cases[] = {
      {"opposite", 1000, -1000, 0, 0, false},
      {"opposite while halted", 1000, -1000, 0, 1, true},
      {"square (dot product 0)", 1000, 0, 1000, 0, true},
      {"same way", 1000, 500, 500, 0, true},
      {"the product wraps negative", 2, 0x40000000, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kRecord + kRecDirectionX, static_cast<u32>(c.old_x));
    poke32(kRecord + kRecDirectionY, 0);
    poke32(kDirectionX, static_cast<u32>(c.new_x));
    poke32(kDirectionY, static_cast<u32>(c.new_y));
    poke16(kFightHaltWord, c.halt);
    write_bytes(kAt, {0, 0, 0x30, 0xff});  // -208
    EXPECT_EQ(command_at(func_88006cbc, kAt).continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt + 4);
    EXPECT_EQ(peek16(kRecord + kRecSpeed), 0xff30);
    EXPECT_EQ(peek32(kRecord + kRecDirectionX), static_cast<u32>(c.takes ? c.new_x : c.old_x));
    EXPECT_EQ(peek32(kRecord + kRecDirectionY), c.takes ? static_cast<u32>(c.new_y) : 0u);
  }
}

// The frame count is scaled by the script speed, frames * 256 / speed, so 10 frames become 5 at
// speed 512 and 20 at 128. The step is the distance divided by that count: from 100 to -1000 in 20
// steps is -55, or 0xffc9. A start of 0x7777 means the current drive, giving (1000 - 500) / 10 =
// 50.
TEST_F(ScriptMotion, DriveRampOverTheFramesAtTheScriptSpeed) {
  struct Case {
    const char* name;
    u16 start, target;
    u8 frames;
    u16 speed;
    s16 current;
    u8 count;
    u16 step;
    u16 drive;
  };
  const Case cases[] = {
      {"normal speed", 0, 1000, 10, 256, 9, 10, 100, 0},
      {"double speed", 0, 1000, 10, 512, 9, 5, 200, 0},
      {"half speed", 100, 0xfc18, 10, 128, 9, 20, 0xffc9, 100},
      {"start 0x7777 keeps the drive", 0x7777, 1000, 10, 256, 500, 10, 50, 500},
      {"no frames", 0, 1000, 0, 256, 9, 0, 0, 0},
      {"truncated step", 0, 1000, 3, 256, 9, 3, 333, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The command is eight bytes long: start and target as little-endian halfwords, the frame
    // count, and a last byte whose 0xaa must have no effect.
    write_bytes(kAt, {0, 0, static_cast<u8>(c.start), static_cast<u8>(c.start >> 8), static_cast<u8>(c.target),
                      static_cast<u8>(c.target >> 8), c.frames, 0xaa});
    poke16(kRecord + kRecScriptSpeed, c.speed);
    poke16(kRecord + kRecSpeed, static_cast<u16>(c.current));
    // A marker that has to be overwritten in every case, even with no frames, where the step must
    // come out as 0.
    poke16(kRecord + kRecSpeedStep, 0x5555);
    poke32(kDirectionX, 1);
    poke32(kRecord + kRecDirectionX, 1);
    const harness::Result result = command_at(func_880081e8, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt + 8);
    EXPECT_EQ(peek8(kRecord + kRecDriveFrames), c.count);
    EXPECT_EQ(peek16(kRecord + kRecSpeedStep), c.step);
    EXPECT_EQ(peek16(kRecord + kRecSpeed), c.drive);
  }
}

// The division by a speed of 0 leaves LO as it was, and the handler goes on with that value. The
// count is stored as a byte but the step divides by the whole quotient, so the two no longer
// match: 4 frames with a step of 1000 / 260 = 3.
TEST_F(ScriptMotion, DriveRampAtSpeedZeroTakesTheStaleQuotient) {
  write_bytes(kAt, {0, 0, 0, 0, 0xe8, 0x03, 10, 0});
  poke16(kRecord + kRecScriptSpeed, 0);
  ctx.lo = 0x104;  // the low byte 4 becomes the count, the quotient 260 divides
  ctx.hi = 0;
  command_at(func_880081e8, kAt);
  EXPECT_EQ(peek8(kRecord + kRecDriveFrames), 4);
  EXPECT_EQ(peek16(kRecord + kRecSpeedStep), 1000 / 260);
}

}  // namespace
