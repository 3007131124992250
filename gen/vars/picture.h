// Guest variables of the scaled sprite blitter and the compressed-picture decoder.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// The stage background package: precomputed screens, one per 8 pixels of scroll.
inline constexpr u32 kBackgroundPackageArea = 0x885b0000;  // the package, read through its directory
inline constexpr u32 kBackgroundDirectory = 0x885b1000;  // 122 x u32: picture base, ShiftMapBlock, 120 ScreenEntry
inline constexpr u32 kBackgroundDirectoryWords = 122;
inline constexpr u32 kBackgroundPictureBase = 0x885b1000;  // u32: address of picture 0
inline constexpr u32 kBackgroundShiftMaps = 0x885b1004;  // u32: address of the ShiftMapBlock
inline constexpr u32 kBackgroundScreenEntries = 0x885b1008;  // 120 x u32: ScreenEntry of step i
inline constexpr u32 kBandBuffer = 0x8002ce00;  // 8 rows of 640 bytes: the decoded band of a coded screen

}  // namespace vt::gen
