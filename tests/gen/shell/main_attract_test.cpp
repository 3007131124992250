// The main program's attract cycle and title loop, frame by frame, with recorders for every
// routine they call except the volume senders (whose sync-word sender is recorded): the input
// words queued per frame, and the loops ended by the vertical-blank recorder after the frames a
// test needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_main_attract_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using Names = std::vector<std::string>;

constexpr u32 kStack = 0x88087258;
constexpr u32 kFreePlay = kSettings + 0x00;
constexpr u32 kVolumeSetting = kSettings + 0x10;
constexpr u32 kUp = 1u << 6;
constexpr u32 kStart = 1u << 10;
constexpr u32 kFirstRunFlag = 0x88040dcc;

class MainLoops : public GuestTest {
 protected:
  Names order;  // the calls made, by name
  std::vector<int> list_frames;  // frames in which the record-list screens ran
  std::vector<u32> levels;  // control words of the volume levels sent
  int frame = 0;  // vertical blanks so far
  int stop_after = 1000;  // the blank after this many frames ends the run
  bool stop_at_title = false;  // the title's rotation effect start ends the run
  std::function<u32(int)> held = [](int) { return 0u; };  // controls held on player 1's side
  std::function<void(int)> during = [](int) {};  // the attract sequence step's or the join step's doing

  void SetUp() override {
    board.read_value = 0xffffffff;  // nothing pressed, every switch off
    const std::pair<GuestFn, const char*> recorded[] = {
        {func_8802c8b0, "page"},     {func_880237c8, "setup"},  {func_8802c8ec, "flip"},
        {func_8802c580, "switch"},   {func_8802c5c0, "restart"}, {func_8802c5e0, "audit"},
        {func_88021048, "effect"},   {func_8802a1bc, "reset"},   {func_88025910, "order"},
        {func_8802c64c, "setting"},  {func_88024c48, "poll"},    {func_88023e50, "overlay"},
        {func_8802331c, "status"},   {func_88022c48, "new game"}, {func_8802be8c, "picture"},
    };
    for (const auto& [fn, name] : recorded) {
      stub(fn, [this, name = std::string(name)](Context&) { order.push_back(name); });
    }
    stub(func_88012614, [this](Context& c) {
      order.push_back("blank");
      if (frame++ == stop_after) {
        c.gpr[R::ra] = 0;  // never comes back: the run ends
        return;
      }
      board.reply(kRegInput0Video, ~held(frame));
    });
    stub(func_88023850, [this](Context&) {
      order.push_back("sequence");
      during(frame);
    });
    stub(func_88023f1c, [this](Context&) {
      order.push_back("join");
      during(frame);
    });
    stub(func_88026cf8, [this](Context&) {
      order.push_back("lists");
      list_frames.push_back(frame);
    });
    stub(func_88003e08, [this](Context& c) { order.push_back("sound " + std::to_string(c.gpr[R::a0])); });
    stub(func_88003fb8, [this](Context& c) { levels.push_back(static_cast<u32>(c.gpr[R::a0])); });
    stub(func_88020ea0, [this](Context& c) {
      order.push_back("rotation");
      if (stop_at_title) c.gpr[R::ra] = 0;
    });
    stub(func_88022d10, [this](Context& c) {  // the selection loop's first step ends the run
      order.push_back("selection");
      c.gpr[R::ra] = 0;
    });
    poke32(kVolumeSetting, 128);
    poke8(kFirstRunFlag, 1);  // a restart, not a power-on
  }

  Result enter(GuestFn fn, Mode mode = Mode::Alone) {
    set32(R::sp, kStack);
    set32(R::ra, 0x88000300);
    ctx.continuation = nullptr;  // left by a run before
    const Result result = run(fn, mode);
    EXPECT_FALSE(result.fault);
    return result;
  }

  int count(const std::string& name) const { return static_cast<int>(std::count(order.begin(), order.end(), name)); }
};

// The control word of volume level v as the sync-word sender gets it.
constexpr u32 level_word(u32 v) { return (v << 8) | (v ^ 0xff); }

// ---- Attract cycle ------------------------------------------------------------------------

using MainAttract = MainLoops;

TEST_F(MainAttract, FromEitherEntryTheCycleMakesTheSameCallsAndEndsAtTheTitle) {
  // A credit that arrives during the third frame ends the wait at that frame's test.
  during = [this](int f) {
    if (f == 3) poke32(kCreditCount, 1);
  };
  const Result alone = enter(func_8802ad28);
  EXPECT_EQ(alone.continuation, func_8802af78);
  EXPECT_EQ(frame, 3);
  const Names frame_calls = {"blank", "flip", "switch", "restart", "audit", "sequence"};
  Names expected = {"page", "setup"};
  for (int f = 0; f < 3; ++f) expected.insert(expected.end(), frame_calls.begin(), frame_calls.end());
  expected.insert(expected.end(), {"order", "sound 0"});
  EXPECT_EQ(order, expected);

  // The same from the attract-cycle entry running on into the title, and from the whole routine's
  // head, both stopped when the title starts its rotation effect.
  stop_at_title = true;
  Names runs[2];
  for (int i = 0; i < 2; ++i) {
    order.clear();
    frame = 0;
    poke32(kCreditCount, 0);
    enter(i == 0 ? func_8802ad28 : func_8802aa24, Mode::Trampoline);
    runs[i] = order;
  }
  expected.insert(expected.end(), {"setting", "rotation"});
  EXPECT_EQ(runs[0], expected);
  // The head of a restart with nothing pending sends the volume setting and loads the picture.
  Names from_head = {"setting", "picture"};
  from_head.insert(from_head.end(), expected.begin(), expected.end());
  EXPECT_EQ(runs[1], from_head);
}

TEST_F(MainAttract, HeldCreditsSkipTheLoopButNotTheClosingStores) {
  struct Case {
    const char* name;
    u32 free_play, credits, units;
    bool loop;
  };
  const Case cases[] = {
      {"credits held", 0, 2, 0, false},
      {"service word held", 0, 0, 5, false},
      {"nothing held", 0, 0, 0, true},
      {"free play ignores credits", 1, 2, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    levels.clear();
    frame = 0;
    stop_after = 1;
    poke32(kFreePlay, c.free_play);
    poke32(kCreditCount, c.credits);
    poke32(kUnitsLeft, c.units);
    poke32(kLadderPosition, 7);
    poke16(kListInputGuard, 9);
    poke8(kShellSoundLatch, 2);
    poke8(kImageShadowDark, 1);
    poke8(kPlayerShellBlocks + kColourPairIndex, 3);
    poke8(kPlayer2ShellBlock + kColourPairIndex, 4);
    poke8(kRandomModeOnly, 0);
    poke8(kSoundDisable, 1);
    const Result r = enter(func_8802ad28);
    EXPECT_EQ(peek32(kLadderPosition), 0u);
    EXPECT_EQ(peek8(kShellSoundLatch), 0);
    if (c.loop) {
      EXPECT_EQ(r.continuation, nullptr);  // still waiting when the run was stopped
      EXPECT_EQ(count("setup"), 1);
      EXPECT_EQ(levels, std::vector<u32>{level_word(127)});
      continue;
    }
    EXPECT_EQ(r.continuation, func_8802af78);
    EXPECT_EQ(order, (Names{"page", "order", "sound 0"}));
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(peek16(kListInputGuard), 0u);
    EXPECT_EQ(peek8(kImageShadowDark), 0);
    EXPECT_EQ(peek8(kPlayerShellBlocks + kColourPairIndex), 0xff);
    EXPECT_EQ(peek8(kPlayer2ShellBlock + kColourPairIndex), 0xff);
    EXPECT_EQ(peek8(kSoundDisable), 0);
  }
}

TEST_F(MainAttract, InFreePlayOnlyANewStartPressLeaves) {
  // Start is held from the loop before (the latch has it) until frame 3; pressed anew at frame 5.
  poke32(kFreePlay, 1);
  poke32(kFrontInputLatch, kStart);
  held = [](int f) { return f <= 3 || f >= 5 ? kStart : 0u; };
  const Result r = enter(func_8802ad28);
  EXPECT_EQ(r.continuation, func_8802af78);
  EXPECT_EQ(frame, 5);
  EXPECT_EQ(peek32(kFrontInputLatch), kStart);
}

TEST_F(MainAttract, TheRecordListKeyCountsOncePerPressAndNotWhileGuarded) {
  // The guard set to 20 in one frame counts down in the 20 frames after it, without looking at
  // the key; the next frame tests it again.
  struct Case {
    const char* name;
    std::function<bool(int)> up;  // the key held in frame f
    std::vector<int> runs;
  };
  const Case cases[] = {
      {"held down", [](int) { return true; }, {1}},
      {"pressed again at the guard's last frame", [](int f) { return f == 1 || f == 21; }, {1}},
      {"pressed again as the guard reaches 0", [](int f) { return f == 1 || f == 22; }, {1, 22}},
      {"pressed during the guard and held past it", [](int f) { return f == 1 || (f >= 10 && f <= 30); }, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    list_frames.clear();
    frame = 0;
    stop_after = 30;
    poke32(kFrontInputLatch, 0);
    held = [&c](int f) { return c.up(f) ? kUp : 0u; };
    enter(func_8802ad28);
    EXPECT_EQ(list_frames, c.runs);
    EXPECT_EQ(count("reset"), static_cast<int>(c.runs.size()));
  }
}

TEST_F(MainAttract, TheExitTestSeesThePressesTheRecordListScreensLeave) {
  // In free play: up and start pressed together; the screens rewrite the word they were given.
  struct Case {
    const char* name;
    u32 left;  // mode_key_bits after the screens
    bool leaves;
  };
  const Case cases[] = {{"start taken away", kUp, false}, {"start kept", kUp | kStart, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    frame = 0;
    stop_after = 1;
    poke32(kFreePlay, 1);
    poke32(kFrontInputLatch, 0);
    held = [](int) { return kUp | kStart; };
    stub(func_88026cf8, [this, &c](Context&) {
      EXPECT_EQ(peek32(kModeKeyBits), kUp | kStart);
      poke32(kModeKeyBits, c.left);
    });
    stub(func_8802a1bc, [this](Context&) { EXPECT_EQ(peek16(kListInputGuard), 20u); });
    const Result r = enter(func_8802ad28);
    EXPECT_EQ(r.continuation, c.leaves ? func_8802af78 : nullptr);
  }
}

TEST_F(MainAttract, ThePreparationStartsTheAttractSoundUnlessADemonstrationHasJustEnded) {
  struct Case {
    const char* name;
    u8 demo;
    u32 switches;
    std::vector<u32> levels;  // sent in the preparation and the first six frames
    u16 target, phase;
    u8 wrapped;
  };
  // The sequence step turns the ramp on; from the second frame it steps every fourth frame.
  const Case cases[] = {
      {"switch off: level 255, then the ramp", 0, 0xffffffff,
       {level_word(127), level_word(127), level_word(126)}, 253, 0, 0},
      {"switch on: level 0 once, the ramp never steps", 0, 0xfffffffb, {level_word(0)}, 0, 0, 0},
      {"after a demonstration: levels as they were", 1, 0xffffffff, {}, 100, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    levels.clear();
    frame = 0;
    stop_after = 6;
    poke8(kRandomModeOnly, c.demo);
    poke16(kVolumeTarget, 100);
    poke16(kVolumeSent, 100);
    poke16(kVolumeRampPhase, 3);
    poke8(kVolumeRampEnable, 0);
    poke8(kAttractListWrapped, 1);
    poke8(kAttractLoopClear, 1);
    board.replies.clear();
    board.reply(kRegDipSwitches, c.switches);
    during = [this, &c](int) {
      if (c.demo == 0) poke8(kVolumeRampEnable, 1);
    };
    enter(func_8802ad28);
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(peek16(kVolumeTarget), c.target);
    EXPECT_EQ(peek16(kVolumeRampPhase), c.phase);
    EXPECT_EQ(peek8(kAttractListWrapped), c.wrapped);
    EXPECT_EQ(peek8(kRandomModeOnly), 0);
    EXPECT_EQ(peek8(kAttractLoopClear), 0);
  }
}

// ---- Title loop ---------------------------------------------------------------------------

using MainTitle = MainLoops;

TEST_F(MainTitle, InFreePlayNobodyJoiningFallsBackAfter601Frames) {
  poke32(kFreePlay, 1);
  const Result r = enter(func_8802af78);
  EXPECT_EQ(r.continuation, func_8802ad28);
  EXPECT_EQ(frame, 601);
  EXPECT_EQ(peek32(kNameEntryTimer), 0u);
  EXPECT_EQ(peek16(kVolumeRampPhase), 0xffff);
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(Names(order.begin(), order.begin() + 4), (Names{"setting", "rotation", "sound 1360", "poll"}));
  EXPECT_EQ(count("join"), 601);
  EXPECT_EQ(count("status"), 601);

  // Inside the whole routine the fall-back runs the attract cycle again.
  // (a start press in the first frame ends the attract loop before the title).
  order.clear();
  frame = 0;
  stop_after = 1 + 601;
  held = [](int f) { return f == 1 ? kStart : 0u; };
  enter(func_8802aa24);
  EXPECT_EQ(count("page"), 2);
  EXPECT_EQ(order.back(), "blank");
}

TEST_F(MainTitle, WithoutFreePlayTheLossOfTheCreditsFallsBack) {
  // The credits go in the third frame, but the service word, set in the second, holds the loop
  // until the fifth.
  poke32(kCreditCount, 1);
  during = [this](int f) {
    if (f == 2) poke32(kUnitsLeft, 1);
    if (f == 3) poke32(kCreditCount, 0);
    if (f == 5) poke32(kUnitsLeft, 0);
  };
  const Result r = enter(func_8802af78);
  EXPECT_EQ(r.continuation, func_8802ad28);
  EXPECT_EQ(frame, 5);
}

TEST_F(MainTitle, SoundNineGoesOutOnceAndOnlyWithoutTheRotationEffect) {
  // The effect runs for the first three frames (its frame step ends it in the third).
  poke32(kCreditCount, 1);
  poke32(kRotationEffectActive, 1);
  stub(func_88021048, [this](Context&) {
    order.push_back("effect");
    if (frame == 3) poke32(kRotationEffectActive, 0);
  });
  stop_after = 8;
  enter(func_8802af78);
  EXPECT_EQ(count("effect"), 3);
  EXPECT_EQ(count("sound 9"), 1);
  const auto nine = std::find(order.begin(), order.end(), "sound 9");
  EXPECT_EQ(std::count(order.begin(), nine, "blank"), 4);  // in the fourth frame
  EXPECT_EQ(peek8(kShellSoundLatch), 2);
}

TEST_F(MainTitle, AJoinStartsTheNewGameAndTheSelection) {
  struct Case {
    const char* name;
    u32 block;
  };
  const Case cases[] = {{"player 1", kPlayerShellBlocks}, {"player 2", kPlayer2ShellBlock}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    frame = 0;
    poke32(kCreditCount, 1);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 0);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, 0);
    during = [this, &c](int f) {
      if (f == 2) poke16(c.block + kShellPlayerJoined, 1);
    };
    enter(func_8802af78);
    EXPECT_EQ(frame, 2);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(Names(order.end() - 2, order.end()), (Names{"new game", "selection"}));
    EXPECT_EQ(count("new game"), 1);
  }
}

TEST_F(MainTitle, TheRecordListKeyIsGuardedFor60FramesWithoutTheReset) {
  struct Case {
    const char* name;
    int second;
    std::vector<int> runs;
  };
  const Case cases[] = {{"at the guard's last frame", 61, {1}}, {"as the guard reaches 0", 62, {1, 62}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    list_frames.clear();
    frame = 0;
    stop_after = 70;
    poke32(kCreditCount, 1);
    poke32(kFrontInputLatch, 0);
    held = [&c](int f) { return f == 1 || f == c.second ? kUp : 0u; };
    enter(func_8802af78);
    EXPECT_EQ(list_frames, c.runs);
    EXPECT_EQ(count("reset"), 0);
  }
}

TEST_F(MainTitle, TheBusyWaitIsGuestTimeWithServicePoints) {
  stop_after = 0;
  ctx.next_event_cycle = ctx.cycles + 100000;
  const Result r = enter(func_8802af78);
  EXPECT_NE(std::find(r.service_pcs.begin(), r.service_pcs.end(), 0x8802af84u), r.service_pcs.end());
  ASSERT_EQ(calls_of(func_8802c64c).size(), 1u);
  EXPECT_EQ(calls_of(func_8802c64c)[0].reg(R::a0), 0u);
  EXPECT_EQ(calls_of(func_88020ea0)[0].reg(R::s4), 2u);
}

}  // namespace
