// The operator test mode's data in the synthetic set: the text console's window and font, the
// menu colours, the menu tree from the root page with a page for every screen its entries reach
// (settings, audits, switches, sounds, the disk test and the memory test), and the texts and
// tables that those screens read at their fixed addresses.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The console's font: the glyph of code c (33 to 126) has a mark in its top row (pixel 1) and
// bit k of c - 32 as a bar over pixels 1 to 6 in row k + 1 (k = 0 to 6); the space is blank.
std::array<u8, 8> console_glyph(u8 code);
// The console window's first cell on the screen, in both directions: the menu's boxes are placed
// by the same offset.
inline constexpr u32 kConsoleOrigin = 2;
// The text that the console drew in `cells` cells from its cursor cell (column, row) of a 320 by
// 240 page, in foreground `fg`, or in any colour (cells that hold no glyph read as spaces,
// trailing ones dropped).
std::string console_text(const std::vector<u16>& page, u32 column, u32 row, u32 cells,
                         std::optional<u16> fg = std::nullopt);

// The menu colours 0 to 5 (each the same in all eight phases of the colour cycle; the icons'
// masks follow them).
inline constexpr std::array<u16, 6> kMenuColours = {0x0000, 0x7fff, 0x0010, 0x0200, 0x7c00, 0x03ff};
inline constexpr u16 kMenuTextColour = kMenuColours[1];   // an entry's label
inline constexpr u16 kMenuBoxColour = kMenuColours[2];    // the selected entry's box
inline constexpr u16 kMenuHighlight = kMenuColours[5];    // the selected entry's label
inline constexpr u16 kMenuTitleColour = kMenuColours[4];  // the pages' titles

// The root page's entries, top to bottom: the label of entry i at column kMenuColumn (its
// centre), row kMenuFirstRow + i.
inline constexpr std::array<const char*, 13> kRootEntries = {
    "EXIT",        "SETTINGS", "AUDITS", "SWITCHES",     "SOUND TEST", "DISK TEST",    "MEMORY TEST",
    "PRESET",      "INPUTS",   "AUDIT BLOCKS", "PATTERNS", "FACTORY RESET", "SERVICE"};
enum RootEntry : u32 {
  kExitEntry,
  kSettingsEntry,
  kAuditsEntry,
  kSwitchesEntry,
  kSoundEntry,
  kDiskEntry,
  kMemoryEntry,
  kPresetEntry,
  kInputsEntry,
  kAuditBlocksEntry,
  kPatternsEntry,
  kFactoryResetEntry,
  kServiceEntry
};
inline constexpr u32 kMenuColumn = 22;
inline constexpr u32 kMenuFirstRow = 4;
inline constexpr const char* kRootTitle = "TEST MENU";
inline constexpr u32 kTitleRow = 2;
// Every other page's last entry goes back to the root page.
inline constexpr const char* kBackEntry = "BACK";

// The settings page edits settings word kEditedSetting (the volume) from 0 to kEditedSettingMax;
// its button saves the settings and goes back to the root page.
inline constexpr u32 kEditedSetting = 4;
inline constexpr s32 kEditedSettingMax = 255;
// The audits page: its first entry clears audit group A (counters 0 to 2 and 7 to 11) and saves
// the audits; it shows audit counter kShownAudit at (kShownAuditColumn, kShownAuditRow) and the
// summary of the audit blocks.
inline constexpr u32 kShownAudit = 1;
inline constexpr u32 kShownAuditColumn = 30, kShownAuditRow = 4;
// The audits page's other items, each on its row at column kShownAuditColumn: the sum of
// counters 0 and 1, counter 21's ratio to it, the seconds of operation (counter 13) as a time,
// the balance (counter 2 less counters 0 and 1), counter 3's two halves.
inline constexpr u32 kAuditSumRow = 5, kAuditTimeRow = 6, kAuditBalanceRow = 19, kAuditHalvesRow = 20;
// The inputs page: a field (row kInputFirstRow + k) and an icon for each of player 1's buttons 0
// to 5, the field shown and the icon's second mask drawn while the button is held; the icons'
// centres at x kInputIconX, their tops at 8 (kConsoleOrigin + row).
inline constexpr u32 kInputFirstRow = 6;
inline constexpr u32 kInputIconX = 60;
// The icons' masks: icon 0 a hollow square, icon 1 a full one, icon 2 a diagonal.
inline constexpr u16 kInputIconColour = 0x7fe0;
// The patterns page's entries, each showing a pattern page (its button back to the patterns
// page). The colour fills are not among them: they fill from the page address in v0, which
// neither a routine item nor a command's routine is given.
inline constexpr std::array<const char*, 3> kPatternEntries = {"CHART", "CROSSHATCH", "BACK"};
// The crosshatch's lines: five columns and five rows.
inline constexpr std::array<s16, 5> kCrosshatchColumns = {0, 80, 160, 240, 319};
inline constexpr std::array<s16, 5> kCrosshatchRows = {0, 60, 120, 180, 239};
// Colour-chart block (row r, column c) in this colour.
inline constexpr u16 chart_colour(u32 r, u32 c) { return static_cast<u16>((r * 8 + c) * 0x111 & 0x7fff); }
// The audit blocks' pages: the header's titles, and the entries under the block page (NEXT,
// PREVIOUS and BACK from row kBlockEntriesRow on). Past either end the menu goes to a page that
// holds the root page's entries.
inline constexpr u32 kBlockEntriesRow = 20;
std::string audit_block_title(u32 block);

// The service page's entries, from row kMenuFirstRow on, each running its action where it
// stands (the selection stays), but PARAMETER, which goes to the parameter page, and BACK. The
// page draws an outline (kServiceFrame) and the banner strip from the shell's picture.
inline constexpr std::array<const char*, 10> kServiceEntries = {
    "CLEAR ALL AUDITS", "FORMAT STORE", "FACTORY SETTINGS", "FLAG ON",   "FLAG OFF",
    "GUARD ON",         "GUARD OFF",    "SOUND RESET",      "PARAMETER", "BACK"};
enum ServiceEntry : u32 {
  kClearAllAuditsEntry,
  kFormatStoreEntry,
  kFactorySettingsEntry,
  kFlagOnEntry,
  kFlagOffEntry,
  kGuardOnEntry,
  kGuardOffEntry,
  kSoundResetEntry,
  kParameterEntry,
  kServiceBackEntry
};
// The outline: cells (left, top) to (right, bottom), exclusive, in menu colour 3, 2 pixels wide.
inline constexpr std::array<s8, 4> kServiceFrame = {0, 1, 42, 27};
inline constexpr u16 kServiceFrameColour = kMenuColours[3];
// The parameter page edits settings word kParameterSetting (display kind 5, 0 to 3); its button
// goes back to the service page.
inline constexpr u32 kParameterSetting = 5;
inline constexpr s32 kParameterSettingMax = 3;
inline constexpr const char* kParameterTitle = "PARAMETER";

// The sound page's first entry sends the next of the four test sounds.
inline constexpr std::array<u16, 4> kTestSounds = {1201, 1202, 1203, 1204};
// The memory test's texts.
inline constexpr const char* kRamPassText = "RAM OK";
inline constexpr const char* kRamFailText = "RAM BAD";
// The disk test's texts.
inline constexpr const char* kDiskAbortedText = "ABORTED";
inline constexpr const char* kDiskPromptText = "PRESS A BUTTON";
// The text of disk sector 0, which the disk page shows.
inline constexpr const char* kDiskSector0Text = "VORTHANE DISK";

// Writes the console's window and font, the menu tree and the test screens' texts and tables.
void write_test_menu(ProgramImage& image);
// A console of `rows` rows that scrolls at its bottom (bit 0 of its flags) in place of the set's
// window, which goes back to its top row, and the console's messages for a code without a glyph
// (kConsoleBadCodeText) and for colours out of range: written over write_test_menu's console.
inline constexpr const char* kConsoleBadCodeText = "<?>";
void write_scrolling_console(ProgramImage& image, u8 rows);
// Writes the test mode's part of the disk: the text of sector 0.
void write_test_mode_disk(std::vector<u8>& disk);

}  // namespace vt::synthetic
