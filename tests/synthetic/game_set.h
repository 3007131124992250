// The synthetic game set that the whole-program tests and benchmarks run on: the program image's
// data tables and the disk with its record store, colour blocks, pictures and streams, each given
// a value that the run can be checked against.
#pragma once

#include <array>

#include "frontend/game_files.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/program_image.h"
#include "tests/synthetic/record_store.h"

namespace vt::synthetic {

// The disk's size in sectors: room for every area the game reads (the disk test's copy of sector
// 1 lies near its end).
inline constexpr u32 kDiskSectors = 256009;
// The first disk blocks of the two store copies.
inline constexpr u32 kStoreCopy1Block = 5;
inline constexpr u32 kStoreCopy2Block = 12;

// Where the set's disk areas lie: the fixed ones that the program reads by sector number, and
// the runs that stream_directory names.
using gen::kColourBlocksLba;
using gen::kColourBlocksSectors;
using gen::kLowerScreenBankLba;
using gen::kLowerScreenBankSectors;
using gen::kWinnerBankLba;
using gen::kWinnerBankSectors;
inline constexpr u32 kShellPictureLba = 3000;
inline constexpr u32 kAttractStreamLba = 4000;

// The selection screen's streams, one per choice (directory entries 13 + choice), 160 pixels
// wide: kChoiceStreamFrames frames each, from kChoiceStreamLba on, kChoiceStreamSectors apart.
inline constexpr u32 kChoices = 11;
inline constexpr u32 kChoiceStreamLba = 5000;
inline constexpr u32 kChoiceStreamSectors = 64;
inline constexpr u32 kChoiceStreamFrames = 30;

// The attract stream: kAttractStreamFrames frames of a kAttractStreamWidth by
// kAttractStreamHeight window, macroblock i of frame f coded when (i + f) % 3 != 0.
inline constexpr u32 kAttractStreamFrames = 120;
inline constexpr u32 kAttractStreamWidth = 160;
inline constexpr u32 kAttractStreamHeight = 96;
// The window it plays in (step_rect_table entry 0).
inline constexpr s16 kAttractWindow[4] = {80, 72, 240, 168};  // x0, y0, x1, y1

// The image font's point: the blitter's mark (image 50), its 5 by 5 mask a 3 by 2 dot in the
// lower rows.
inline constexpr u32 kPointImage = 50;
inline constexpr std::array<u8, 25> kPointMark = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 1, 1, 1, 0, 0, 1, 1, 1, 0};

// The colour of colour-table entry k of colour block n (RGB555).
u16 block_colour(u32 block, u32 k);
// The bands of the title picture, top to bottom.
inline constexpr u16 kTitleBands[4] = {0x7c00, 0x03e0, 0x001f, 0x0000};

// The settings the store holds: coin play, one credit per start, one coin unit per credit.
std::array<u32, kSettingsWords> synthetic_settings();
// The audits on the disk.
std::array<u32, kAuditWords> synthetic_audits();

// The program image with every table of the set written, the fight in `arena`.
ProgramImage program_image(Arena arena = Arena::kPicture, SceneFall fall = SceneFall::kFramePairBeforeKnockOut);
// The stretch of program_image() that the fight's placed data take (see write_fight_data()).
GuestRange fight_data_range();
// The stretch of program_image(Arena::kScene) that the scene's placed data take.
GuestRange scene_data_range();
// The disk image with every area of the set written.
std::vector<u8> disk_image();
// The boot ROM carrying the program image, the disk, and the sound ROMs whose DSP program keeps
// the command words it takes.
GameFiles game_files(Arena arena = Arena::kPicture, SceneFall fall = SceneFall::kFramePairBeforeKnockOut);

}  // namespace vt::synthetic
