// The flow-control commands on their own (where each hands back, with which a1) and, for the
// frame cycle, over game frames through the interpreter.
#include <functional>
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_flow_test {

using namespace vt::script_test;

// The recorders' set-up lambdas write through the fixture.
class ScriptFlow : public Script {
 public:
  using GuestTest::poke8;
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::set;
  u8 operand = 0;  // the byte at +2 of the command under test
};

// Only compared with a1 and the pending word; no script bytes are written there.
constexpr u32 kTarget = 0x88104000;

// The flag taken selects the expected a1: kTarget if true, otherwise the address behind the target
// word.
struct JumpCase {
  const char* name;
  GuestFn handler;
  bool operand_byte;  // a mask byte at +2 in front of the target word
  std::function<void(ScriptFlow&)> setup;
  bool taken;
};

TEST_F(ScriptFlow, JumpsTakeTheAlignedWordOrSkipIt) {
  // The inner lambda captures the value by copy, so it stays valid after the helper has returned.
  const auto flags = [](u8 value) { return [value](ScriptFlow& t) { t.poke8(kRecord + kRecFlags, value); }; };
  const auto exhaustion = [](u16 value) {
    return [value](ScriptFlow& t) { t.poke16(kRecord + kRecSpecialCountdown, value); };
  };
  // All four fields are written each time, since rows share memory and func_880077a0 itself
  // changes the knock-out value. In the rows below, func_880077ec jumps on an empty meter alone;
  // func_88007f5c jumps if the meter is non-zero or second_bar is 0; func_880077a0 needs an empty
  // meter together with second_bar 0, a knock-out value or the halt word.
  const auto meter = [](u16 meter, u8 second_bar, u8 knock_out = 0, u16 halt = 0) {
    return [=](ScriptFlow& t) {
      t.poke16(kRecord + kRecOwner, meter);
      t.poke8(kRecord + kRecSpawnCount, second_bar);
      t.poke8(kRecord + kRecKnockOutValue, knock_out);
      t.poke16(kFightHaltWord, halt);
    };
  };
  // The upper half is all ones, so a handler testing it instead of the held buttons would jump in
  // both rows. Held 0x0120 meets mask 0x20, held 0x0100 does not.
  const auto buttons = [](u16 held, u8 mask) {
    return [=](ScriptFlow& t) {
      t.poke32(kPlayerInputTable, 0xffff0000u | held);
      t.operand = mask;
    };
  };
  // The exhaustion threshold is 70 inclusive, and 0xffff has to count as a large unsigned value,
  // not as -1. The flag rows separate a test of either upper bit from a test of bit 7 alone.
  const JumpCase cases[] = {
      {"jump", func_88006a10, false, {}, true},
      {"jump clearing +96", func_88006a0c, false, {}, true},
      {"buttons held", func_880069d4, true, buttons(0x0120, 0x20), true},
      {"buttons not held (pressed only)", func_880069d4, true, buttons(0x0100, 0x20), false},
      {"bits 6/7: bit 6", func_880071f8, false, flags(0x40), true},
      {"bits 6/7: bit 7", func_880071f8, false, flags(0x80), true},
      {"bits 6/7: neither", func_880071f8, false, flags(0x3f), false},
      {"bit 7: set", func_88007204, false, flags(0x80), true},
      {"bit 7: bit 6 only", func_88007204, false, flags(0x40), false},
      {"exhaustion 69", func_88007348, false, exhaustion(69), false},
      {"exhaustion 70", func_88007348, false, exhaustion(70), true},
      {"exhaustion 0xffff", func_88007348, false, exhaustion(0xffff), true},
      {"meter empty", func_880077ec, false, meter(0, 1), true},
      {"meter 5", func_880077ec, false, meter(5, 0), false},
      {"meter or first bar: 0 on the second bar", func_88007f5c, false, meter(0, 1), false},
      {"meter or first bar: 0 on the first bar", func_88007f5c, false, meter(0, 0), true},
      {"meter or first bar: 5", func_88007f5c, false, meter(5, 1), true},
      {"flagged: second bar, no knock-out value", func_880077a0, false, meter(0, 1), false},
      {"flagged: first bar, meter empty", func_880077a0, false, meter(0, 0), true},
      {"flagged: first bar, meter 5", func_880077a0, false, meter(5, 0), false},
      {"flagged: knock-out value, meter empty", func_880077a0, false, meter(0, 1, 1), true},
      {"flagged: halt word, meter empty", func_880077a0, false, meter(0, 1, 0, 1), true},
      {"flagged: halt word, meter 5", func_880077a0, false, meter(5, 1, 0, 1), false},
  };
  for (const JumpCase& c : cases) {
    for (const u32 at : {kScript + 0x100, kScript + 0x102}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << std::hex << at);
      // Only the button rows set the operand, so it is cleared first to keep a mask from leaking
      // into the next row.
      operand = 0;
      if (c.setup) c.setup(*this);
      // A non-zero seed separates the jump that clears this word from the plain jump, which must
      // leave it alone.
      poke32(kRecord + kRecBranchCondition, 0x5555);
      // Length 8 at 4k (word at +4), 6 at 4k + 2 (word at +2); with a mask byte 8 and 10.
      const u32 end = c.operand_byte ? (at + 10) & ~3u : (at + 8) & ~3u;
      write_bytes(at, {0, 0, operand, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      // Written after the zero filler. For commands without a mask byte at 4k + 2, the target word
      // starts right at +2 and replaces the operand byte there.
      poke32(end - 4, kTarget);
      const harness::Result result = command_at(c.handler, at);
      ASSERT_FALSE(result.fault.has_value());
      EXPECT_EQ(result.continuation, &func_880067a8);
      EXPECT_EQ(reg32(R::a1), c.taken ? kTarget : end);
      EXPECT_EQ(peek32(kRecord + kRecBranchCondition), c.handler == &func_88006a0c ? 0u : 0x5555u);
    }
  }
  // The flagged jump records the halt word in +228.
  EXPECT_EQ(peek8(kRecord + kRecKnockOutValue), 1);
}

TEST_F(ScriptFlow, TwoByteCommandsPassRepeatOrLeave) {
  struct Case {
    const char* name;
    GuestFn handler;
    std::function<void(ScriptFlow&)> setup;
    GuestFn continuation;
    s32 advance;  // a1 after, from the command's address
  };
  // Starts well inside the script area, so that the step back of two bytes still lands in it.
  const u32 at = kScript + 0x202;
  // The non-zero v0 has only bit 63 set: its low 32 bits are zero, so a test of the lower word
  // alone would wrongly move on. Passing commands advance by two, waiting ones leave a1 on
  // themselves, and the v0 test steps back onto the two bytes in front of it.
  const Case cases[] = {
      {"nothing", func_88006e6c, {}, func_880067a8, 2},
      {"again (exhaustion tail)", func_88007220, {}, func_880067a8, 0},
      {"v0 zero", func_88007504, [](ScriptFlow& t) { t.set(R::v0, 0); }, func_880067a8, 2},
      {"v0 non-zero", func_88007504, [](ScriptFlow& t) { t.set(R::v0, 0x8000000000000000); }, func_880067a8, -2},
      {"projectiles left", func_88007518, [](ScriptFlow& t) { t.poke8(kRecord + kRecProjectileCount, 1); }, func_880067a8, 2},
      {"no projectiles", func_88007518, [](ScriptFlow& t) { t.poke8(kRecord + kRecProjectileCount, 0); }, func_880066f8, 0},
      {"own entry running", func_88007c88, [](ScriptFlow& t) { t.poke16(kRecord + kRecAnimTableLength, 1); }, func_880067e0, 0},
      {"own entry done", func_88007c88, [](ScriptFlow& t) { t.poke16(kRecord + kRecAnimTableLength, 0); }, func_880067a8, 2},
      {"other's entry running", func_88007ca4,
       [](ScriptFlow& t) {
         // The caller's own halfword gets the opposite value, so a handler watching the wrong
         // record would take the other path.
         t.poke16(kRecord + kRecAnimTableLength, 0);
         t.poke16(kRecordB + kRecAnimTableLength, 1);
       },
       func_880067e0, 0},
      {"other's entry done", func_88007ca4,
       [](ScriptFlow& t) {
         // Reversed from the row before: the own entry still runs, yet the command must pass
         // because the other fighter's is done.
         t.poke16(kRecord + kRecAnimTableLength, 1);
         t.poke16(kRecordB + kRecAnimTableLength, 0);
       },
       func_880067a8, 2},
      {"end of script", func_88006d88, [](ScriptFlow& t) { t.poke32(kRecord + kRecScript, kScript); }, func_880067ec, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setup) c.setup(*this);
    const harness::Result result = command_at(c.handler, at);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, c.continuation);
    // A negative advance wraps as unsigned, so adding -2 as 0xfffffffe gives at - 2.
    EXPECT_EQ(reg32(R::a1), at + static_cast<u32>(c.advance));
    if (c.continuation == &func_880067e0) { EXPECT_EQ(reg32(R::a0), 256u); }
  }
  // The end-of-script row is the last one and had set this pointer to kScript, so zero here is the
  // handler's own write.
  EXPECT_EQ(peek32(kRecord + kRecScript), 0u);
  // The last wait test watched record 1 and left it in s4 with its halfword in a2.
  command_at(func_88007ca4, at);
  EXPECT_EQ(reg32(R::s4), kRecordB);
}

// The jump happens at once only with bit 6 set and bit 7 clear. In the other cases a1 skips the
// target word, and the target is stored as pending along with the low byte of the entry word.
TEST_F(ScriptFlow, DeferredJumpIsTakenOnlyInControl) {
  struct Case {
    u8 flags;
    bool now;
  };
  for (const Case c : {Case{0x40, true}, Case{0xc0, false}, Case{0x00, false}, Case{0x80, false}}) {
    for (const u32 at : {kScript + 0x300, kScript + 0x302}) {
      SCOPED_TRACE(testing::Message() << "flags " << int{c.flags} << " at " << std::hex << at);
      const u32 end = (at + 8) & ~3u;
      poke32(end - 4, kTarget);
      poke8(kRecord + kRecFlags, c.flags);
      // The low byte 7 is what a deferred jump must save as the pending mode; the high byte 2
      // would reveal a read of the wrong half.
      poke16(kRecord + kRecEntryWord, 0x0207);
      // The 0x99 seeds show that a jump taken at once clears both pending fields instead of
      // leaving old values behind.
      poke8(kRecord + kRecPendingMode, 0x99);
      poke32(kRecord + kRecPendingScript, 0x99);
      const harness::Result result = command_at(func_880075d0, at);
      EXPECT_EQ(result.continuation, &func_880067a8);
      EXPECT_EQ(reg32(R::a1), c.now ? kTarget : end);
      EXPECT_EQ(peek32(kRecord + kRecPendingScript), c.now ? 0u : kTarget);
      EXPECT_EQ(peek8(kRecord + kRecPendingMode), c.now ? 0 : 7);
    }
  }
}

TEST_F(ScriptFlow, RepeatWhileTheStickPointsAway) {
  constexpr u32 kOther = 0x8808be00;  // record 2, referenced as 3
  struct Case {
    const char* name;
    // One-based reference to a record: 0 means none and 3 means record 2.
    u8 link;
    u8 type, cls;
    s32 other_x;
    u16 held;
    bool repeats;
  };
  // The own position is 50. With the other record at 100 or level at 50, held 0x0100 repeats; with
  // it at 10, held 0x0200 does. The last two rows show that type 18 ends the repeat only together
  // with class 20.
  const Case cases[] = {
      {"no referenced record", 0, 1, 0, 0, 0x0300, false},
      {"ahead, left held", 3, 1, 0, 100, 0x0100, true},
      {"level, left held", 3, 1, 0, 50, 0x0100, true},
      {"ahead, right held", 3, 1, 0, 100, 0x0200, false},
      {"behind, right held", 3, 1, 0, 10, 0x0200, true},
      {"behind, left held", 3, 1, 0, 10, 0x0100, false},
      {"effect object of class 20", 3, 18, 20, 100, 0x0100, false},
      {"type 18 of another class", 3, 18, 21, 100, 0x0100, true},
  };
  const u32 at = kScript + 0x402;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kRecord + kRecLink2, c.link);
    poke8(kRecord + kRecFollowUp, 0x77);
    poke32(kRecord + kRecAxisPosition, 50);
    poke8(kOther + kRecState, c.type);
    poke8(kOther + kRecClass, c.cls);
    poke32(kOther + kRecAxisPosition, static_cast<u32>(c.other_x));
    // The upper half holds 0x0040 so that the later check of v0 can tell the whole input word from
    // its held half.
    poke32(kPlayerInputTable, 0x00400000u | c.held);
    const harness::Result result = command_at(func_88006b14, at);
    EXPECT_EQ(result.continuation, &func_880067a8);
    // Repeating steps back two bytes, onto whatever precedes this command, rather than staying on
    // the command itself.
    EXPECT_EQ(reg32(R::a1), c.repeats ? at - 2 : at + 2);
    EXPECT_EQ(reg32(R::v0), 0x00400000u | c.held);
    // The follow-up byte is cleared only if there is no usable reference; a stick that merely
    // points the wrong way ends the repeat but leaves 0x77.
    const bool cleared = c.link == 0 || (c.type == 18 && c.cls == 20);
    EXPECT_EQ(peek8(kRecord + kRecFollowUp), cleared ? 0 : 0x77);
  }
}

// The command waits only while all conditions hold together, so each row starts from a state that
// waits and breaks or stretches one of them.
TEST_F(ScriptFlow, ApproachWaitsWhileEveryTestHolds) {
  struct Case {
    const char* name;
    std::function<void(ScriptFlow&)> change;
    bool waits;
  };
  // Both limits are inclusive. Height operand 2 means 2 * 256 = 0x200, so 0x200 waits and 0x201
  // does not. The margin is operand 9 plus table entry 20, that is 29 in units of 256: a distance
  // of 29 << 8 waits, 30 << 8 does not.
  const Case cases[] = {
      {"all hold", {}, true},
      {"at the height limit", [](ScriptFlow& t) { t.poke32(kRecord + kRecAboveGround, 0x200); }, true},
      {"above the height limit", [](ScriptFlow& t) { t.poke32(kRecord + kRecAboveGround, 0x201); }, false},
      {"not rising", [](ScriptFlow& t) { t.poke32(kRecord + kRecVelocity, 0); }, false},
      {"speed not negative", [](ScriptFlow& t) { t.poke16(kRecord + kRecSpeed, 0); }, false},
      {"other fighter airborne", [](ScriptFlow& t) { t.poke32(kRecordB + kRecAboveGround, 1); }, false},
      {"at the margin", [](ScriptFlow& t) { t.poke32(kFighterDistance, (9 + 20) << 8); }, true},
      {"beyond the margin", [](ScriptFlow& t) { t.poke32(kFighterDistance, (10 + 20) << 8); }, false},
  };
  const u32 at = kScript + 0x500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(at, {0, 0, 9, 2});  // margin 9, height limit 2 (512)
    // The full baseline is written anew for each row, before its change, so the previous row's
    // broken condition cannot decide this one.
    poke32(kRecord + kRecAboveGround, 300);
    poke32(kRecord + kRecVelocity, 1);
    // As a signed halfword 0x8000 is negative, which the speed test requires.
    poke16(kRecord + kRecSpeed, 0x8000);
    poke32(kRecordB + kRecAboveGround, 0);
    poke8(kRecordB + kRecState, 4);
    // The margin is looked up by the other fighter's state byte, set to 4 just above.
    poke8(kApproachMargins + 4, 20);
    poke32(kFighterDistance, 25 << 8);
    if (c.change) c.change(*this);
    const harness::Result result = command_at(func_88008130, at);
    EXPECT_EQ(result.continuation, c.waits ? &func_880067e0 : &func_880067a4);
    // Neither outcome moves a1: a waiting command has to be found again at the same address, and a
    // finished one leaves the advance to func_880067a4.
    EXPECT_EQ(reg32(R::a1), at);
    if (c.waits) { EXPECT_EQ(reg32(R::a0), 256u); }
  }
  // Own height 300 with a limit of 1 (256): skipped at once.
  write_bytes(at, {0, 0, 9, 1});
  EXPECT_EQ(command_at(func_88008130, at).continuation, &func_880067a4);
}

TEST_F(ScriptFlow, FieldCommandOnFlags) {
  struct Case {
    GuestFn handler;
    u8 flags;
    u32 mask;
    bool moves;
  };
  // The commands differ only in mask: 0xc0 accepts either upper bit, 0x80 just bit 7, so flags
  // 0x40 move under the first and not under the second.
  const Case cases[] = {{func_880081c0, 0x40, 0xc0, true}, {func_880081c0, 0x3f, 0xc0, false},
                        {func_880081cc, 0xc0, 0x80, true}, {func_880081cc, 0x40, 0x80, false}};
  // The expected continuation is the move-field command itself, not the func_880067a4 that it
  // hands back to when it runs.
  record_hand_back(func_88007538);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int{c.flags});
    poke8(kRecord + kRecFlags, c.flags);
    const harness::Result result = command_at(c.handler, kScript + 0x600);
    EXPECT_EQ(result.continuation, c.moves ? &func_88007538 : &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kScript + 0x600);
    EXPECT_EQ(reg32(R::a3), c.mask);
    // The masked flags stay in a0, and a non-zero result is what leads to the move-field command.
    EXPECT_EQ(reg32(R::a0), c.flags & c.mask);
  }
}

// Descriptor of W = 4, L = 3, S = 128 with the frames 7, 8, 9; the record of type 6 mirrors the
// mode in +148.
class FrameCycle : public Script {
 protected:
  FrameCycle() {
    // The three parameters lie in front of the address that the table points to: S at -3, W at -2
    // and L at -1, with the frame list starting at kDescriptor itself.
    write_bytes(kDescriptor - 3, {128, 4, 3, 7, 8, 9});
    poke8(kRecord + kRecState, 6);
    // The table holds four-byte pointers indexed by the record's state, so this entry must match
    // the 6 stored above.
    poke32(kFrameCycleTable + 4 * 6, kDescriptor);
    default_scripts(6, 1);
    start({0, kCmdFrameCycle});
  }
  // The frame shown in each of the next game frames, with the stick's down direction as given.
  std::vector<u8> frames(bool down, int count) {
    std::vector<u8> shown_frames;
    for (int i = 0; i < count; ++i) {
      // The input is set before each game frame because the command reads it during that frame:
      // 0x80 stands for held, 0x40 for released.
      poke32(kPlayerInputTable, down ? 0x80 : 0x40);
      frame();
      shown_frames.push_back(shown());
    }
    return shown_frames;
  }
};

TEST_F(FrameCycle, CyclesWhileHeldAndWindsDownToADefaultScript) {
  // S = 128 advances the phase by half a frame, and it is added before the frame is shown. The
  // phase runs 0x080, 0x100, 0x180, 0x200, 0x280, giving 7, 8, 8, 9, 9, and at 0x300 it wraps past
  // the three frames to 7.
  EXPECT_EQ(frames(true, 6), (std::vector<u8>{7, 8, 8, 9, 9, 7}));
  EXPECT_EQ(peek16(kRecord + kRecEntryWord), 10);
  EXPECT_EQ(peek8(kRecord + kRecDrawMode), 10);
  EXPECT_EQ(peek32(kRecord + kRecScript), kScript);  // the command never moves the script on
  // Release drops the cycle at once and counts down from W = 4; the entry word then changes from
  // 10 to 11.
  EXPECT_EQ(frames(false, 4), (std::vector<u8>{4, 3, 2, 1}));
  EXPECT_EQ(peek16(kRecord + kRecEntryWord), 11);
  EXPECT_EQ(peek8(kRecord + kRecDrawMode), 11);
  EXPECT_TRUE(calls_of(func_88005bdc).empty());
  // The default script starts only in the game frame after frame 1 was shown, which is also when
  // func_88005bdc is first called.
  EXPECT_EQ(frames(false, 1), (std::vector<u8>{100}));
  EXPECT_EQ(calls_of(func_88005bdc).size(), 1u);
}

// The phase must survive the wind-down. Two held frames leave it at 0x100; after the wind-up to 4
// it continues with 0x180, 0x200 and 0x280, shown as 8, 9, 9, instead of starting over at 7.
TEST_F(FrameCycle, PressedAgainWindsBackUpBeforeCycling) {
  frames(true, 2);
  EXPECT_EQ(frames(false, 2), (std::vector<u8>{4, 3}));
  // Back up one frame a game frame to W, then the cycle goes on from its phase.
  EXPECT_EQ(frames(true, 4), (std::vector<u8>{4, 8, 9, 9}));
  EXPECT_EQ(peek16(kRecord + kRecEntryWord), 10);
}

TEST_F(FrameCycle, ReleasedFromAnotherModeStartsAtTheWindUpFrame) {
  // Mode 0 after a restart, released at once: the wind-down starts at W.
  EXPECT_EQ(frames(false, 5), (std::vector<u8>{4, 3, 2, 1, 100}));
}

}  // namespace
