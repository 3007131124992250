// Guest variables of the display lists, backgrounds, sprite objects, colour tables and the text console.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// The text console's state (23 bytes) and the data it prints from.
inline constexpr u32 kTextConsoleState = 0x880356c0;
inline constexpr u32 kTextCursorColumn = kTextConsoleState;  // u8: TextConsoleState +0
inline constexpr u32 kTextCursorRow = 0x880356c1;  // u8
inline constexpr u32 kTextConsoleFlags = 0x880356c2;  // u8, bit 0: scroll at the bottom
inline constexpr u32 kTextFgColour = 0x880356c4;  // u16
inline constexpr u32 kTextBgColour = 0x880356c6;  // u16, 0xaaaa: transparent to the glyph routine
inline constexpr u32 kTextClearTargetA = 0x880356c8;  // u32
inline constexpr u32 kTextClearTargetB = 0x880356cc;  // u32
inline constexpr u32 kTextWindowLeft = 0x880356d0;  // s8
inline constexpr u32 kTextWindowBottom = 0x880356d1;  // s8
inline constexpr u32 kTextWindowRight = 0x880356d2;  // s8
inline constexpr u32 kTextWindowTop = 0x880356d3;  // s8
inline constexpr u32 kTextWindowColumns = 0x880356d4;  // s8
inline constexpr u32 kTextWindowRows = 0x880356d5;  // s8
inline constexpr u32 kTextMessageGuard = 0x880356d6;  // u8
inline constexpr u32 kConsoleMessageBadCode = 0x88013a00;  // char[]
inline constexpr u32 kConsoleMessageBadFg = 0x88013a54;  // char[]
inline constexpr u32 kConsoleMessageBadBg = 0x88013a74;  // char[]
inline constexpr u32 kConsoleFont = 0x88013a94;  // u8[95][8], codes 32..126

// Data of the number printers inside the code segment.
inline constexpr u32 kDecimalPlaceTable = 0x88012860;  // u32[], 1 first, the word below it 0
inline constexpr u32 kIntMinText = 0x8801288c;  // char[] "2147483648"
inline constexpr u32 kFloatPrintStart = 0x88012a34;  // f32
inline constexpr u32 kFloatPrintRatio = 0x88012a38;  // f32
inline constexpr u32 kFloatNanText = 0x88012a3c;  // char[]
inline constexpr u32 kFloatInfText = 0x88012a40;  // char[]
inline constexpr u32 kFloatDenormalText = 0x88012a4c;  // char[]
inline constexpr u32 kFloatZeroText = 0x88012a54;  // char[]

// Colour tables and image banks.
inline constexpr u32 kSpriteBankWordA = 0x8809017c;  // u32, first SpriteBank of chain A
inline constexpr u32 kSpriteBankWordB = 0x88090184;  // u32, first SpriteBank of chain B
inline constexpr u32 kColourLoadSaveWords = 0x880359bc;  // u32[3]: v1, a0, a1 of a colour load
inline constexpr u32 kZeroPageSource = 0x880359c8;  // u32, the colour table loaded last
inline constexpr u32 kColourTableDirectory = 0x880359dc;  // u32, address of u32[] colour tables
inline constexpr u32 kImageDirectory = 0x880359e0;  // u32, address of u32[] sprite banks
inline constexpr u32 kBackgroundBufferArea = 0x88600000;  // mode 5: u32 table addresses
inline constexpr u32 kQuarterWaveTable = 0x8800c528;  // u8[64]

// Sprite objects.
inline constexpr u32 kSpriteHeightFactor = 0x88019b88;  // f32
inline constexpr u32 kSpriteWorldDivisor = 0x88019b90;  // f32
inline constexpr u32 kSpriteListPointer = 0x88019cbc;  // u32
inline constexpr u32 kSpriteKeyTimer = 0x88019cc0;  // u32
inline constexpr u32 kSpriteKeyIndex = 0x88019cc4;  // u32
inline constexpr u32 kSpriteSpareWord = 0x88019cc8;  // u32
inline constexpr u32 kSpriteModeFlag = 0x88019ccc;  // u8
inline constexpr u32 kSpriteViewStep = 0x88019cd0;  // s32
inline constexpr u32 kSpriteViewTable = 0x88019cd4;  // s8[41]
inline constexpr u32 kSpriteKeyTable = 0x88019d04;  // u32 count, then s32 x, z pairs
inline constexpr u32 kSpriteObjectListLaunch = 0x88035008;  // u32 count, u32[] objects
inline constexpr u32 kSpriteObjectList = kSpriteObjectListLaunch;  // sprite_object_list: this list or kSpriteObjectListKeys
inline constexpr u32 kSpriteObjectListKeys = 0x8803513c;  // u32 count, u32[] objects
inline constexpr u32 kSpriteVertexSource = 0x8808dc38;  // f32[20][3]
inline constexpr u32 kSpriteVertexResult = 0x8808dd28;  // 20 ProjectedPoint
inline constexpr u32 kSpriteVertexBase = 0x8808de54;  // u32
inline constexpr u32 kScenePointCount = kSpriteVertexBase;  // the same word: the 3-D scene's point count
inline constexpr u32 kVertexSourcePointer = 0x8808de6c;  // u32
inline constexpr u32 kScenePointList = kVertexSourcePointer;  // the same word: the address of the scene's points
inline constexpr u32 kSpriteInnerHeight = 0x8808dfdc;  // f32, also the lift of the frame body in mode 6
inline constexpr u32 kSceneRefLevelF = kSpriteInnerHeight;  // the same word: the scene's reference level as a float
inline constexpr u32 kSpriteBaseHeight = 0x8808dfe0;  // s32
inline constexpr u32 kSceneRefLevel = kSpriteBaseHeight;  // the same word: the scene's reference level
inline constexpr u32 kSpriteInnerHalfSize = 0x8808dfe8;  // f32
inline constexpr u32 kSpriteObjectMode = 0x8808dff0;  // u32
inline constexpr u32 kCameraPositionA = 0x8808e018;  // s32 x, +8 z
inline constexpr u32 kTrackedX1 = kCameraPositionA;  // the same word: the first fighter's tracked x, 16.16
inline constexpr u32 kCameraPositionB = 0x8808e02c;  // s32 x, +4 z
inline constexpr u32 kTrackedX2 = kCameraPositionB;  // the same word: the second fighter's tracked x, 16.16

// Fields of a SpriteObject (72 bytes of s32 words), the entries of the sprite object lists.
inline constexpr u32 kSpriteX = 0;  // ground-plane position
inline constexpr u32 kSpriteHeight = 4;
inline constexpr u32 kSpriteZ = 8;  // ground-plane position
inline constexpr u32 kSpriteVertexPair = 12;  // address of the object's two transformed vertices
inline constexpr u32 kSpriteFrame = 16;  // animation frame; the drawing uses image frame / 2
inline constexpr u32 kSpriteHeading = 20;  // angle 0..255
inline constexpr u32 kSpriteFirstRadius = 24;  // of the launch chord and of the first projection offset
inline constexpr u32 kSpriteHeadingStep = 28;
inline constexpr u32 kSpriteSecondAngle = 32;  // angle 0..255
inline constexpr u32 kSpriteSecondRadius = 36;  // of the second projection offset
inline constexpr u32 kSpriteSecondStep = 40;
inline constexpr u32 kSpriteScaleShift = 44;  // right shift of the drawing scale
inline constexpr u32 kSpriteVelocityX = 48;  // launch mode
inline constexpr u32 kSpriteVelocityZ = 52;  // launch mode
inline constexpr u32 kSpriteMoving = 56;  // launch mode: non-zero while travelling
inline constexpr u32 kSpriteCountdown = 60;  // launch mode
inline constexpr u32 kSpriteAnimCounter = 64;  // launch mode, 0..19
inline constexpr u32 kSpriteRestTime = 68;  // launch mode: the countdown when a journey ends

// Fight displays.
inline constexpr u32 kEnergyBarScale = 0x880872e0;  // s32, 4.12
inline constexpr u32 kBarFlashRecords = 0x88089f1c;  // 2 bar flash records of 2 bytes
inline constexpr u32 kBarFlashValue = 0;  // u8: the flash's size, 0 = none
inline constexpr u32 kBarFlashCount = 1;  // u8: frames since it started
inline constexpr u32 kFightResultKind = 0x88089f20;  // u8: 1 a loser chosen, 2 a draw
inline constexpr u32 kAnimationEntryTable = 0x8800da88;
inline constexpr u32 kCharacterFrameTable = 0x8800e15f;  // u8 per character id
inline constexpr u32 kBonusDisplayBlocks = 0x88087b60;  // 2 blocks of 22 bytes, interleaved 2 bytes apart
inline constexpr u32 kComboPopups = kBonusDisplayBlocks;  // combo_popups: the same two interleaved pop-up entries
inline constexpr u32 kDisplayListHead = kBonusDisplayBlocks;  // the same address: the object drawing walks its entries from here
inline constexpr u32 kBonusDrawState = 0x88087b38;  // 20 bytes: the block being drawn
inline constexpr u32 kBonusDrawCounter = kBonusDrawState + 0;  // u8: the pop-up's counter
inline constexpr u32 kBonusDrawIndex = kBonusDrawState + 1;  // u8: the bonus index
inline constexpr u32 kBonusDrawCountdown = kBonusDrawState + 8;  // u8: the block's countdown
inline constexpr u32 kBonusDrawPoints = kBonusDrawState + 12;  // u16; read as a word, 24 bits with the next byte
inline constexpr u32 kBonusDrawHighPoints = kBonusDrawState + 14;  // u16
inline constexpr u32 kBonusDrawFlags = kBonusDrawState + 15;  // u8: high nibble: the points bounce
inline constexpr u32 kBonusDrawBlock = kBonusDrawState + 16;  // u32: the block being drawn

// Fields of a bonus block (kBonusDisplayBlocks; the two blocks' bytes interleave, so a field's
// next byte is 2 further on).
inline constexpr u32 kBonusCountdown = 0;  // u8: frames left, 0 = idle
inline constexpr u32 kBonusIndex = 1;  // u8
inline constexpr u32 kBonusSpeed = 4;  // s16: the fall's speed
inline constexpr u32 kBonusHeight = 8;  // s16: the fall's height
inline constexpr u32 kBonusPoints = 16;  // u16
inline constexpr u32 kBonusHighPoints = 20;  // u16
inline constexpr u32 kBonusBounceTable = 0x8800be40;  // s8[8], pixels
inline constexpr u32 kBonusAnimTable = 0x8800be48;  // 56 x (u8 scale in 1/128, u8 burst frame, 16 none)
inline constexpr u32 kBonusMessageTable = 0x8800beb8;  // 12 x (u16 sound, u8 frame, u8)
inline constexpr u32 kScoreDivisorTable = 0x8800bee8;  // u32[], a 0 word ends it
inline constexpr u32 kRoundTimer = 0x880884f8;  // u8 frames, then units, tens, hundreds digits
inline constexpr u32 kOneshotFlagWord = kRoundTimer;  // the same word, as the fight code names it when it tests the word for 0
inline constexpr u32 kTimerSlideHalf = 0x880884fc;  // s16, 24.8
inline constexpr u32 kFightTickWord = 0x88086224;  // u32
inline constexpr u32 kTimerHoldByte = 0x88088521;  // u8, non-zero holds the timer

// Backgrounds.
inline constexpr u32 kBackgroundScrollDivisors = 0x8800e424;  // u16 per game mode
inline constexpr u32 kProjectedPoints = 0x88088980;  // ProjectedPoint[]: s32 x, s32 y (16.16), s32 scale
inline constexpr u32 kMode5Record = 0x88034f3c;  // u32, address of the Mode5Background record
inline constexpr u32 kMode5ScrollOffset = 0x88034f40;  // s32, bytes
inline constexpr u32 kMode5AnimDelay = 0x88034f46;  // s8
inline constexpr u32 kMode5SpriteList = 0x88034f98;  // u32 count, u32[] Mode5Sprite addresses
inline constexpr u32 kMode5PanoramaList = 0x880352e0;  // u32 count, u32[] panorama layer addresses
inline constexpr u32 kMode5AnimFrame = 0x88087b18;  // s16

// Mode 5's tables at kBackgroundBufferArea, one u32 each.
inline constexpr u32 kMode5PointColours = kBackgroundBufferArea + 0x00;  // colour table of the point sprites
inline constexpr u32 kMode5Picture = kBackgroundBufferArea + 0x04;  // the source picture
inline constexpr u32 kMode5PointBanks = kBackgroundBufferArea + 0x08;  // first SpriteBank of the point sprites' chain
inline constexpr u32 kMode5EntryImages = kBackgroundBufferArea + 0x14;  // SpriteBank of the sprite entries' images
inline constexpr u32 kMode5EntryOverlays = kBackgroundBufferArea + 0x18;  // SpriteBank of their overlays
inline constexpr u32 kMode5EntryColours = kBackgroundBufferArea + 0x1c;  // their colour table
inline constexpr u32 kMode5ObjectColours = kBackgroundBufferArea + 0x20;  // colour table of the sprite objects
inline constexpr u32 kMode5ObjectBank = kBackgroundBufferArea + 0x24;  // SpriteBank of the sprite objects
inline constexpr u32 kMode5LayerFrameTable = kBackgroundBufferArea + 0x40;  // u32[]: the run-length layer's frames

// Fields of the Mode5Background record (at kMode5Record), all s16.
inline constexpr u32 kMode5Stride = 4;  // bytes per row of the source picture
inline constexpr u32 kMode5CopySourceRow = 6;
inline constexpr u32 kMode5CopyRow = 8;
inline constexpr u32 kMode5CopyRows = 10;
inline constexpr u32 kMode5ColumnSourceRow = 12;
inline constexpr u32 kMode5ColumnRow = 14;
inline constexpr u32 kMode5ColumnRows = 16;
inline constexpr u32 kMode5LayerRow = 18;
inline constexpr u32 kMode5LayerRows = 20;
inline constexpr u32 kMode5LayerFrames = 22;
inline constexpr u32 kMode5LayerDelay = 24;
inline constexpr u32 kMode5SceneObjects = 26;  // the scene objects' switch and count
inline constexpr u32 kMode5Panoramas = 28;  // the panorama layers' switch
inline constexpr u32 kMode5LayerStretch = 30;
inline constexpr u32 kMode5LayerShift = 32;
inline constexpr u32 kMode5EdgeStretch = 34;
inline constexpr u32 kMode5SpriteEntries = kMode5EdgeStretch;  // the same field switches the sprite entries

// Fields of a Mode5Sprite (the entries of kMode5SpriteList), all s16.
inline constexpr u32 kMode5SpriteX = 0;  // quarter pixels, 0 to 1279
inline constexpr u32 kMode5SpriteY = 2;
inline constexpr u32 kMode5SpriteDelay = 4;
inline constexpr u32 kMode5SpritePhase = 6;
inline constexpr u32 kMode5SpritePause = 8;
inline constexpr u32 kMode5SpriteSpeed = 10;
inline constexpr u32 kMode5SpriteScale = 12;

}  // namespace vt::gen
