// Guest variables of the sprite renderer.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kRendererSaveArea = 0x88086248;  // u32[5]: +0 the ra of the renderer's caller
inline constexpr u32 kRendererShearX = 0x8808624c;  // s32: renderer_save_area +4, the caller's s5 (20.12), then the sheared start x at the reference row (16.16)
inline constexpr u32 kRendererReferenceY = 0x88086250;  // s32: renderer_save_area +8, the caller's s5 (20.12)
inline constexpr u32 kRendererStartX = 0x88086254;  // s32: renderer_save_area +0xc, the start x after the hotspot (20.12)
inline constexpr u32 kRendererStartFraction = 0x88086258;  // u32: renderer_save_area +0x10, the start x's fraction (12 bits)

// The renderer's tables of code addresses in the program image.
inline constexpr u32 kShadeTableList = 0x88034714;  // u32 per shade table number: its colours
inline constexpr u32 kAdditiveColourDirectory = kShadeTableList;  // the same table, as the additive draw mode names it
inline constexpr u32 kRowRoutineTable = 0x88035500;  // u32 per extended mode: row routine
inline constexpr u32 kDrawModeTable = 0x880355c0;  // 16-byte records {handler, s7 as stored, s7 mirrored, -}
inline constexpr u32 kMagnifyPlotterTable = 0x88035680;  // u32[10]: plotters by integer x scale, +5 mirrored
inline constexpr u32 kPixelOpTable = 0x880356a4;  // u32 per edge code 1 to 3: blend operator

}  // namespace vt::gen
