// Guest memory that the boot ROM uses while it unpacks the game program.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// Data of the boot ROM image: the four flag tables (u16 words) and the packed stream.
inline constexpr u32 kSpecialFlagTable = 0xbfc00e48;
inline constexpr u32 kRegimmFlagTable = 0xbfc00ec8;
inline constexpr u32 kCopFlagTable = 0xbfc00f08;
inline constexpr u32 kOpFlagTable = 0xbfc00f48;
inline constexpr u32 kBootStream = 0xbfc00fd0;

// The unpacker's work area: the reader's start record, then list A, list B and the tree table
// (t3 points at list A, the others lie at these offsets from it).
inline constexpr u32 kBootReaderState = 0x887fff00;
inline constexpr u32 kUnpackLists = 0x887fff10;
inline constexpr u32 kUnpackListB = 0x20;
inline constexpr u32 kUnpackTreeTable = 0x40;  // code_tree_table: 24 u32 addresses of the section's code_tree trees

inline constexpr u32 kProgressStart = 0xa0030000;  // the progress line, in frame page 0 uncached

}  // namespace vt::gen
