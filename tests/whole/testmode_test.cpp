// The operator test mode on the synthetic set, from power-on: the test key (as the front-end maps
// it) during the attract cycle makes the game restart into the test mode, whose root menu lists
// the screens; the cursor keys move the selection, the first button posts the selected entry's
// command. A case makes one run with its keys given in frames from the test mode's entry and
// reads what the pages show through the set's console font.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"
#include "tests/synthetic/game_set.h"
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

u32 word(const WholeRun& run, u32 address) { return read_le<u32>(run.ctx.dram.data() + (address & 0x7fffff)); }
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
  TestModeRun(std::vector<std::pair<u64, u32>> script, std::vector<u64> seen_at, u64 frames)
      : run(synthetic::game_files()) {
    run.watch(kTestMode);
    run.keys = [this, after = synthetic::presses(std::move(script))](u64 frame) -> std::vector<u32> {
      if (frame >= kTestKeyAt && frame < kTestKeyAt + 5) return {kTestKey};
      const auto entry = run.entered(kTestMode);
      return entry ? after(frame - *entry) : std::vector<u32>{};
    };
    run.on_frame = [this, seen_at = std::move(seen_at), frames](WholeRun& r, u64 frame) {
      const auto entry = r.entered(kTestMode);
      if (!entry) return frame < kTestKeyAt + 300;
      const u64 f = frame - *entry;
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
constexpr u32 entry_row(u32 i) { return synthetic::kMenuFirstRow + 2 * i; }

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

}  // namespace
