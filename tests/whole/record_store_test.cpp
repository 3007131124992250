// The record store across two runs of the whole game: a name entered after a won fight is
// committed to the store's sectors on the disk; those sectors, replayed through the front-end's
// journal over a fresh disk at the next start, are the store that the second run reads, and its
// record list shows the name.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/journal.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

constexpr u32 kDownKey = 81;
// "ABC" in the record rows' three-letter format: the letters' 5-bit values 1, 2 and 3.
constexpr u32 kPackedName = 1 | 2 << 5 | 3 << 10;

u32 word(const WholeRun& run, u32 address) { return read_le<u32>(run.ctx.dram.data() + (address & 0x7fffff)); }

// The record list that the record-list key (up) shows in the attract cycle of a run on `files`:
// the lit pixels of its rows, and the letters of its first row.
struct ListSeen {
  u32 lit = 0;
  u16 first_name = 0;
};
ListSeen record_list(GameFiles files) {
  WholeRun run(std::move(files));
  run.keys = synthetic::presses({{200, synthetic::kUpKey}});
  ListSeen seen;
  run.on_frame = [&seen](WholeRun& r, u64 frame) {
    if (frame != 300) return true;
    const std::vector<u16> page = r.displayed_page();
    seen.lit = static_cast<u32>(std::count(page.begin() + 320 * 51, page.begin() + 320 * 220, 0x7fff));
    seen.first_name = read_le<u16>(r.ctx.dram.data() + (kRecordListBuffer & 0x7fffff));
    return false;
  };
  const WholeRun::End end = run.run(320);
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
  const ListSeen replayed = record_list(std::move(files));
  EXPECT_NE(fresh.first_name, kPackedName);
  EXPECT_EQ(replayed.first_name, kPackedName);
  EXPECT_GT(replayed.lit, fresh.lit);
}

}  // namespace
