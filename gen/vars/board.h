// Board registers as the guest sees them.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kBoardRegBase = 0xb0000000;
inline constexpr u32 kRegInput0Video = 0xb0000080;  // u32: input word 0 (read), video control (write)
inline constexpr u32 kRegInput1SoundReset = 0xb0000088;  // u32: input word 1 (read), sound reset (write)
inline constexpr u32 kRegSoundControl = 0xb0000090;  // u32: sound status (read), latch strobe (write)
inline constexpr u32 kRegSoundData = 0xb0000098;  // u8: sound latch
inline constexpr u32 kRegDipSwitches = 0xb00000a0;  // u32: switch word
inline constexpr u32 kRegMeterOutput = 0xb00000b0;  // u32: coin meters
inline constexpr u32 kIdeRegs = 0xb0000100;  // IDE task file, register n at +8 n
inline constexpr u32 kIdeAltStatus = 0xb0000170;

}  // namespace vt::gen
