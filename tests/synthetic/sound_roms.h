// The sound ROMs of the synthetic game files: eight 1 MiB images whose bank 0 boot page holds a
// small DSP program. It boots as the board boots the real one, takes every command word from the
// latch in its IRQ2 routine (which marks the word taken for the guest's handshake), keeps the
// words it took, and keeps serial port 1's autobuffer playing a constant level.
#pragma once

#include <vector>

#include "sound/sbd.h"

namespace vt::synthetic {

// DSP data memory: 0x3800 counts the words taken since power-on (16 bits, kept across the guest's
// reset pulses); word n of them is at 0x3900 + n mod 256; 0x3810-0x381f is the buffer the DAC
// plays, every word kSoundLevel.
inline constexpr u32 kTakenCount = 0x3800;
inline constexpr u32 kTakenRing = 0x3900;
inline constexpr u32 kTakenRingWords = 256;
inline constexpr u32 kDacBuffer = 0x3810;
inline constexpr u32 kDacBufferWords = 16;
inline constexpr s16 kSoundLevel = 0x0100;

// The eight sound ROM images in the order of the game files, as Sbd's constructor takes them.
std::vector<std::vector<u8>> sound_roms();

// The command words that the DSP program has taken, oldest first: all of them, or the last 256
// when it has taken more.
std::vector<u16> sound_commands_taken(const Sbd& sbd);

}  // namespace vt::synthetic
