// Guest variables of the scaled sprite blitter and the compressed-picture decoder.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// The stage background package: precomputed screens, one per 8 pixels of scroll.
inline constexpr u32 kBackgroundPackageArea = 0x885b0000;  // the package, read through its directory
inline constexpr u32 kBackgroundDirectory = 0x885b1000;  // 122 x u32: picture base, ShiftMapBlock, 120 ScreenEntry
inline constexpr u32 kBackgroundDirectoryWords = 122;
inline constexpr u32 kBackgroundPictureBase = kBackgroundDirectory;  // u32: address of picture 0
inline constexpr u32 kBackgroundShiftMaps = 0x885b1004;  // u32: address of the ShiftMapBlock (this word and the next: the blitter's scale_table_area)
inline constexpr u32 kBackgroundScreenEntries = 0x885b1008;  // 120 x u32: ScreenEntry of step i
inline constexpr u32 kBandBuffer = 0x8002ce00;  // 8 rows of 640 bytes: the decoded band of a coded screen

// The compressed-picture decoder.
inline constexpr u32 kPictureCodeTreesA = 0x88040f10;  // 6 x u32: channel A's trees (luma DC, AC, chroma DC, AC twice)
inline constexpr u32 kPictureCodeTreesB = 0x88040f28;  // 6 x u32: channel B's trees
inline constexpr u32 kPictureFramesLeftA = 0x88040f40;  // s32: channel A's frames not yet decoded
inline constexpr u32 kPictureFramesLeftB = 0x88040f48;  // s32: channel B's
inline constexpr u32 kPictureReaderA = 0x88040f50;  // PictureBitReader of channel A
inline constexpr u32 kPictureReaderB = 0x88040f60;  // PictureBitReader of channel B
inline constexpr u32 kPictureBlockBuffer = 0x88040f70;  // 32 rows of s16 samples: the macroblock being decoded
inline constexpr u32 kPictureQuantA = 0x88041370;  // 64 x u8: channel A's luma dequantiser, then 64 chroma
inline constexpr u32 kPictureQuantAChroma = 0x880413b0;  // 64 x u8
inline constexpr u32 kPictureQuantB = 0x880413f0;  // 64 x u8: channel B's luma dequantiser, then 64 chroma
inline constexpr u32 kPictureQuantBChroma = 0x88041430;  // 64 x u8
inline constexpr u32 kPictureQuantBase = 0x88041470;  // 2 x 64 x s8: luma and chroma bases of the dequantisers
inline constexpr u32 kPictureScanOrder = 0x880338c0;  // 64 x u8: byte offset in the block of scan index k

// PictureBitReader (8-byte aligned): the reader parked between frames.
inline constexpr u32 kReaderBuffer = 0;  // u64: bit buffer (s0)
inline constexpr u32 kReaderPointer = 8;  // u32: byte pointer (s1)
inline constexpr u32 kReaderCount = 12;  // s8: minus the buffered bit count (s2)

}  // namespace vt::gen
