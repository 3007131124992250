// A tiny guest for the front-end's tests, with its own function tables in place of the generated
// ones. Its boot ROM image is its script: how it ends, after how many frames, which disk sector
// it writes. Each frame it reads both input words, draws a pattern into the displayed page and
// waits for the next vertical blank; its frame loop has the game's shape (the watched object
// update called with the frame body's entry as return address), so the save state works on it.
#pragma once

#include <vector>

#include "runtime/context.h"

namespace stub {

using vt::u16;
using vt::u32;
using vt::u8;

enum class End : u32 {
  Never = 0,          // runs until the process is ended from outside
  Return = 1,         // the frame loop returns to the host
  Fault = 2,          // a BREAK guest fault
  BadAlloc = 3,       // a host allocation failure
  MissingTarget = 4,  // an indirect jump to an address without translation
  Signal = 5,         // the process gets SIGTERM once, from inside the run, which then goes on
  BootFault = 6,      // a guest fault in the boot ROM after `frames` frames there: the game never runs
};

inline constexpr u32 kNoSector = 0xffffffff;

// Guest addresses where the stub keeps what the tests look at (all in the 8 MiB RAM).
inline constexpr u32 kFrames = 0x88100000;  // entries of the object update (one per frame)
inline constexpr u32 kInput0 = 0x88100004;  // input words read in the last frame
inline constexpr u32 kInput1 = 0x88100008;
inline constexpr u32 kEnd = 0x8810000c;     // the script, copied from the boot ROM
inline constexpr u32 kEndFrame = 0x88100010;
inline constexpr u32 kSector = 0x88100014;

// The byte a written sector is filled with: its number's low byte plus one.
inline u8 sector_fill(u32 lba) { return static_cast<u8>(lba + 1); }

// The boot ROM image of a script: the stub ends in `end` after `frames` frames and writes sector
// `sector` (unless kNoSector) in its second frame.
std::vector<u8> boot_rom(End end, u32 frames, u32 sector = kNoSector);

// The pattern's pixel (RGB555) at (x, y) for the input word of player 1: left half red, right
// half green, and a 64 by 64 square at the top left, blue while the A key's bit is held (clear),
// white otherwise.
u16 pattern_pixel(int x, int y, u32 input0);

}  // namespace stub
