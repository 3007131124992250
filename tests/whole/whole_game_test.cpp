// The whole program from power-on on the synthetic game set: the boot ROM unpacks the program,
// the kernel starts, the record store checks its copies, the attract cycle plays its stream, a
// coin adds a credit, and a start leads through the title and the selection screen to the fight's
// set-up, all through the real board and every translated function, with the inputs of each frame
// given through the front-end's input mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

constexpr u32 kCoinKey = 34;   // 5: player 1's coin
constexpr u32 kStartKey = 30;  // 1: player 1's start
constexpr u32 kButtonKey = 4;  // A: player 1's first button
constexpr u32 kUpKey = 82;     // up arrow: player 1's stick up, the record-list key
constexpr u32 kFightContinuation = 0x88000398;
constexpr u32 kFrameLoop = 0x880007e8;

u32 word(const WholeRun& run, u32 address) { return read_le<u32>(run.ctx.dram.data() + (address & 0x7fffff)); }

// Pixels of `colour` in rows [y0, y1) of a page.
u32 count_in_rows(const std::vector<u16>& page, u16 colour, u32 y0, u32 y1) {
  u32 n = 0;
  for (u32 i = 320 * y0; i < 320 * y1; ++i) n += page[i] == colour ? 1 : 0;
  return n;
}

// A checksum (FNV-1a over the pixels) of both frame pages: the regression mark of a whole frame,
// which any change of what the guest draws or of when it draws it moves.
u64 pages_checksum(const WholeRun& run) {
  u64 h = 14695981039346656037u;
  for (int p = 0; p < 2; ++p) {
    for (const u16 v : run.page(p)) h = (h ^ v) * 1099511628211u;
  }
  return h;
}

// Keys held for five frames from each given frame.
std::function<std::vector<u32>(u64)> presses(std::vector<std::pair<u64, u32>> script) {
  return [script](u64 frame) {
    std::vector<u32> keys;
    for (const auto& [from, key] : script) {
      if (frame >= from && frame < from + 5) keys.push_back(key);
    }
    return keys;
  };
}

TEST(WholeGame, AttractCyclePlaysItsStreamFromPowerOn) {
  WholeRun run(synthetic::game_files());
  u64 coded_frames = 0;
  u64 checksum_600 = 0;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    if (frame == 600) checksum_600 = pages_checksum(r);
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
  EXPECT_EQ(checksum_600, 5213655682507780325u);
  // Both copies were good with the same generation: the start-up pass trusts copy 2 and mirrors
  // it over copy 1. The attract loop's periodic save writes the audits, whose seconds counter
  // was due, and nothing else is written.
  std::vector<u32> written = {2, 3, 4};
  for (u32 b = 0; b < 7; ++b) written.push_back(synthetic::kStoreCopy1Block + b);
  EXPECT_EQ(run.board->written_lbas, written);
  const u32 mark = word(run, kAuditSaveMark);
  EXPECT_GE(mark, 1000u);
  const auto audits = synthetic::synthetic_audits();
  for (u32 i = 0; i < kAuditWords; ++i) {
    const u32 on_disk = read_le<u32>(run.board->disk_image.data() + 2 * 512 + 4 * i);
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
  EXPECT_EQ(run.board->written_lbas.size(), 10u);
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
  EXPECT_EQ(run.board->written_lbas, written);
  const auto settings = synthetic::synthetic_settings();
  for (u32 i = 0; i < kSettingsWords; ++i) EXPECT_EQ(word(run, kSettings + 4 * i), settings[i]) << i;
  // The commit went to copy 2: its settings record holds the factory settings, sealed.
  synthetic::StoreCopyImage copy2;
  std::copy_n(run.board->disk_image.begin() + std::size_t{synthetic::kStoreCopy2Block} * 512, copy2.bytes.size(),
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
  u64 title_checksum = 0;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    if (frame == 299) credits_before = word(r, kCreditCount);
    if (frame == 399) {
      title = r.displayed_page();
      title_checksum = pages_checksum(r);
    }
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
  EXPECT_EQ(title_checksum, 17231003810532085585u);
}

TEST(WholeGame, AStartLeadsThroughTitleAndSelectionToTheFightsSetUp) {
  WholeRun run(synthetic::game_files());
  run.keys = presses({{300, kCoinKey}, {400, kStartKey}, {500, kButtonKey}});
  run.watch(kFightContinuation);
  run.watch(kFrameLoop, true);
  u32 joined_at = 0;
  run.on_frame = [&](WholeRun& r, u64 frame) {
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
  EXPECT_EQ(run.board->written_lbas.size(), 10u);  // the store's mirror and the audits
  // The computer's choice and the opponent column follow the shell's random seed, Count at the
  // one-time set-up, which the length of the boot's unpacking moves: any change of the program
  // image moves this checksum too.
  EXPECT_EQ(pages_checksum(run), 15590625092749777189u);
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
