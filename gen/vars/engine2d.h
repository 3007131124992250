// Guest variables of the 2-D graphics engine: image fonts, the image blitter, the rotation effect and rectangle blits.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// image_draw_state (0x8808f27c..0x8808f2df): the state words of the 2-D image engine. The shell
// clears the block at start-up and sets the words a routine does not set itself.
inline constexpr u32 kImageDrawState = 0x8808f27c;
inline constexpr u32 kImageDrawStateEnd = kImageDrawState + 0x64;  // exclusive
inline constexpr u32 kImageLevelBias = kImageDrawState;  // s32: subtracted (>> 2) from every pixel level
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

// NameEntryRecord: 13 words kept by the shell, one per letter entry; fields as offsets.
inline constexpr u32 kNameEntryDelay = 0;  // s32: 0 takes input, 1 the entry is over
inline constexpr u32 kNameEntryCount = 8;  // s32: characters entered, 0 to 3
inline constexpr u32 kNameEntryName = 12;  // s8[4]: the characters' image numbers
inline constexpr u32 kNameEntryButtons = 16;  // u32: OR of the button bits held since the last selection
inline constexpr u32 kNameEntryBlink = 20;  // s32: frame counter 0..31 of the blinking slot
inline constexpr u32 kNameEntryColumn = 24;  // s32: cursor column
inline constexpr u32 kNameEntryRow = 28;  // s32: cursor row
inline constexpr u32 kNameEntryPrevInput = 32;  // u32: the input word of the previous frame
inline constexpr u32 kNameEntryXBase = 36;  // s32: x origin of the panel
inline constexpr u32 kNameEntryInputPtr = 40;  // u32: address of the player's input word
inline constexpr u32 kNameEntryArmed = 44;  // s32

// The image font's tables in the program image.
inline constexpr u32 kImageFontScales = 0x8803c172;  // s16 per style: advance scale, 4096 = 1.0
inline constexpr u32 kPlaceValues = 0x8803c174;  // u32 per field width n: divisor of its first digit
inline constexpr u32 kImageFontCodes = 0x8803c1a0;  // s8 per character from 32: image number, < 0 none
inline constexpr u32 kImageFontWidths = 0x8803bfb0;  // s8 per image number: advance in pixels
inline constexpr u32 kImageYOffsets = 0x8803c139;  // s8 per image number: added to y
inline constexpr u32 kImageMarkMask = 0x8803bf90;  // 25 x s8: the 5 x 5 mark of image 50

// The name-entry panel's tables in the program image.
inline constexpr u32 kNameEntryGridY = 0x8803c054;  // s32: y of the grid's top row (set by the shell)
inline constexpr u32 kImageListParam = kNameEntryGridY;  // the same word, as the image list builder names it: set to 100 on every call
inline constexpr u32 kNameEntryButtonTable = 0x8803c058;  // 30 x {s16 mask, u8 column, u8 row}
inline constexpr u32 kNameEntryGrid = 0x8803c0d0;  // u32 columns, u32 rows, s16 image per cell
inline constexpr u32 kImageXOffsets = 0x8803c110;  // s8 per image number: added to a character's x

// The rotation and scaling effect's state block in the program's initialised data.
inline constexpr u32 kRotationAngleDivisor = 0x8803b450;  // f32: argument = angle / divisor * multiplier
inline constexpr u32 kRotationAngleMultiplier = 0x8803b454;  // f32
inline constexpr u32 kRotationTrigScale = 0x8803b458;  // f32: factor of each cosine and sine
inline constexpr u32 kRotationEffectActive = 0x8803b45c;  // u32: non-zero while the effect runs
inline constexpr u32 kRotationEffectFrame = 0x8803b460;  // s32: frame index within the effect
inline constexpr u32 kRotationEffectMode = 0x8803b464;  // s32: 0, 2 or 3
inline constexpr u32 kRotationForwardVector = 0x8803b470;  // 3 x s32: forward vector of the last object
inline constexpr u32 kRotationTexturePointer = 0x8803b47c;  // u32: address of rotation_texture
inline constexpr u32 kRotationDrawSuppress = 0x8803b480;  // u8: non-zero: no face is drawn
inline constexpr u32 kRotationPrimaryObject = 0x8803b484;  // RotationObject of mode 0
inline constexpr u32 kRotationSecondaryObject = 0x8803b6c4;  // RotationObject of mode 2
inline constexpr u32 kRotationKeyframeCount = 0x8803b764;  // s32: frames of mode 0
inline constexpr u32 kRotationKeyframes = 0x8803b768;  // 8-byte RotationKeyframe per frame of mode 0
inline constexpr u32 kRotationPieceCount = 0x8803b920;  // s32: piece objects of mode 3
inline constexpr u32 kRotationPieceList = 0x8803b924;  // u32 per piece: its RotationObject
inline constexpr u32 kRotationPieceVelocities = 0x8803bec4;  // 24-byte RotationPieceVelocity per piece
inline constexpr u32 kRotationProjectedVertices = 0x8808e460;  // 12-byte records: screen column, row

// RotationObject: one object of the effect; the six words from kPosX to kRoll are its pose.
struct RotationObject {
  static constexpr u32 kVertexCount = 0;  // s32, at least 1
  static constexpr u32 kFaceCount = 4;  // s32, at least 1
  static constexpr u32 kVertices = 8;  // u32: 12-byte vertices (x, y, z), then the forward vector
  static constexpr u32 kFaces = 12;  // u32: the RotationFace records, one after the other
  static constexpr u32 kPosX = 16;  // s32, right
  static constexpr u32 kPosY = 20;  // s32, up
  static constexpr u32 kPosZ = 24;  // s32, away from the viewer
  static constexpr u32 kYaw = 28;  // s32, whole degrees about the y axis
  static constexpr u32 kPitch = 32;  // s32, about the x axis
  static constexpr u32 kRoll = 36;  // s32, about the z axis
  static constexpr u32 kRestX = 40;  // s32: start x of an object of mode 3
  static constexpr u32 kRestY = 44;  // s32: start y of an object of mode 3
};

// RotationFace: 24 bytes for kind 0, 32 for kind 2, 44 for the others.
struct RotationFace {
  static constexpr u32 kVertex0 = 0;  // s32, index into the vertex array
  static constexpr u32 kVertex1 = 4;  // s32
  static constexpr u32 kVertex2 = 8;  // s32
  static constexpr u32 kKind = 12;  // s32: 0 flat, 2 never drawn, any other textured
  static constexpr u32 kColour = 16;  // u32, kind 0: RGB555 in the low 16 bits
  static constexpr u32 kTexels = 16;  // 6 x s32, textured: column and row of vertices 0, 1, 2
};

// RotationKeyframe (8 bytes, one per frame of mode 0) and RotationVelocity (24 bytes, one per
// object of mode 3): the steps of a frame.
struct RotationKeyframe {
  static constexpr u32 kSpeed = 0;  // s16, along the forward vector
  static constexpr u32 kYaw = 2;  // s16
  static constexpr u32 kPitch = 4;  // s16
  static constexpr u32 kRoll = 6;  // s16
};
struct RotationVelocity {
  static constexpr u32 kStep = 0;  // 3 x s32: x, y and z steps
  static constexpr u32 kYawStep = 12;  // s32, degrees
  static constexpr u32 kPitchStep = 16;  // s32
  static constexpr u32 kRollStep = 20;  // s32
};

}  // namespace vt::gen
