// The whole program from power-on on the synthetic game set: the boot ROM unpacks the program,
// the kernel starts, the record store checks its copies, the attract cycle plays its stream, a
// coin adds a credit, and a start leads through the title and the selection screen to the fight's
// set-up, all through the real board and every translated function, with the inputs of each frame
// given through the front-end's input mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>

#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/sound_roms.h"
#include "tests/synthetic/whole_run.h"
#include "tests/whole/page_check.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;
using whole::PageCheck;

using synthetic::kButtonKey;
using synthetic::kCoinKey;
using synthetic::kStartKey;
using synthetic::kUpKey;
using synthetic::presses;
constexpr u32 kFightContinuation = 0x88000398;
constexpr u32 kFrameLoop = 0x880007e8;

// Sound commands as the game sends them (16 bits, high byte first, so each arrives as two words).
constexpr u16 kSyncWord = 0x55aa;         // leads every control value (the volume)
constexpr u16 kCoinSound = 3453;          // the interrupt handler's, for a coin
constexpr u16 kAttractEndSound = 0;       // the attract cycle's last
constexpr u16 kTitleSound = 1360;         // the title loop's first
constexpr u16 kTitleSettledSound = 9;     // the title loop's, once its rotation effect has run out
constexpr u16 kJoinSound = 1417;          // the join step's, for a player who joins
constexpr u16 kNewGameSound = 3135;       // the new-game reset's
constexpr u16 kCentreAnimSound = 231;     // the selection's centre animation, on its first frame
constexpr u16 kHandOverSound = 1416;      // the fight hand-over's, with no combination marked
constexpr u16 kSoundCopyOffset = 2000;    // to a sound's second copy (the selection's left side's)

// The volume as a control value: the level in the high byte, its complement in the low one.
constexpr u16 volume_control(u32 level) { return static_cast<u16>(level << 8 | (level ^ 0xff)); }

// A sound command that the sound board took, and the frame in which its second word arrived.
struct Sound {
  u64 frame;
  u16 command;
  bool operator==(const Sound&) const = default;
};
void PrintTo(const Sound& s, std::ostream* os) {
  *os << "{frame " << std::dec << s.frame << ", 0x" << std::hex << s.command << std::dec << "}";
}

// Keeps the command words that the sound board takes, frame by frame (up to 256 in a run).
class SoundLog {
 public:
  void take(WholeRun& run, u64 frame) {
    const std::vector<u16> words = run.sound_words();
    for (std::size_t i = frames_.size(); i < words.size(); ++i) {
      frames_.push_back(frame);
      words_.push_back(words[i]);
    }
  }
  // The words joined into commands.
  std::vector<Sound> commands() const {
    std::vector<Sound> out;
    for (std::size_t i = 1; i < words_.size(); i += 2) {
      out.push_back({frames_[i], static_cast<u16>(words_[i - 1] << 8 | words_[i])});
    }
    return out;
  }

 private:
  std::vector<u64> frames_;
  std::vector<u16> words_;
};

// The volume setting of the set's settings.
u32 volume_setting() { return synthetic::synthetic_settings()[4]; }

// What the sound board takes from power-on into the attract cycle: the main program sends the
// volume setting, then the attract preparation the attract level, the setting in full (255/256).
std::vector<Sound> start_up_sounds() {
  const u32 v = volume_setting();
  return {{126, kSyncWord}, {126, volume_control(v)}, {127, kSyncWord}, {127, volume_control(255 * v >> 8)}};
}

// Then, after a coin at frame 300: the coin's sound, the attract cycle's end and the title loop's
// start (the volume setting sent again and the title sound), and the settled title's sound once
// its rotation effect is over.
std::vector<Sound> sounds_to_title() {
  std::vector<Sound> sounds = start_up_sounds();
  const std::vector<Sound> title = {{309, kCoinSound}, {309, kAttractEndSound}, {311, kSyncWord},
                                    {311, volume_control(volume_setting())},   {311, kTitleSound},
                                    {367, kTitleSettledSound}};
  sounds.insert(sounds.end(), title.begin(), title.end());
  return sounds;
}

u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }

// Pixels of `colour` in rows [y0, y1) of a page.
u32 count_in_rows(const std::vector<u16>& page, u16 colour, u32 y0, u32 y1) {
  u32 n = 0;
  for (u32 i = 320 * y0; i < 320 * y1; ++i) n += page[i] == colour ? 1 : 0;
  return n;
}

TEST(WholeGame, AttractCyclePlaysItsStreamFromPowerOn) {
  WholeRun run(synthetic::game_files());
  u64 coded_frames = 0;
  PageCheck pages_600("attract_600", 600);
  SoundLog sounds;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    sounds.take(r, frame);
    pages_600.take(r, frame);
    // The window of the attract step shows coded macroblocks on the displayed page.
    const std::vector<u16> page = r.displayed_page();
    const u32 x = synthetic::kAttractWindow[0], y = synthetic::kAttractWindow[1];
    for (u32 i = 0; i < 16; ++i) {
      if (page[320 * y + x + 16 * i] == synthetic::kStreamCodedColour) {
        coded_frames += 1;
        break;
      }
    }
    return true;
  };
  const WholeRun::End end = run.run(700);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  EXPECT_EQ(end.frames, 700u);
  EXPECT_GT(coded_frames, 400u);
  EXPECT_TRUE(pages_600.matches(5213655682507780325u));
  EXPECT_EQ(sounds.commands(), start_up_sounds());
  // Both copies were good with the same generation: the start-up pass trusts copy 2 and mirrors
  // it over copy 1. The attract loop's periodic save writes the audits, whose seconds counter
  // was due, and nothing else is written.
  std::vector<u32> written = {2, 3, 4};
  for (u32 b = 0; b < 7; ++b) written.push_back(synthetic::kStoreCopy1Block + b);
  EXPECT_EQ(run.board->ide.written_lbas, written);
  const u32 mark = word(run, kAuditSaveMark);
  EXPECT_GE(mark, 1000u);
  const auto audits = synthetic::synthetic_audits();
  for (u32 i = 0; i < kAuditWords; ++i) {
    const u32 on_disk = read_le<u32>(run.board->ide.image.data() + 2 * 512 + 4 * i);
    EXPECT_EQ(on_disk, i == 13 ? mark : audits[i]) << i;
  }
  // The settings the store holds survive start-up (the switch decode's preset holds the same).
  const auto settings = synthetic::synthetic_settings();
  for (u32 i = 0; i < kSettingsWords; ++i) EXPECT_EQ(word(run, kSettings + 4 * i), settings[i]) << i;
  EXPECT_EQ(word(run, kCreditCount), 0u);
  // The backdrop's first band fills the top row outside the window.
  const std::vector<u16> page = run.page(0);
  EXPECT_EQ(page[0], 0x0421);
  EXPECT_EQ(page[320 * 239 + 319], 0x0842);
}

// The record-list key (up) in the attract cycle shows the store's lists: the rows of list 1 from
// y 51 under its title image, read from the store without writing it.
TEST(WholeGame, TheRecordListKeyShowsTheStoresLists) {
  WholeRun run(synthetic::game_files());
  run.keys = presses({{200, kUpKey}});
  std::vector<u16> list;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    if (frame == 300) list = r.displayed_page();
    return true;
  };
  const WholeRun::End end = run.run(320);
  ASSERT_FALSE(end.fault);
  EXPECT_EQ(word(run, kListIndex), 1u);
  ASSERT_EQ(list.size(), 320u * 240u);
  EXPECT_GT(count_in_rows(list, 0x7fff, 51, 220), 0u);
  EXPECT_EQ(run.board->ide.written_lbas.size(), 10u);
}

// A disk whose store area is blank: the start-up pass formats both copies, the settings load finds
// the zero settings out of range and saves the factory settings (preset 1, the set's own values)
// with a commit to the other copy.
TEST(WholeGame, ABlankStoreIsFormattedAndTakesTheFactorySettings) {
  GameFiles files = synthetic::game_files();
  const std::size_t first = std::size_t{synthetic::kStoreCopy1Block} * 512;
  std::fill(files.disk_image.begin() + first, files.disk_image.begin() + first + 14 * 512, 0);
  WholeRun run(std::move(files));
  const WholeRun::End end = run.run(200);
  ASSERT_FALSE(end.fault);
  std::vector<u32> written = {2, 3, 4};  // the audits' periodic save
  for (u32 b = 0; b < 14; ++b) written.push_back(synthetic::kStoreCopy1Block + b);
  EXPECT_EQ(run.board->ide.written_lbas, written);
  const auto settings = synthetic::synthetic_settings();
  for (u32 i = 0; i < kSettingsWords; ++i) EXPECT_EQ(word(run, kSettings + 4 * i), settings[i]) << i;
  // The commit went to copy 2: its settings record holds the factory settings, sealed.
  synthetic::StoreCopyImage copy2;
  std::copy_n(run.board->ide.image.begin() + std::size_t{synthetic::kStoreCopy2Block} * 512, copy2.bytes.size(),
              copy2.bytes.begin());
  for (u32 i = 0; i < kSettingsWords; ++i) EXPECT_EQ(copy2.get32(512 + 4 * i), settings[i]) << i;
  synthetic::StoreCopyImage resealed = copy2;
  resealed.seal(0);
  EXPECT_EQ(resealed.bytes, copy2.bytes);
}

TEST(WholeGame, ACoinAddsACredit) {
  WholeRun run(synthetic::game_files());
  run.keys = presses({{300, kCoinKey}});
  u32 credits_before = ~0u;
  std::vector<u16> title;
  PageCheck title_pages("title_399", 399);
  SoundLog sounds;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    sounds.take(r, frame);
    title_pages.take(r, frame);
    if (frame == 299) credits_before = word(r, kCreditCount);
    if (frame == 399) title = r.displayed_page();
    return true;
  };
  const WholeRun::End end = run.run(400);
  ASSERT_FALSE(end.fault);
  EXPECT_EQ(credits_before, 0u);
  EXPECT_EQ(word(run, kCreditCount), 1u);
  const auto audits = synthetic::synthetic_audits();
  EXPECT_EQ(word(run, kAudits + 0), audits[0] + 1);  // credits from coins
  EXPECT_EQ(word(run, kAudits + 8), audits[2] + 1);  // all credits
  EXPECT_EQ(word(run, kAudits + 28), audits[7] + 1);  // the first coin input's events
  // The title loop shows the title picture, the settings panel that the coin called up (in
  // 0x3fff) and the credit line in white under it.
  ASSERT_EQ(title.size(), 320u * 240u);
  EXPECT_EQ(title[0], synthetic::kTitleBands[0]);
  EXPECT_GT(count_in_rows(title, 0x3fff, 140, 166), 0u);
  EXPECT_GT(count_in_rows(title, 0x7fff, 218, 232), 0u);
  EXPECT_TRUE(title_pages.matches(17231003810532085585u));
  EXPECT_EQ(sounds.commands(), sounds_to_title());
}

TEST(WholeGame, AStartLeadsThroughTitleAndSelectionToTheFightsSetUp) {
  WholeRun run(synthetic::game_files());
  run.keys = presses({{300, kCoinKey}, {400, kStartKey}, {500, kButtonKey}});
  run.watch(kFightContinuation);
  run.watch(kFrameLoop, true);
  u32 joined_at = 0;
  PageCheck pages("fight_set_up");
  SoundLog sounds;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    sounds.take(r, frame);
    pages.take(r, frame);
    if (joined_at == 0 && static_cast<s16>(word(r, kPlayerShellBlocks + kShellPlayerJoined)) == 1) {
      joined_at = static_cast<u32>(frame);
    }
    return true;
  };
  const WholeRun::End end = run.run(2000);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  EXPECT_GT(joined_at, 400u);
  EXPECT_LT(joined_at, 420u);
  // The fight's set-up is done when the frame loop is entered: the fight itself is not played.
  ASSERT_TRUE(run.entered(kFightContinuation));
  ASSERT_TRUE(run.entered(kFrameLoop));
  EXPECT_EQ(word(run, kCreditCount), 0u);  // the credit paid the start
  // Player 1 chose with the button the choice that the new-game reset starts it on (choice 0,
  // character 0); player 2 is the computer's, a character of the opponent order.
  EXPECT_EQ(word(run, kPlayer1Control), 0u);
  const u32 computer = word(run, kPlayer2Control);
  EXPECT_EQ(computer >> 24, 0x10u);
  EXPECT_LT(computer & 0xff, synthetic::kChoices);
  EXPECT_EQ(word(run, kGameMode) & 0xff, 1u);
  EXPECT_EQ(word(run, kOpponentLevel) & 0xff, 7u);  // 5 + column 0 + row 2
  // The mode's object list placed both fighters; player 2's entry mirrors.
  EXPECT_EQ(word(run, kObjectRecords + kRecX), synthetic::kFighterStartX[0]);
  EXPECT_EQ(word(run, kObjectRecords + 256 + kRecX), synthetic::kFighterStartX[1]);
  EXPECT_EQ(word(run, kObjectRecords + 1) & 0xff, 0u);
  EXPECT_EQ(word(run, kObjectRecords + 256 + 1) & 0xff, 0x80u);
  EXPECT_EQ(run.board->ide.written_lbas.size(), 10u);  // the store's mirror and the audits
  // The sounds up to the title as in the coin's test; then the join's, the new-game reset's (the
  // volume setting and its sound), the slide-out sounds of both choices (player 1's panel on the
  // left, so its copy), the centre animation's, the hand-over's and the fight's own, from
  // fight_sound_table's entry of the game mode.
  sounds.take(run, end.frames);
  const auto slide_out = [&run](u32 choice) {
    return test::guest_read<u16>(run.ctx, kSelectionSounds + 2 * choice);
  };
  std::vector<Sound> expected = sounds_to_title();
  const std::vector<Sound> game_sounds = {
      {401, kJoinSound},
      {401, kSyncWord},
      {401, volume_control(volume_setting())},
      {401, kNewGameSound},
      {502, static_cast<u16>(slide_out(0) + kSoundCopyOffset)},
      {657, slide_out(computer & 0xff)},
      {707, kCentreAnimSound},
      {731, kHandOverSound},
      {731, static_cast<u16>(word(run, kFightSoundTable + 4 * (word(run, kGameMode) & 0xff)) & 0xff)}};
  expected.insert(expected.end(), game_sounds.begin(), game_sounds.end());
  EXPECT_EQ(sounds.commands(), expected);
  // The computer's choice and the opponent column follow the shell's random seed, Count at the
  // one-time set-up, which the length of the boot's unpacking moves: any change of the program
  // image moves these pages too.
  pages.keep(run, end.frames);
  EXPECT_TRUE(pages.matches(1516663022974663973u));
}

// Every run checks each frame's length: a frame that the test stretches to the longest allowed
// goes by, one a cycle longer ends the run with the frame's number and length.
TEST(WholeGame, AFrameLongerThanTheLongestStretchAllowsEndsTheRun) {
  WholeRun run(synthetic::game_files());
  // The clock moved on at the vertical blanks of frames 3 and 6: the next ones are taken at once,
  // that late.
  run.on_frame = [](WholeRun& r, u64 frame) {
    if (frame == 3) r.ctx.cycles += synthetic::kLongestFrame;
    if (frame == 6) r.ctx.cycles += synthetic::kLongestFrame + 1;
    return true;
  };
  try {
    run.run(10);
    ADD_FAILURE() << "the long frame went by";
  } catch (const synthetic::LongFrame& e) {
    EXPECT_EQ(e.frame, 7u);
    EXPECT_EQ(e.cycles, synthetic::kLongestFrame + 1);
    const std::string text = "frame 7 lasted " + std::to_string(synthetic::kLongestFrame + 1) + " guest cycles";
    EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
  }
}

// Random data tables and a disk of random bytes: the run ends in a guest fault or keeps running,
// and the host is never harmed.
TEST(WholeGame, RandomTablesAndDiskEndInAFaultOrKeepRunning) {
  for (const u32 seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    synthetic::ProgramImage image = synthetic::program_image();
    for (u8& b : image.bytes()) b = static_cast<u8>(random());
    GameFiles files;
    files.boot_rom = synthetic::boot_rom(image);
    files.sound_roms = synthetic::sound_roms();
    files.disk_image.resize(std::size_t{synthetic::kDiskSectors} * 512);
    for (u8& b : files.disk_image) b = static_cast<u8>(random());
    WholeRun run(std::move(files));
    const WholeRun::End end = run.run(300);
    EXPECT_FALSE(end.returned);
    if (!end.fault) {
      EXPECT_EQ(end.frames, 300u);
    }
  }
}

}  // namespace
