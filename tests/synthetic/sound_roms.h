// The sound ROMs of the synthetic game files: eight 1 MiB images whose bank 0 boot page holds a
// small DSP program. It boots as the board boots the real one, takes every command word from the
// latch in its IRQ2 routine (which marks the word taken for the guest's handshake), keeps the
// words it took, and keeps serial port 1's autobuffer playing. The quiet program plays a constant
// level and sleeps in IDLE between commands; the busy one mixes its voices and filters them into
// the DAC's buffer as a game's program does, so that the DSP works most of its time.
#pragma once

#include <vector>

#include "sound/sbd.h"

namespace vt::synthetic {

// DSP data memory: 0x3800 counts the words taken since power-on (16 bits, kept across the guest's
// reset pulses); word n of them is at 0x3900 + n mod 256; 0x3810-0x381f is the buffer the quiet
// program's DAC plays, every word kSoundLevel.
inline constexpr u32 kTakenCount = 0x3800;
inline constexpr u32 kTakenRing = 0x3900;
inline constexpr u32 kTakenRingWords = 256;
inline constexpr u32 kDacBuffer = 0x3810;
inline constexpr u32 kDacBufferWords = 16;
inline constexpr s16 kSoundLevel = 0x0100;

// The busy program: after every pass of its DAC buffer (IRQ1, 128 samples of 320 cycles) it mixes
// the next 128 samples, each from 16 voices read with linear interpolation from wave tables in
// external RAM and then through a 32-tap FIR filter over a delay line and a one-pole low-pass,
// into the 128 words at kBusyDacBuffer; it counts the buffers it has mixed at kBusyBuffersMixed.
// Each buffer takes kBusyBufferInstructions instructions, about three quarters of the DSP's time.
inline constexpr u32 kBusyBuffersMixed = 0x3803;
inline constexpr u32 kBusyDacBuffer = 0x3880;
inline constexpr u32 kBusyDacBufferWords = 128;
inline constexpr u32 kBusyVoices = 16;
inline constexpr u32 kBusyTaps = 32;
// Instructions of one sample (the voice loop's set-up, 12 words a voice, the FIR's set-up, its 31
// repeated taps and the rest), and of one buffer (its set-up, its samples and its end).
inline constexpr u32 kBusySampleInstructions = 3 + 12 * kBusyVoices + 6 + (kBusyTaps - 1) + 8;
inline constexpr u32 kBusyBufferInstructions = 5 + kBusyDacBufferWords * kBusySampleInstructions;

// The eight sound ROM images in the order of the game files, as Sbd's constructor takes them: the
// quiet program, which the whole-program tests run on, or the busy one.
std::vector<std::vector<u8>> sound_roms();
std::vector<std::vector<u8>> busy_sound_roms();
// The quiet program that never takes a command word: the board's latch stays full, as with a
// sound board that has stopped answering.
std::vector<std::vector<u8>> deaf_sound_roms();

// The command words that the DSP program has taken, oldest first: all of them, or the last 256
// when it has taken more.
std::vector<u16> sound_commands_taken(const Sbd& sbd);

}  // namespace vt::synthetic
