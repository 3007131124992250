// A whole game on the synthetic set as a player meets it, from power-on: matches won by
// knock-out up the ladder to the ending and back into the attract cycle and a second game; a
// match lost at time-up, its continue countdown run out (game over) or a continue taken; two
// players who fight each other. Each case makes one run and checks what it saw frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "tests/whole/game_run.h"

namespace {

using namespace vt;
using namespace vt::whole;

// A one-player game whose fights player 1 wins by knock-out: each match ends with the other
// fighter knocked out of its second bar (the round decided with time left), the name-entry panel
// follows the first win, the ladder goes up one place a fight to its top, where the ending plays
// its step list; then the game starts again in the attract cycle, whose stream plays, and a
// coin and a start lead into a second game and its first fight.
TEST(WholeGame, KnockOutsWinTheLadderToTheEndingAndTheGameGoesRoundToASecondGame) {
  const auto keys = [](const GameRun& g, u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
    GameRun::fight_on(g, frame, 1000, held);
    if (g.attract_again) {
      const u64 a = *g.attract_again;
      const auto again = synthetic::presses({{a + 200, synthetic::kCoinKey}, {a + 300, synthetic::kStartKey}, {a + 400, synthetic::kButtonKey}});
      for (const u32 k : again(frame)) held.push_back(k);
    }
    return held;
  };
  GameRun g(17200, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;

  // Ten matches up the ladder, each decided by a knock-out: time left on the clock, the other
  // fighter without vitality on its second bar, player 1 untouched.
  ASSERT_GE(g.decided.size(), 10u);
  for (u32 i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(g.decided[i].timer, 0u);
    EXPECT_EQ(g.decided[i].vitality[1], 0u);
    EXPECT_EQ(g.decided[i].second_bar[1], 1u);
    EXPECT_GT(g.decided[i].vitality[0], 0u);
  }
  const std::vector<u32> climb = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_GE(g.ladder.size(), climb.size());
  EXPECT_TRUE(std::equal(climb.begin(), climb.end(), g.ladder.begin()));
  // The screens after the first win: the name-entry panel.
  ASSERT_TRUE(g.run.entered(synthetic::kNameEntryGridDraw));
  EXPECT_GT(*g.run.entered(synthetic::kNameEntryGridDraw), g.decided[0].frame);
  EXPECT_LT(*g.run.entered(synthetic::kNameEntryGridDraw), g.decided[1].frame);

  // The ending: after the tenth match the step list plays both ending steps and wraps to the
  // first; then the attract step plays again, its stream in its window.
  ASSERT_TRUE(g.ending_from);
  EXPECT_GT(*g.ending_from, g.decided[9].frame);
  const std::vector<u32> ending = {synthetic::kEndingSteps[0], synthetic::kEndingSteps[1], synthetic::kEndingSteps[0], 0};
  const auto at = std::find(g.steps.begin(), g.steps.end(), synthetic::kEndingSteps[0]);
  ASSERT_LE(static_cast<std::size_t>(g.steps.end() - at), g.steps.size());
  EXPECT_TRUE(std::equal(ending.begin(), ending.end(), at));
  // The last ending step's zoom ran all its steps: about twice the size, about at its end point
  // (the 16.16 increments add up to a little less).
  EXPECT_EQ(word(g.run, kZoomDescriptor + kZoomStepsLeft), 0u);
  EXPECT_NEAR(word(g.run, kZoomDescriptor + kZoomScale), 0x20000, 64);
  EXPECT_NEAR(word(g.run, kZoomDescriptor + kZoomX), u32{synthetic::kZoomTo[0]} << 16, 64);
  EXPECT_NEAR(word(g.run, kZoomDescriptor + kZoomY), u32{synthetic::kZoomTo[1]} << 16, 64);
  ASSERT_TRUE(g.attract_again);
  EXPECT_GT(g.attract_window_coded, 50u);
  // The second game: the ladder from its foot again, and a fight.
  ASSERT_GT(g.ladder.size(), climb.size());
  EXPECT_EQ(g.ladder[climb.size()], 0u);
  ASSERT_TRUE(g.second_game_fight);
}

// The keys that lead to the fight (a coin, a start, the choice) and nothing in it: both
// fighters stand, the round runs to time-up and is decided for the computer's fighter, with
// equal vitality left; player 1 has lost and gets the continue countdown.
std::vector<u32> to_the_fight_only(const GameRun&, u64 frame) {
  return synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
}

// With no credit left and no start, the countdown runs from 9 to 0 and then out: the player is
// dropped, the game is over and the attract cycle plays again.
TEST(WholeGame, ALossAtTimeUpRunsTheContinueCountdownOutToGameOver) {
  GameRun g(6400, to_the_fight_only);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_EQ(g.decided.size(), 1u);
  EXPECT_EQ(g.decided[0].timer, 0u);
  EXPECT_EQ(g.decided[0].vitality[0], g.decided[0].vitality[1]);
  EXPECT_EQ(word(g.run, kMatchResultWords), 2u);
  // The digits 9 to 0, then the expiry (-1); the player dropped and the game over.
  const std::vector<s32> digits = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1};
  const auto nine = std::find(g.countdown.begin(), g.countdown.end(), 9);
  ASSERT_NE(nine, g.countdown.end());
  EXPECT_TRUE(std::equal(digits.begin(), digits.end(), nine, g.countdown.end()));
  EXPECT_EQ(g.choices.back(), 2u);
  EXPECT_EQ(shell_half(g.run, 0, kShellPlayerJoined), 0);
  ASSERT_FALSE(g.attract_loads.empty());
  EXPECT_GT(g.attract_loads.back(), g.decided[0].frame + 900);
  EXPECT_EQ(word(g.run, kCreditCount), 0u);
  EXPECT_GT(window_pixels(g.run.displayed_page(), synthetic::kStreamCodedColour), 0u);
}

// With a second credit, a start during the countdown takes the continue: the credit is paid
// and the next fight of the same ladder place starts.
TEST(WholeGame, AStartDuringTheCountdownTakesAContinueAndTheNextFightStarts) {
  const auto keys = [](const GameRun& g, u64 frame) {
    std::vector<u32> held = to_the_fight_only(g, frame);
    if (frame >= 310 && frame < 315) held.push_back(synthetic::kCoinKey);
    // Start, once the countdown shows 7.
    if (std::find(g.countdown.begin(), g.countdown.end(), 7) != g.countdown.end() && g.choices.back() == 0 && frame % 10 < 5) {
      held.push_back(synthetic::kStartKey);
    }
    // Then the choice again, on the selection screen that follows.
    if (g.choices.back() == 1 && frame % 50 < 3) held.push_back(synthetic::kButtonKey);
    return held;
  };
  GameRun g(6000, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_GE(g.decided.size(), 1u);
  EXPECT_EQ(g.decided[0].timer, 0u);
  ASSERT_NE(std::find(g.choices.begin(), g.choices.end(), 1u), g.choices.end());
  EXPECT_EQ(std::find(g.choices.begin(), g.choices.end(), 2u), g.choices.end());
  const auto nine = std::find(g.countdown.begin(), g.countdown.end(), 9);
  EXPECT_EQ(std::find(nine, g.countdown.end(), 0), g.countdown.end());
  EXPECT_EQ(word(g.run, kCreditCount), 0u);  // two credits: the start's and the continue's
  EXPECT_EQ(shell_half(g.run, 0, kShellPlayerJoined), 1);
  // The round's clock runs again, in a fight at the same ladder place.
  ASSERT_GE(g.clock_starts.size(), 2u);
  EXPECT_GT(g.clock_starts.back(), g.decided[0].frame);
  EXPECT_EQ(g.ladder.back(), 0u);
  EXPECT_TRUE(std::none_of(g.attract_loads.begin(), g.attract_loads.end(), [&](u64 f) { return f > g.decided[0].frame; }));
}

// Two players: both pay and join, choose, and fight each other; player 2 walks up to player 1
// and knocks it out. Player 1 takes no continue: its countdown runs out and it is dropped, while
// the winner goes on into its next fight, against the computer.
TEST(WholeGame, TwoPlayersFightEachOtherAndTheWinnerGoesOn) {
  const auto keys = [](const GameRun&, u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {310, kCoin2Key}, {400, synthetic::kStartKey},
                                                 {450, kStart2Key}, {500, synthetic::kButtonKey}, {505, kButton2Key}})(frame);
    if (frame >= 1000 && frame % 40 < 3) held.push_back(kButton2Key);
    if (frame >= 1000 && frame % 40 >= 10 && frame % 40 < 14) held.push_back(kLeft2Key);
    return held;
  };
  GameRun g(4400, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_GE(g.decided.size(), 2u);
  // Player against player, decided by player 2's knock-out of player 1.
  const Decided& first = g.decided[0];
  EXPECT_EQ(first.drive[0], 0u);
  EXPECT_EQ(first.drive[1], 0u);
  EXPECT_GT(first.timer, 0u);
  EXPECT_EQ(first.vitality[0], 0u);
  EXPECT_EQ(first.second_bar[0], 1u);
  EXPECT_GT(first.vitality[1], 0u);
  // Player 1's countdown ran out; the winner's next fight is against the computer, which now
  // drives player 1's fighter, and player 2 wins it too.
  ASSERT_GE(g.choices.size(), 2u);
  EXPECT_EQ(g.choices[1], 2u);
  EXPECT_NE(shell_half(g.run, 0, kShellPlayerJoined), 1);
  EXPECT_EQ(shell_half(g.run, 1, kShellPlayerJoined), 1);
  const Decided& second = g.decided[1];
  EXPECT_NE(second.drive[0], 0u);
  EXPECT_EQ(second.drive[1], 0u);
  EXPECT_EQ(second.vitality[0], 0u);
  EXPECT_GT(second.vitality[1], 0u);
}

// Two players who fix their choices with the stick held, player 1 up and player 2 down, each
// with the first button: the choices take the glyphs 1 and 1 + 6 with their sounds, the glyphs
// slide in from the screen's edges to rest in the middle, player 1's above player 2's, and go
// once the picture streams play.
TEST(WholeGame, ChoicesFixedWithTheStickHeldShowTheirGlyphsInTheMiddle) {
  static constexpr u32 kDown2Key = 14;  // K: player 2's stick down
  constexpr u16 kGlyphSounds[2] = {5307, 5311};
  WholeRun run(synthetic::game_files());
  run.keys = [](u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {310, kCoin2Key}, {400, synthetic::kStartKey},
                                                 {450, kStart2Key}, {500, synthetic::kButtonKey}, {505, kButton2Key}})(frame);
    if (frame >= 495 && frame < 510) held.push_back(synthetic::kUpKey);
    if (frame >= 500 && frame < 515) held.push_back(kDown2Key);
    return held;
  };
  // A glyph is a 40 by 30 tile of white: player 1's from row 68, player 2's from row 104, both at
  // x 140 to 179 once at rest; the 21 rows of each above the marker picture that player 2's
  // carries at its foot.
  const auto glyph_lit = [](const std::vector<u16>& page, u32 top) {
    u32 n = 0;
    for (u32 y = top; y < top + 21; ++y) n += static_cast<u32>(std::count(page.begin() + 320 * y + 140, page.begin() + 320 * y + 180, 0x7fff));
    return n;
  };
  std::vector<s16> slide[2];
  u32 at_rest[2] = {0, 0}, streaming[2] = {0, 0};
  std::optional<u64> streams_from;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    if (frame < 500) return true;
    if (byte(r, kStreamPlaying) == 0) {
      for (u32 p = 0; p < 2; ++p) {
        const s16 x = static_cast<s16>(half(r, kSelectGlyphX + 2 * p));
        if (slide[p].empty() || slide[p].back() != x) slide[p].push_back(x);
      }
      if (frame == 530) {
        const std::vector<u16> page = r.displayed_page();
        at_rest[0] = glyph_lit(page, 68);
        at_rest[1] = glyph_lit(page, 104);
      }
      return true;
    }
    if (!streams_from) streams_from = frame;
    if (frame < *streams_from + 40) return true;
    const std::vector<u16> page = r.displayed_page();
    streaming[0] = glyph_lit(page, 68);
    streaming[1] = glyph_lit(page, 104);
    return false;
  };
  const WholeRun::End end = run.run(700);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  EXPECT_EQ(byte(run, kSelectGlyph), 1u);
  EXPECT_EQ(byte(run, kSelectGlyph + 1), 7u);
  // The sound board takes each command as its high byte, then its low byte.
  const std::vector<u16> words = run.sound_words();
  for (const u16 sound : kGlyphSounds) {
    const std::array<u16, 2> bytes = {static_cast<u16>(sound >> 8), static_cast<u16>(sound & 0xff)};
    EXPECT_NE(std::search(words.begin(), words.end(), bytes.begin(), bytes.end()), words.end()) << sound;
  }
  // Player 1's from -20 by 13 a frame, player 2's from 300 by 8, both to 160.
  ASSERT_GE(slide[0].size(), 3u);
  EXPECT_EQ(slide[0][0], -20);
  EXPECT_EQ(slide[0][1] - slide[0][0], 13);
  EXPECT_EQ(slide[0].back(), 160);
  ASSERT_GE(slide[1].size(), 3u);
  EXPECT_EQ(slide[1][0], 300);
  EXPECT_EQ(slide[1][0] - slide[1][1], 8);
  EXPECT_EQ(slide[1].back(), 160);
  EXPECT_EQ(at_rest[0], 40u * 21u);
  EXPECT_EQ(at_rest[1], 40u * 21u);
  ASSERT_TRUE(streams_from);
  EXPECT_LT(streaming[0], 40u * 21u);
  EXPECT_LT(streaming[1], 40u * 21u);
}

// The attract cycle's demonstration fights: with the attract list calling for one after its
// stream and two pairs of characters in demo_pair_table, the demonstration start sets up a fight
// of two computer-driven fighters of the first pair, silent, with the demonstration's 1200 frames
// counting down; a button ends it, the attract cycle comes back, and the next demonstration
// fights the second pair.
TEST(WholeGame, TheAttractCyclePlaysDemonstrationFightsThatAButtonEnds) {
  constexpr u32 kDemoStart = 0x8802ba30;
  // The button, this many frames into the demonstration (wherever the boot's unpacking of the
  // program image puts its start).
  constexpr u64 kButtonAfter = 34;
  synthetic::ProgramImage image = synthetic::program_image();
  image.put16(kAttractList0 - 2, 2);
  image.put16(kAttractList0 + 2, static_cast<u16>(-4));
  const std::array<u8, 5> pairs = {2, 1, 2, 3, 4};
  for (u32 i = 0; i < pairs.size(); ++i) image.put8(kDemoPairTable + i, pairs[i]);
  GameFiles files = synthetic::game_files();
  files.boot_rom = synthetic::boot_rom(image);

  WholeRun run(std::move(files));
  run.watch(kDemoStart);
  run.watch(synthetic::kFightFrameLoop);
  run.keys = [&run](u64 frame) {
    const auto start = run.entered(kDemoStart);
    return start && frame >= *start + kButtonAfter && frame < *start + kButtonAfter + 5 ? std::vector<u32>{synthetic::kButtonKey}
                                                                                        : std::vector<u32>{};
  };
  struct Seen {
    u32 control[2];
    u8 ladder, sound_off;
    u32 timer;
    std::size_t sound_words;
  };
  std::optional<Seen> first, second;
  std::size_t sound_words_at_button = 0;
  std::optional<u64> demo_ended;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    const auto start = r.entered(kDemoStart);
    if (!start) return true;
    const auto seen = [&r] {
      return Seen{{word(r, kPlayerControlWords), word(r, kPlayerControlWords + 4)}, byte(r, kLadderPosition),
                  byte(r, kSoundDisable), word(r, kDemoFightTimer), r.sound_words().size()};
    };
    if (frame == *start + 30) first = seen();
    if (frame == *start + kButtonAfter) sound_words_at_button = r.sound_words().size();
    if (frame > *start + kButtonAfter && !demo_ended && byte(r, kRandomModeOnly) == 0) demo_ended = frame;
    if (demo_ended && byte(r, kRandomModeOnly) != 0 && word(r, kDemoFightTimer) == 1190) {
      second = seen();
      return false;
    }
    return true;
  };
  const WholeRun::End end = run.run(800);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  EXPECT_LT(end.frames, 800u);
  ASSERT_TRUE(run.entered(kDemoStart));
  ASSERT_TRUE(run.entered(synthetic::kFightFrameLoop));
  EXPECT_GE(*run.entered(synthetic::kFightFrameLoop), *run.entered(kDemoStart));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->control[0], 0x10000001u);
  EXPECT_EQ(first->control[1], 0x10000002u);
  EXPECT_EQ(first->ladder, 9u);
  EXPECT_EQ(first->sound_off, 1u);
  EXPECT_LT(first->timer, 1200u - 20);
  EXPECT_GT(first->timer, 1200u - 40);
  // Silent: no command reached the sound board from the demonstration's set-up to the button.
  EXPECT_EQ(sound_words_at_button, first->sound_words);
  ASSERT_TRUE(demo_ended);
  EXPECT_LE(*demo_ended, *run.entered(kDemoStart) + kButtonAfter + 10);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->control[0], 0x10000003u);
  EXPECT_EQ(second->control[1], 0x10000004u);
  EXPECT_EQ(byte(run, kDemoPairIndex), 0u);
}

// Every game mode that plays without a 3D scene (not 6 to 9 and 20, whose set-up starts one) and
// without mode 5's own scenes: with the mode tables giving only mode m, the fight is set up in m, player 1 walks up and its blows land, and the
// fight runs on without a fault.
class EveryMode : public testing::TestWithParam<u32> {};

TEST_P(EveryMode, AFightIsPlayedInTheMode) {
  const u32 mode = GetParam();
  synthetic::ProgramImage image = synthetic::program_image();
  for (u32 i = 0; i < 32; ++i) image.put8(kFightModeTable + i, static_cast<u8>(mode));
  for (u32 id = 0; id < 32; ++id) image.put32(kOpponentModePairs + 4 * id, mode | 1u << 8 | mode << 16 | 1u << 24);
  GameFiles files = synthetic::game_files();
  files.boot_rom = synthetic::boot_rom(image);
  const auto keys = [](const GameRun& g, u64 frame) { return synthetic::fight_keys(frame, g.run.entered(synthetic::kFightFrameLoop)); };
  GameRun g(1100, keys, std::move(files));
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  EXPECT_EQ(g.end.frames, 1100u);
  EXPECT_EQ(byte(g.run, kGameMode), mode);
  ASSERT_FALSE(g.clock_starts.empty());
  // Player 1's three blows emptied the computer's first bar.
  EXPECT_EQ(byte(g.run, kObjectRecords + 256 + kRecSecondBar), 1u);
  EXPECT_EQ(vitality(g.run, 0), 30720u);
}

// Under the sanitizers the first, the second picture mode and the last.
std::vector<u32> modes() {
  if (kSanitized) return {0, 2, 19};
  return {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
}
INSTANTIATE_TEST_SUITE_P(WholeGame, EveryMode, testing::ValuesIn(modes()));

}  // namespace
