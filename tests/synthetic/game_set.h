// The synthetic game set that the whole-program tests and benchmarks run on: the program image's
// data tables, the disk with its record store, colour blocks, pictures and streams, and the sound
// ROMs, each given a value that the run can be checked against.
#pragma once

#include <array>

#include "frontend/game_files.h"
#include "tests/synthetic/program_image.h"
#include "tests/synthetic/record_store.h"

namespace vt::synthetic {

// The disk's size in sectors: room for every area the game reads (the disk test's copy of sector
// 1 lies near its end).
inline constexpr u32 kDiskSectors = 256009;
// The first disk blocks of the two store copies.
inline constexpr u32 kStoreCopy1Block = 5;
inline constexpr u32 kStoreCopy2Block = 12;

// The settings the store holds: coin play, one credit per start, one coin unit per credit.
std::array<u32, kSettingsWords> synthetic_settings();
// The audits on the disk.
std::array<u32, kAuditWords> synthetic_audits();

// The program image with every table of the set written.
ProgramImage program_image();
// The disk image with every area of the set written.
std::vector<u8> disk_image();
// All of it: the boot ROM carrying the program image, the sound ROMs and the disk.
GameFiles game_files();

}  // namespace vt::synthetic
