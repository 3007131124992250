// The main program's selection loop and fight hand-over, entered through the head on a
// selection request, against recorders of every step (the vertical-blank recorder counts the
// frames and ends the run after the ones a test needs): the order of a frame's calls, the choice
// timer, the hold countdown, the per-frame counters, the reset after a second player joins, the
// way out when a stream is done, the glyph code run in place by local calls, and the hand-over's
// control words, fight bytes, sound, glyphs and jump to the fight.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "tests/gen/shell/main_fixture.h"

namespace shell_main_select_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::main_test;
using R = kit::Cpu;

// Enters the main program with a selection request set, so the head goes on to the selection loop,
// whose steps are recorders. select(n) starts a run; the vertical-blank recorder counts frames,
// opens a call list for each and ends the run at blank n + 1, unless the loop leaves first for the
// fight at func_88000398. The head and the set-up step run before the first frame, so tests use
// the at_set_up and at_frame hooks for values that must be in place after them. The hand-over
// tests let the loop leave after one frame and check the words prepared for the fight.
constexpr u32 kP1 = kPlayerShellBlocks;
constexpr u32 kP2 = kPlayer2ShellBlock;

// select() does not reset frame, frame_calls or order. A test that runs it again must clear the
// first two itself, or the first blank would already be past the limit and end the run.
class ShellMainSelection : public MainProgramTest {
 protected:
  int frames = 1;  // frames to run before the next vertical blank ends the run
  int frame = 0;
  std::vector<Order> frame_calls;  // the calls of each frame, the vertical-blank wait first
  std::function<void(int)> at_frame;  // run at the start of frame n (from 1), before its work
  std::function<void()> at_set_up;  // the selection set-up step's effect, after its timer of 1500

  void SetUp() override {
    for (const auto& [fn, name] : std::initializer_list<std::pair<GuestFn, const char*>>{
             {func_8802c64c, "volume"}, {func_8802be8c, "picture"}, {func_8802c8b0, "page"}}) {
      record(fn, name);
    }
    record(func_88022d10, "set-up", [this](Context&) {
      poke16(kSelectTimer, 1500);
      if (at_set_up) at_set_up();
    });
    // record() logs the name, runs this effect and then asks stop_when, so the count is already up
    // when the limit is tested. at_frame is skipped at the blank that ends the run, which leaves
    // guest memory as the last full frame left it.
    record(func_88012614, "vblank", [this](Context&) {
      frame += 1;
      frame_calls.emplace_back();
      if (at_frame && frame <= frames) at_frame(frame);
    });
    const std::pair<GuestFn, const char*> plain[] = {
        {func_88025dcc, "flags"},   {func_8802c8ec, "flip"},     {func_88023f1c, "join"},
        {func_8802c580, "switch"},  {func_8802c5c0, "restart"},  {func_88024ea0, "decode"},
        {func_8802bee4, "backdrop"}, {func_8802a6b8, "column"},  {func_8802c0e4, "texts"},
        {func_88025a18, "counters"}, {func_88025c2c, "colour"},  {func_88025e0c, "marks"},
        {func_8802c1a8, "digit"},   {func_88025034, "centre"},   {func_88021048, "rotation"},
        {func_880125d4, "flush"},   {func_88024c48, "poll"},     {func_88024fe4, "skip"},
        {func_88025ac8, "marker"},  {func_8802b3f0, "glyph entry"}, {func_8802b55c, "copy entry"},
    };
    for (const auto& [fn, name] : plain) record(fn, name);
    // The per-player steps, with the player their t9 names.
    const std::pair<GuestFn, const char*> per_player[] = {
        {func_88024a00, "step"}, {func_8802419c, "panel"}, {func_880244fc, "strip"}};
    for (const auto& [fn, name] : per_player) {
      record(fn, name, [this](Context& c) {
        const u32 t9 = static_cast<u32>(c.gpr[R::t9]);
        order.back() += t9 == kP1 ? " 1" : t9 == kP2 ? " 2" : " ?";
      });
    }
    record(func_88003e08, "sound", [this](Context& c) { order.back() += " " + std::to_string(c.gpr[R::a0]); });
    stop_when = [this](Context&, const std::string& name) {
      // Takes the entry from `order` rather than `name` to keep an added player or sound number.
      // Calls before the first blank belong to no frame and are left out; the blank itself is
      // logged in `order` alone.
      if (!frame_calls.empty() && name != "vblank") frame_calls.back().push_back(order.back());
      return name == "vblank" && frame > frames;
    };
    poke8(kFirstRunFlag, 1);
    poke16(kSelectRequest, 1);
    // With both choices fixed a frame leaves out "digit" and does not reload kChoiceHoldTimer with
    // 10, as it does while a choice is open.
    poke16(kP1 + kChoiceFixed, 1);
    poke16(kP2 + kChoiceFixed, 1);
  }

  // Runs the selection loop for `n` frames (or until it hands over) and returns the result.
  harness::Result select(int n) {
    frames = n;
    return enter(func_8802aa24);
  }
  bool called_in(int n, const std::string& name) {
    const Order& calls = frame_calls.at(static_cast<std::size_t>(n - 1));
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
};

// ---- Selection loop -----------------------------------------------------------------------

TEST_F(ShellMainSelection, AFrameRunsTheStepsInOrder) {
  struct Case {
    const char* name;
    u16 fixed2;
    u32 rotation;
    Order extra;  // between the colour marks and the flush
  };
  const Case cases[] = {
      {"both choices fixed", 1, 0, {"centre"}},
      {"a choice open, the effect running", 0, 1, {"digit", "centre", "rotation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame = 0;
    frame_calls.clear();
    poke16(kP2 + kChoiceFixed, c.fixed2);
    poke32(kRotationEffectActive, c.rotation);
    poke16(kChoiceHoldTimer, 3);
    poke8(kAttractListWrapped, 1);
    const harness::Result r = select(1);
    EXPECT_EQ(r.returned_to, kStopped);
    // The names before the first "vblank" run once, ahead of the loop, so "flags" does not come
    // again before the closing blank.
    Order expected = {"volume", "picture", "page", "set-up", "flags", "vblank", "flip", "join", "switch",
                      "restart", "decode", "step 1", "step 2", "backdrop", "column", "panel 1", "panel 2",
                      "strip 1", "strip 2", "texts", "counters", "colour", "marks"};
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    for (const char* name : {"flush", "poll", "skip", "vblank"}) expected.push_back(name);
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(peek8(kAttractListWrapped), 0u);
    EXPECT_EQ(peek16(kChoiceHoldTimer), c.fixed2 == 0 ? 10u : 3u);
  }
}

// The frame that starts with the timer at 0 is the one that runs out: it sets the time-up byte and
// both buttons, leaves out flush, poll and skip, and puts the timer at -1, where it stays. From 2
// that is frame 3.
TEST_F(ShellMainSelection, TheFrameInWhichTheTimerRunsOutPressesBothButtonsInsteadOfPolling) {
  at_set_up = [this] { poke16(kSelectTimer, 2); };
  std::vector<s16> timer;  // at the end of each frame
  at_frame = [this, &timer](int n) {
    // The value at the start of frame n is what frame n - 1 left, so frame 1 gives none and the
    // last value is read after the run.
    if (n > 1) timer.push_back(static_cast<s16>(peek16(kSelectTimer)));
    poke16(kP1 + kButtonPressed, 0);
    poke16(kP2 + kButtonPressed, 0);
  };
  select(5);
  timer.push_back(static_cast<s16>(peek16(kSelectTimer)));
  EXPECT_EQ(timer, (std::vector<s16>{1, 0, -1, -1, -1}));
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const bool polled = n != 3;
    EXPECT_EQ(called_in(n, "flush"), polled);
    EXPECT_EQ(called_in(n, "poll"), polled);
    EXPECT_EQ(called_in(n, "skip"), polled);
  }
  EXPECT_EQ(peek8(kSelectTimeUp), 1u);
  // Set in frame 3 and not again: the recorder cleared them at frame 4 and 5.
  EXPECT_EQ(peek16(kP1 + kButtonPressed), 0u);
  frame_calls.clear();
  frame = 0;
  poke8(kSelectTimeUp, 0);
  at_frame = nullptr;
  // The first run clears the buttons as each frame starts, so its end cannot show the press. Here
  // a timer of 0 makes frame 1 run out, and the buttons are read right after it.
  at_set_up = [this] { poke16(kSelectTimer, 0); };
  select(1);
  EXPECT_EQ(peek16(kP1 + kButtonPressed), 1u);
  EXPECT_EQ(peek16(kP2 + kButtonPressed), 1u);
  EXPECT_EQ(peek8(kSelectTimeUp), 1u);
  EXPECT_EQ(static_cast<s16>(peek16(kSelectTimer)), -1);
}

// The countdown needs both kAnimStep words at 10. When the joined words add up to 2, a glyph other
// than 0 must also stand at x 160. The sum decides, so 2 + 0 with glyphs at x 100 is held back
// just like two players. A timer of 0 stays 0.
TEST_F(ShellMainSelection, TheHoldCountsDownOnceBothPicturesHoldAndTheGlyphsRest) {
  struct Case {
    const char* name;
    s16 step1, step2;
    s16 joined1, joined2;
    u8 glyph1, glyph2;
    s16 x1, x2;
    s16 hold;
    s16 hold_after;
  };
  const Case cases[] = {
      {"one player, both holding", 10, 10, 1, 0, 0, 0, 0, 0, 5, 4},
      {"one player, a picture not holding", 10, 9, 1, 0, 0, 0, 0, 0, 5, 5},
      {"two players, glyphs at rest", 10, 10, 1, 1, 3, 4, 160, 160, 5, 4},
      {"two players, no glyphs", 10, 10, 1, 1, 0, 0, 10, 300, 5, 4},
      {"two players, a glyph moving", 10, 10, 1, 1, 3, 4, 160, 164, 5, 5},
      {"two players, glyph 0 anywhere", 10, 10, 1, 1, 0, 4, 30, 160, 5, 4},
      {"the hold at 0", 10, 10, 1, 0, 0, 0, 0, 0, 0, 0},
      {"joined words adding to 2 otherwise", 10, 10, 2, 0, 3, 4, 100, 100, 5, 5},
  };
  poke8(kStreamPlaying, 1);  // no glyph step
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame = 0;
    frame_calls.clear();
    at_frame = [this, c](int) {
      poke16(kP1 + kAnimStep, static_cast<u16>(c.step1));
      poke16(kP2 + kAnimStep, static_cast<u16>(c.step2));
      poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined1));
      poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.joined2));
      poke8(kSelectGlyph, c.glyph1);
      poke8(kSelectGlyph + 1, c.glyph2);
      poke16(kSelectGlyphX, static_cast<u16>(c.x1));
      poke16(kSelectGlyphX + 2, static_cast<u16>(c.x2));
      poke16(kChoiceHoldTimer, static_cast<u16>(c.hold));
    };
    select(1);
    EXPECT_EQ(static_cast<s16>(peek16(kChoiceHoldTimer)), c.hold_after);
  }
}

TEST_F(ShellMainSelection, ThePromptPhaseWrapsAndTheLockoutRunsDown) {
  at_set_up = [this] {
    poke32(kPromptPhase, 77);
    // Set from the set-up step because the head clears this byte on every entry.
    poke8(kInputLockoutTimer, 2);
  };
  std::vector<u32> phase, lockout;
  at_frame = [&](int n) {
    if (n == 1) return;
    phase.push_back(peek32(kPromptPhase));
    lockout.push_back(peek8(kInputLockoutTimer));
  };
  select(4);
  phase.push_back(peek32(kPromptPhase));
  lockout.push_back(peek8(kInputLockoutTimer));
  // 77 goes to 78, and 78 goes to 0. The lockout counts 2, 1, 0 and then stays, rather than
  // wrapping to 255.
  EXPECT_EQ(phase, (std::vector<u32>{78, 0, 1, 2}));
  EXPECT_EQ(lockout, (std::vector<u32>{1, 0, 0, 0}));
}

// The phase is a signed word of guest memory: any value below 78 just goes up by one (the largest
// word wraps to the most negative, as the guest's addition does); 78 and above start again at 0.
TEST_F(ShellMainSelection, ThePromptPhaseStepsAnyWordAsTheGuestDoes) {
  struct Case {
    u32 before, after;
  };
  // The results fit adding one first and then comparing the sum, as signed, with 78: 78 + 1 = 79
  // is above it and gives 0, while 0x7fffffff + 1 wraps to 0x80000000, which is negative and
  // stays. 0xfffffffb is -5 and becomes -4.
  const Case cases[] = {
      {0xfffffffbu, 0xfffffffcu}, {0xffffffffu, 0}, {78, 0}, {79, 0}, {0x7ffffffeu, 0},
      {0x7fffffffu, 0x80000000u}, {0x80000000u, 0x80000001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    frame = 0;
    frame_calls.clear();
    at_set_up = [this, &c] { poke32(kPromptPhase, c.before); };
    select(1);
    EXPECT_EQ(peek32(kPromptPhase), c.after);
  }
}

// Frame 1 finds the joined mark and resets both players without leaving the loop. The reset does
// not clear kStreamDone, so frame 2 runs and then hands over.
TEST_F(ShellMainSelection, ASecondPlayerJoiningResetsBothPlayersForOneFrame) {
  at_frame = [this](int n) {
    if (n != 1) return;
    poke8(kJoinedPlayerMark, 2);
    poke16(kP1 + kStreamDone, 1);  // does not end this frame: the reset comes first
    for (const u32 block : {kP1, kP2}) {
      poke16(block + kStreamArmed, 1);
      poke32(block + kStreamState, 1);
      poke16(block + kChoiceFixed, 1);
      poke16(block + kShellPlayerJoined, 0);
      poke8(block + kStickMode, 2);
      poke16(block + kLeavingPanelX, 99);
      poke16(block + kPanelSideX, 99);
    }
    poke16(kP1 + kShellPlayerJoined, 1);
    poke32(kShellPictureOff, 1);
    poke32(kPlayer1FixedFirst, 1);
    poke32(kCentreAnimFrame, 41);
    poke16(kSelectTimer, 7);
  };
  const harness::Result r = select(2);
  EXPECT_EQ(r.continuation, &func_88000398);  // frame 2 found the stream done
  EXPECT_EQ(frame, 2);
  EXPECT_EQ(peek8(kJoinedPlayerMark), 0u);
  EXPECT_EQ(peek16(kCentreAnimDelay), 2u);
  EXPECT_EQ(peek32(kShellPictureOff), 0u);
  EXPECT_EQ(peek32(kPlayer1FixedFirst), 0u);
  EXPECT_EQ(peek32(kCentreAnimFrame), 0u);
  EXPECT_EQ(peek16(kSelectTimer), 1500u - 1);  // counted once in frame 2
  // Both panel words of a player get the same start. Player 1's -46 is stored as 0xffd2, hence the
  // signed reads.
  const s16 panel_x[2] = {-46, 240};
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const u32 block = p == 0 ? kP1 : kP2;
    EXPECT_EQ(peek16(block + kStreamArmed), 0u);
    EXPECT_EQ(peek32(block + kStreamState), 0u);
    EXPECT_EQ(peek16(block + kChoiceFixed), 0u);
    EXPECT_EQ(peek16(block + kShellPlayerJoined), 1u);
    EXPECT_EQ(peek8(block + kStickMode), 0u);
    EXPECT_EQ(static_cast<s16>(peek16(block + kLeavingPanelX)), panel_x[p]);
    EXPECT_EQ(static_cast<s16>(peek16(block + kPanelSideX)), panel_x[p]);
  }
}

TEST_F(ShellMainSelection, TheLoopLeavesWhenEitherStreamIsDone) {
  struct Case {
    u16 done1, done2;
    int frames;  // run before the hand-over
  };
  // frames is 1 where the loop hands over at the end of its first frame. With neither stream done,
  // the run goes through all three frames and ends at the fourth blank, so frame is 4.
  const Case cases[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.done1 << " " << c.done2);
    frame = 0;
    frame_calls.clear();
    poke16(kP1 + kStreamDone, c.done1);
    poke16(kP2 + kStreamDone, c.done2);
    const harness::Result r = select(3);
    if (c.frames == 1) {
      EXPECT_EQ(r.continuation, &func_88000398);
      EXPECT_EQ(frame, 1);
    } else {
      EXPECT_EQ(r.returned_to, kStopped);
      EXPECT_EQ(frame, 4);
    }
  }
}

// The index table maps player 1's glyph 3 to tile 0 at bank offset 0x100 and player 2's glyph 5 to
// tile 1 at 0x1000. In one frame the x words go from -20 to -7 and from 300 to 292, that is 13 to
// the right and 8 to the left, and the tiles are drawn for the new positions.
TEST_F(ShellMainSelection, TheGlyphCodeRunsInPlaceByLocalCalls) {
  constexpr u32 kBank = 0x88600000;
  poke32(kGlyphBank, kBank);
  poke8(kGlyphIndexTable + 3, 0);
  poke8(kGlyphIndexTable + 5, 1);
  // Big-endian tile offsets 0x100 and 0x1000, each tile 30 rows of 40 pixels.
  write_bytes(kBank + 12, {0, 0, 1, 0, 0, 0, 0x10, 0});
  // A tile's pixels start 8 bytes into it. Tile 0 has one colour; tile 1 numbers its pixels from
  // 0x2000, so a wrong row or column would read a different value.
  for (u32 i = 0; i < 1200; ++i) {
    poke16(kBank + 0x100 + 8 + 2 * i, 0x1111);
    poke16(kBank + 0x1000 + 8 + 2 * i, static_cast<u16>(0x2000 + i));
  }
  poke32(kMarkerColours, 0x12345678);
  poke32(kMarkerBank, 0x9abcdef0);
  at_set_up = [this] {
    poke16(kP1 + kShellPlayerJoined, 1);
    poke16(kP2 + kShellPlayerJoined, 1);
    poke8(kSelectGlyph, 3);
    poke8(kSelectGlyph + 1, 5);
    poke16(kSelectGlyphX, static_cast<u16>(-20));
    poke16(kSelectGlyphX + 2, 300);
  };
  service_everywhere();
  const harness::Result r = select(1);
  EXPECT_EQ(r.returned_to, kStopped);
  EXPECT_FALSE(called_in(1, "glyph entry"));
  EXPECT_FALSE(called_in(1, "copy entry"));
  ASSERT_EQ(calls_of(func_88025ac8).size(), 1u);
  const harness::Call& marker = calls_of(func_88025ac8)[0];
  EXPECT_EQ(marker.reg(R::v1), 292u);
  EXPECT_EQ(marker.reg(R::a0), 140u);
  EXPECT_EQ(marker.reg(R::gp), 0x12345678u);
  EXPECT_EQ(marker.reg(R::a2), kit::sx32(0x9abcdef0));
  EXPECT_EQ(static_cast<u32>(marker.reg(R::ra)), 0x8802b508u);
  EXPECT_EQ(static_cast<s16>(peek16(kSelectGlyphX)), -7);
  EXPECT_EQ(peek16(kSelectGlyphX + 2), 292u);
  // Player 1's glyph from x 0 at row 68, player 2's from x 272 at row 104.
  EXPECT_EQ(peek16(kFramePage0 + 68 * 640), 0x1111u);
  // A page row is 640 bytes, two per pixel. Player 2's left edge is 292 - 20 = 272, at byte 544.
  // Player 1's would be -7 - 20 = -27, but the tile is drawn whole from x 0: its last pixel is
  // found at row 29, column 39 (byte 78), whereas a tile cut at the screen edge would end at
  // column 12.
  EXPECT_EQ(peek16(kFramePage0 + 68 * 640 + 29 * 640 + 78), 0x1111u);
  EXPECT_EQ(peek16(kFramePage0 + 104 * 640 + 544), 0x2000u);
  EXPECT_EQ(peek16(kFramePage0 + 104 * 640 + 544 + 29 * 640 + 78), 0x2000u + 1199);
  // The service checks of the three local calls, in order, and no entry check of the separate
  // entries.
  std::vector<u32> local;
  for (const u32 pc : r.service_pcs) {
    // The two separate entries stay in the filter so that a pass through either would break the
    // comparison below.
    if (pc == 0x8802b240 || pc == 0x8802b470 || pc == 0x8802b4d0 || pc == 0x8802b3f0 || pc == 0x8802b55c) {
      local.push_back(pc);
    }
  }
  EXPECT_EQ(local, (std::vector<u32>{0x8802b240, 0x8802b470, 0x8802b4d0}));
}

// ---- Hand-over ----------------------------------------------------------------------------

class ShellMainHandOver : public ShellMainSelection {
 protected:
  // The base SetUp installs the recorders. In this table choices 1 and 11 both give id 6, so the
  // tests can reach that id by two choices. Player 1's finished stream makes the loop hand over
  // after one frame.
  void SetUp() override {
    ShellMainSelection::SetUp();
    // Character ids by choice.
    write_bytes(kCharacterIdTable, {3, 6, 7, 2, 0, 1, 4, 5, 8, 9, 10, 6});
    poke16(kP1 + kStreamDone, 1);
  }
  // The marks of player p in pairs 0 to 7.
  void marks(u32 player, std::vector<u8> bytes) {
    // The two players' marks alternate, two bytes a pair: for pair 6, player 1's is at offset 12
    // and player 2's at 13. Pairs past the end of the list keep what they had.
    for (u32 pair = 0; pair < bytes.size(); ++pair) poke8(kComboMarks + 2 * pair + player, bytes[pair]);
  }
  // Clears the log and the frame count itself, so it can run for row after row. The hand-over's
  // calls count towards the frame that left the loop, so the last call of frame 1 is the one
  // returned, which the tests expect to be the sound.
  std::string hand_over() {
    frame = 0;
    frame_calls.clear();
    order.clear();
    const harness::Result r = select(1);
    EXPECT_EQ(r.continuation, &func_88000398);
    return frame_calls.empty() || frame_calls[0].empty() ? "" : frame_calls[0].back();
  }
};

// A control word has the character id in its low byte, the colour pair index in the next, and 0x10
// in the top byte for a player who did not join. Id 6 becomes 10 for a joined player whose first
// six marks rise strictly from a nonzero one; the stored choice and the sound change with it.
TEST_F(ShellMainHandOver, TheChoicesBecomeControlWordsAndOneSound) {
  const std::vector<u8> rising = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    s16 choice1, choice2;
    s16 joined1, joined2;
    std::vector<u8> marks1, marks2;
    u32 word1, word2;
    s16 choice1_after;
    const char* sound;
    u8 six;  // the byte 0x8808dff4: either choice is 6
  };
  // Marks compare as signed bytes: 0x80 after 5 is -128, so that row falls. Choice 6 gives id 4,
  // so its rising marks change nothing; the byte at kShellCounterWord follows the choice, not the
  // id.
  const Case cases[] = {
      {"two players", 0, 2, 1, 1, {}, {}, 3, 7, 0, "sound 1416", 0},
      {"player 2 by the computer", 3, 4, 1, 0, {}, {}, 2, 0x10000000, 3, "sound 1416", 0},
      {"player 1 by the computer", 7, 9, 0, 1, {}, {}, 0x10000005, 9, 7, "sound 1416", 0},
      {"id 6 with rising marks", 1, 0, 1, 1, rising, {}, 10, 3, 10, "sound 1382", 0},
      {"id 6 by the computer keeps its marks", 0, 11, 1, 0, {}, rising, 3, 0x10000006, 0, "sound 1416", 0},
      {"id 6, a first mark of 0", 1, 0, 1, 1, {0, 1, 2, 3, 4, 5}, {}, 6, 3, 1, "sound 1416", 0},
      {"id 6, equal neighbours", 11, 0, 1, 1, {1, 2, 3, 3, 4, 5}, {}, 6, 3, 11, "sound 1416", 0},
      {"id 6, a falling last mark", 1, 0, 1, 1, {1, 2, 3, 4, 5, 0x80}, {}, 6, 3, 1, "sound 1416", 0},
      {"choice 6", 6, 0, 1, 1, rising, {}, 4, 3, 6, "sound 1416", 1},
      {"player 2's choice 6", 0, 6, 1, 0, {}, {}, 3, 0x10000004, 0, "sound 1416", 1},
      {"player 2's id 6 rising", 0, 11, 1, 1, {}, rising, 3, 10, 0, "sound 1382", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    marks(0, {0, 0, 0, 0, 0, 0, 0, 0});
    marks(1, {0, 0, 0, 0, 0, 0, 0, 0});
    marks(0, c.marks1);
    marks(1, c.marks2);
    poke16(kP1 + kPlayerChoice, static_cast<u16>(c.choice1));
    poke16(kP2 + kPlayerChoice, static_cast<u16>(c.choice2));
    poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.joined2));
    poke8(kP1 + kColourPairIndex, 0x21);
    // 0xfe has its top bit set: read as a signed byte it would spill ones into the upper half of
    // the control word.
    poke8(kP2 + kColourPairIndex, 0xfe);
    poke8(kShellCounterWord, 1);
    EXPECT_EQ(hand_over(), c.sound);
    EXPECT_EQ(peek32(kPlayer1Control), (c.word1 & 0xffff00ff) | 0x2100);
    EXPECT_EQ(peek32(kPlayer2Control), (c.word2 & 0xffff00ff) | 0xfe00);
    EXPECT_EQ(static_cast<s16>(peek16(kP1 + kPlayerChoice)), c.choice1_after);
    // kRollAvoid keeps player 1's choice from before the change of id: with choice 1 and rising
    // marks it holds 1 while kPlayerChoice holds 10.
    EXPECT_EQ(peek8(kP1 + kRollAvoid), static_cast<u8>(c.choice1));
    EXPECT_EQ(peek8(kShellCounterWord), c.six);
    EXPECT_EQ(peek8(kPlayerFightFlag), 1u);
  }
}

TEST_F(ShellMainHandOver, BothMarksOfPairsSixAndSevenSetTheFightBytesAndTheirSound) {
  struct Case {
    std::vector<u8> marks1, marks2;
    u8 byte6, byte7;
    const char* sound;
  };
  // A byte becomes 1 when both players' marks of its pair are nonzero, otherwise 0. Pair 6 decides
  // the sound before pair 7 does, and pair 7 before the rising marks: the last row's marks alone
  // would give 1382, but it plays 501.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 1}, 1, 1, "sound 1358"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1, 1}, 0, 1, "sound 501"},
      {{0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 1}, 1, 0, "sound 1358"},
      {{0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, "sound 1416"},
      // Rising marks that make the other form still give way to pair 7.
      {{1, 2, 3, 4, 5, 6, 0, 9}, {0, 0, 0, 0, 0, 0, 0, 9}, 0, 1, "sound 501"},
  };
  poke16(kP1 + kPlayerChoice, 1);  // id 6
  poke16(kP1 + kShellPlayerJoined, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    poke8(kShellMoveFlag, 7);
    poke8(kShellSequenceByte, 7);
    marks(0, c.marks1);
    marks(1, c.marks2);
    EXPECT_EQ(hand_over(), c.sound);
    EXPECT_EQ(peek8(kShellMoveFlag), c.byte6);
    EXPECT_EQ(peek8(kShellSequenceByte), c.byte7);
  }
}

TEST_F(ShellMainHandOver, TheGlyphsAreFixedUpIntoTheFightHalfword) {
  struct Case {
    u8 glyph1, glyph2;
    u8 after1, after2;
  };
  // A glyph 11 becomes 13 unless both are 11; then a second glyph of 0 takes the first one's
  // value, while a first glyph of 0 stays. The order shows in (11, 0): copying first would give
  // (11, 11), which is left alone, but the result is (13, 13).
  const Case cases[] = {{11, 11, 11, 11}, {11, 4, 13, 4}, {0, 11, 0, 13}, {4, 0, 4, 4}, {0, 0, 0, 0}, {11, 0, 13, 13}};
  poke8(kStreamPlaying, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.glyph1} << " " << int{c.glyph2});
    poke8(kSelectGlyph, c.glyph1);
    poke8(kSelectGlyph + 1, c.glyph2);
    hand_over();
    EXPECT_EQ(peek8(kSelectGlyph), c.after1);
    EXPECT_EQ(peek8(kSelectGlyph + 1), c.after2);
    // The first glyph is the low byte and the second the high one: (13, 4) gives 0x040d.
    EXPECT_EQ(peek16(kChainMode), c.after1 | c.after2 << 8);
  }
}

TEST_F(ShellMainHandOver, TheStateForTheFightIsClearedAndSet) {
  // The hand-over clears just the two middle words; the 5 and the 8 beside them would show a clear
  // that reaches too far.
  write_words(kMatchResultWords + 0x10, {5, 6, 7, 8});
  poke8(kShellPictureLoaded, 1);
  poke8(kAttractListSelect, 0);
  poke8(kSoundDisable, 1);
  poke32(kRotationEffectActive, 1);
  poke32(kShellPictureOff, 1);
  poke8(kShellSoundLatch, 2);
  poke16(kP1 + kAnimStep, 10);
  poke16(kP2 + kAnimStep, 10);
  poke8(kPlayerFightFlag, 0);
  hand_over();
  EXPECT_EQ(peek32(kMatchResultWords + 0x10), 5u);
  EXPECT_EQ(peek32(kMatchResultWords + 0x14), 0u);
  EXPECT_EQ(peek32(kMatchResultWords + 0x18), 0u);
  EXPECT_EQ(peek32(kMatchResultWords + 0x1c), 8u);
  EXPECT_EQ(peek8(kShellPictureLoaded), 0u);
  EXPECT_EQ(peek8(kAttractListSelect), 1u);
  EXPECT_EQ(peek8(kSoundDisable), 0u);
  EXPECT_EQ(peek32(kRotationEffectActive), 0u);
  EXPECT_EQ(peek32(kShellPictureOff), 0u);
  EXPECT_EQ(peek8(kShellSoundLatch), 0u);
  EXPECT_EQ(peek16(kP1 + kAnimStep), 0u);
  EXPECT_EQ(peek16(kP2 + kAnimStep), 0u);
  // On a later restart the head reads this flag and, with no demonstration, selection or service
  // request set, runs the after-fight screens.
  EXPECT_EQ(peek8(kPlayerFightFlag), 1u);
}

}  // namespace
