// The fixed-width integer names that every part of the program uses: the runtime, the board, the
// sound board and its DSP core, the translated code, the front-end and the tests.
#pragma once

#include <cstdint>

namespace vt::integers {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

}  // namespace vt::integers

namespace vt {
using namespace integers;
}  // namespace vt
