// The test menu's input routines over the board's two input words, queued per call: the press
// edge of the button routine, the held-key repeat of the list cursor and the value input with
// their clamps and wraps, the colour phase step, and the settings page leave with the preset
// guard on and off.
#include "tests/gen/testmode/fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace testmode_input_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

// The input bits read 0 while pressed, so all ones means that nothing is pressed.
constexpr u32 kOpen = 0xffffffff;
constexpr u32 kCommandC = 0x88071000;
constexpr u32 kCommandD = 0x88071100;

// Every register but `changed` holds what it held before.
::testing::AssertionResult kept_but(const u64 (&before)[32], const u64 (&after)[32], std::initializer_list<Reg> changed) {
  // The registers in changed are allowed to differ but not required to: their new values are
  // copied into the expected set, which leaves the others to be compared.
  u64 expected[32];
  std::copy(std::begin(before), std::end(before), expected);
  for (const Reg x : changed) expected[x] = after[x];
  return same_registers(expected, after);
}

// Fixture for one call of an input routine at a time. Menu state stays in guest RAM between calls,
// so a sequence of calls acts like successive frames.
class MenuInput : public TestModeTest {
 protected:
  MenuInput() {
    board.read_value = kOpen;
    // Distinct values in every register, so that a change shows.
    for (u32 i = 1; i < 32; ++i) set32(static_cast<Reg>(i), 0x01010101u * i);
    // The loop above also filled sp and ra, so their real values have to be set after it.
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  // One call of `fn` with input word 0 = w0 and word 1 = w1; the registers must be kept but
  // `changed`.
  void call_with(GuestFn fn, u32 w0, u32 w1, std::initializer_list<Reg> changed, const char* what = "") {
    // One reply is queued for each word. The check for exactly two reads also makes sure that no
    // reply is left over to shift the input of the next call.
    board.reply(kRegInput0Video, w0);
    board.reply(kRegInput1SoundReset, w1);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(fn);
    ASSERT_FALSE(r.fault) << what;
    EXPECT_EQ(r.returned_to, kCaller) << what;
    EXPECT_TRUE(kept_but(before, ctx.gpr, changed)) << what;
    // Each input word read once.
    u32 reads = 0;
    for (const Access& a : r.accesses) reads += a.kind == 'r' ? 1 : 0;
    EXPECT_EQ(reads, 2u) << what;
  }
  auto value() { return peek32(kMenuValue).as<s32>(); }
};

TEST_F(MenuInput, TheButtonRoutinePostsAFreshPressOnce) {
  struct Frame {
    const char* name;
    u32 w0, w1, a1;
    u32 command;
    u32 held;
  };
  // The rows build on each other through the held flag. While it is 1 a further button posts
  // nothing, so D has to wait until a row with just the direction bits 6 and 7 has cleared the
  // flag. Either player's buttons count, and a press with a1 = 0 still posts, replacing D with 0.
  const Frame frames[] = {
      {"fresh press of button 0, a1 = C", 0xfffffffe, kOpen, kCommandC, kCommandC, 1},
      {"the same press, a1 = D", 0xfffffffe, kOpen, kCommandD, kCommandC, 1},
      {"a second button added", 0xfffffffc, kOpen, kCommandD, kCommandC, 1},
      {"directions are no buttons", 0xffffff3f, kOpen, kCommandD, kCommandC, 0},
      {"player 2's button 5, a1 = D", kOpen, 0xffffffdf, kCommandD, kCommandD, 1},
      {"all released", kOpen, kOpen, kCommandC, kCommandD, 0},
      {"a press with a1 = 0", 0xfffffff7, kOpen, 0, 0, 1},
      {"held, a1 = C", 0xfffffff7, kOpen, kCommandC, 0, 1},
  };
  poke32(kMenuButtonHeld, 0);
  // A value that no row uses, so the first press must be seen to overwrite it.
  poke32(kMenuCommand, 0x1234);
  for (const Frame& f : frames) {
    set32(R::a1, f.a1);
    call_with(func_8801fba8, f.w0, f.w1, {R::t2, R::t3, R::at}, f.name);
    EXPECT_EQ(peek32(kMenuCommand), f.command) << f.name;
    EXPECT_EQ(peek32(kMenuButtonHeld), f.held) << f.name;
  }
}

TEST_F(MenuInput, TheListCursorMovesOnceThenEverySixteenthCall) {
  const std::initializer_list<Reg> changed = {R::t2, R::t3, R::t4, R::t5, R::t6, R::at};
  poke32(kMenuValue, 0);
  poke32(kMenuRepeatCount, 0);
  // The number of entries: the cursor runs from 0 to 4.
  set32(R::a0, 5);
  // The cursor moves when the repeat counter is 0, and the counter wraps after 16 calls, so moves
  // fall on calls 1, 17, 33 and 49. Call 65 would move again, but the cursor is already on the
  // last entry, 4.
  for (u32 call = 1; call <= 70; ++call) {
    call_with(func_880204f0, 0xffffff7f, kOpen, changed);
    const s32 expected = call < 17 ? 1 : call < 33 ? 2 : call < 49 ? 3 : 4;
    ASSERT_EQ(value(), expected) << "call " << call;
  }
  // Released: the counter restarts, so the next press moves at once; both directions step back.
  call_with(func_880204f0, kOpen, kOpen, changed);
  EXPECT_EQ(peek32(kMenuRepeatCount), 0u);
  // Bits 6 and 7 are both down here. Back wins, so the cursor goes from 4 to 3.
  call_with(func_880204f0, 0xffffff3f, kOpen, changed);
  EXPECT_EQ(value(), 3);
  EXPECT_EQ(peek32(kMenuRepeatCount), 1u);
  // Back stops at 0 (bit 6 from player 2's word).
  poke32(kMenuValue, 0);
  poke32(kMenuRepeatCount, 0);
  call_with(func_880204f0, kOpen, 0xffffffbf, changed);
  EXPECT_EQ(value(), 0);
}

TEST_F(MenuInput, TheValueInputWrapsAndMarksTheValueChanged) {
  const std::initializer_list<Reg> changed = {R::t2, R::t3, R::t4, R::t5, R::t6, R::at};
  struct Step {
    const char* name;
    s32 from;
    u32 w0;
    u32 repeat;  // menu_repeat_count before
    s32 to;
    u8 changed;
  };
  // With a range of 1 to 9, forward from 9 gives 1 and back from 1 gives 9. In the fourth row the
  // counter is at 5, so the value stays at 4, yet the change mark is still set because a direction
  // is down. Button 0 in the last row is no direction, so nothing is marked.
  const Step steps[] = {
      {"forward from the maximum", 9, 0xffffff7f, 0, 1, 1},
      {"back from the minimum", 1, 0xffffffbf, 0, 9, 1},
      {"forward inside", 4, 0xffffff7f, 0, 5, 1},
      {"held back by the repeat", 4, 0xffffff7f, 5, 4, 1},
      {"nothing pressed", 4, 0xfffffffe, 5, 4, 0},
  };
  set32(R::a0, 9);
  set32(R::a2, 1);
  for (const Step& s : steps) {
    poke32(kMenuValue, static_cast<u32>(s.from));
    poke32(kMenuRepeatCount, s.repeat);
    poke8(kMenuValueChanged, 0);
    call_with(func_88020594, s.w0, kOpen, changed, s.name);
    EXPECT_EQ(value(), s.to) << s.name;
    EXPECT_EQ(peek8(kMenuValueChanged), s.changed) << s.name;
    // A held direction advances the counter modulo 16, for instance from 5 to 6. Without a
    // direction it goes back to 0.
    EXPECT_EQ(peek32(kMenuRepeatCount), s.changed ? (s.repeat + 1) & 15 : 0) << s.name;
  }
}

TEST_F(MenuInput, TheColourPhaseStepsThroughEightPhasesOfFourFrames) {
  struct Case {
    s32 phase;
    u32 next, offset;
  };
  // The counter runs from 0 to 31. The table offset is the new count divided by 4, rounded down,
  // times 2 bytes: 29 becomes 30, which gives 7 * 2 = 14, and 31 wraps to 0.
  for (const Case& c : {Case{31, 0, 0}, Case{3, 4, 2}, Case{7, 8, 4}, Case{29, 30, 14}}) {
    poke32(kMenuColourPhase, static_cast<u32>(c.phase));
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(func_88020008).fault);
    EXPECT_EQ(peek32(kMenuColourPhase), c.next) << c.phase;
    EXPECT_EQ(peek32(kMenuColourPointer), kMenuColourTable + c.offset) << c.phase;
    EXPECT_EQ(reg32(R::a0), c.offset) << c.phase;
    EXPECT_EQ(reg32(R::a1), kMenuColourTable + c.offset) << c.phase;
  }
}

TEST_F(MenuInput, LeavingASettingsPageTurnsThePresetOffAfterAnEditOnAGuardedPage) {
  stub(func_88020bdc);
  struct Case {
    const char* name;
    GuestFn guard;
    bool step;  // a value step before the leave
    s32 word7;
    u8 changed;
  };
  // Word 7 starts at 12 from valid_settings(). It becomes 0 only with the guard on and a change
  // marked, and the mark is then cleared. Without the guard both the 12 and the mark stay.
  const Case cases[] = {
      {"guarded, after a step", func_8801ecfc, true, 0, 0},
      {"guarded, no step", func_8801ecfc, false, 12, 0},
      {"not guarded, after a step", func_8801ecf0, true, 12, 1},
  };
  for (const Case& c : cases) {
    Settings block = valid_settings();
    poke_settings(block);
    poke8(kMenuValueChanged, 0);
    set32(R::ra, kCaller);
    ASSERT_FALSE(run(c.guard).fault) << c.name;
    if (c.guard == func_8801ecfc) { EXPECT_EQ(reg(R::v1), 1u) << c.name; }
    EXPECT_EQ(peek8(kPresetGuard), c.guard == func_8801ecfc ? 1 : 0) << c.name;
    if (c.step) {
      poke32(kMenuValue, 3);
      // With the repeat counter at 0 the step is taken at once, from 3 to 4, and sets the change
      // mark that the leave routine looks at.
      poke32(kMenuRepeatCount, 0);
      set32(R::a0, 9);
      set32(R::a2, 1);
      board.reply(kRegInput0Video, 0xffffff7f);
      board.reply(kRegInput1SoundReset, kOpen);
      ASSERT_FALSE(run(func_88020594).fault) << c.name;
    }
    // The log also holds the saves of earlier cases, so the check is for one more than before. The
    // leave saves in every case, edited or not.
    const std::size_t saves = calls_of(func_88020bdc).size();
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(func_8801ed0c);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
    EXPECT_EQ(calls_of(func_88020bdc).size(), saves + 1) << c.name;
    block[7] = c.word7;
    // The whole block is compared, so a leave that touched any word other than 7 would fail here.
    EXPECT_EQ(settings(), block) << c.name;
    EXPECT_EQ(peek8(kMenuValueChanged), c.changed) << c.name;
  }
}

}  // namespace
