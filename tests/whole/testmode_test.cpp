// The operator test mode on the synthetic set, from power-on: the test key (as the front-end maps
// it) during the attract cycle makes the game restart into the test mode, whose root menu lists
// the screens; the cursor keys move the selection, the first button posts the selected entry's
// command. A case makes one run with its keys given in frames from the test mode's entry and
// reads what the pages show through the set's console font.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/record_store.h"
#include "tests/synthetic/test_menu.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

constexpr u32 kTestKey = 59;  // F2: the test switch
constexpr u32 kDownKey = 81;  // the stick down: the next entry, a value up
constexpr u32 kTestMode = 0x8801f250;
constexpr u64 kTestKeyAt = 200;  // in the attract cycle
constexpr u32 kButton = synthetic::kButtonKey;

u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }
u32 disk_word(const WholeRun& run, u32 lba, u32 offset) {
  return read_le<u32>(run.board->ide.image.data() + std::size_t{lba} * 512 + offset);
}

// The console's text in row `row` of a page, in colour `fg`.
std::string row_text(const std::vector<u16>& page, u32 row, u16 fg) { return synthetic::console_text(page, 0, row, 43, fg); }
std::string trimmed(const std::string& s) { return s.substr(std::min(s.size(), s.find_first_not_of(' '))); }

// What a frame of the test mode showed and held.
struct Seen {
  std::vector<u16> page;
  u32 menu_page = 0;
  s32 menu_value = 0;
  std::vector<u16> sound;
};

class TestModeRun {
 public:
  // Runs with `script` (keys held for five frames from each frame, counted from the test mode's
  // entry) until `frames` frames after the entry; `seen_at` the frames whose state is kept.
  // `also` runs at every frame of the test mode, before its state is kept.
  TestModeRun(std::vector<std::pair<u64, u32>> script, std::vector<u64> seen_at, u64 frames,
              std::function<void(WholeRun&, u64)> also = {}, GameFiles files = synthetic::game_files())
      : run(std::move(files)) {
    run.watch(kTestMode);
    run.keys = [this, after = synthetic::presses(std::move(script))](u64 frame) -> std::vector<u32> {
      if (frame >= kTestKeyAt && frame < kTestKeyAt + 5) return {kTestKey};
      const auto entry = run.entered(kTestMode);
      return entry ? after(frame - *entry) : std::vector<u32>{};
    };
    run.on_frame = [this, seen_at = std::move(seen_at), frames, also = std::move(also)](WholeRun& r, u64 frame) {
      const auto entry = r.entered(kTestMode);
      if (!entry) return frame < kTestKeyAt + 300;
      const u64 f = frame - *entry;
      if (also) also(r, f);
      if (std::find(seen_at.begin(), seen_at.end(), f) != seen_at.end()) {
        seen[f] = {r.displayed_page(), word(r, kMenuPage), static_cast<s32>(word(r, kMenuValue)), r.sound_words()};
      }
      if (!left && word(r, kTestModeRequest) == 0 && word(r, kMenuPage) != 0) left = f;
      return f < frames;
    };
    end = run.run(~u64{0});
  }

  const Seen& at(u64 f) const {
    const auto it = seen.find(f);
    if (it == seen.end()) throw std::logic_error("frame not seen");
    return it->second;
  }

  WholeRun run;
  WholeRun::End end;
  std::map<u64, Seen> seen;
  std::optional<u64> left;  // the first frame after the test mode returned
};

#define ASSERT_RAN(t)                                                                       \
  ASSERT_FALSE((t).end.fault) << std::hex << (t).end.fault->pc << " " << (t).end.fault->address; \
  ASSERT_TRUE((t).run.entered(kTestMode))

// The row of root entry i.
constexpr u32 entry_row(u32 i) { return synthetic::kMenuFirstRow + i; }

// The keys that open root entry e: the stick down e times, 20 frames apart, then the button at
// opened_at(e); then `more`, in frames from there.
constexpr u64 opened_at(u32 e) { return 20 * (e + 1); }
std::vector<std::pair<u64, u32>> open_entry(u32 e, std::vector<std::pair<u64, u32>> more = {}) {
  std::vector<std::pair<u64, u32>> script;
  for (u32 k = 1; k <= e; ++k) script.push_back({20 * k, kDownKey});
  script.push_back({opened_at(e), kButton});
  for (const auto& [f, key] : more) script.push_back({opened_at(e) + f, key});
  return script;
}

// The test key restarts the game into the test mode: the root page shows its title and its
// entries, the first (EXIT) selected on its box; the stick moves the selection; the button on
// EXIT leaves the test mode, and the game runs on: a coin takes it to the title.
TEST(TestMode, TheTestKeyEntersTheRootMenuAndExitLeavesItIntoTheGame) {
  const TestModeRun t({{20, kDownKey}, {40, synthetic::kUpKey}, {60, kButton}, {200, synthetic::kCoinKey}},
                      {10, 30, 50, 400}, 400);
  ASSERT_RAN(t);
  EXPECT_GT(*t.run.entered(kTestMode), kTestKeyAt);
  EXPECT_LT(*t.run.entered(kTestMode), kTestKeyAt + 30);

  const Seen& root = t.at(10);
  EXPECT_EQ(root.menu_page, kRootMenuPage);
  EXPECT_EQ(trimmed(row_text(root.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), synthetic::kRootTitle);
  EXPECT_EQ(trimmed(row_text(root.page, entry_row(0), synthetic::kMenuHighlight)), "EXIT");
  for (u32 i = 1; i < synthetic::kRootEntries.size(); ++i) {
    EXPECT_EQ(trimmed(row_text(root.page, entry_row(i), synthetic::kMenuTextColour)), synthetic::kRootEntries[i]);
  }
  // Only the selected entry stands on its box.
  const auto box_pixels = [](const Seen& s, u32 row) {
    const u32 y = 8 * (synthetic::kConsoleOrigin + row);
    return std::count(s.page.begin() + 320 * y, s.page.begin() + 320 * (y + 8), synthetic::kMenuBoxColour);
  };
  EXPECT_GT(box_pixels(root, entry_row(0)), 100);
  EXPECT_EQ(box_pixels(root, entry_row(1)), 0);

  // Down selects SETTINGS, up EXIT again.
  EXPECT_EQ(t.at(30).menu_value, 1);
  EXPECT_EQ(trimmed(row_text(t.at(30).page, entry_row(1), synthetic::kMenuHighlight)), "SETTINGS");
  EXPECT_EQ(t.at(50).menu_value, 0);

  // The button on EXIT: the test mode returns in that frame's loop, and the game goes on: the
  // coin takes it to the title.
  ASSERT_TRUE(t.left);
  EXPECT_GT(*t.left, 60u);
  EXPECT_LT(*t.left, 70u);
  EXPECT_EQ(word(t.run, kCreditCount), 1u);
  EXPECT_EQ(t.at(400).page[0], synthetic::kTitleBands[0]);
}

// SETTINGS: its item page shows the volume; the stick raises it by one, the button saves the
// settings (the store's copy on the disk holds the new value) and goes back to the root page,
// where SETTINGS is still selected.
TEST(TestMode, TheSettingsPageEditsTheVolumeAndSavesItToTheDisk) {
  const u32 volume = synthetic::synthetic_settings()[synthetic::kEditedSetting];
  const TestModeRun t({{20, kDownKey}, {40, kButton}, {60, kDownKey}, {80, kButton}}, {50, 70, 120}, 120);
  ASSERT_RAN(t);
  const Seen& page = t.at(50);
  EXPECT_NE(page.menu_page, kRootMenuPage);
  EXPECT_EQ(trimmed(row_text(page.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "VOLUME");
  EXPECT_EQ(synthetic::console_text(page.page, 26, 17, 4, synthetic::kMenuTitleColour), std::to_string(volume));
  EXPECT_EQ(synthetic::console_text(t.at(70).page, 26, 17, 4, synthetic::kMenuTitleColour), std::to_string(volume + 1));
  EXPECT_EQ(word(t.run, kSettings + 4 * synthetic::kEditedSetting), volume + 1);
  const Seen& back = t.at(120);
  EXPECT_EQ(back.menu_page, kRootMenuPage);
  EXPECT_EQ(back.menu_value, static_cast<s32>(synthetic::kSettingsEntry));
  // The settings record (the first words of block 1 of a store copy) on the disk.
  std::vector<u32> copies;
  for (const u32 block : {synthetic::kStoreCopy1Block, synthetic::kStoreCopy2Block}) {
    copies.push_back(disk_word(t.run, block + 1, 4 * synthetic::kEditedSetting));
  }
  EXPECT_NE(std::find(copies.begin(), copies.end(), volume + 1), copies.end());
}

// AUDITS: the page shows audit counter 1 and the summary of the audit blocks (all empty); its
// first entry clears group A and saves the audits: the counter shows 0, and the audits sectors on
// the disk hold group A cleared and the other counters as they were (but for the seconds of
// operation).
TEST(TestMode, TheAuditsPageClearsGroupAAndSavesTheAudits) {
  const auto audits = synthetic::synthetic_audits();
  const TestModeRun t({{20, kDownKey}, {40, kDownKey}, {60, kButton}, {100, kButton}}, {80, 140}, 140);
  ASSERT_RAN(t);
  const Seen& before = t.at(80);
  const Seen& after = t.at(140);
  EXPECT_EQ(trimmed(row_text(before.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "AUDITS");
  const auto shown = [](const Seen& s) {
    return synthetic::console_text(s.page, synthetic::kShownAuditColumn, synthetic::kShownAuditRow, 6,
                                   synthetic::kMenuTextColour);
  };
  EXPECT_EQ(shown(before), std::to_string(audits[synthetic::kShownAudit]));
  EXPECT_EQ(shown(after), "0");
  // The other items: the sum of counters 0 and 1 and counter 20's ratio to it, the seconds of
  // operation as a time, the balance, counter 3's halves.
  const auto item = [](const Seen& s, u32 row) {
    return synthetic::console_text(s.page, synthetic::kShownAuditColumn, row, 12, synthetic::kMenuTextColour);
  };
  EXPECT_EQ(item(before, synthetic::kAuditSumRow), std::to_string(audits[0] + audits[1]) + "   0");
  EXPECT_EQ(item(before, synthetic::kAuditTimeRow).substr(0, 5), "0:16:");
  EXPECT_EQ(item(before, synthetic::kAuditBalanceRow), std::to_string(static_cast<s32>(audits[2] - audits[0] - audits[1])));
  EXPECT_EQ(item(before, synthetic::kAuditHalvesRow), std::to_string(audits[3]) + "    0");
  EXPECT_EQ(item(after, synthetic::kAuditSumRow), "0     0");
  EXPECT_EQ(item(after, synthetic::kAuditBalanceRow), "0");
  // The summary's first block: count A, its percentage, count B, its percentage and A + B.
  EXPECT_EQ(row_text(after.page, 7, 0xffff), "             0     0%    0     0%    0");
  EXPECT_EQ(after.menu_page, before.menu_page);
  for (u32 w = 0; w < synthetic::kAuditWords; ++w) {
    if (w == 13) continue;  // the seconds of operation, which go on counting
    const bool group_a = w <= 2 || (w >= 7 && w <= 11);
    EXPECT_EQ(word(t.run, kAudits + 4 * w), group_a ? 0 : audits[w]) << "audit " << w;
    EXPECT_EQ(disk_word(t.run, synthetic::kAuditFirstBlock, 4 * w), group_a ? 0 : audits[w]) << "audit " << w;
  }
}

// SWITCHES: the switch screen shows a line per switch of the line table, off while the board's
// switches read open; a switch closed (its bit 0) shows on. Its settings lines name the preset.
TEST(TestMode, TheSwitchScreenShowsTheSwitchesAsTheBoardReadsThem) {
  constexpr u32 kClosed = 9;
  const TestModeRun t({{20, kDownKey}, {40, kDownKey}, {60, kDownKey}, {80, kButton}}, {100, 130}, 130,
                      [](WholeRun& r, u64 f) {
                        if (f == 110) r.board->dip_switches &= ~(1u << kClosed);
                      });
  ASSERT_RAN(t);
  const Seen& open = t.at(100);
  const Seen& closed = t.at(130);
  EXPECT_EQ(trimmed(row_text(open.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "SWITCHES");
  for (u32 i = 0; i < 4; ++i) {
    const std::string bit = std::to_string(8 + i);
    EXPECT_EQ(synthetic::console_text(open.page, 12, 6 + i, 14, 0xffff), "SWITCH " + bit + " OFF");
    EXPECT_EQ(synthetic::console_text(closed.page, 12, 6 + i, 14, 0xffff),
              "SWITCH " + bit + (8 + i == kClosed ? " ON" : " OFF"));
  }
  EXPECT_EQ(synthetic::console_text(open.page, 12, 4, 10, 0x001f), "BITS 3");
  EXPECT_EQ(synthetic::console_text(open.page, 12, 17, 12, 0x001f), "PRESET ONE");
}

// SOUND TEST: with NEXT SOUND selected the page names the current test sound; each button press
// sends the next one to the sound board, and the page names it.
TEST(TestMode, TheSoundTestSendsTheTestSoundsInTurn) {
  const TestModeRun t({{20, kDownKey}, {40, kDownKey}, {60, kDownKey}, {80, kDownKey}, {100, kButton},
                       {120, kDownKey}, {140, kButton}, {180, kButton}},
                      {110, 139, 160, 200}, 200);
  ASSERT_RAN(t);
  const auto name = [&t](u64 f) { return synthetic::console_text(t.at(f).page, 13, 18, 10, 0x7fff); };
  const auto took = [&t](u64 f, u16 command) {
    const std::vector<u16>& w = t.at(f).sound;
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
      if (w[i] == (command >> 8) && w[i + 1] == (command & 0xff)) return true;
    }
    return false;
  };
  EXPECT_EQ(trimmed(row_text(t.at(110).page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "SOUNDS");
  EXPECT_EQ(name(110), "");
  EXPECT_EQ(name(139), "NO SOUND");
  EXPECT_FALSE(took(139, synthetic::kTestSounds[0]));
  EXPECT_EQ(name(160), "SOUND 1");
  EXPECT_TRUE(took(160, synthetic::kTestSounds[0]));
  EXPECT_FALSE(took(160, synthetic::kTestSounds[1]));
  EXPECT_EQ(name(200), "SOUND 2");
  EXPECT_TRUE(took(200, synthetic::kTestSounds[1]));
}

// DISK TEST: its page shows the text of disk sector 0; START reads the disk chunk by chunk, each
// chunk's number shown as it is done; a button between chunks aborts the test, its prompt waits
// for another, and the menu is back on the root page.
TEST(TestMode, TheDiskTestShowsSector0ReadsChunksAndAbortsOnAButton) {
  const TestModeRun t({{20, kDownKey}, {40, kDownKey}, {60, kDownKey}, {80, kDownKey}, {100, kDownKey},
                       {120, kButton}, {140, kButton}, {200, kButton}, {260, kButton}},
                      {130, 180, 230, 300}, 300);
  ASSERT_RAN(t);
  const Seen& page = t.at(130);
  EXPECT_EQ(trimmed(row_text(page.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "DISK");
  EXPECT_EQ(synthetic::console_text(page.page, 10, 6, 16), synthetic::kDiskSector0Text);
  EXPECT_EQ(synthetic::console_text(page.page, 0, 5, 6), "DISK:");
  // Reading: the first chunks' numbers in a row, the test going on.
  const std::string reading = trimmed(synthetic::console_text(t.at(180).page, 0, 10, 43));
  EXPECT_GE(reading.size(), 4u);
  EXPECT_EQ(reading.substr(0, 4), "0001");
  EXPECT_EQ(trimmed(synthetic::console_text(t.at(180).page, 0, 20, 43)), "CHECKING");
  // Aborted by the button at 200: the text, the chunks read so far and the prompt.
  const Seen& aborted = t.at(230);
  EXPECT_EQ(trimmed(synthetic::console_text(aborted.page, 0, 8, 43)), synthetic::kDiskAbortedText);
  EXPECT_GT(trimmed(synthetic::console_text(aborted.page, 0, 10, 43)).size(), reading.size());
  EXPECT_EQ(trimmed(synthetic::console_text(aborted.page, 0, 20, 43)), synthetic::kDiskPromptText);
  EXPECT_EQ(t.at(300).menu_page, kRootMenuPage);
  EXPECT_EQ(trimmed(row_text(t.at(300).page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), synthetic::kRootTitle);
}

// MEMORY TEST: the burn-in runs the RAM test over and over, its first phase writing its patterns
// over the frame pages; in this system each run ends at the first doubleword past the 8 MiB of
// main RAM, which the board answers with all ones, so the report screen shows the failure text,
// run after run, and the count of passed runs stays as it was.
TEST(TestMode, TheMemoryTestReportsItsRunsAndCountsNoPass) {
  std::vector<u64> reports;  // the frames at which a report screen shows
  const TestModeRun t({{20, kDownKey}, {40, kDownKey}, {60, kDownKey}, {80, kDownKey}, {100, kDownKey},
                       {120, kDownKey}, {140, kButton}},
                      {}, 400, [&reports](WholeRun& r, u64 f) {
                        const bool shown = synthetic::console_text(r.displayed_page(), 17, 12, 8) == synthetic::kRamFailText;
                        if (shown && (reports.empty() || reports.back() + 30 < f)) reports.push_back(f);
                      });
  ASSERT_RAN(t);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_GT(reports[0], 140u);
  EXPECT_EQ(word(t.run, kRamTestPasses), synthetic::synthetic_audits()[18]);
  EXPECT_EQ(word(t.run, kMenuPage), kRootMenuPage);
  EXPECT_FALSE(t.left);
}

// PRESET: the item page of settings word 7 names the preset, shows the start and continue
// costs that it sets, and prints its description lines.
TEST(TestMode, ThePresetPageShowsThePresetAndItsLines) {
  constexpr u32 e = synthetic::kPresetEntry;
  const TestModeRun t(open_entry(e), {opened_at(e) + 20}, opened_at(e) + 20);
  ASSERT_RAN(t);
  const std::vector<u16>& page = t.at(opened_at(e) + 20).page;
  EXPECT_EQ(trimmed(row_text(page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "PRESET");
  EXPECT_EQ(synthetic::console_text(page, 24, 16, 12, 0x03e0), "PRESET ONE");
  EXPECT_EQ(synthetic::console_text(page, 24, 17, 16, 0xffff), "START 1CONT 1");
  EXPECT_EQ(synthetic::console_text(page, 24, 19, 12, 0x7def), "ONE COIN");
  EXPECT_EQ(synthetic::console_text(page, 24, 22, 12, 0x3fef), "- FIRST");
}

// INPUTS: the input decoder's flags show a field and fill an icon for each of player 1's
// buttons while it is held.
TEST(TestMode, TheInputsPageShowsTheButtonsHeld) {
  constexpr u32 e = synthetic::kInputsEntry;
  const TestModeRun t(open_entry(e, {{20, 22}}), {opened_at(e) + 10, opened_at(e) + 22}, opened_at(e) + 22);
  ASSERT_RAN(t);
  const auto button_field = [](const Seen& s, u32 k) {
    return trimmed(row_text(s.page, synthetic::kInputFirstRow + k, synthetic::kMenuTextColour));
  };
  const auto icon_pixels = [](const Seen& s, u32 k) {
    const u32 top = 8 * (synthetic::kConsoleOrigin + synthetic::kInputFirstRow + k);
    u32 n = 0;
    for (u32 y = top; y < top + 20; ++y) {
      for (u32 x = synthetic::kInputIconX - 10; x < synthetic::kInputIconX + 10; ++x) {
        n += s.page[320 * y + x] == synthetic::kInputIconColour ? 1 : 0;
      }
    }
    return n;
  };
  const Seen& none = t.at(opened_at(e) + 10);
  const Seen& held = t.at(opened_at(e) + 22);  // S: button 2
  EXPECT_EQ(trimmed(row_text(none.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)), "INPUTS");
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(button_field(none, k), "") << k;
  EXPECT_EQ(button_field(held, 1), "BUTTON 2");
  EXPECT_EQ(button_field(held, 0), "");
  EXPECT_GT(icon_pixels(held, 1), icon_pixels(none, 1));
}

// AUDIT BLOCKS: the header reset shows block 0's page; NEXT steps through the blocks' titles;
// past block 10 the menu goes on to the page after the audit pages; PREVIOUS steps back, and
// before block 0 goes on to the page before them.
TEST(TestMode, TheAuditBlockPagesStepThroughTheBlocks) {
  constexpr u32 e = synthetic::kAuditBlocksEntry;
  std::vector<std::pair<u64, u32>> more;
  for (u32 n = 0; n < 11; ++n) more.push_back({20 + 10 * n, kButton});
  const TestModeRun t(open_entry(e, more), {opened_at(e) + 10, opened_at(e) + 28, opened_at(e) + 140},
                      opened_at(e) + 140);
  ASSERT_RAN(t);
  const auto title = [&t](u64 f) { return synthetic::console_text(t.at(f).page, 16, 2, 10, 0x7fff); };
  EXPECT_EQ(title(opened_at(e) + 10), synthetic::audit_block_title(0));
  EXPECT_EQ(synthetic::console_text(t.at(opened_at(e) + 10).page, 14, 4, 12, 0x7c00), "COUNT PART");
  EXPECT_EQ(synthetic::console_text(t.at(opened_at(e) + 10).page, 14, 7, 12, 0x7fff), "0      0%");
  EXPECT_EQ(title(opened_at(e) + 28), synthetic::audit_block_title(1));
  EXPECT_EQ(word(t.run, kAuditPageHeader + AuditPageHeader::kIndex), 10u);
  EXPECT_EQ(t.at(opened_at(e) + 140).menu_page, kAuditPagesAfterLast);
  EXPECT_EQ(trimmed(row_text(t.at(opened_at(e) + 140).page, synthetic::kTitleRow, synthetic::kMenuTitleColour)),
            synthetic::kRootTitle);

  // NEXT, then PREVIOUS back to block 0's page; once more, before block 0 the menu goes on to the
  // page before the audit pages.
  const TestModeRun back(open_entry(e, {{20, kButton}, {40, kDownKey}, {60, kButton}, {80, kButton}}),
                         {opened_at(e) + 50, opened_at(e) + 70, opened_at(e) + 90}, opened_at(e) + 90);
  ASSERT_RAN(back);
  const auto back_title = [&back](u64 f) { return synthetic::console_text(back.at(f).page, 16, 2, 10, 0x7fff); };
  EXPECT_EQ(back_title(opened_at(e) + 50), synthetic::audit_block_title(1));
  EXPECT_EQ(back_title(opened_at(e) + 70), synthetic::audit_block_title(0));
  EXPECT_EQ(back.at(opened_at(e) + 90).menu_page, kAuditPagesBeforeFirst);
}

// PATTERNS: the colour chart's blocks and the crosshatch's lines over the screen; each pattern
// page's button goes back to the patterns page.
TEST(TestMode, ThePatternPagesDrawTheirPatterns) {
  constexpr u32 e = synthetic::kPatternsEntry;
  // CHART, back, down to CROSSHATCH, it.
  const TestModeRun t(open_entry(e, {{20, kButton}, {40, kButton}, {60, kDownKey}, {80, kButton}}),
                      {opened_at(e) + 30, opened_at(e) + 50, opened_at(e) + 90}, opened_at(e) + 90);
  ASSERT_RAN(t);
  EXPECT_EQ(trimmed(row_text(t.at(opened_at(e) + 50).page, synthetic::kTitleRow, synthetic::kMenuTitleColour)),
            "PATTERNS");
  const std::vector<u16>& chart = t.at(opened_at(e) + 30).page;
  for (const auto& [r, c] : {std::pair{0u, 0u}, {3u, 5u}, {14u, 7u}}) {
    EXPECT_EQ(chart[320 * (16 * r + 8) + 40 * c + 20], synthetic::chart_colour(r, c)) << r << " " << c;
  }
  const std::vector<u16>& hatch = t.at(opened_at(e) + 90).page;
  for (const s16 x : synthetic::kCrosshatchColumns) EXPECT_EQ(hatch[320 * 33 + x], 0x7fff) << x;
  for (const s16 y : synthetic::kCrosshatchRows) EXPECT_EQ(hatch[320 * y + 13], 0x7fff) << y;
  EXPECT_EQ(hatch[320 * 30 + 40], 0x7fff);
}

// FACTORY RESET: the service words cleared, both store copies formatted with the factory
// settings saved into them, the audits reset: the disk's audits sectors hold zeros (but for the
// seconds of operation, which go on counting).
TEST(TestMode, TheFactoryResetFormatsTheStoreAndClearsTheAudits) {
  constexpr u32 e = synthetic::kFactoryResetEntry;
  const TestModeRun t(open_entry(e), {opened_at(e) + 100}, opened_at(e) + 100);
  ASSERT_RAN(t);
  EXPECT_EQ(t.at(opened_at(e) + 100).menu_page, kRootMenuPage);
  for (u32 w = 0; w < synthetic::kAuditWords; ++w) {
    if (w != 13) {
      EXPECT_EQ(disk_word(t.run, synthetic::kAuditFirstBlock, 4 * w), 0u) << w;
    }
  }
  EXPECT_EQ(word(t.run, kCreditCount), 0u);
}

// SERVICE: the page's outline and the banner strip behind its entries. PARAMETER opens the
// parameter page on settings word 5, whose button comes back to the entry; FACTORY SETTINGS and
// FORMAT STORE leave the factory settings in both store copies; CLEAR ALL AUDITS clears the
// counters of group B and the audit table, on the disk too; the flag and guard entries set and
// clear their bytes; SOUND RESET holds the sound board in reset for a while, and the menu goes on.
TEST(TestMode, TheServicePageRunsItsActionsWhereTheyStand) {
  using synthetic::ServiceEntry;
  constexpr u32 e = synthetic::kServiceEntry;
  constexpr u64 at = opened_at(e);
  // To entry `to` from the one selected, then the button: a key every 20 frames from frame f on.
  std::vector<std::pair<u64, u32>> more;
  u64 f = 20;
  u32 selected = 0;
  const auto press = [&](u32 to) {
    for (; selected < to; ++selected, f += 20) more.push_back({f, kDownKey});
    for (; selected > to; --selected, f += 20) more.push_back({f, synthetic::kUpKey});
    more.push_back({f, kButton});
    f += 20;
  };
  press(synthetic::kParameterEntry);
  const u64 parameter_at = f;  // on the parameter page
  more.push_back({f, kDownKey});
  more.push_back({f + 20, kButton});
  f += 40;
  const u64 back_at = f;
  std::map<ServiceEntry, u64> pressed;
  for (const ServiceEntry entry : {synthetic::kFactorySettingsEntry, synthetic::kFormatStoreEntry,
                                   synthetic::kClearAllAuditsEntry, synthetic::kFlagOnEntry, synthetic::kFlagOffEntry,
                                   synthetic::kGuardOnEntry, synthetic::kGuardOffEntry, synthetic::kSoundResetEntry}) {
    press(entry);
    pressed[entry] = f - 20;
  }
  const u64 end = f + 150;
  std::map<u64, std::pair<u8, u8>> flags;  // frame: test_mode_flags byte 0, the preset guard
  std::vector<u64> in_reset;               // frames at which the sound board's run line was low
  const TestModeRun t(open_entry(e, more), {at + 10, at + parameter_at - 5, at + parameter_at + 15, at + back_at - 10, at + end},
                      at + end, [&](WholeRun& r, u64 frame) {
                        flags[frame] = {test::guest_read<u8>(r.ctx, kTestModeFlags), test::guest_read<u8>(r.ctx, kPresetGuard)};
                        if ((r.board->sound_reset & 1) == 0) in_reset.push_back(frame);
                      });
  ASSERT_RAN(t);

  // The page: title, entries, the outline in its colour round them and the banner strip copied
  // from the shell's picture into rows 18 to 52.
  const Seen& page = t.at(at + 10);
  for (u32 i = 1; i < synthetic::kServiceEntries.size(); ++i) {
    EXPECT_EQ(trimmed(row_text(page.page, entry_row(i), synthetic::kMenuTextColour)), synthetic::kServiceEntries[i]);
  }
  const u32 banner = word(t.run, kBannerSource);
  EXPECT_NE(page.page[320 * 18 + 1], page.page[320 * 60 + 1]);  // the strip is not the cleared page
  for (u32 y = 18; y < 53; ++y) {
    for (u32 x = 0; x < 320; x += 7) {
      ASSERT_EQ(page.page[320 * y + x], test::guest_read<u16>(t.run.ctx, banner + 640 * (y - 18) + 2 * x)) << x << " " << y;
    }
  }
  const auto [left, top, right, bottom] = synthetic::kServiceFrame;
  const u32 x0 = 7 * (left + 2), x1 = 7 * (right + 2), y0 = 8 * (top + 2), y1 = 8 * (bottom + 2);
  for (const auto& [x, y] : {std::pair{x0, y0 + 100}, {x0 + 1, y1 - 1}, {x1 - 1, y0 + 100}, {x0 + 200, y1 - 2}}) {
    EXPECT_EQ(page.page[320 * y + x], synthetic::kServiceFrameColour) << x << " " << y;
  }
  EXPECT_NE(page.page[320 * (y1 - 3) + x0 + 200], synthetic::kServiceFrameColour);

  // The parameter page shows settings word 5 and raises it; its button comes back to PARAMETER.
  const s32 parameter = static_cast<s32>(synthetic::synthetic_settings()[synthetic::kParameterSetting]);
  const Seen& parameter_page = t.at(at + parameter_at - 5);
  EXPECT_EQ(parameter_page.menu_page, kParameterPage);
  EXPECT_EQ(trimmed(row_text(parameter_page.page, synthetic::kTitleRow, synthetic::kMenuTitleColour)),
            synthetic::kParameterTitle);
  EXPECT_EQ(parameter_page.menu_value, parameter);
  EXPECT_EQ(t.at(at + parameter_at + 15).menu_value, parameter + 1);
  const Seen& back = t.at(at + back_at - 10);
  EXPECT_NE(back.menu_page, kParameterPage);
  EXPECT_EQ(trimmed(row_text(back.page, entry_row(synthetic::kParameterEntry), synthetic::kMenuHighlight)),
            synthetic::kServiceEntries[synthetic::kParameterEntry]);
  EXPECT_EQ(back.menu_value, static_cast<s32>(synthetic::kParameterEntry));

  // The factory settings (the volume 170, word 5 back to 0), saved into both formatted copies.
  EXPECT_EQ(word(t.run, kSettings + 4 * synthetic::kEditedSetting), 170u);
  EXPECT_EQ(word(t.run, kSettings + 4 * synthetic::kParameterSetting), 0u);
  // The format left both copies as the default image of generation 0; the save then made the
  // first copy's successor of generation 1 in the other one, which holds the settings.
  std::array<u32, kSettingsWords> settings{};
  for (u32 w = 0; w < kSettingsWords; ++w) settings[w] = word(t.run, kSettings + 4 * w);
  const auto copy_is = [&t](u32 block, const synthetic::StoreCopyImage& image) {
    const u8* d = t.run.board->ide.image.data() + std::size_t{block} * 512;
    return std::equal(image.bytes.begin(), image.bytes.end(), d);
  };
  EXPECT_TRUE(copy_is(synthetic::kStoreCopy1Block, synthetic::default_store_copy()));
  EXPECT_TRUE(copy_is(synthetic::kStoreCopy2Block, synthetic::store_copy_with(settings, 1)));
  // Group B and the audit table cleared, in RAM and on the disk; group A as it was.
  const auto audits = synthetic::synthetic_audits();
  for (u32 w = 0; w < synthetic::kAuditWords; ++w) {
    if (w == 13) continue;  // the seconds of operation
    const bool group_a = w <= 2 || (w >= 7 && w <= 11);
    EXPECT_EQ(disk_word(t.run, synthetic::kAuditFirstBlock, 4 * w), group_a ? audits[w] : 0) << "audit " << w;
  }
  for (u32 w = 0; w < kAuditTableWords; ++w) EXPECT_EQ(word(t.run, kAuditTable + 4 * w), 0u) << w;

  // The flag and the guard, set and cleared.
  const auto flag_after = [&](synthetic::ServiceEntry entry) { return flags.at(at + pressed.at(entry) + 10); };
  EXPECT_EQ(flag_after(synthetic::kFlagOnEntry).first, 1);
  EXPECT_EQ(flag_after(synthetic::kFlagOffEntry).first, 0);
  EXPECT_EQ(flag_after(synthetic::kGuardOnEntry).second, 1);
  EXPECT_EQ(flag_after(synthetic::kGuardOffEntry).second, 0);

  // The reset: the run line low for about 0.4 s after the press, high again; the menu goes on.
  ASSERT_FALSE(in_reset.empty());
  const u64 pressed_reset = pressed.at(synthetic::kSoundResetEntry);
  EXPECT_GE(in_reset.front(), at + pressed_reset);
  EXPECT_GE(in_reset.size(), 15u);
  EXPECT_LE(in_reset.size(), 40u);
  EXPECT_EQ(in_reset.back() - in_reset.front() + 1, in_reset.size());
  EXPECT_EQ(trimmed(row_text(t.at(at + end).page, entry_row(synthetic::kSoundResetEntry), synthetic::kMenuHighlight)),
            synthetic::kServiceEntries[synthetic::kSoundResetEntry]);
}

// DISK TEST to its end: the set's sector 1 (and its copy) holds zeros, which no chunk's checksum
// matches: every chunk number is shown in red, the count of bad chunks is 128, and the prompt
// waits for a button.
TEST(TestMode, TheDiskTestReadsEveryChunkAndCountsTheBadOnes) {
  constexpr u64 kDone = 1400;  // the prompt shows from about frame 1300
  const TestModeRun t(open_entry(synthetic::kDiskEntry, {{20, kButton}}), {kDone}, kDone);
  ASSERT_RAN(t);
  const std::vector<u16>& page = t.at(kDone).page;
  constexpr u16 kRed = 0x001f;
  for (u32 row = 0; row < 8; ++row) {
    std::string numbers;
    for (u32 n = 16 * row; n < 16 * row + 16; ++n) {
      numbers += "0123456789ABCDEF"[n >> 4];
      numbers += "0123456789ABCDEF"[n & 15];
    }
    EXPECT_EQ(trimmed(synthetic::console_text(page, 0, 10 + row, 43, kRed)), numbers) << row;
  }
  EXPECT_EQ(synthetic::console_text(page, 14, 9, 10, kRed), "128 BAD");
  EXPECT_EQ(trimmed(synthetic::console_text(page, 0, 20, 43)), synthetic::kDiskPromptText);
  EXPECT_EQ(word(t.run, kDiskTestLba), kDiskChunkFirstLba + kDiskChunks * kDiskChunkSectors);
  EXPECT_EQ(word(t.run, kDiskTestResultPtr), kDiskTestSums + 4 * kDiskChunks);
}

// The console with scrolling on, in a window of 11 rows, and a sector 0 whose text holds a code
// that the font has no glyph for (DEL): the disk page shows the text with the console's message
// for that code in its place and one cell skipped. The disk test's chunk rows start in the
// window's last row (10) and end in new lines, each of which scrolls the window up a row there:
// the scrolls move the page that the console's clear targets name (the draw page when the test
// began), where the first two rows, both scrolled, stand in rows 8 and 9 when a button aborts
// the test in the third, while the other page, which the scroll leaves alone, has none in row 9.
TEST(TestMode, TheConsoleScrollsItsWindowAndPrintsItsMessageForACodeWithoutAGlyph) {
  constexpr u8 kRows = 11;
  constexpr u64 kAbortAfter = 380;  // frames after START: two chunk rows take about 290
  constexpr u16 kRed = 0x001f, kGreen = 0x03e0;
  const u64 start = opened_at(synthetic::kDiskEntry) + 20;
  synthetic::ProgramImage image = synthetic::program_image();
  synthetic::write_scrolling_console(image, kRows);
  GameFiles files = synthetic::game_files();
  files.boot_rom = synthetic::boot_rom(image);
  const std::string text = std::string("VORTHANE") + '\x7f' + "DISK";
  std::copy(text.begin(), text.end(), files.disk_image.begin());
  // Both pages once the abort's prompt shows (a held button ends it a few frames later), and the
  // clear targets then.
  std::vector<u16> pages[2];
  u32 target = 0, target_b = 0;
  const auto at_prompt = [&](WholeRun& r, u64) {
    if (target != 0) return;
    const std::vector<u16> page = r.page(0);
    if (trimmed(synthetic::console_text(page, 0, kRows - 1, 43, kGreen)) != synthetic::kDiskPromptText) return;
    pages[0] = page;
    pages[1] = r.page(1);
    target = word(r, kTextClearTargetA);
    target_b = word(r, kTextClearTargetB);
  };
  // The button held for 15 frames: the test looks at it between chunks only.
  const TestModeRun t(open_entry(synthetic::kDiskEntry, {{20, kButton}, {20 + kAbortAfter, kButton},
                                                         {25 + kAbortAfter, kButton}, {30 + kAbortAfter, kButton}}),
                      {opened_at(synthetic::kDiskEntry) + 10}, start + kAbortAfter + 60, at_prompt, std::move(files));
  ASSERT_RAN(t);
  EXPECT_EQ(synthetic::console_text(t.at(opened_at(synthetic::kDiskEntry) + 10).page, 10, 6, 20),
            std::string("VORTHANE") + synthetic::kConsoleBadCodeText + " DISK");

  const auto chunk_row = [](u32 k) {
    std::string numbers;
    for (u32 n = 16 * k; n < 16 * k + 16; ++n) {
      numbers += "0123456789ABCDEF"[n >> 4];
      numbers += "0123456789ABCDEF"[n & 15];
    }
    return numbers;
  };
  ASSERT_TRUE(target == kFramePage0 || target == kFramePage1) << std::hex << target;
  EXPECT_EQ(target_b, target);
  const std::vector<u16>& scrolled = pages[target == kFramePage0 ? 0 : 1];
  const std::vector<u16>& kept = pages[target == kFramePage0 ? 1 : 0];
  // Row 8 keeps its first five columns from the first chunk row (the abort's text follows).
  EXPECT_EQ(synthetic::console_text(scrolled, 0, 8, 5, kRed), " " + chunk_row(0).substr(0, 4));
  EXPECT_EQ(trimmed(synthetic::console_text(scrolled, 0, 9, 43, kRed)), chunk_row(1));
  EXPECT_EQ(trimmed(synthetic::console_text(kept, 0, 9, 43, kRed)), "");
  // The abort's text, and the prompt clamped into the window's last row, on both pages.
  for (const std::vector<u16>* page : {&scrolled, &kept}) {
    EXPECT_EQ(synthetic::console_text(*page, 5, 8, 7, kRed), synthetic::kDiskAbortedText);
    EXPECT_EQ(trimmed(synthetic::console_text(*page, 0, kRows - 1, 43, kGreen)), synthetic::kDiskPromptText);
  }
}

}  // namespace
