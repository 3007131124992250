// Guest variables of the polygon and line rasteriser, the maths routines and the screen fills.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kFlashSoundCountdown = 0x8803599c;  // s32, frames until the follow-up sound
inline constexpr u32 kScreenFlashCounter = 0x880359a0;  // s32, 10 = the white frame
inline constexpr u32 kFlashColourTable = 0x880359a4;  // s16[11], RGB555 by counter value
inline constexpr u32 kMirrorPictureFrame = 0x880359b6;  // s16, 0..49
inline constexpr u32 kBackdropFirstStripFlag = 0x880359b8;  // u8, 1 once a picture strip is drawn
inline constexpr u32 kMathsConstants = 0x88035de0;  // f32[], read-only
inline constexpr u32 kFixedScale = 0x88035e08;  // f32: the view record's 16.16 fields to floats
inline constexpr u32 kCentreBiasX = 0x88035e0c;  // f32: added to the view record's screen centre x
inline constexpr u32 kCentreBiasY = 0x88035e10;  // f32: added to its screen centre y
inline constexpr u32 kDirectionScale = 0x88035e18;  // f32: length of the distance routine's direction
inline constexpr u32 kProjectionLimit = 0x88035e24;  // f32: bound of the projected x, y and scale
inline constexpr u32 kNearDepth = 0x88035e28;  // f32: nearer points are not visible
inline constexpr u32 kMinDistance = 0x88035e2c;  // f32: below it the distance routine returns 0
inline constexpr u32 kViewTransform = 0x88035e30;  // f32[12]
inline constexpr u32 kFlatRasterState = 0x88035e60;  // u32[6]
inline constexpr u32 kShadowMask = 0x88035e78;  // u64
inline constexpr u32 kTexturedRasterState = 0x88035e90;  // u32[6]
inline constexpr u32 kIndexedRasterState = 0x88035eb0;  // u32[6]

// The six state words of each polygon rasteriser family (flat_raster_state, textured_raster_state,
// indexed_raster_state), by offset.
inline constexpr u32 kRasterFirstMember = 0x00;  // u32: span routine whose spans start at the edge in a0 (family 1), left to right (2, 3)
inline constexpr u32 kRasterSecondMember = 0x04;  // u32: the pair's other span routine
inline constexpr u32 kRasterMiddleX = 0x08;  // s32: x of the middle vertex
inline constexpr u32 kRasterBottomX = 0x0c;  // s32: x of the bottom vertex
inline constexpr u32 kRasterBottomY = 0x10;  // s32: y of the bottom vertex
inline constexpr u32 kRasterLongStep = 0x14;  // s32: the long edge's step (16.16), kept across the first span call

}  // namespace vt::gen
