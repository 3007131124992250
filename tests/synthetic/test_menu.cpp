#include "tests/synthetic/test_menu.h"

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "gen/vars/display.h"
#include "gen/vars/testmode.h"
#include "runtime/memory.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

// The routines that the menu's commands and routine items name.
constexpr u32 kSettingsPageLeave = 0x8801ed0c;  // settings save
constexpr u32 kAuditsClearA = 0x8801e590;       // clear group A, audits save
constexpr u32 kAuditSummaryPage = 0x8801e970;
constexpr u32 kSwitchDecode = 0x8801d94c;
constexpr u32 kSwitchScreen = 0x8801daf0;
constexpr u32 kSoundTestPage = 0x8801ebd8;
constexpr u32 kNextTestSound = 0x8801eb90;
constexpr u32 kDiskTextScreen = 0x8801dda4;
constexpr u32 kDiskTestScreen = 0x8801ddf4;
constexpr u32 kRamBurnIn = 0x8801ee18;
constexpr u32 kInputDecode = 0x8801d610;
constexpr u32 kAuditHeaderReset = 0x8801e858;
constexpr u32 kAuditHeaderNext = 0x8801e884;
constexpr u32 kAuditHeaderPrevious = 0x8801e8fc;
constexpr u32 kAuditBlockPage = 0x8801e6e4;
constexpr u32 kFactoryRestore = 0x8801e690;
constexpr u32 kAuditsClearB = 0x8801e5d4;       // clear group B and the audit table, audits save
constexpr u32 kStoreFormat = 0x8801e660;        // both store copies formatted, settings save
constexpr u32 kFactorySettings = 0x8801e688;
constexpr u32 kTestFlagSet = 0x8801e6c8, kTestFlagClear = 0x8801e6d8;
constexpr u32 kPresetGuardOn = 0x8801ecfc, kPresetGuardOff = 0x8801ecf0;
constexpr u32 kSoundResetPulse = 0x8801eb48;
constexpr u32 kParameterPageAction = 0x8801ecc0;
constexpr std::array<u32, 2> kPatterns = {0x8801e28c, 0x8801e414};  // colour chart, crosshatch
// The formatted-print engines are named by no command or item. A command's routine is given
// the page in a0 and the command in a1 (as texts, at most their kind's byte), a routine item's
// the count of items left in a0 and the next slot of its table in a1: none of them holds a
// format (the console engine's is a0, the buffer engine's a1). And the engines, compiled
// routines, store a0 to a3 over the 16 bytes at sp, where the dispatch and the item drawer keep
// their return address: neither caller would come back.

// Command kinds.
constexpr u32 kLeave = 0, kGoTo = 1, kRun = 3, kRunHere = 22;
// Page item types.
constexpr u32 kValueItem = 0, kIconItem = 1, kFieldItem = 3, kSumItem = 5, kHalvesItem = 6, kRatioItem = 7,
              kTimeItem = 8, kBalanceItem = 9, kRoutineItem = 22;

// A text at a fixed address, which must end before `limit` (the next datum).
void fixed_text(ProgramImage& image, u32 address, u32 limit, std::string_view text) {
  if (address + text.size() >= limit) throw std::logic_error("a test-mode text runs into the next datum");
  for (std::size_t i = 0; i < text.size(); ++i) image.put8(address + static_cast<u32>(i), static_cast<u8>(text[i]));
  image.put8(address + static_cast<u32>(text.size()), 0);
}

// Texts one after the other (each zero-terminated), placed; returns the first's address.
u32 place_texts(ProgramImage& image, std::initializer_list<std::string_view> texts) {
  std::vector<u8> bytes;
  for (const std::string_view t : texts) {
    bytes.insert(bytes.end(), t.begin(), t.end());
    bytes.push_back(0);
  }
  return image.place(bytes, 1);
}

class MenuWriter {
 public:
  explicit MenuWriter(ProgramImage& image) : image_(image), empty_(list({})) {}

  // A RecordList of `addresses`.
  u32 list(std::initializer_list<u32> addresses) {
    std::vector<u32> words = {static_cast<u32>(addresses.size())};
    words.insert(words.end(), addresses);
    return image_.place_words(words);
  }
  u32 empty() const { return empty_; }

  // A MenuField of `text` centred on column `column` of row `row`, in menu colours fg on bg.
  u32 field(s8 column, s8 row, s8 fg, s8 bg, std::string_view text, s8 half_height = 5) {
    const s8 half_width = static_cast<s8>(4 * text.size() + 6);
    std::vector<u8> bytes = {static_cast<u8>(column), static_cast<u8>(row), static_cast<u8>(fg),
                             static_cast<u8>(bg),     static_cast<u8>(half_width), static_cast<u8>(half_height)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return image_.place(bytes, 1);
  }
  u32 command(u32 kind, u32 target, u32 routine = 0) { return image_.place_words(std::array<u32, 3>{kind, target, routine}); }
  // A MenuFrame of cells (left, top) to (right, bottom), exclusive.
  u32 frame(const std::array<s8, 4>& cells, s8 colour, s8 thickness) {
    return image_.place(std::array<u8, 6>{static_cast<u8>(cells[0]), static_cast<u8>(cells[1]), static_cast<u8>(cells[2]),
                                          static_cast<u8>(cells[3]), static_cast<u8>(colour), static_cast<u8>(thickness)},
                        1);
  }
  // A MenuEntry labelled `label` at row `row` posting `action`.
  u32 entry(u32 row, std::string_view label, u32 action) {
    const u32 f = field(static_cast<s8>(kMenuColumn), static_cast<s8>(row), 1, 2, label, 4);
    return image_.place_words(std::array<u32, 6>{0, f, 0, 0, action, 0});
  }
  u32 page_item(u32 type, u32 x, u32 y = 0, u32 colour = 0, u32 value = 0, u32 value2 = 0, u32 value3 = 0) {
    return image_.place_words(std::array<u32, 7>{type, x, y, colour, value, value2, value3});
  }
  u32 title(std::string_view text) { return list({field(static_cast<s8>(kMenuColumn), kTitleRow, 4, 0, text)}); }
  // A list page's six words.
  std::array<u32, 6> list_page(std::string_view name, u32 entries, u32 items) {
    return {0, empty_, title(name), entries, items, 0};
  }
  u32 place(const std::array<u32, 6>& page) { return image_.place_words(page); }

 private:
  ProgramImage& image_;
  u32 empty_;
};

// The console: a window from cell (kConsoleOrigin, kConsoleOrigin) to the screen's right and
// bottom edges (45 columns of 7 pixels, 30 rows), without scrolling, the font of console_glyph(), and the decimal printer's place values (1 to 10^9, the
// word below them 0) and its text of the one number it cannot negate.
void write_console(ProgramImage& image) {
  constexpr u8 kOrigin = kConsoleOrigin;
  image.put_bytes(kTextWindowLeft, std::array<u8, 6>{kOrigin, 30, 45, kOrigin, 45 - kOrigin, 30 - kOrigin});
  for (u32 c = 32; c < 127; ++c) image.put_bytes(kConsoleFont + 8 * (c - 32), console_glyph(static_cast<u8>(c)));
  u32 place = 1;
  for (u32 i = 0; i < 10; ++i, place *= 10) image.put32(kDecimalPlaceTable + 4 * i, place);
  fixed_text(image, kIntMinText, kIntMinText + 11, "2147483648");
}

// The menu item renderer's texts and tables (display kinds 1 to 6 and the preset page).
void write_menu_texts(ProgramImage& image) {
  image.put_bytes(kPresetLineRows, std::array<u8, 4>{22, 23, 24, 25});
  const u32 label = place_texts(image, {"- "});
  for (u32 i = 0; i < 4; ++i) image.put32(kPresetLineLabels + 4 * i, label);
  fixed_text(image, kTextAfterNumber, kTextAfterNumberKind3, " ");
  fixed_text(image, kTextAfterNumberKind3, kTextFlagSet, "%");
  fixed_text(image, kTextFlagSet, kTextFlagClear, "ON");
  fixed_text(image, kTextFlagClear, kTextNoPreset, "OFF");
  fixed_text(image, kTextNoPreset, kTextWord1Label, "NO PRESET");
  fixed_text(image, kTextWord1Label, kTextWord2Label, "START ");
  fixed_text(image, kTextWord2Label, kTextWord3Label, "CONT ");
  fixed_text(image, kTextWord3Label, kTextSwitchNotice, "MAX ");
  fixed_text(image, kTextSwitchNotice, kTextsBySettingsWord6, "SWITCH");
  for (u32 v = 0; v <= 4; ++v) image.put32(kTextsBySettingsWord6 + 4 * v, place_texts(image, {"LEVEL " + std::string(1, static_cast<char>('0' + v))}));
  for (u32 v = 0; v <= 3; ++v) image.put32(kTextsBySettingsWord5 + 4 * v, place_texts(image, {"EVERY " + std::string(1, static_cast<char>('0' + v))}));
  fixed_text(image, kTimeSeparator, kMenuKeepValue, ":");
  fixed_text(image, kTextZeroKind6, kTextPresetModified, "NONE");
  fixed_text(image, kTextPresetModified, kMenuColourTable, "*");
  for (u32 k = 0; k < kMenuColours.size(); ++k) {
    for (u32 p = 0; p < 8; ++p) image.put16(kMenuColourTable + 16 * k + 2 * p, kMenuColours[k]);
  }
  // Preset 1 (the set's own), its name and four description texts.
  image.put32(kPresetNames + 4, place_texts(image, {"PRESET ONE", "FIRST", "SECOND", "THIRD", "FOURTH"}));
}

// The switch screen's line table (switch bits 8 to 11), its option and switch-bit texts and
// its settings lines.
void write_switch_tables(ProgramImage& image) {
  constexpr u32 kLines = 4;
  image.put32(kSwitchLineTable, kLines);
  for (u32 i = 0; i < kLines; ++i) {
    const std::string bit = std::to_string(8 + i);
    const u32 line = kSwitchLineTable + 4 + SwitchLine::kBytes * i;
    image.put_words(line, std::array<u32, 4>{place_texts(image, {"SWITCH " + bit + " OFF"}),
                                             place_texts(image, {"SWITCH " + bit + " ON"}), 6 + i,
                                             kSwitchTestFlags + 8 + i});
  }
  for (u32 i = 0; i < 5; ++i) image.put32(kSwitchOptionTexts + 4 * i, place_texts(image, {"OPTION " + std::to_string(i)}));
  for (u32 i = 0; i < 4; ++i) image.put32(kSwitchBits01Texts + 4 * i, place_texts(image, {"BITS " + std::to_string(i)}));
  fixed_text(image, kTextSwitchWord0, kTextSwitchBit8, "FREE PLAY");
  fixed_text(image, kTextSwitchBit8, kTextDiskLine, "SWITCH 8 SET");
}

// The sound tests: four sounds and their names (the name of index -1 before them), the cycle
// at its restarted index.
void write_sound_tables(ProgramImage& image) {
  image.put8(kSoundTestIndex, 0xff);
  for (u32 i = 0; i < 4; ++i) image.put16(kSoundTestCommands + 2 * i, kTestSounds[i]);
  image.put32(kSoundTestNames - 4, place_texts(image, {"NO SOUND"}));
  for (u32 i = 0; i < 4; ++i) image.put32(kSoundTestNames + 4 * i, place_texts(image, {"SOUND " + std::to_string(i + 1)}));
}

// The disk test's, the memory test's and the audit pages' texts.
void write_screen_texts(ProgramImage& image) {
  fixed_text(image, kTextDiskAllGood, kTextDiskBadChunks, "ALL GOOD");
  fixed_text(image, kTextDiskBadChunks, kTextDiskSector0After, " BAD");
  fixed_text(image, kTextDiskSector0After, kTextDiskPrompt, " SECTOR 0");
  fixed_text(image, kTextDiskPrompt, kTextDiskCheckStart, kDiskPromptText);
  fixed_text(image, kTextDiskCheckStart, kTextDiskCopyMismatch, "CHECKING");
  fixed_text(image, kTextDiskCopyMismatch, kTextDiskRowLead, "COPY DIFFERS");
  fixed_text(image, kTextDiskRowLead, kTextDiskAborted, " ");
  fixed_text(image, kTextDiskAborted, kDiskTestResultPtr, kDiskAbortedText);
  fixed_text(image, kRamTestFailText, kRamTestPassText, kRamFailText);
  fixed_text(image, kRamTestPassText, kTextPercent, kRamPassText);
  fixed_text(image, kTextPercent, kAuditPageHeader, "%");
  fixed_text(image, kTestSwitchNoticeText, kCrosshatchColumnTable, "TEST SWITCH ON");
  fixed_text(image, kTextDiskLine, kRootMenuPage, "DISK:");
}

// The menu tree: the root page and the pages of its entries.
void write_pages(ProgramImage& image) {
  MenuWriter w(image);
  const u32 root_back = w.command(kGoTo, kRootMenuPage);
  const auto row = [](u32 i) { return kMenuFirstRow + i; };

  // Settings: an item page of the volume; its button saves the settings and goes back.
  const u32 volume = image.place_words(std::array<u32, 6>{kSettings + 4 * kEditedSetting, 0,
                                                          static_cast<u32>(kEditedSettingMax), 2, w.empty(), w.empty()});
  const u32 settings = w.place({1, w.empty(), w.title("VOLUME"), volume,
                                w.command(kRun, kRootMenuPage, kSettingsPageLeave), w.empty()});

  // Audits: group A cleared (and saved) by the first entry; counter kShownAudit and the summary.
  const u32 audits = w.place({});
  const u32 audit_entries = w.list({w.entry(row(0), "CLEAR COUNTERS", w.command(kRun, audits, kAuditsClearA)),
                                    w.entry(row(1), kBackEntry, root_back)});
  const u32 c = kShownAuditColumn;
  const u32 audit_items =
      w.list({w.page_item(kValueItem, c, kShownAuditRow, 1, kAudits + 4 * kShownAudit),
              w.page_item(kSumItem, c, kAuditSumRow, 1, kAudits, kAudits + 4),
              w.page_item(kRatioItem, c + 6, kAuditSumRow, 1, kAudits, kAudits + 4, kAudits + 4 * 20),
              w.page_item(kTimeItem, c, kAuditTimeRow, 1, kAudits + 4 * 13),
              w.page_item(kBalanceItem, c, kAuditBalanceRow, 1),
              w.page_item(kHalvesItem, c, kAuditHalvesRow, 1, kAudits + 4 * 3),
              w.page_item(kRoutineItem, kAuditSummaryPage)});
  image.put_words(audits, w.list_page("AUDITS", audit_entries, audit_items));

  // Switches: the switch flags decoded, then the switch screen.
  // Each page's item list is placed before its entry list: two placing arguments of one call
  // would be placed in an order that differs between compilers and processors.
  const u32 switch_items = w.list({w.page_item(kRoutineItem, kSwitchDecode), w.page_item(kRoutineItem, kSwitchScreen)});
  const u32 switch_entries = w.list({w.entry(row(10), kBackEntry, root_back)});
  const u32 switches = w.place(w.list_page("SWITCHES", switch_entries, switch_items));

  // Sounds: entry 1 sends the next test sound, the page shows its name while entry 1 is selected.
  const u32 sound_items = w.list({w.page_item(kRoutineItem, kSoundTestPage)});
  const u32 sound_entries = w.list({w.entry(row(0), kBackEntry, root_back),
                                    w.entry(row(1), "NEXT SOUND", w.command(kRunHere, kNextTestSound))});
  const u32 sounds = w.place(w.list_page("SOUNDS", sound_entries, sound_items));

  // The disk test from a page that shows the text of sector 0; the memory test runs for ever.
  const u32 disk_items = w.list({w.page_item(kRoutineItem, kDiskTextScreen)});
  const u32 disk_entries = w.list({w.entry(row(2), "START", w.command(kRun, kRootMenuPage, kDiskTestScreen)),
                                   w.entry(row(3), kBackEntry, root_back)});
  const u32 disk = w.place(w.list_page("DISK", disk_entries, disk_items));

  // The preset page: settings word 7 shown as its preset (display kind 0), the button back.
  const u32 preset_item = image.place_words(std::array<u32, 6>{kSettings + 4 * 7, 0, 1, 0, w.empty(), w.empty()});
  const u32 preset = w.place({1, w.empty(), w.title("PRESET"), preset_item, root_back, w.empty()});

  // The inputs: the decoder, then per button of player 1 a field while it is held and an icon.
  std::vector<u32> input_items = {w.page_item(kRoutineItem, kInputDecode)};
  for (u32 k = 0; k < 6; ++k) {
    const u32 flag = kInputTestFlags + 4 + k;  // word 0's bits 0 to 5
    const u32 row_k = kInputFirstRow + k;
    input_items.push_back(w.page_item(kFieldItem, w.field(20, static_cast<s8>(row_k), 1, 0,
                                                          "BUTTON " + std::to_string(k + 1)), flag));
    input_items.push_back(w.page_item(kIconItem, kInputIconX, 8 * (kConsoleOrigin + row_k), kInputIconColour, flag));
  }
  std::vector<u32> input_list = {static_cast<u32>(input_items.size())};
  input_list.insert(input_list.end(), input_items.begin(), input_items.end());
  const u32 input_items_at = image.place_words(input_list);
  const u32 input_entries = w.list({w.entry(row(16), kBackEntry, root_back)});
  const u32 inputs = w.place(w.list_page("INPUTS", input_entries, input_items_at));

  // The audit blocks: the header reset on the way in; the block page above NEXT, PREVIOUS and
  // BACK, which step the header (past either end the menu goes to a copy of the root page).
  const u32 blocks = w.place({0, w.empty(), w.empty(),
                              w.list({w.entry(kBlockEntriesRow, "NEXT", w.command(kRunHere, kAuditHeaderNext)),
                                      w.entry(kBlockEntriesRow + 1, "PREVIOUS", w.command(kRunHere, kAuditHeaderPrevious)),
                                      w.entry(kBlockEntriesRow + 2, kBackEntry, root_back)}),
                              w.list({w.page_item(kRoutineItem, kAuditBlockPage)}), 0});
  for (u32 b = 0; b < kAuditBlocks; ++b) image.put32(kAuditPageNames + 4 * b, place_texts(image, {audit_block_title(b)}));
  fixed_text(image, kTextAuditFirstTitle, kTestSwitchNoticeText, audit_block_title(0));
  fixed_text(image, kTextBlockHeading1, kTextBlockHeading2, "COUNT PART");
  fixed_text(image, kTextBlockHeading2, kTextAuditFirstTitle, "A          B");

  // The patterns: a page per pattern, its button back to the patterns page.
  const u32 patterns = w.place({});
  std::vector<u32> pattern_entries = {static_cast<u32>(kPatternEntries.size())};
  const u32 patterns_back = w.command(kGoTo, patterns);
  for (u32 i = 0; i < kPatternEntries.size(); ++i) {
    u32 action = root_back;
    if (i < kPatterns.size()) {
      const u32 item = image.place_words(std::array<u32, 6>{0, 0, 0, 0, w.empty(), w.empty()});
      action = w.command(kGoTo, w.place({1, w.empty(), w.empty(), item, patterns_back,
                                         w.list({w.page_item(kRoutineItem, kPatterns[i])})}));
    }
    pattern_entries.push_back(w.entry(row(i), kPatternEntries[i], action));
  }
  image.put_words(patterns, w.list_page("PATTERNS", image.place_words(pattern_entries), w.empty()));
  image.put16(kCrosshatchColumnTable, kCrosshatchColumns.size());
  for (u32 i = 0; i < kCrosshatchColumns.size(); ++i) image.put16(kCrosshatchColumnTable + 2 + 2 * i, static_cast<u16>(kCrosshatchColumns[i]));
  image.put16(kCrosshatchRowTable, kCrosshatchRows.size());
  for (u32 i = 0; i < kCrosshatchRows.size(); ++i) image.put16(kCrosshatchRowTable + 2 + 2 * i, static_cast<u16>(kCrosshatchRows[i]));
  for (u32 r = 0; r < 15; ++r) {
    for (u32 col = 0; col < 8; ++col) image.put16(kColourChartTable + 16 * r + 2 * col, chart_colour(r, col));
  }

  // The service page: the actions that run where they stand, the parameter page's action and
  // BACK; an outline and the banner strip (a frame address of 0) behind them. The parameter page
  // is linked by its action: it shows settings word kParameterSetting, and its button posts a
  // command whose target the action makes the service page.
  const u32 service = w.place({});
  const u32 parameter_item = image.place_words(std::array<u32, 6>{
      kSettings + 4 * kParameterSetting, 0, static_cast<u32>(kParameterSettingMax), 5, w.empty(), w.empty()});
  image.put_words(kParameterPage, std::array<u32, 6>{1, w.empty(), w.title(kParameterTitle), 0, 0, w.empty()});
  const u32 parameter_back = w.command(kGoTo, 0);
  const u32 parameter_action =
      image.place_words(std::array<u32, 6>{kRun, kParameterPage, kParameterPageAction, parameter_item, service, parameter_back});
  std::array<u32, kServiceEntries.size()> service_actions{};
  const std::array<u32, kServiceEntries.size()> here = {kAuditsClearB, kStoreFormat,   kFactorySettings, kTestFlagSet,
                                                        kTestFlagClear, kPresetGuardOn, kPresetGuardOff,  kSoundResetPulse};
  for (u32 i = 0; i < kParameterEntry; ++i) service_actions[i] = w.command(kRunHere, here[i]);
  service_actions[kParameterEntry] = parameter_action;
  service_actions[kServiceBackEntry] = root_back;
  std::vector<u32> service_entries = {static_cast<u32>(kServiceEntries.size())};
  for (u32 i = 0; i < kServiceEntries.size(); ++i) service_entries.push_back(w.entry(row(i), kServiceEntries[i], service_actions[i]));
  std::array<u32, 6> service_page = w.list_page("SERVICE", image.place_words(service_entries), w.empty());
  service_page[MenuPage::kFrameList / 4] = w.list({w.frame(kServiceFrame, 3, 2), 0});
  image.put_words(service, service_page);

  std::array<u32, kRootEntries.size()> actions{};
  actions[kExitEntry] = w.command(kLeave, 0);
  actions[kSettingsEntry] = w.command(kGoTo, settings);
  actions[kAuditsEntry] = w.command(kGoTo, audits);
  actions[kSwitchesEntry] = w.command(kGoTo, switches);
  actions[kSoundEntry] = w.command(kGoTo, sounds);
  actions[kDiskEntry] = w.command(kGoTo, disk);
  actions[kMemoryEntry] = w.command(kRun, kRootMenuPage, kRamBurnIn);
  actions[kPresetEntry] = w.command(kGoTo, preset);
  actions[kInputsEntry] = w.command(kGoTo, inputs);
  actions[kAuditBlocksEntry] = w.command(kRun, blocks, kAuditHeaderReset);
  actions[kPatternsEntry] = w.command(kGoTo, patterns);
  actions[kFactoryResetEntry] = w.command(kRun, kRootMenuPage, kFactoryRestore);
  actions[kServiceEntry] = w.command(kGoTo, service);
  std::vector<u32> entries = {static_cast<u32>(kRootEntries.size())};
  for (u32 i = 0; i < kRootEntries.size(); ++i) entries.push_back(w.entry(row(i), kRootEntries[i], actions[i]));
  const std::array<u32, 6> root = w.list_page(kRootTitle, image.place_words(entries), w.empty());
  for (const u32 page : {kRootMenuPage, kAuditPagesAfterLast, kAuditPagesBeforeFirst}) image.put_words(page, root);
}

// The item icons' masks: a hollow square, a full one, a diagonal.
void write_icons(ProgramImage& image) {
  for (u32 y = 0; y < 20; ++y) {
    for (u32 x = 0; x < 20; ++x) {
      const bool edge = x == 0 || y == 0 || x == 19 || y == 19;
      image.put8(kItemIconMasks + 20 * y + x, edge ? 1 : 0);
      image.put8(kItemIconMasks + 400 + 20 * y + x, 1);
      image.put8(kItemIconMasks + 800 + 20 * y + x, x == y ? 1 : 0);
    }
  }
}

}  // namespace

std::string audit_block_title(u32 block) { return "BLOCK " + std::to_string(block); }

std::array<u8, 8> console_glyph(u8 code) {
  std::array<u8, 8> glyph{};
  if (code <= 32 || code >= 127) return glyph;
  glyph[0] = 0x40;
  for (u32 k = 0; k < 7; ++k) glyph[k + 1] = ((code - 32) >> k & 1) != 0 ? 0x7e : 0;
  return glyph;
}

std::string console_text(const std::vector<u16>& page, u32 column, u32 row, u32 cells, std::optional<u16> fg) {
  std::string text;
  for (u32 i = 0; i < cells; ++i) {
    const u32 x = 7 * (kConsoleOrigin + column + i), y = 8 * (kConsoleOrigin + row);
    if (x >= 320 || y >= 240) break;
    // A glyph's top-left pixel is always its background, and so is the pixel right of its mark.
    const u16 bg = page[320 * y + x];
    const auto on = [&](u32 dx, u32 dy) {
      if (x + dx >= 320 || y + dy >= 240) return false;
      const u16 p = page[320 * (y + dy) + x + dx];
      return fg ? p == *fg : p != bg;
    };
    char c = ' ';
    if (on(1, 0) && !on(2, 0)) {
      u32 v = 0;
      for (u32 k = 0; k < 7; ++k) v |= on(3, k + 1) ? 1u << k : 0;
      c = static_cast<char>(32 + v);
    }
    text += c;
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void write_scrolling_console(ProgramImage& image, u8 rows) {
  image.put8(kTextWindowBottom, static_cast<u8>(kConsoleOrigin + rows));
  image.put8(kTextWindowRows, rows);
  image.put8(kTextConsoleFlags, 1);
  fixed_text(image, kConsoleMessageBadCode, kConsoleMessageBadFg, kConsoleBadCodeText);
  fixed_text(image, kConsoleMessageBadFg, kConsoleMessageBadBg, "<FG>");
  fixed_text(image, kConsoleMessageBadBg, kConsoleFont, "<BG>");
}

void write_test_menu(ProgramImage& image) {
  write_console(image);
  write_menu_texts(image);
  write_switch_tables(image);
  write_sound_tables(image);
  write_screen_texts(image);
  write_icons(image);
  write_pages(image);
}

void write_test_mode_disk(std::vector<u8>& disk) {
  std::memcpy(disk.data(), kDiskSector0Text, std::strlen(kDiskSector0Text) + 1);
}

}  // namespace vt::synthetic
