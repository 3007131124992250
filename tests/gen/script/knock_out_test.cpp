// The knock-out command and the round-end event, the landing check and the combo bonus: the
// first and second bar, the polling and backing up, the round end's sounds, state and the other
// fighter's finish entry, the combo's pop-up and the exhaustion counter halved.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_knock_out_test {

using namespace vt::script_test;

// The command sits 0x40 bytes into the script so that the handlers can step back from it, as far
// as kAt - 6 in the landing check, and still point into the script.
constexpr u32 kAt = kScript + 0x40;
constexpr u32 kStackTop = 0x88087200;

// Runs func_88006df0 directly, with the round-end event replaced by a recording stub. The tests
// therefore see only whether the event is called and with which registers; its own effects are
// tested through ScriptRoundEnd.
class ScriptKnockOut : public Script {
 protected:
  ScriptKnockOut() {
    // The handler stores ra and a1 just below this address, so sp must point at usable memory
    // before a command runs.
    set32(R::sp, kStackTop);
    stub(func_88006f5c);
  }
  // Fighter `index` on its second bar with no vitality left.
  void second_knock_out(u32 index) {
    // Must come first: own() reads fp, which selects the fighter whose record the two pokes
    // change.
    as_fighter(index);
    poke16(own() + kRecVitality, 0);
    poke8(own() + kRecSecondBar, 1);
  }
  u32 own() { return reg32(R::fp); }
  u32 other() { return own() == kRecord ? kRecordB : kRecord; }
};

// A vitality of 1 is the smallest that still counts as alive. Only the width override is cleared;
// the front-record request keeps its 5, which the knock-out path would have set to 0, and a1 moves
// past the two-byte command.
TEST_F(ScriptKnockOut, VitalityLeft) {
  poke16(kRecord + kRecVitality, 1);
  poke8(kRecord + kRecWidthOverride, 9);
  poke8(kFrontRecordRequest, 5);
  const harness::Result result = command_at(func_88006df0, kAt);
  EXPECT_EQ(result.continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 2);
  EXPECT_EQ(peek8(kRecord + kRecWidthOverride), 0);
  EXPECT_EQ(peek8(kFrontRecordRequest), 5);
  EXPECT_EQ(peek8(kRecord + kRecSecondBar), 0);
}

// With no vitality and the second-bar byte still 0, the handler switches to the second bar instead
// of ending the round. The fields it must clear start at non-zero values, so a missed write shows,
// and both fighters run because the handler finds its record through registers.
TEST_F(ScriptKnockOut, FirstKnockOutRefillsTheBar) {
  for (const u32 index : {0u, 1u}) {
    for (const u32 timer : {0u, 0x01000000u}) {
      SCOPED_TRACE(testing::Message() << "fighter " << index << " timer " << timer);
      as_fighter(index);
      const u32 r = own();
      poke16(r + kRecVitality, 0);
      poke8(r + kRecSecondBar, 0);
      poke8(r + kRecKnockOutMark, 7);
      poke8(r + kRecHitParameter, 7);
      poke32(r + kRecStunCounter, 0x07070707);
      poke8(kFrontRecordRequest, 5);
      poke32(kRoundTimer, timer);
      poke8(kSceneFlag, 1);
      poke8(kSceneFlagHold, 2);
      poke8(kKnockedOutIndex, 9);
      set32(R::ra, 0x88001234);
      const harness::Result result = command_at(func_88006df0, kAt);
      EXPECT_EQ(result.continuation, &func_880067a8);
      EXPECT_EQ(reg32(R::a1), kAt + 2);
      EXPECT_EQ(peek8(r + kRecSecondBar), 1);
      EXPECT_EQ(peek16(r + kRecVitality), 30720);
      EXPECT_EQ(peek8(r + kRecKnockOutMark), 0);
      EXPECT_EQ(peek8(r + kRecHitParameter), 0);
      EXPECT_EQ(peek32(r + kRecStunCounter), 0u);
      EXPECT_EQ(peek8(kFrontRecordRequest), 0);
      // The two scene bytes become 111 only while the round timer is not 0. Their different start
      // values, 1 and 2, show that a timer of 0 leaves each of them as it was.
      EXPECT_EQ(peek8(kSceneFlag), timer != 0 ? 111 : 1);
      EXPECT_EQ(peek8(kSceneFlagHold), timer != 0 ? 111 : 2);
      EXPECT_EQ(peek8(kKnockedOutIndex), index);
      EXPECT_EQ(reg32(R::sp), kStackTop);
      // The handler has released its stack frame by now, but the words stay in memory below sp:
      // the saved ra at sp - 8 and the script position at sp - 4.
      EXPECT_EQ(peek32(kStackTop - 8), 0x88001234u);
      EXPECT_EQ(peek32(kStackTop - 4), kAt);
      EXPECT_TRUE(calls_of(func_88006f5c).empty());
    }
  }
}

// With the round-end state already set, the command only polls. It sets a1 back two bytes, to the
// item in front of it, and leaves the other fighter's script alone. The second pass shows that
// polling changes nothing the next poll depends on.
TEST_F(ScriptKnockOut, SecondKnockOutWhileARoundEndIsUnderWay) {
  second_knock_out(0);
  poke8(kRoundEndState, 9);
  poke32(kRecordB + kRecScript, 0x88100800);
  for (int i = 0; i < 2; ++i) {
    const harness::Result result = command_at(func_88006df0, kAt);
    EXPECT_EQ(result.continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt - 2);
  }
  EXPECT_EQ(peek32(kRecordB + kRecScript), 0x88100800u);
  EXPECT_TRUE(calls_of(func_88006f5c).empty());
}

// While the other record's entry word is set, the command holds and counts its calls. The counter
// starts at 97, so two calls still wait (98 and 99), and the third reaches 100 and stops waiting
// by clearing the other fighter's entry word, frame and script.
TEST_F(ScriptKnockOut, WaitsForTheOtherFighter) {
  second_knock_out(1);
  poke8(kRecord + kRecEntryWord, 1);
  poke8(kRecord + kRecFrame, 44);
  poke32(kRecord + kRecScript, 0x88100800);
  poke8(kRecord + kRecSecondBar, 1);
  poke8(kKnockOutWaitCounter, 97);
  for (u8 count : {98, 99}) {
    const harness::Result result = command_at(func_88006df0, kAt);
    EXPECT_EQ(result.continuation, &func_880067e0);
    // While waiting, the handler leaves through func_880067e0 with 768 in a0, which is 3 * 256,
    // and does not go on to the fetch.
    EXPECT_EQ(reg32(R::a0), 768u);
    EXPECT_EQ(peek8(kKnockOutWaitCounter), count);
    EXPECT_EQ(peek8(kFightHoldFlag), 20);
    EXPECT_EQ(peek32(kRecord + kRecScript), 0x88100800u);
  }
  // The waiting calls left 20 here. Clearing it shows that the call that reaches the limit no
  // longer sets the hold flag.
  poke8(kFightHoldFlag, 0);
  const harness::Result result = command_at(func_88006df0, kAt);
  EXPECT_EQ(peek8(kKnockOutWaitCounter), 100);
  EXPECT_EQ(peek8(kRecord + kRecEntryWord), 0);
  EXPECT_EQ(peek8(kRecord + kRecFrame), 0);
  EXPECT_EQ(peek32(kRecord + kRecScript), 0u);
  EXPECT_EQ(peek8(kFightHoldFlag), 0);
  // No knock-out value: on to the next item without a round end.
  EXPECT_EQ(result.continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 2);
  EXPECT_TRUE(calls_of(func_88006f5c).empty());
}

// The event is raised when the knock-out value is not 0, or when the halt word is set, in which
// case the handler writes 1 into the value itself. The sound is 1384 if the other fighter's drive
// byte is 0, and 0 if it is 1.
TEST_F(ScriptKnockOut, SecondKnockOutRaisesTheRoundEnd) {
  const struct {
    const char* what;
    u32 index;
    u16 halt;
    u8 knock_out;
    u8 other_second_bar;
    u8 other_drive;
    bool event;
    u32 sound;
  } cases[] = {
      {"no knock-out value", 0, 0, 0, 0, 0, false, 0},
      {"player drives the other", 0, 0, 5, 1, 0, true, 1384},
      {"computer drives the other", 1, 0, 5, 1, 1, true, 0},
      {"special mode", 1, 1, 0, 0, 0, true, 1384},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    second_knock_out(c.index);
    poke8(own() + kRecKnockOutValue, c.knock_out);
    poke8(other() + kRecSecondBar, c.other_second_bar);
    poke32(other() + kRecScript, 0x88100800);
    poke16(kFightHaltWord, c.halt);
    // The fighter's own drive byte gets the opposite value, so a handler that looked at the wrong
    // one would pass the wrong sound.
    poke8(c.index == 0 ? kPlayer2Drive : kPlayer1Drive, c.other_drive);
    poke8(c.index == 0 ? kPlayer1Drive : kPlayer2Drive, 1 - c.other_drive);
    poke8(kScreenEffectStage, 0);
    poke8(kFightHoldFlag, 0);
    // Recorded calls add up over the cases, so each case compares against the count from before
    // its own command.
    const std::size_t events = calls_of(func_88006f5c).size();
    const harness::Result result = command_at(func_88006df0, kAt);
    EXPECT_EQ(peek32(other() + kRecScript), 0u);
    // The effect stage goes to 3 only if the other fighter is still on the first bar; otherwise
    // the 0 from above stays.
    EXPECT_EQ(peek8(kScreenEffectStage), c.other_second_bar == 0 ? 3 : 0);
    EXPECT_EQ(peek8(kFightHoldFlag), c.halt != 0 ? 1 : 0);
    EXPECT_EQ(peek8(own() + kRecKnockOutValue), c.halt != 0 ? 1 : c.knock_out);
    EXPECT_EQ(result.continuation, &func_880067a8);
    // After raising the event the script backs up two bytes, so the command is met again and can
    // poll the round end. Without an event it goes on to the next item.
    EXPECT_EQ(reg32(R::a1), c.event ? kAt - 2 : kAt + 2);
    ASSERT_EQ(calls_of(func_88006f5c).size(), events + (c.event ? 1 : 0));
    if (c.event) {
      const harness::Call& call = calls_of(func_88006f5c).back();
      EXPECT_EQ(call.reg(R::a0), c.sound);
      EXPECT_EQ(call.reg(R::gp), c.index);
      // The return address lies just in front of the event's entry: the handler calls the event
      // and gets control back, which is how it can still set a1 afterwards.
      EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x88006f54u);
    }
  }
}

// Runs the real round-end event, func_88006f5c, with its three callees stubbed. Every test goes
// through event(), which also checks that the registers the event must preserve come back
// unchanged.
class ScriptRoundEnd : public Script {
 protected:
  ScriptRoundEnd() {
    // The callees change v1 and ra's neighbours; the event keeps ra and v1 on its stack.
    for (GuestFn fn : {func_88003e24, func_88003e08, func_8800d8f0}) {
      stub(fn, [](Context& c) { c.gpr[R::v1] = 0x77; });
    }
    // An arbitrary marker: the event has to load this byte and pass it in a0 to func_88003e08.
    poke8(kRoundEndSound, 0x42);
  }
  harness::Result event(u32 index, u32 sound) {
    as_fighter(index);
    set32(R::a0, sound);
    // Differs from the 0x77 that the stubs leave in v1, so the check after the run fails if the
    // event does not restore the register.
    set32(R::v1, 0x1234);
    set32(R::sp, kStackTop);
    set32(R::ra, kCaller);
    harness::Result result = run(func_88006f5c, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault);
    EXPECT_EQ(result.returned_to, kCaller);
    EXPECT_EQ(reg32(R::v1), 0x1234u);
    EXPECT_EQ(reg32(R::sp), kStackTop);
    return result;
  }
};

// State 8 is what fighter 0's round end leaves. A second event, for fighter 1, must not turn it
// into 9 or start any sound: the first one wins.
TEST_F(ScriptRoundEnd, UnderWayAlready) {
  poke8(kRoundEndState, 8);
  event(1, 1384);
  EXPECT_TRUE(calls_of(func_88003e24).empty());
  EXPECT_TRUE(calls_of(func_88003e08).empty());
  EXPECT_TRUE(calls_of(func_8800d8f0).empty());
  EXPECT_EQ(peek8(kRoundEndState), 8);
}

// The announcement needs both a halt word of 0 and a sound other than 0. The table handed to the
// last callee follows the result kind: kinds 0 and 1 share one table and kind 2 has another.
TEST_F(ScriptRoundEnd, SoundsStateAndTheOtherFightersEntry) {
  const struct {
    const char* what;
    u32 index;
    u16 halt;
    u32 sound;
    u8 result_kind;
    bool announced;
    u32 table;
  } cases[] = {
      {"announced", 0, 0, 1384, 0, true, 0x8800da30},
      {"no announcement", 1, 0, 0, 1, false, 0x8800da30},
      {"special mode", 0, 1, 1384, 2, false, 0x8800da88},
      {"draw", 1, 0, 1389, 2, true, 0x8800da88},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to be reset for each case, since a state of 8 left by the case before would make the
    // event return at once.
    poke8(kRoundEndState, 0);
    poke8(kSoundBlockTimer, 0);
    poke16(kFightHaltWord, c.halt);
    poke8(kFightResultKind, c.result_kind);
    const std::size_t announcements = calls_of(func_88003e24).size();
    const std::size_t sounds = calls_of(func_88003e08).size();
    event(c.index, c.sound);
    ASSERT_EQ(calls_of(func_88003e24).size(), announcements + (c.announced ? 1 : 0));
    if (c.announced) {
      // The sound is passed on with 4000 added: 1384 becomes 5384, and the draw's 1389 becomes
      // 5389.
      EXPECT_EQ(calls_of(func_88003e24).back().reg(R::a0), c.sound + 4000);
    }
    EXPECT_EQ(peek8(kSoundBlockTimer), c.announced ? 80 : 0);
    ASSERT_EQ(calls_of(func_88003e08).size(), sounds + 1);
    EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), 0x42u);
    // The state also records whose event it was: 8 for fighter 0, 9 for fighter 1.
    EXPECT_EQ(peek8(kRoundEndState), 8 + c.index);
    EXPECT_EQ(peek8(kRoundEndCountdown), 240);
    const harness::Call& start = calls_of(func_8800d8f0).back();
    // The finish entry is started on the opponent, so s4 holds the record that does not belong to
    // the fighter running the event.
    EXPECT_EQ(static_cast<u32>(start.reg(R::s4)), c.index == 0 ? kRecordB : kRecord);
    EXPECT_EQ(static_cast<u32>(start.reg(R::a2)), c.table);
  }
}

class ScriptCombo : public Script {
 protected:
  ScriptCombo() {
    set32(R::sp, kStackTop);
    // The bonus step adds 0x10000 to the gain.
    stub(func_88003004, [](Context& c) { c.gpr[R::t4] = kit::sx32(static_cast<u32>(c.gpr[R::t4]) + 0x10000); });
    // Fills the display blocks of both fighters with a marker, so that a write to the wrong block,
    // or one made for a short combo, can be seen.
    for (u32 i = 0; i < 24; ++i) poke8(kBonusDisplayBlocks + i, 0xee);
  }
};

// Two hits are one short of a pop-up; the next test shows that three are enough. The count and the
// mark on the other record are cleared all the same, but the exhaustion of 500 is not halved.
TEST_F(ScriptCombo, ShortComboShowsNothing) {
  as_fighter(0);
  poke8(kRecordB + kRecCount, 2);
  poke16(kRecordB + kRecComboMark, 0x1111);
  poke16(kRecord + kRecSpecialCountdown, 500);
  const harness::Result result = command_at(func_88007128, kAt);
  EXPECT_EQ(result.continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 2);
  EXPECT_EQ(peek8(kRecordB + kRecCount), 0);
  EXPECT_EQ(peek16(kRecordB + kRecComboMark), 0);
  EXPECT_EQ(peek16(kRecord + kRecSpecialCountdown), 500);
  EXPECT_TRUE(calls_of(func_88003004).empty());
  EXPECT_EQ(peek8(kBonusDisplayBlocks + 2), 0xee);
}

// The counter is halved and ends at no more than 150: 200 gives 100, 301 gives 150 with the
// fraction dropped, and 500 would give 250 but is held at 150. The value 0xffff also ends at 150,
// so it counts as a large number and not as -1.
TEST_F(ScriptCombo, PopUpBonusAndExhaustion) {
  const struct {
    u32 index;
    u8 count;
    u16 exhaustion;
    u16 exhaustion_after;
  } cases[] = {{0, 3, 500, 150}, {1, 4, 200, 100}, {0, 7, 0xffff, 150}, {1, 3, 301, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fighter " << c.index << " count " << int{c.count});
    as_fighter(c.index);
    const u32 own = reg32(R::fp);
    const u32 other = c.index == 0 ? kRecordB : kRecord;
    poke8(other + kRecCount, c.count);
    poke32(other + kRecScore, 0x00345678);
    poke32(other + kRecScoreReference, 0xff000100);
    poke8(other + kRecLastAccepted, 0x5a);
    poke16(own + kRecSpecialCountdown, c.exhaustion);
    for (u32 i = 0; i < 24; ++i) poke8(kBonusDisplayBlocks + i, 0xee);
    command_at(func_88007128, kAt);
    EXPECT_EQ(reg32(R::a1), kAt + 2);
    const harness::Call& step = calls_of(func_88003004).back();
    EXPECT_EQ(static_cast<u32>(step.reg(R::t2)), other);
    EXPECT_EQ(step.reg(R::a3), c.count);
    // The gain is the score minus the low 24 bits of the reference: 0x345678 - 0x000100 =
    // 0x345578. The reference's top byte 0xff must not reach the result.
    EXPECT_EQ(static_cast<u32>(step.reg(R::t4)), 0x00345578u);
    // The two blocks are interleaved, two bytes apart, and fighter 0 uses the one at +2 while
    // fighter 1 uses the one at +0.
    const u32 block = kBonusDisplayBlocks + 2 - 2 * c.index;
    const u32 twin = kBonusDisplayBlocks + 2 * c.index;
    EXPECT_EQ(peek8(block + kBonusTime), 160);
    EXPECT_EQ(peek8(block + kBonusKind), c.count);
    EXPECT_EQ(peek16(block + kBonusMotionA), 1280);
    EXPECT_EQ(peek16(block + kBonusMotionB), 2048);
    // The amount shown is the one after the bonus step: 0x345578 + 0x10000 = 0x355578, split into
    // the low halfword 0x5578 and the high byte 0x35.
    EXPECT_EQ(peek16(block + kBonusAmountLow), 0x5578);
    EXPECT_EQ(peek8(block + kBonusAmountHigh), 0x35);
    EXPECT_EQ(peek8(block + kBonusAmountHigh + 1), 0x5a);
    for (u32 offset : {0u, 1u, 4u, 5u, 8u, 9u, 16u, 17u, 20u, 21u}) EXPECT_EQ(peek8(twin + offset), 0xee) << offset;
    EXPECT_EQ(peek16(own + kRecSpecialCountdown), c.exhaustion_after);
    EXPECT_EQ(peek8(other + kRecCount), 0);
    EXPECT_EQ(reg32(R::sp), kStackTop);
  }
}

// Each failing case breaks one condition. Too high or not falling keeps the script waiting at kAt
// - 6; a wrong mode, character or driver gives up and continues through func_880067a4. Only when
// all conditions hold does the landing run and go on to the combo bonus.
TEST_F(ScriptCombo, LandingCheck) {
  stub(func_88007128, [](Context& c) { c.continuation = func_880067a8; });
  const struct {
    const char* what;
    s32 above;
    s32 velocity;
    u16 halt;
    u8 id;
    u8 drive;
    GuestFn next;
    u32 a1;
  } cases[] = {
      {"above the limit", 0x501, -1, 1, 11, 1, func_880067a8, kAt - 6},
      {"at the limit, rising", 0x500, 0, 1, 11, 1, func_880067a8, kAt - 6},
      {"falling, not the special mode", 0x500, -1, 0, 11, 1, func_880067a4, kAt},
      {"another character", 0x500, -1, 1, 10, 1, func_880067a4, kAt},
      {"a player drives it", 0x500, -1, 1, 11, 0, func_880067a4, kAt},
      {"lands", 0x500, -1, 1, 11, 1, func_88007128, kAt - 4},
      {"lands fast", 0, -2000, 1, 11, 1, func_88007128, kAt - 4},
  };
  for (const u32 index : {0u, 1u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "fighter " << index << ": " << c.what);
      as_fighter(index);
      const u32 own = reg32(R::fp);
      // The operands fit the results below: 6 is the distance the script backs up while waiting,
      // and 5 gives the height limit, 5 * 256 = 0x500, which itself still counts as low enough.
      write_bytes(kAt, {0, 0, 6, 5});
      poke32(own + kRecAboveGround, static_cast<u32>(c.above));
      poke32(own + kRecVelocity, static_cast<u32>(c.velocity));
      poke16(kFightHaltWord, c.halt);
      poke8(own + kRecState, c.id);
      poke8(index == 0 ? kPlayer1Drive : kPlayer2Drive, c.drive);
      poke8(index == 0 ? kPlayer2Drive : kPlayer1Drive, 1 - c.drive);
      poke8(own + kRecOutFlags, 0x41);
      poke16(kGroundLevel, 0);
      poke16(kGroundOverrideRecord, 0x3333);
      poke32(own + kRecTimeScale, 0x01000100);
      // The stubbed combo bonus sets the continuation by itself, so the one from the previous case
      // is cleared first.
      ctx.continuation = nullptr;
      const std::size_t combos = calls_of(func_88007128).size();
      const harness::Result result = command_at(func_88006bac, kAt);
      const bool lands = c.next == func_88007128;
      EXPECT_EQ(result.continuation, lands ? &func_880067a8 : c.next);
      EXPECT_EQ(calls_of(func_88007128).size(), combos + (lands ? 1 : 0));
      EXPECT_EQ(reg32(R::a1), c.a1);
      EXPECT_EQ(peek16(kGroundLevel), lands ? 1 : 0);
      // Landing halves both halfwords of the time scale, 0x0100 to 0x0080 each.
      EXPECT_EQ(peek32(own + kRecTimeScale), lands ? 0x00800080u : 0x01000100u);
      if (!lands) continue;
      EXPECT_EQ(peek8(kGroundOverrideRecord), index);
      EXPECT_EQ(peek8(kGroundOverrideFlag), 1);
      EXPECT_EQ(peek8(own + kRecOutFlags), 0x43);
      EXPECT_EQ(peek8(own + kRecLandingHold), 100);
      // The falling speed is limited to -1536: -2000 is cut to it, while -1 stays.
      EXPECT_EQ(static_cast<s32>(peek32(own + kRecVelocity)), c.velocity < -1536 ? -1536 : c.velocity);
    }
  }
}

// Here the combo bonus is not stubbed, so the two handlers run in sequence. The landing hands over
// a1 = kAt - 4 and the bonus steps over two bytes, which leaves kAt - 2. Three hits are needed for
// the bonus step to be called.
TEST_F(ScriptCombo, LandingRunsTheComboBonusBackToThePairBeforeIt) {
  as_fighter(0);
  write_bytes(kAt, {0, 0, 6, 5});
  poke32(kRecord + kRecAboveGround, 0);
  poke32(kRecord + kRecVelocity, static_cast<u32>(-1));
  poke16(kFightHaltWord, 1);
  poke8(kRecord + kRecState, 11);
  poke8(kPlayer1Drive, 1);
  poke8(kRecordB + kRecCount, 3);
  const harness::Result result = command_at(func_88006bac, kAt);
  EXPECT_EQ(result.continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt - 2);
  EXPECT_EQ(calls_of(func_88003004).size(), 1u);
  EXPECT_EQ(peek8(kRecordB + kRecCount), 0);
}

}  // namespace
