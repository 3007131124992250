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

// The menu colours (each the same in all eight phases of the colour cycle).
inline constexpr std::array<u16, 8> kMenuColours = {0x0000, 0x7fff, 0x0010, 0x0200, 0x4000, 0x03ff, 0x7c00, 0x001f};
inline constexpr u16 kMenuTextColour = kMenuColours[1];   // an entry's label
inline constexpr u16 kMenuBoxColour = kMenuColours[2];    // the selected entry's box
inline constexpr u16 kMenuHighlight = kMenuColours[5];    // the selected entry's label
inline constexpr u16 kMenuTitleColour = kMenuColours[6];  // the pages' titles

// The root page's entries, top to bottom: the label of entry i at column kMenuColumn (its
// centre), row kMenuFirstRow + 2 i.
inline constexpr std::array<const char*, 7> kRootEntries = {"EXIT",       "SETTINGS",  "AUDITS",     "SWITCHES",
                                                            "SOUND TEST", "DISK TEST", "MEMORY TEST"};
enum RootEntry : u32 { kExitEntry, kSettingsEntry, kAuditsEntry, kSwitchesEntry, kSoundEntry, kDiskEntry, kMemoryEntry };
inline constexpr u32 kMenuColumn = 22;
inline constexpr u32 kMenuFirstRow = 6;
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
// Writes the test mode's part of the disk: the text of sector 0.
void write_test_mode_disk(std::vector<u8>& disk);

}  // namespace vt::synthetic
