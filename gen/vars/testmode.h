// Guest variables of the test mode: settings, audits and their requests, the preset tables and
// the switch decoding, the menu state words, the menu tree's records and the pattern tables.
#pragma once

#include "gen/vars/shell.h"
#include "runtime/runtime.h"

namespace vt::gen {

// ---- Menu state ----------------------------------------------------------------------------

inline constexpr u32 kAppliedPreset = 0x88039aec;  // u32, settings word 7 last applied by a preset page
inline constexpr u32 kTestModeRequest = 0x88039af0;  // u32
inline constexpr u32 kTestPageToggle = 0x88039af4;  // u32, 0: the next flip draws frame_page_1
inline constexpr u32 kMenuColourPointer = 0x88039af8;  // u32, the current phase in menu_colour_table
inline constexpr u32 kMenuRepeatCount = 0x88039afc;  // s32, 0..15
inline constexpr u32 kMenuValue = 0x88039b00;  // s32, selected entry or value being edited
inline constexpr u32 kMenuCommand = 0x88039b04;  // u32, MenuCommand posted this frame, 0 = none
inline constexpr u32 kMenuPage = 0x88039b08;  // u32, the current MenuPage
inline constexpr u32 kTestModeExit = 0x88039b0c;  // s32, non-zero ends the test mode
inline constexpr u32 kMenuColourPhase = 0x88039b10;  // s32, 0..31
inline constexpr u32 kMenuButtonHeld = 0x88039b14;  // s32, 1 until bits 0 to 5 are all released
inline constexpr u32 kMenuPageSwitched = 0x88039b1c;  // u8
inline constexpr u32 kMenuKeepValue = 0x88039b1f;  // u8
inline constexpr u32 kMenuValueChanged = 0x88039b20;  // u8
inline constexpr u32 kPresetGuard = 0x88039b21;  // u8
inline constexpr u32 kMenuColourTable = 0x88039b32;  // u16[8] phases per menu colour, colour k at +16 k

// ---- Menu texts and tables (guest data of the program image: menu_texts) -----------------

inline constexpr u32 kPresetLineRows = 0x880399b0;  // s8[4], rows of the preset page's description lines
inline constexpr u32 kPresetLineLabels = 0x880399b4;  // u32[4], texts labelling those lines
inline constexpr u32 kTextAfterNumber = 0x880399e8;  // text after a number (display kinds 2 and 6)
inline constexpr u32 kTextAfterNumberKind3 = 0x880399f0;  // text after a number (display kind 3)
inline constexpr u32 kTextFlagSet = 0x880399fa;  // display kind 1, a value other than 0
inline constexpr u32 kTextFlagClear = 0x88039a07;  // display kind 1, the value 0
inline constexpr u32 kTextNoPreset = 0x88039a15;  // the preset page with settings word 7 = 0
inline constexpr u32 kTextWord1Label = 0x88039a31;  // before settings word 1
inline constexpr u32 kTextWord2Label = 0x88039a39;  // before settings word 2
inline constexpr u32 kTextWord3Label = 0x88039a41;  // before settings word 3
inline constexpr u32 kTextSwitchNotice = 0x88039a4f;
inline constexpr u32 kTextsBySettingsWord6 = 0x88039a5c;  // u32[], display kind 4
inline constexpr u32 kTextsBySettingsWord5 = 0x88039aac;  // u32[], display kind 5
inline constexpr u32 kTimeSeparator = 0x88039b1d;  // text between the parts of a time item
inline constexpr u32 kTextZeroKind6 = 0x88039b22;  // display kind 6, the value 0
inline constexpr u32 kTextPresetModified = 0x88039b2d;  // mark after a preset name the settings differ from
inline constexpr u32 kItemIconMasks = 0x88039b92;  // u8[3][20][20], icon k at +400 k
inline constexpr u32 kPresetNames = 0x8803a5e0;  // u32[], by settings word 7: name, then four texts
inline constexpr u32 kSettingsWord7Table = 0x8803ac18;  // u32[], by settings word 7: three texts

// ---- Menu tree, disk text and audit pages --------------------------------------------------

inline constexpr u32 kRootMenuPage = 0x880363b8;  // MenuPage, the test menu's first page
inline constexpr u32 kAuditPagesAfterLast = 0x88038398;  // MenuPage reached by stepping past block 10
inline constexpr u32 kAuditPagesBeforeFirst = 0x88038444;  // MenuPage reached by stepping back from block 0
inline constexpr u32 kAuditPageHeader = 0x88036000;  // AuditPageHeader
inline constexpr u32 kAuditPageNames = 0x8803600c;  // u32[11], title text of each block
inline constexpr u32 kTextAuditFirstTitle = 0x88036074;  // the title after a header reset
inline constexpr u32 kTextBlockHeading1 = 0x88036038;  // upper heading line of the block page
inline constexpr u32 kTextBlockHeading2 = 0x8803604e;  // lower heading line of the block page
inline constexpr u32 kTextPercent = 0x88035ffc;  // after every percentage of the audit pages
inline constexpr u32 kTextDiskLine = 0x880363a8;  // the line of the disk-text screen
inline constexpr u32 kDiskTextLength = 31;  // bytes of disk sector 0 shown as a text

// ---- Sound tests and the memory test -------------------------------------------------------

inline constexpr u32 kSoundTestIndex = 0x88035f78;  // u8, 0..3, 0xff after the page action
inline constexpr u32 kSoundTestCommands = 0x88035f7a;  // s16[4], the test sounds
inline constexpr u32 kSoundTestNames = 0x88035f88;  // u32[4], their names (index -1 at -4)
inline constexpr u32 kParameterPage = 0x880398f4;  // MenuPage rewritten by the parameter-page action
inline constexpr u32 kRamTestFailText = 0x88035fde;
inline constexpr u32 kRamTestPassText = 0x88035ff4;
inline constexpr u32 kTestSwitchNoticeText = 0x880360fb;
inline constexpr u32 kRamTestPasses = 0x8803a200;  // u32, audits word 18: RAM test runs passed

// ---- Input and switch screens --------------------------------------------------------------

inline constexpr u32 kInputTestFlags = 0x8803613a;  // u8[33], 1 per input bit reading 0
inline constexpr u32 kSwitchTestFlags = 0x88036160;  // u8[16], byte k = 1 when switch bit k reads 0
inline constexpr u32 kSwitchOptionTexts = 0x88036174;  // u32[5]
inline constexpr u32 kSwitchBits01Texts = 0x880361c8;  // u32[4]
inline constexpr u32 kSwitchLineTable = 0x88036218;  // u32 count, then SwitchLine[count]
inline constexpr u32 kTextSwitchWord0 = 0x880362d8;  // settings line while settings word 0 is set
inline constexpr u32 kTextSwitchBit8 = 0x88036390;  // settings line while switch bit 8 reads 0

// ---- Disk test ----------------------------------------------------------------------------

inline constexpr u32 kDiskTestArea = kPlayer2StreamBuffer;  // the same RAM, used by the disk test: sector 0, then sector 1; its copy at +0x200
inline constexpr u32 kDiskTestSums = 0x88200400;  // u32[128], the chunks' computed checksums
inline constexpr u32 kDiskChunkBuffer = kWinnerSpriteBank;  // the same RAM, used by the disk test: one chunk of 1982 sectors
inline constexpr u32 kDiskTestResultPtr = 0x88035f70;  // u32, where the next checksum goes
inline constexpr u32 kDiskTestLba = 0x88035f74;  // u32, first sector of the next chunk
inline constexpr u32 kTextDiskSector0After = 0x88035ee6;  // at (14, 6) after the sector-0 text
inline constexpr u32 kTextDiskCopyMismatch = 0x88035f28;
inline constexpr u32 kTextDiskCheckStart = 0x88035f0e;
inline constexpr u32 kTextDiskRowLead = 0x88035f47;  // before each row of chunk numbers
inline constexpr u32 kTextDiskAborted = 0x88035f51;
inline constexpr u32 kTextDiskAllGood = 0x88035ed0;
inline constexpr u32 kTextDiskBadChunks = 0x88035eda;  // after the number of bad chunks
inline constexpr u32 kTextDiskPrompt = 0x88035ef4;
inline constexpr u32 kDiskChunkFirstLba = 2200;
inline constexpr u32 kDiskChunkSectors = 1982;
inline constexpr u32 kDiskChunkLastLba = 255896;  // no chunk is read from beyond it
inline constexpr u32 kDiskCopyLba = 255919;  // the copy of sector 1
inline constexpr u32 kDiskChunks = 128;

// ---- Pattern tables ------------------------------------------------------------------------

inline constexpr u32 kCrosshatchColumnTable = 0x88036122;  // s16 count, then s16 pixel columns
inline constexpr u32 kCrosshatchRowTable = 0x8803612e;  // s16 count, then s16 pixel rows
inline constexpr u32 kColourChartTable = 0x8803a042;  // s16[15][8]
inline constexpr u32 kBannerSource = 0x885a0034;  // u32 in shell_picture_buffer: 35 rows of 320 pixels

// ---- Settings and audits -------------------------------------------------------------------

inline constexpr u32 kSwitchOptionField = 0x88036170;  // u16, the option field last decoded (0..3)
inline constexpr u32 kSettings = kFreePlay;  // u32[22], record 1 of the block store; its first word is kFreePlay
inline constexpr u32 kAudits = 0x8803a1b8;  // u32[21]
inline constexpr u32 kSettingsPresetTable = 0x8803a210;  // s8[16] rows, row k for settings word 7 = k
inline constexpr u32 kSwitchPresetMap = 0x8803b424;  // u32[4], addresses of u8 tables of preset indices
inline constexpr u32 kAuditTable = 0x8808e090;  // u32[242]

inline constexpr u32 kSettingsWords = 22;
inline constexpr u32 kAuditWords = 21;
inline constexpr u32 kAuditTableWords = 242;
// The audits on the disk: three sectors from disk block 2, audit_table at +0x60 of the buffer.
inline constexpr u32 kAuditFirstBlock = 2;
inline constexpr u32 kAuditSectors = 3;
inline constexpr u32 kAuditTableOffset = 0x60;

// ---- Menu records (field offsets in bytes) -------------------------------------------------

// MenuPage: six words; +16 and +20 differ between a list page (kind 0) and an item page (kind 1).
struct MenuPage {
  static constexpr u32 kKind = 0;  // s32: 0 list page, 1 item page
  static constexpr u32 kFrameList = 4;  // u32, FrameList
  static constexpr u32 kFieldList = 8;  // u32, FieldList
  static constexpr u32 kEntries = 12;  // u32: EntryList (list page), MenuItem (item page)
  static constexpr u32 kListItemTable = 16;  // u32, ItemTable (list page)
  static constexpr u32 kButtonCommand = 16;  // u32, MenuCommand a button posts (item page)
  static constexpr u32 kRememberedIndex = 20;  // s32, entry selected when last left (list page)
  static constexpr u32 kItemTable = 20;  // u32, ItemTable (item page)
};

// MenuCommand: what a button press posts into menu_command.
struct MenuCommand {
  static constexpr u32 kKind = 0;  // s32
  static constexpr u32 kTarget = 4;  // u32, MenuPage (or routine, kind 22)
  static constexpr u32 kRoutine = 8;  // u32, routine of kinds 3 and 6
};

// The command record of a parameter-page action: a MenuCommand whose routine is the action,
// followed by the words that link the shared parameter page to it.
struct ParameterAction {
  static constexpr u32 kItem = 12;  // u32, MenuItem that the parameter page shows
  static constexpr u32 kPage = 16;  // u32, MenuPage that kCommand's target becomes
  static constexpr u32 kCommand = 20;  // u32, MenuCommand that the parameter page's button posts
};

// MenuField: a text on a box, in console cells and pixels; the zero-terminated text from +6.
struct MenuField {
  static constexpr u32 kColumn = 0;  // s8, text column; box centre x = 7 (column + 2) - 4
  static constexpr u32 kRow = 1;  // s8, text row; box centre y = 8 (row + 2) + 4
  static constexpr u32 kFgIndex = 2;  // s8, menu colour of the text
  static constexpr u32 kBgIndex = 3;  // s8, menu colour of the text background and the box
  static constexpr u32 kHalfWidth = 4;  // s8, pixels
  static constexpr u32 kHalfHeight = 5;  // s8, pixels
  static constexpr u32 kText = 6;
};

// MenuFrame: an outline from (7 (left + 2), 8 (top + 2)) to (7 (right + 2), 8 (bottom + 2)), exclusive.
struct MenuFrame {
  static constexpr u32 kLeft = 0;  // s8
  static constexpr u32 kTop = 1;  // s8
  static constexpr u32 kRight = 2;  // s8
  static constexpr u32 kBottom = 3;  // s8
  static constexpr u32 kColourIndex = 4;  // s8
  static constexpr u32 kThickness = 5;  // s8, pixels
};

// MenuItem: a word bound to a range, shown in a display kind with its own fields and frames.
struct MenuItem {
  static constexpr u32 kValueAddress = 0;  // u32, the bound word; 0 = none
  static constexpr u32 kMinimum = 4;  // s32 (the clamp takes 1 as 0)
  static constexpr u32 kMaximum = 8;  // s32
  static constexpr u32 kDisplayKind = 12;  // s32, 0 to 6
  static constexpr u32 kFieldList = 16;  // u32, FieldList
  static constexpr u32 kFrameList = 20;  // u32, FrameList
};

// MenuEntry: one entry of a list page's EntryList; the words after the label are for the
// selected entry only, 0 = none.
struct MenuEntry {
  static constexpr u32 kLabel = 4;  // u32, MenuField
  static constexpr u32 kFrameList = 8;  // u32, FrameList
  static constexpr u32 kFieldList = 12;  // u32, FieldList
  static constexpr u32 kAction = 16;  // u32, MenuCommand for the button routine
  static constexpr u32 kItem = 20;  // u32, MenuItem
};

// PageItem: one display item of an ItemTable (which has the list form below).
struct PageItem {
  static constexpr u32 kType = 0;  // u32: 0, 1, 3, 4, 5, 6, 7, 8, 9 or 22
  static constexpr u32 kX = 4;  // u32: column, icon centre x, routine (22) or flag byte (4)
  static constexpr u32 kY = 8;  // u32: row, icon top, or flag byte (3, 4)
  static constexpr u32 kColour = 12;  // u32: menu colour, RGB555 (1) or MenuCommand (4)
  static constexpr u32 kValue = 16;  // u32: value word, or icon byte (1)
  static constexpr u32 kValue2 = 20;  // u32: second value word (5, 7)
  static constexpr u32 kValue3 = 24;  // u32: third value word (7)
};

// AuditPageHeader: the block of audit_table that the block page shows.
struct AuditPageHeader {
  static constexpr u32 kTitle = 0;  // u32, title text
  static constexpr u32 kIndex = 4;  // u32, block 0..10
  static constexpr u32 kBlock = 8;  // u32, audit_table + 88 index
};

// AuditEntry: one of the 11 entries of an 88-byte block of audit_table; the block page reads each
// half as one unsigned word (count low, part high), the summary page the four halves signed.
struct AuditEntry {
  static constexpr u32 kCountA = 0;  // u16
  static constexpr u32 kPartA = 2;  // u16
  static constexpr u32 kCountB = 4;  // u16
  static constexpr u32 kPartB = 6;  // u16
  static constexpr u32 kBytes = 8;
};
inline constexpr u32 kAuditBlocks = 11;
inline constexpr u32 kAuditBlockEntries = 11;
inline constexpr u32 kAuditBlockBytes = 88;

// SwitchLine: one on/off line of the switch screen, from 0x8803621c.
struct SwitchLine {
  static constexpr u32 kClearText = 0;  // u32, shown while the flag byte is 0
  static constexpr u32 kSetText = 4;  // u32, shown while it is not
  static constexpr u32 kRow = 8;  // u32
  static constexpr u32 kFlagAddress = 12;  // u32, a flag byte
  static constexpr u32 kBytes = 16;
};

// FieldList, FrameList, EntryList and ItemTable: an s32 count, then that many u32 record
// addresses; a frame address of 0 stands for the banner strip.
struct RecordList {
  static constexpr u32 kCount = 0;  // s32
  static constexpr u32 kAddresses = 4;  // u32[count]
};

}  // namespace vt::gen
