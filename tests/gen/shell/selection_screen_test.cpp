// The selection screen's steps: the choice panel over recorders of the choice picture, the
// string routines, the stream step and the sound; the stream step over stand-in decoders; the
// colour choice and the combination marks over a board whose input words the tests set; the
// sliding glyphs with their real copier over a synthetic big-endian bank; the join message,
// the centre animation and the skip step; the opponent column with the real drop shadow.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_selection_screen_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;
constexpr u32 kP1 = kPlayerShellBlocks;
constexpr u32 kP2 = kPlayer2ShellBlock;

// One recorded call: what it was and the registers that matter to it.
struct Seen {
  std::string what;
  s32 x, y;
  u32 a1, a2;
  bool operator==(const Seen&) const = default;
};
// GoogleTest uses this to print a mismatch. std::dec at the end matters because std::hex would
// otherwise stay in force for later numbers on the same stream.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.what << "(x " << s.x << ", y " << s.y << ", a1 0x" << std::hex << s.a1 << ", a2 0x" << s.a2
             << std::dec << ")";
}

// All recorders append to the one list, so comparing seen with an expected vector checks the order
// of calls across different routines as well as their arguments.
class ShellSelectionScreen : public GuestTest {
 protected:
  std::vector<Seen> seen;
  // The name is captured as a std::string so that the stub owns its copy. The recorder leaves
  // every register alone; a routine whose result or clobbered registers matter needs a stub of its
  // own.
  void record(GuestFn fn, const char* what, Reg x, Reg y) {
    stub(fn, [this, what = std::string(what), x, y](Context& c) {
      seen.push_back({what, static_cast<s32>(c.gpr[x]), static_cast<s32>(c.gpr[y]), static_cast<u32>(c.gpr[R::a1]),
                      static_cast<u32>(c.gpr[R::a2])});
    });
  }
  // Clearing seen first means it holds the calls of the latest run only; tests that need several
  // frames must gather them. A t9 of 0 means the register is left as it is, not set to 0.
  Result call(GuestFn fn, u32 t9 = 0) {
    seen.clear();
    ctx.continuation = nullptr;
    if (t9 != 0) set32(R::t9, t9);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return r;
  }
  // Coordinates and flags are compared as signed halfwords, so a position such as -7 reads back as
  // -7 and not 65529.
  auto half(u32 address) { return peek16(address).as<s16>(); }
};

// ---- Choice panel step ----------------------------------------------------------------------

class ShellChoicePanel : public ShellSelectionScreen {
 protected:
  // An arbitrary guest address that serves as the name pointer; the text routines are recorders,
  // so the tests compare the pointer and not any text.
  static constexpr u32 kName = 0x88300000;
  void SetUp() override {
    record(func_880256f0, "picture", R::s7, R::t8);
    record(func_880224f4, "text2", R::v1, R::a0);
    record(func_880224e0, "text1", R::v1, R::a0);
    record(func_88003e08, "sound", R::a0, R::zero);
    // The stream step is replaced too, and t9, which carries the player's block, is the one
    // register kept from it.
    stub(func_88029e04, [this](Context& c) {
      seen.push_back({"stream", static_cast<s32>(c.gpr[R::t9]), 0, 0, 0});
    });
    // The name table has 8 bytes per choice, a word for a1 and a text pointer for a2, so choice 2
    // reads its entry at offset 16.
    write_words(kChoiceNames + 8 * 2, {0xa1a1, kName});
    poke16(kP1 + kPlayerChoice, 2);
    poke16(kP1 + kPanelX, 80);
    poke16(kP1 + kPanelSideX, 100);
    poke32(kSettings + 0x04, 1);
    poke32(kCreditCount, 0);
    // The address is rounded down to a word boundary for the word writes. The sounds are halfwords
    // indexed by choice, so choice 2 finds 300 at offset 4.
    write_words(kSelectionSounds & ~3u, {0, 0, 0});
    poke16(kSelectionSounds + 4, 300);
  }
  void phase(s32 p) { poke32(kPromptPhase, static_cast<u32>(p)); }
  // Player 1's panel step, with a1 and a2 clear so that the recorders see only what it sets.
  void step() {
    set32(R::a1, 0);
    set32(R::a2, 0);
    call(func_8802419c, kP1);
  }
};

// Phases 28 and 29 are the two halves of a blink: a fixed panel shows its name at 28 and loses it
// at 29, while a panel that is not fixed gains the coin prompt at 29. The stream takes over only
// when both players are armed, so the last row still draws the panel.
TEST_F(ShellChoicePanel, EachPhaseDrawsItsPictureNameOrPrompt) {
  const Seen picture{"picture", 80, 176, 0, 0};
  const Seen name{"text2", 80, 164, 0xa1a1, kName};
  const Seen prompt{"text2", 80, 164, 0, kPromptInsertCoin};
  struct Case {
    const char* what;
    s16 joined, fixed, armed1, armed2;
    std::vector<Seen> at28, at29;
  };
  const Case cases[] = {
      {"not joined", 0, 0, 0, 0, {}, {prompt}},
      {"choosing", 1, 0, 1, 0, {picture}, {picture, prompt}},
      {"fixed", 1, 1, 0, 0, {picture, name}, {picture}},
      {"only the other armed", 1, 1, 0, 1, {picture, name}, {picture}},
  };
  for (const Case& c : cases) {
    for (const s32 p : {28, 29}) {
      SCOPED_TRACE(testing::Message() << c.what << " at phase " << p);
      phase(p);
      poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined));
      poke16(kP1 + kChoiceFixed, static_cast<u16>(c.fixed));
      poke16(kP1 + kStreamArmed, static_cast<u16>(c.armed1));
      poke16(kP2 + kStreamArmed, static_cast<u16>(c.armed2));
      // Done 1 and state 7 are values the arming has to overwrite, so finding both at 0 afterwards
      // proves the reset, and finding them unchanged proves that an unfixed panel leaves the
      // stream alone.
      poke16(kP1 + kStreamDone, 1);
      poke32(kP1 + kStreamState, 7);
      poke16(kChoiceHoldTimer, 0);
      step();
      EXPECT_EQ(seen, p == 28 ? c.at28 : c.at29);
      EXPECT_EQ(half(kP1 + kPanelX), 80);
      // A joined player who is still choosing loses the armed flag: the "choosing" row starts with
      // 1 and must end with 0.
      if (c.joined != 0 && c.fixed == 0) { EXPECT_EQ(half(kP1 + kStreamArmed), 0); }
      if (c.fixed != 0) {
        EXPECT_EQ(half(kP1 + kStreamArmed), 1);
        EXPECT_EQ(peek32(kP1 + kStreamState), 0u);
        EXPECT_EQ(half(kP1 + kStreamDone), 0);
      } else {
        EXPECT_EQ(half(kP1 + kStreamDone), 1);
        EXPECT_EQ(peek32(kP1 + kStreamState), 7u);
      }
    }
  }
  // choice_hold_timer running: a fixed panel is not armed yet.
  poke16(kP1 + kStreamArmed, 0);
  // The block is still fixed from the last row, so the running timer is the only thing that holds
  // back the arming.
  poke16(kChoiceHoldTimer, 5);
  poke32(kP1 + kStreamState, 7);
  step();
  EXPECT_EQ(half(kP1 + kStreamArmed), 0);
  EXPECT_EQ(peek32(kP1 + kStreamState), 7u);
}

// The word is set only for player 1 fixed and player 2 not. It is zeroed before each pair, so the
// {1, 1} row shows that the step does not set it then, not that it would clear an earlier mark.
TEST_F(ShellChoicePanel, PlayerOneFixedFirstIsMarkedWhileOnlyPlayerOneHasFixed) {
  poke16(kP1 + kShellPlayerJoined, 1);
  using Fixed = std::tuple<int, int, u32>;
  for (const auto& [fixed1, fixed2, marked] : {Fixed{1, 0, 1}, Fixed{1, 1, 0}, Fixed{0, 0, 0}, Fixed{0, 1, 0}}) {
    poke32(kPlayer1FixedFirst, 0);
    poke16(kP1 + kChoiceFixed, static_cast<u16>(fixed1));
    poke16(kP2 + kChoiceFixed, static_cast<u16>(fixed2));
    step();
    EXPECT_EQ(peek32(kPlayer1FixedFirst), marked) << fixed1 << ", " << fixed2;
  }
}

// Once both are armed the stream step replaces the picture, and the name follows it through the
// other text routine, drawn after the stream so that it lies on top.
TEST_F(ShellChoicePanel, BothArmedPlayTheStreamWithANameFadingInFor126Frames) {
  for (const u32 block : {kP1, kP2}) {
    poke16(block + kShellPlayerJoined, 1);
    poke16(block + kChoiceFixed, 1);
    poke16(block + kStreamArmed, 1);
  }
  poke8(kNameFadeStep, 0);
  phase(28);
  int names = 0;
  for (u32 frame = 1; frame <= 130; ++frame) {
    step();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Seen{"stream", static_cast<s32>(kP1), 0, 0, 0}));
    if (frame <= 126) {
      ASSERT_EQ(seen.size(), 2u) << "frame " << frame;
      EXPECT_EQ(seen[1], (Seen{"text1", 80, 164, 0xa1a1, kName}));
      // The level is half the frame number: 0 at frame 1, 1 at frame 2 and 63 at frame 126.
      EXPECT_EQ(peek32(kImageLevelBias), frame >> 1);
      ++names;
    } else {
      EXPECT_EQ(seen.size(), 1u) << "frame " << frame;
    }
  }
  EXPECT_EQ(names, 126);
  // The step counter stops at 126 instead of running on, so the name does not come back when a
  // byte would have wrapped.
  EXPECT_EQ(peek8(kNameFadeStep), 126u);
}

// The drawn position is panel_x less the slide on the left and plus the slide on the right.
// panel_x itself is not changed, so the offset is worked out afresh each frame and does not
// accumulate.
TEST_F(ShellChoicePanel, ASlidingPanelMovesOutwardsWithOneSound) {
  poke16(kP1 + kShellPlayerJoined, 2);
  poke16(kP1 + kChoiceFixed, 1);
  poke16(kColumnSlide, 20);
  poke8(kColumnSlideFlag, 0);
  poke8(kSlideSoundDone, 0);
  phase(28);
  struct Case {
    s16 x, side;
    s32 drawn_at;
    bool name;
    s32 sound;
  };
  // The name needs a drawn position from 60 to 260 inclusive. The sound goes by panel_side_x
  // instead: below 160 it is the table's 300 plus 2000, from 160 on it is the plain 300, which is
  // why the second row differs although its panel moves left too.
  const Case cases[] = {
      {80, 159, 60, true, 2300},   // left side: 80 - 20, the name at 60 still drawn
      {79, 160, 59, false, 300},   // 59: no name
      {160, 100, 180, true, 2300},  // 160 counts as the right side
      {240, 100, 260, true, 2300},
      {241, 100, 261, false, 2300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "panel_x " << c.x);
    poke16(kP1 + kPanelX, static_cast<u16>(c.x));
    poke16(kP1 + kPanelSideX, static_cast<u16>(c.side));
    poke8(kSlideSoundDone, 0);
    step();
    std::vector<Seen> expected = {{"sound", c.sound, 0, 0, 0}, {"picture", c.drawn_at, 176, 0, 0}};
    if (c.name) expected.push_back({"text2", c.drawn_at, 164, 0xa1a1, kName});
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(half(kP1 + kPanelX), c.x);
    EXPECT_EQ(peek8(kSlideSoundDone), 1u);
    // Once per selection, and not while the column slides.
    step();
    EXPECT_EQ(seen.front().what, "picture");
  }
  // The flag suppresses the sound without marking it as done, so it can still be played once the
  // column has stopped.
  poke8(kSlideSoundDone, 0);
  poke8(kColumnSlideFlag, 1);
  step();
  EXPECT_EQ(seen.front().what, "picture");
  EXPECT_EQ(peek8(kSlideSoundDone), 0u);
}

// The set-up made the cost 1, so a single credit is enough to change the prompt from the coin text
// to the start text. Free play is tested with no credits to show that it takes precedence.
TEST_F(ShellChoicePanel, ThePromptFollowsCreditsAndFreePlay) {
  phase(40);
  poke16(kP1 + kShellPlayerJoined, 0);
  struct Case {
    u32 free_play, credits;
    u32 text;
  };
  for (const Case& c : {Case{0, 0, kPromptInsertCoin}, Case{0, 1, kPromptPressStart}, Case{1, 0, kFreePlayText}}) {
    poke32(kSettings + 0x00, c.free_play);
    poke32(kCreditCount, c.credits);
    step();
    EXPECT_EQ(seen, (std::vector<Seen>{{"text2", 80, 164, 0, c.text}}));
  }
}

// ---- Stream step ------------------------------------------------------------------------------

class ShellStreamStep : public ShellSelectionScreen {
 protected:
  // The decoder stubs return this in v0, where 0 means that the stream has no frame left.
  s32 frames_left = 5;
  void step(u32 block) {
    set32(R::a1, 0);
    set32(R::a2, 0);
    call(func_88029e04, block);
  }
  // Each player has a decoder channel of its own, A for player 1 and B for player 2, with separate
  // open and decode routines.
  void SetUp() override {
    record(func_8802ccf4, "load", R::v1, R::a0);
    record(func_88031170, "open A", R::a1, R::zero);
    record(func_8803131c, "open B", R::a1, R::zero);
    using Decoder = std::pair<GuestFn, const char*>;
    for (const auto& [fn, what] : {Decoder{func_88031250, "decode A"}, Decoder{func_880313fc, "decode B"}}) {
      stub(fn, [this, what = std::string(what)](Context& c) {
        seen.push_back({what, static_cast<s32>(c.gpr[R::k0]), 0, 0, 0});
        c.gpr[R::v0] = kit::sx32(static_cast<u32>(frames_left));
        // The decoder stub destroys t9, so the later check that t9 holds the block proves that the
        // step saves and restores it around the call.
        c.gpr[R::t9] = 0;
      });
    }
    poke32(kDrawPage, kFramePage1);
    using Player = std::tuple<u32, u32, u32>;
    // Player 2's page offset is 320 bytes, half of a 640-byte row, which places that picture 160
    // pixels of 2 bytes to the right.
    for (const auto& [block, buffer, offset] : {Player{kP1, 0x88100000, 0}, Player{kP2, 0x88200000, 320}}) {
      poke32(block + kStreamBuffer, buffer);
      poke32(block + kStreamPageOffset, offset);
      poke16(block + kPlayerChoice, 4);
    }
  }
};

// State 0 loads and opens without decoding, state 1 decodes one frame per call into the draw page
// plus the player's offset, and stream_done ends the work. The stream counts as playing only from
// the first decoding call.
TEST_F(ShellStreamStep, LoadsOpensThenDecodesAFrameEachCall) {
  using Player = std::tuple<u32, u32, const char*, u32>;
  for (const auto& [block, buffer, channel, page] :
       {Player{kP1, 0x88100000, "A", kFramePage1}, Player{kP2, 0x88200000, "B", kFramePage1 + 320}}) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    poke32(block + kStreamState, 0);
    poke16(block + kStreamDone, 0);
    poke8(kStreamPlaying, 0);
    frames_left = 1;
    step(block);
    // The buffer is where the load writes and the open reads, so both calls must carry the same
    // address. The open recorder takes its x from a1, hence the buffer twice in that entry.
    EXPECT_EQ(seen, (std::vector<Seen>{{"load", static_cast<s32>(buffer), 17, 0, 0},
                                       {std::string("open ") + channel, static_cast<s32>(buffer), 0, buffer, 0}}));
    EXPECT_EQ(reg32(R::t9), block);
    EXPECT_EQ(peek8(kStreamPlaying), 0u);
    EXPECT_EQ(peek32(block + kStreamState), 1u);

    step(block);
    EXPECT_EQ(seen, (std::vector<Seen>{{std::string("decode ") + channel, static_cast<s32>(page), 0, 0, 0}}));
    EXPECT_EQ(peek8(kStreamPlaying), 1u);
    EXPECT_EQ(half(block + kStreamDone), 0);
    EXPECT_EQ(reg32(R::t9), block);

    // The hold timer stops the decoding.
    poke16(kChoiceHoldTimer, 3);
    poke8(kStreamPlaying, 0);
    // The playing flag was cleared just before, so its staying 0 shows that a held step leaves
    // before setting it, not merely before decoding.
    step(block);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(peek8(kStreamPlaying), 0u);
    poke16(kChoiceHoldTimer, 0);

    // The last frame ends the stream.
    frames_left = 0;
    step(block);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(half(block + kStreamDone), 1);
    // A finished stream makes no further decoder call, even though frames_left would still supply
    // an answer.
    step(block);
    EXPECT_TRUE(seen.empty());
  }
}

// ---- Colour choice and combination marks ----------------------------------------------------

TEST_F(ShellSelectionScreen, TheColourChoiceStepsPastTheOtherPlayersValue) {
  constexpr u32 kDown1 = kStickReleasePairs, kDown2 = kStickReleasePairs + 2;
  constexpr u32 kUp1 = kStickReleasePairs + 4, kUp2 = kStickReleasePairs + 6;
  struct Case {
    const char* what;
    s8 c1, c2;
    std::vector<u32> released;
    s8 r1, r2;
    // The defaults describe a player who is joined and not fixed, so only the last two rows need
    // to spell these fields out.
    s16 joined1 = 1, fixed1 = 0;
  };
  const Case cases[] = {
      {"down past the other", 4, 5, {kDown1}, 0, 5},
      {"up past the other", 0, 5, {kUp1}, 4, 5},
      {"down and up at once", 1, 3, {kDown1, kUp2}, 2, 1},
      {"both of one player: down", 2, 0, {kDown1, kUp1}, 3, 0},
      {"down wraps", 5, 2, {kDown1}, 0, 2},
      {"player 2 up wraps", 3, 0, {kUp2}, 3, 5},
      {"not joined", 2, 0, {kDown1}, 2, 0, 0, 0},
      {"fixed", 2, 0, {kDown1}, 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kP1 + kChoiceFixed, static_cast<u16>(c.fixed1));
    poke16(kP2 + kShellPlayerJoined, 1);
    poke16(kP2 + kChoiceFixed, 0);
    poke8(kP1 + kColourPairIndex, static_cast<u8>(c.c1));
    poke8(kP2 + kColourPairIndex, static_cast<u8>(c.c2));
    for (const u32 b : {kDown1, kDown2, kUp1, kUp2}) poke8(b, 0);
    for (const u32 b : c.released) poke8(b, 1);
    call(func_88025c2c);
    EXPECT_EQ(static_cast<s8>(peek8(kP1 + kColourPairIndex)), c.r1);
    EXPECT_EQ(static_cast<s8>(peek8(kP2 + kColourPairIndex)), c.r2);
  }
}

// Each match raises one shared sequence byte and stores the result in that player's mark, so the
// marks tell which combination was held last. Entries are taken in table order, and player 1 comes
// before player 2 within an entry.
TEST_F(ShellSelectionScreen, CombinationMarksNumberEveryMatchInTurn) {
  constexpr u32 kMarks = 0x88300000;
  poke32(kInputComboTable, 2);
  // After the count word an entry takes three words: the exact input value, then the addresses of
  // player 1's and player 2's mark bytes.
  write_words(kInputComboTable + 4, {0x041, kMarks + 0, kMarks + 1, 0x400, kMarks + 2, kMarks + 3});
  // The inputs are active low, so the held bits are inverted: 0x041 is answered as 0xffbe.
  const auto frame = [&](u32 held1, u32 held2) {
    board.reply(kRegInput0Video, ~held1 & 0xffff);
    board.reply(kRegInput1SoundReset, ~held2 & 0xffff);
    call(func_88025e0c);
  };
  poke8(kStreamPlaying, 1);
  poke8(kInputComboSequence, 0);
  frame(0x041, 0x041);  // both hold entry 0: player 1's byte gets the lower number
  EXPECT_EQ(peek8(kMarks + 0), 1u);
  EXPECT_EQ(peek8(kMarks + 1), 2u);
  // Entry 0 comes first and gives player 2 the 3, then entry 1 gives player 1 the 4, although
  // player 1 is read from the other entry.
  frame(0x400, 0x041);  // a held combination rises every frame
  EXPECT_EQ(peek8(kMarks + 1), 3u);
  EXPECT_EQ(peek8(kMarks + 2), 4u);
  EXPECT_EQ(peek8(kMarks + 3), 0u);
  // 0x441 contains both combinations but equals neither, so the sequence byte stays at 4.
  frame(0x441, 0x000);  // no exact match
  EXPECT_EQ(peek8(kInputComboSequence), 4u);
  poke8(kInputComboSequence, 255);
  poke8(kMarks + 3, 9);
  frame(0x000, 0x400);
  EXPECT_EQ(peek8(kMarks + 3), 0u);  // 255 wraps to 0
  EXPECT_EQ(peek8(kInputComboSequence), 0u);
  // Nothing while the streams do not play, or with no entries.
  poke8(kMarks + 0, 9);
  board.replies.clear();
  poke8(kStreamPlaying, 0);
  frame(0x041, 0);
  EXPECT_EQ(peek8(kMarks + 0), 9u);
  poke8(kStreamPlaying, 1);
  poke32(kInputComboTable, 0);
  frame(0x041, 0);
  EXPECT_EQ(peek8(kMarks + 0), 9u);
}

// ---- Sliding glyphs -------------------------------------------------------------------------

class ShellGlyphs : public ShellSelectionScreen {
 protected:
  void SetUp() override {
    // The glyph recorder takes x from a1, so the left edge shows up twice in its entries; a2 is
    // the glyph number that was really drawn.
    record(func_8802b55c, "glyph", R::a1, R::a3);
    record(func_88025ac8, "marker", R::v1, R::a0);
    poke16(kP1 + kShellPlayerJoined, 1);
    poke16(kP2 + kShellPlayerJoined, 1);
    poke32(kMarkerColours, 0x88301000);
    poke32(kMarkerBank, 0x88302000);
  }
  // Both players' values lie side by side, the glyphs as bytes and the positions as halfwords,
  // with player 1 first.
  void glyphs(s8 g1, s8 g2, s16 x1, s16 x2) {
    poke8(kSelectGlyph, static_cast<u8>(g1));
    poke8(kSelectGlyph + 1, static_cast<u8>(g2));
    poke16(kSelectGlyphX, static_cast<u16>(x1));
    poke16(kSelectGlyphX + 2, static_cast<u16>(x2));
  }
};

// Player 1 moves right by 13 and player 2 left by 8 per call, each stopping at 160. From 149 the
// next step would reach 162 and is cut to 160; from 164 it would reach 156 and is also held at
// 160.
TEST_F(ShellGlyphs, TheGlyphsSlideTowardsTheMiddle) {
  glyphs(3, 4, -20, 300);
  std::vector<s32> xs1, xs2;
  for (int i = 0; i < 20; ++i) {
    call(func_8802b3f0);
    xs1.push_back(half(kSelectGlyphX));
    xs2.push_back(half(kSelectGlyphX + 2));
  }
  std::vector<s32> expected1, expected2;
  for (s32 x = -7; x <= 149; x += 13) expected1.push_back(x);
  for (s32 x = 292; x >= 164; x -= 8) expected2.push_back(x);
  while (expected1.size() < 20) expected1.push_back(160);
  while (expected2.size() < 20) expected2.push_back(160);
  EXPECT_EQ(xs1, expected1);
  EXPECT_EQ(xs2, expected2);
  using Step = std::tuple<s16, s32, s16, s32>;
  // One step to either side of the stop: 146 and 169 end one short of 160, while 147 and 168 land
  // on it exactly.
  for (const auto& [from1, to1, from2, to2] : {Step{146, 159, 168, 160}, Step{147, 160, 169, 161}}) {
    glyphs(3, 4, from1, from2);
    call(func_8802b3f0);
    EXPECT_EQ(half(kSelectGlyphX), to1);
    EXPECT_EQ(half(kSelectGlyphX + 2), to2);
  }
}

TEST_F(ShellGlyphs, DrawsBothGlyphsClampedWithTheMarkerUnderPlayerTwos) {
  // The left edge is x - 20, limited to 0 to 280 so that 40 columns fit in a 320-pixel row. Player
  // 2's 302 - 20 = 282 becomes 280, but the marker keeps the unclamped 302.
  glyphs(11, 11, 10, 310);  // x 23 and 302: left edges 3 and 280
  call(func_8802b3f0);
  EXPECT_EQ(seen, (std::vector<Seen>{{"glyph", 3, 85, 3, 11}, {"glyph", 280, 130, 280, 11}, {"marker", 302, 140, 0, 0x88302000}}));
  EXPECT_EQ(calls_of(func_88025ac8).back().reg(R::gp), kit::sx32(0x88301000));
  // Glyph 11 is drawn as it is when both players have it. Against a 2 it is replaced, by 13 for
  // player 1 here and by 8 for player 2 in the next call.
  glyphs(11, 2, -20, 200);
  call(func_8802b3f0);
  EXPECT_EQ(seen[0], (Seen{"glyph", 0, 85, 0, 13}));
  EXPECT_EQ(seen[1], (Seen{"glyph", 172, 130, 172, 2}));
  glyphs(2, 11, -20, 200);
  call(func_8802b3f0);
  EXPECT_EQ(seen[0].a2, 2u);
  EXPECT_EQ(seen[1].a2, 8u);
  // A glyph 0 neither moves nor draws (nor its marker).
  glyphs(0, 5, 50, 200);
  call(func_8802b3f0);
  EXPECT_EQ(half(kSelectGlyphX), 50);
  EXPECT_EQ(seen.size(), 2u);
  glyphs(5, 0, 50, 200);
  call(func_8802b3f0);
  EXPECT_EQ(half(kSelectGlyphX + 2), 200);
  EXPECT_EQ(seen, (std::vector<Seen>{{"glyph", 43, 85, 43, 5}}));
  // Nothing while a stream plays or a player has not joined.
  for (const u32 off : {0u, 1u}) {
    poke8(kStreamPlaying, static_cast<u8>(off == 0 ? 1 : 0));
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(off == 0 ? 1 : 2));
    call(func_8802b3f0);
    EXPECT_TRUE(seen.empty());
  }
}

// The glyph number goes through an index table (7 gives 2), the index selects a word at bank + 12
// + 4 * index, and that word is the offset of the glyph's data, whose pixels begin 8 bytes in.
TEST_F(ShellSelectionScreen, TheGlyphCopierCopiesThirtyRowsFromTheBigEndianBank) {
  constexpr u32 kBank = 0x88300000;
  constexpr u32 kOffset = 0x1230;
  poke32(kGlyphBank, kBank);
  poke8(kGlyphIndexTable + 7, 2);
  // Written byte by byte because the bank is big-endian: these four bytes must be read as 0x1230,
  // whatever the order of a normal word load.
  write_bytes(kBank + 12 + 4 * 2, {0x00, 0x00, 0x12, 0x30});
  // Every pixel gets a distinct value, so a copy that is off by one row or column cannot pass by
  // chance.
  for (u32 i = 0; i < 30 * 40; ++i) poke16(kBank + kOffset + 8 + 2 * i, static_cast<u16>(0x1000 + i));
  poke32(kDrawPage, kFramePage0);
  using Place = std::pair<u32, u32>;
  // The vertical position is scaled by 4/5 on the way to a row, 85 to 68 and 130 to 104, while the
  // horizontal one is used as it is.
  for (const auto& [a3, row] : {Place{85, 68}, Place{130, 104}}) {
    SCOPED_TRACE(testing::Message() << "a3 " << a3);
    for (u32 i = 0; i < kPageBytes; i += 4) poke32(kFramePage0 + i, 0);
    set32(R::a1, 10);
    set32(R::a2, 7);
    set32(R::a3, a3);
    call(func_8802b55c);
    for (u32 y = row - 1; y <= row + 30; ++y) {
      // The probes lie on and just outside each edge of the 40 by 30 rectangle. For example the
      // first pixel of the second row must be 0x1000 + 40 = 0x1028, and columns 9 and 50 must stay
      // 0.
      for (const u32 x : {9u, 10u, 30u, 49u, 50u}) {
        const bool inside = y >= row && y < row + 30 && x >= 10 && x < 50;
        const u16 expected = inside ? static_cast<u16>(0x1000 + 40 * (y - row) + (x - 10)) : 0;
        ASSERT_EQ(peek16(kFramePage0 + 640 * y + 2 * x), expected) << x << ", " << y;
      }
    }
  }
}

// ---- Join message, centre animation, skip -----------------------------------------------------

TEST_F(ShellSelectionScreen, TheJoinMessageRisesOverItsLastSixtyFrames) {
  record(func_880224e0, "text1", R::v1, R::a0);
  using Level = std::pair<u32, u32>;
  for (const auto& [left, level] : {Level{120, 0}, Level{60, 0}, Level{59, 0}, Level{58, 1}, Level{1, 29}}) {
    poke32(kImageClipTop, 7);
    set32(R::a1, left);
    set32(R::v1, 240);
    call(func_8802c154);
    EXPECT_EQ(peek32(kImageLevelBias), level) << left;
    EXPECT_EQ(peek32(kImageClipTop), 0u);
    EXPECT_EQ(seen, (std::vector<Seen>{{"text1", 240, 120, left, kJoinMessageText}}));
  }
}

// The delay runs only while a stream plays. Of the 26 calls made after that, 22 draw a frame:
// twenty even ones from 2 to 40, then 41 twice, because 42 is beyond the last frame.
TEST_F(ShellSelectionScreen, TheCentreAnimationWaitsThenPlaysTwoFramesAStep) {
  record(func_88025ac8, "frame", R::a1, R::v1);
  record(func_88003e08, "sound", R::a0, R::zero);
  poke32(kCentreAnimColours, 0x88301000);
  poke32(kCentreAnimBank, 0x88302000);
  // A latch of 2 means that no sound is due, so the second round expects the same frames without
  // the leading sound.
  for (const u8 latch : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "latch " << int{latch});
    poke16(kCentreAnimDelay, 10);
    poke32(kCentreAnimFrame, 0);
    poke8(kShellSoundLatch, latch);
    poke8(kStreamPlaying, 0);
    std::vector<Seen> all;
    for (int i = 0; i < 3; ++i) {
      call(func_88025034);
      // call clears seen each time, so the entries are copied out to compare the whole run at
      // once.
      all.insert(all.end(), seen.begin(), seen.end());
    }
    EXPECT_TRUE(all.empty());
    poke8(kStreamPlaying, 1);
    for (int i = 0; i < 4 + 22; ++i) {
      call(func_88025034);
      all.insert(all.end(), seen.begin(), seen.end());
      if (i == 5) poke8(kStreamPlaying, 0);  // no longer needed once the delay is below 0
    }
    std::vector<Seen> expected;
    if (latch == 0) expected.push_back({"sound", 231, 0, 0, 0});
    for (s32 f = 2; f <= 40; f += 2) expected.push_back({"frame", f, 160, static_cast<u32>(f), 0x88302000});
    expected.push_back({"frame", 41, 160, 41, 0x88302000});
    expected.push_back({"frame", 41, 160, 41, 0x88302000});
    EXPECT_EQ(all, expected);
  }
  EXPECT_EQ(calls_of(func_88025ac8).back().reg(R::a0), 208u);
  EXPECT_EQ(calls_of(func_88025ac8).back().reg(R::gp), kit::sx32(0x88301000));
  // After a skip the last frame shows at once.
  poke16(kCentreAnimDelay, 0xffff);
  poke32(kCentreAnimFrame, 41);
  poke8(kStreamPlaying, 0);
  call(func_88025034);
  EXPECT_EQ(seen, (std::vector<Seen>{{"frame", 41, 160, 41, 0x88302000}}));
}

// The first stub looks at both stream_done flags at the moment it is called, which proves that
// they are stored before the wait and not just by the end of the step.
TEST_F(ShellSelectionScreen, TheSkipStepEndsBothStreamsAndShowsTheFrame) {
  std::vector<std::string> order;
  stub(func_88012614, [&](Context&) {
    order.push_back(half(kP1 + kStreamDone) == 1 && half(kP2 + kStreamDone) == 1 ? "vblank after" : "vblank before");
  });
  stub(func_8802c8ec, [&](Context&) { order.push_back("flip"); });
  stub(func_880125d4, [&](Context&) { order.push_back("flush"); });
  poke8(kSelectionSkip, 0);
  call(func_88024fe4);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(half(kP1 + kStreamDone), 0);
  poke8(kSelectionSkip, 1);
  call(func_88024fe4);
  EXPECT_EQ(order, (std::vector<std::string>{"vblank after", "flip", "flush"}));
}

// ---- Opponent column and drop shadow --------------------------------------------------------

class ShellOpponentColumn : public ShellSelectionScreen {
 protected:
  void SetUp() override {
    record(func_880250f4, "tile", R::a2, R::a3);
    // The order is reversed and the tile numbers are laid out to match: position i holds value 10
    // - i, whose tile is 20 + i. Position 3 thus leads through value 7 to tile 23, and skipping
    // either table would give another number.
    for (u32 i = 0; i < 11; ++i) {
      poke8(kOpponentOrder + i, static_cast<u8>(10 - i));
      poke8(kOpponentTileTable + (10 - i), static_cast<u8>(20 + i));
    }
    // The column needs both choices fixed, player 2's included, although only player 1 has joined.
    for (const u32 block : {kP1, kP2}) poke16(block + kChoiceFixed, 1);
    poke16(kP1 + kShellPlayerJoined, 1);
    poke16(kP2 + kShellPlayerJoined, 0);
    poke32(kLadderPosition, 3);
    poke32(kDrawPage, kFramePage0);
  }
};

// The slide falls by 4 per frame and stops at 0. a0 is 1 on each frame that moved, including the
// one that arrives at 0, and those same frames set the hold timer back to 30.
TEST_F(ShellOpponentColumn, TheColumnSlidesIntoPlace) {
  stub(func_8802a848);
  poke16(kColumnSlide, 8);
  poke16(kChoiceHoldTimer, 0);
  std::vector<std::pair<u32, s32>> flags;  // a0, then column_slide
  for (int frame = 0; frame < 4; ++frame) {
    poke16(kChoiceHoldTimer, 0);
    call(func_8802a6b8);
    flags.push_back({reg32(R::a0), half(kColumnSlide)});
    EXPECT_EQ(peek8(kColumnShown), 1u);
    EXPECT_EQ(half(kChoiceHoldTimer), frame < 2 ? 30 : 0) << "frame " << frame;
    ASSERT_EQ(seen.size(), 11u);
    const s32 slide = half(kColumnSlide);
    for (u32 i = 0; i < 11; ++i) {
      // The tile at the ladder position ends at y 90 and the others are 56 apart, higher positions
      // further up. With position 3 and a slide of 4, tile 3 is at 94 and tile 0 at 262. a1 is 0
      // for the positions already below the ladder position.
      EXPECT_EQ(seen[i], (Seen{"tile", 136, 90 + 56 * 3 + slide - 56 * static_cast<s32>(i), i < 3 ? 0u : 1u, 136}))
          << "position " << i;
      // The call list still holds the earlier frames, so the last eleven entries belong to this
      // one.
      EXPECT_EQ(calls_of(func_880250f4)[calls_of(func_880250f4).size() - 11 + i].reg(R::a0), 20u + i);
    }
  }
  EXPECT_EQ(flags, (std::vector<std::pair<u32, s32>>{{1, 4}, {1, 0}, {0, 0}, {0, 0}}));
  // The shadow gets the same registers as the tile.
  const Call& shadow = calls_of(func_8802a848).back();
  EXPECT_EQ(shadow.reg(R::a0), 30u);
  EXPECT_EQ(shadow.reg(R::a1), 1u);
  EXPECT_EQ(shadow.reg(R::a2), 136u);

  // Two players, the selection's draw switch, or a choice not fixed: nothing, the flag as it was.
  for (int variant = 0; variant < 3; ++variant) {
    poke16(kP2 + kShellPlayerJoined, variant == 0 ? 1 : 0);
    poke8(kSelectionDrawOff, variant == 1 ? 1 : 0);
    poke16(kP2 + kChoiceFixed, variant == 2 ? 0 : 1);
    poke8(kColumnSlideFlag, 0xff);
    poke8(kColumnShown, 1);
    call(func_8802a6b8);
    EXPECT_TRUE(seen.empty());
    // The flag byte 0xff comes back sign-extended, so all 64 bits of a0 are set. column_shown is
    // cleared even though nothing else is done.
    EXPECT_EQ(reg(R::a0), ~u64{0});
    EXPECT_EQ(peek8(kColumnShown), 0u);
  }
}

// The shadow starts 4 pixels right of and below the tile and covers 44 columns and 46 rows. Only
// the part on the page is darkened, so a tile partly above or below the 240 rows needs clipping.
TEST_F(ShellOpponentColumn, TheShadowHalvesTheRectangleBelowAndRightOfTheTile) {
  for (u32 i = 0; i < kPageBytes; i += 2) poke16(kFramePage0 + i, 0x7fff);
  const auto shadow = [&](u32 x, s32 y) {
    // Every register starts with a known pattern, and the empty exception list below demands that
    // the routine gives all of them back.
    shell_test::fill_registers(ctx, 0x01230123);
    set32(R::a2, x);
    set32(R::a3, static_cast<u32>(y));
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const shell_test::Registers called(ctx);
    const Result r = run(func_8802a848);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_TRUE(called.kept_except(ctx, {}));
  };
  const auto darkened_rows = [&](u32 x) {
    std::vector<u32> rows;
    for (u32 y = 0; y < 240; ++y) {
      // Halving 0x7fff and dropping the bits that cross into a neighbouring component gives
      // 0x3def, so equality means darkened exactly once.
      if (peek16(kFramePage0 + 640 * y + 2 * x) == 0x3def) rows.push_back(y);
    }
    return rows;
  };
  // The last shadow row is y + 49: -50 ends at row -1 and touches nothing, while -49 just reaches
  // row 0.
  shadow(137, -50);
  EXPECT_TRUE(darkened_rows(141).empty());
  shadow(137, -49);
  EXPECT_EQ(darkened_rows(141), (std::vector<u32>{0}));
  shadow(137, 200);
  std::vector<u32> low(36);
  for (u32 i = 0; i < 36; ++i) low[i] = 204 + i;
  // Row 0 is still dark from the call before, as the page is not refilled. The new shadow starts
  // at 204 and is cut off after row 239.
  std::vector<u32> expected = {0};
  expected.insert(expected.end(), low.begin(), low.end());
  EXPECT_EQ(darkened_rows(141), expected);
  // Columns 141 to 184 only (an odd x: the groups are not doubleword-aligned).
  for (const u32 x : {140u, 141u, 184u, 185u}) {
    EXPECT_EQ(peek16(kFramePage0 + 640 * 210 + 2 * x), x >= 141 && x <= 184 ? 0x3def : 0x7fff) << x;
  }
  EXPECT_EQ(peek16(kFramePage0 + 640 * 203 + 2 * 150), 0x7fff);
  // The lowest bit of each component is dropped.
  poke16(kFramePage0 + 640 * 100 + 2 * 150, 0x0421);
  // 0x0421 has a 1 in each 5-bit component. Shifted alone it would leave 0x0210, with bits fallen
  // into the neighbours; the mask removes them and leaves 0.
  shadow(137, 90);
  EXPECT_EQ(peek16(kFramePage0 + 640 * 100 + 2 * 150), 0u);
}

}  // namespace
