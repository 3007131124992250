// The record store across two runs of the whole game: a name entered after a won fight is
// committed to the store's sectors on the disk; those sectors, replayed through the front-end's
// journal over a fresh disk at the next start, are the store that the second run reads, and its
// record list shows the name: first in its list of times, and, on the screens that show the lists
// in pairs, at the head of its list of scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "frontend/journal.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

constexpr u32 kDownKey = 81;
// "ABC" in the record rows' three-letter format: the letters' 5-bit values 1, 2 and 3.
constexpr u32 kPackedName = 1 | 2 << 5 | 3 << 10;

u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }

// The record-list screens that the record-list key (up) shows in the attract cycle of a run on
// `files`: the lit pixels of the first list's rows and the letters of its first row; with
// `to_pairs`, the screens run on past the first three lists into the screens that show the
// others two at a time over the decoded picture stream, where a button ends them.
constexpr u32 kPairScreens = 0x88027038;
struct ListSeen {
  u32 lit = 0;
  u16 first_name = 0;
  // The first pair screen once its rows have faded in (35 frames after it began).
  std::optional<u64> pairs_from;
  u32 pair_index = 0, pair_second = 0;
  u16 corner = 0;  // the displayed page's top left pixel
  u32 first_lit = 0, second_lit = 0;  // lit pixels in the rows of the pair's two lists
  std::vector<u32> second_rows;  // the second list's rows as the store gave them
  s16 lock_out = 0;  // the attract loop's stick lock-out, ten frames after the button
};
ListSeen record_list(GameFiles files, bool to_pairs = false) {
  WholeRun run(std::move(files));
  run.watch(kPairScreens);
  run.keys = [&run](u64 frame) {
    std::vector<u32> held = synthetic::presses({{200, synthetic::kUpKey}})(frame);
    const auto pairs = run.entered(kPairScreens);
    if (pairs && frame >= *pairs + 40 && frame < *pairs + 43) held.push_back(synthetic::kButtonKey);
    return held;
  };
  ListSeen seen;
  run.on_frame = [&seen, to_pairs](WholeRun& r, u64 frame) {
    if (frame == 300) {
      const std::vector<u16> page = r.displayed_page();
      seen.lit = static_cast<u32>(std::count(page.begin() + 320 * 51, page.begin() + 320 * 220, 0x7fff));
      seen.first_name = test::guest_read<u16>(r.ctx, kRecordListBuffer);
      return to_pairs;
    }
    seen.pairs_from = r.entered(kPairScreens);
    if (!seen.pairs_from) return true;
    const u64 since = frame - *seen.pairs_from;
    if (since == 35) {
      const std::vector<u16> page = r.displayed_page();
      seen.pair_index = word(r, kListIndex);
      seen.pair_second = word(r, kListSecondRecordId);
      seen.corner = page[0];
      seen.first_lit = static_cast<u32>(std::count(page.begin() + 320 * 44, page.begin() + 320 * 150, 0x7fff));
      seen.second_lit = static_cast<u32>(std::count(page.begin() + 320 * 152, page.end(), 0x7fff));
      for (u32 i = 0; i < 3 * 10; ++i) seen.second_rows.push_back(test::guest_read<u32>(r.ctx, kRecordListBuffer2 + 4 * i));
    }
    if (since == 50) {
      seen.lock_out = static_cast<s16>(test::guest_read<u16>(r.ctx, kListInputGuard));
      return false;
    }
    return true;
  };
  const WholeRun::End end = run.run(to_pairs ? 1300 : 320);
  EXPECT_FALSE(end.fault);
  return seen;
}

// Player 1 wins its first fight by knock-out and enters "ABC" on the name-entry panel, whose
// cursor starts on the end cell (column 6, row 3): right wraps to column 0, down to row 0 (A); a
// button takes the cell; right and a button twice more take B and C, the third letter ending the
// entry.
TEST(WholeGame, ANameEnteredIsInTheStoreAndTheRecordListOfTheNextStart) {
  WholeRun run(synthetic::game_files());
  run.watch(synthetic::kNameEntryGridDraw);
  run.keys = [&run](u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
    const auto entry = run.entered(synthetic::kNameEntryGridDraw);
    if (!entry) {
      if (frame >= 1000 && frame % 40 < 3) held.push_back(synthetic::kButtonKey);
      if (frame >= 1000 && frame % 40 >= 10 && frame % 40 < 14) held.push_back(synthetic::kRightKey);
      return held;
    }
    const u64 e = *entry;
    const auto letters = synthetic::presses({{e + 20, synthetic::kRightKey}, {e + 30, kDownKey}, {e + 40, synthetic::kButtonKey},
                                             {e + 50, synthetic::kRightKey}, {e + 60, synthetic::kButtonKey},
                                             {e + 70, synthetic::kRightKey}, {e + 80, synthetic::kButtonKey}});
    return letters(frame);
  };
  const WholeRun::End end = run.run(2500);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  ASSERT_TRUE(run.entered(synthetic::kNameEntryGridDraw));
  // The letters packed into the player's slot and its store code.
  EXPECT_EQ(word(run, kEntrySlotValue), kPackedName);
  EXPECT_EQ(word(run, kPlayerCode), kPackedName);
  // The store's commit wrote its copy's sectors: they differ from the set's.
  const std::vector<u8> before = synthetic::disk_image();
  const std::vector<u8>& after = run.board->ide.image;
  const auto& written = run.board->ide.written_lbas;
  ASSERT_NE(std::find(written.begin(), written.end(), synthetic::kStoreCopy1Block), written.end());
  bool changed = false;
  for (u32 b = 0; b < kStoreCopyBlockCount; ++b) {
    const std::size_t at = std::size_t{synthetic::kStoreCopy1Block + b} * 512;
    changed |= !std::equal(after.begin() + at, after.begin() + at + 512, before.begin() + at);
  }
  EXPECT_TRUE(changed);

  // The next start, as the front-end makes it: the journal of the written sectors replayed over
  // the set's disk. The store it reads holds the name, and the record list shows more than the
  // same list without the journal, the name in its first row.
  GameFiles files = synthetic::game_files();
  const std::vector<u8> journal = build_journal({}, written, after);
  EXPECT_EQ(replay_journal_bytes(journal, files.disk_image), written);
  const ListSeen fresh = record_list(synthetic::game_files());
  const ListSeen replayed = record_list(std::move(files), true);
  EXPECT_NE(fresh.first_name, kPackedName);
  EXPECT_EQ(replayed.first_name, kPackedName);
  EXPECT_GT(replayed.lit, fresh.lit);
  ASSERT_TRUE(replayed.pairs_from);
  // Past the first three lists, the screens of pairs: lists 4 and 5 over frame 0 of the list
  // stream (a coded macroblock in the corner, where the first lists' background is banded), the
  // second list, of the players' scores, headed by the name with its score; a button ends the
  // screens, and the attract loop's stick lock-out (20 when the screens return) counts down.
  ASSERT_TRUE(replayed.pairs_from);
  EXPECT_EQ(replayed.pair_index, 4u);
  EXPECT_EQ(replayed.pair_second, 5u);
  EXPECT_EQ(replayed.corner, synthetic::kStreamCodedColour);
  EXPECT_GT(replayed.first_lit, 0u);
  EXPECT_GT(replayed.second_lit, 0u);
  ASSERT_EQ(replayed.second_rows.size(), 30u);
  EXPECT_EQ(replayed.second_rows[0], kPackedName);
  EXPECT_GT(replayed.second_rows[1], replayed.second_rows[4]);
  EXPECT_GT(replayed.lock_out, 0);
  EXPECT_LT(replayed.lock_out, 20);
}

// The settings that the store holds steer the coin counting: with two coin units to a credit and
// the counter line's fraction enabled (settings words 8 and 21, in the store's copies and in the
// preset row that the switch decode applies), one coin leaves half a credit, which the counter
// line shows as "0.5", its point the blitter's mark; a second coin makes the credit, "1".
TEST(WholeGame, TheStoresSettingsMakeHalfACreditThatTheCounterLineShowsWithItsPoint) {
  constexpr u32 kUnitsPerCredit = 8, kFraction = 21;  // settings words
  constexpr u32 kPresetRow = 1;
  constexpr u32 kUnitsPerCreditByte = 10, kFractionByte = 15;  // their bytes in a preset row
  std::array<u32, kSettingsWords> settings = synthetic::synthetic_settings();
  ASSERT_EQ(settings[7], kPresetRow);
  settings[kUnitsPerCredit] = 2;
  settings[kFraction] = 1;
  synthetic::ProgramImage image = synthetic::program_image();
  image.put8(kSettingsPresetTable + 16 * kPresetRow + kUnitsPerCreditByte, 2);
  image.put8(kSettingsPresetTable + 16 * kPresetRow + kFractionByte, 1);
  GameFiles files = synthetic::game_files();
  files.boot_rom = synthetic::boot_rom(image);
  const synthetic::StoreCopyImage copy = synthetic::store_copy_with(settings, 3);
  synthetic::put_sectors(files.disk_image, synthetic::kStoreCopy1Block, copy.bytes);
  synthetic::put_sectors(files.disk_image, synthetic::kStoreCopy2Block, copy.bytes);

  WholeRun run(std::move(files));
  run.keys = synthetic::presses({{300, synthetic::kCoinKey}, {500, synthetic::kCoinKey}});
  // The counter line's digits from x 186 at y 221, 7 pixels apart: the point's mark lies 1 right
  // of and 3 below its pen, the third character's pen 14 right of the first's.
  constexpr u32 kPen = 186, kTop = 221, kAdvance = 7;
  struct Line {
    u32 credits = 0, units = 0;
    u32 mark_lit = 0, third_lit = 0;
  };
  Line half, whole;
  run.on_frame = [&](WholeRun& r, u64 frame) {
    if (frame != 450 && frame != 650) return true;
    const std::vector<u16> page = r.displayed_page();
    Line line{word(r, kCreditCount), word(r, kUnitsLeft)};
    for (u32 i = 0; i < synthetic::kPointMark.size(); ++i) {
      const u32 x = kPen + kAdvance + 1 + i % 5, y = kTop + 3 + i / 5;
      line.mark_lit += synthetic::kPointMark[i] != 0 && page[320 * y + x] == 0x7fff;
    }
    for (u32 y = kTop; y < kTop + 9; ++y) {
      for (u32 x = kPen + 2 * kAdvance; x < kPen + 3 * kAdvance; ++x) line.third_lit += page[320 * y + x] == 0x7fff;
    }
    (frame == 450 ? half : whole) = line;
    return frame < 650;
  };
  const WholeRun::End end = run.run(660);
  ASSERT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  EXPECT_EQ(word(run, kSettings + 4 * kUnitsPerCredit), 2u);
  EXPECT_EQ(half.credits, 0u);
  EXPECT_EQ(half.units, 1u);
  EXPECT_EQ(half.mark_lit, static_cast<u32>(std::count(synthetic::kPointMark.begin(), synthetic::kPointMark.end(), 1)));
  EXPECT_EQ(half.third_lit, 6u * 9u);  // the 5 of "0.5", a 6 by 9 block
  EXPECT_EQ(whole.credits, 1u);
  EXPECT_EQ(whole.units, 0u);
  EXPECT_EQ(whole.mark_lit, 0u);
  EXPECT_EQ(whole.third_lit, 0u);
}

}  // namespace
