// Guest variables of the 2-D graphics engine: image fonts, the image blitter, the rotation effect and rectangle blits.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// image_draw_state (0x8808f27c..0x8808f2df): the state words of the 2-D image engine. The shell
// clears the block at start-up and sets the words a routine does not set itself.
inline constexpr u32 kImageDrawState = 0x8808f27c;
inline constexpr u32 kImageDrawStateEnd = 0x8808f2e0;  // exclusive
inline constexpr u32 kImageLevelBias = 0x8808f27c;  // s32: subtracted (>> 2) from every pixel level
inline constexpr u32 kImageColour = 0x8808f280;  // u32: RGB555 colour of drawn pixels and the mark
inline constexpr u32 kNameEntryWork = 0x8808f288;  // 13 x u32: working copy of a NameEntryRecord
inline constexpr u32 kNameEntryTimer = 0x8808f2c0;  // s32: name-entry time left in frames
inline constexpr u32 kImageStyle = 0x8808f2c4;  // s32: style 0..3, image set and advance scale
inline constexpr u32 kNameEntryRecordPtr = 0x8808f2c8;  // u32: address of the record in name_entry_work
inline constexpr u32 kImageClipTop = 0x8808f2cc;  // s32: first row that may be drawn
inline constexpr u32 kImageFixedLayout = 0x8808f2d4;  // s8: no y offsets; images 36, 37 from style 0
inline constexpr u32 kStringEndX = 0x8808f2d6;  // u16: pen x after the last string
inline constexpr u32 kStringEndY = 0x8808f2d8;  // u16: y of the last string
inline constexpr u32 kImageShadowDark = 0x8808f2da;  // s8: 0 half-dark shadows, else black

// The image font's tables in the program image.
inline constexpr u32 kImageFontScales = 0x8803c172;  // s16 per style: advance scale, 4096 = 1.0
inline constexpr u32 kImageFontCodes = 0x8803c1a0;  // s8 per character from 32: image number, < 0 none
inline constexpr u32 kImageFontWidths = 0x8803bfb0;  // s8 per image number: advance in pixels
inline constexpr u32 kImageYOffsets = 0x8803c139;  // s8 per image number: added to y
inline constexpr u32 kImageMarkMask = 0x8803bf90;  // 25 x s8: the 5 x 5 mark of image 50

// Non-zero while the rotation and scaling effect runs each frame.
inline constexpr u32 kRotationEffectActive = 0x8803b45c;  // u32

}  // namespace vt::gen
