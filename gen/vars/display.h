// Guest variables of the display lists, backgrounds, sprite objects, colour tables and the text console.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// The text console's state (23 bytes) and the data it prints from.
inline constexpr u32 kTextConsoleState = 0x880356c0;
inline constexpr u32 kTextCursorColumn = 0x880356c0;  // u8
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

// Fight displays.
inline constexpr u32 kRoundTimer = 0x880884f8;  // u32

}  // namespace vt::gen
