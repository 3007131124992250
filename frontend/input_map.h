// The cabinet's controls as the guest sees them: the keyboard table, the game-controller mapping
// and the two active-low input words built from both.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "runtime/context.h"

namespace vt {

// One key of the keyboard table: an SDL scancode, the player port (1 or 2) and the bits it holds.
struct KeyBinding {
  u32 scancode;
  u32 port;
  u32 mask;
};

inline constexpr std::array<KeyBinding, 25> kKeys = {{
    {4, 1, 0x0001},   // A
    {22, 1, 0x0002},  // S
    {7, 1, 0x0004},   // D
    {29, 1, 0x0008},  // Z
    {27, 1, 0x0010},  // X
    {6, 1, 0x0020},   // C
    {82, 1, 0x0040},  // up arrow
    {81, 1, 0x0080},  // down arrow
    {80, 1, 0x0100},  // left arrow
    {79, 1, 0x0200},  // right arrow
    {30, 1, 0x0400},  // 1
    {34, 1, 0x0800},  // 5
    {59, 1, 0x1000},  // F2
    {20, 2, 0x0001},  // Q
    {26, 2, 0x0002},  // W
    {8, 2, 0x0004},   // E
    {23, 2, 0x0008},  // T
    {28, 2, 0x0010},  // Y
    {24, 2, 0x0020},  // U
    {12, 2, 0x0040},  // I
    {14, 2, 0x0080},  // K
    {13, 2, 0x0100},  // J
    {15, 2, 0x0200},  // L
    {31, 2, 0x0400},  // 2
    {35, 2, 0x0800},  // 6
}};

// What one attached game controller reports, in SDL's game-controller terms.
struct PadState {
  bool a = false;
  bool b = false;
  bool x = false;
  bool y = false;
  bool back = false;
  bool start = false;
  bool right_shoulder = false;
  bool dpad_up = false;
  bool dpad_down = false;
  bool dpad_left = false;
  bool dpad_right = false;
  s16 left_x = 0;
  s16 left_y = 0;
  s16 right_trigger = 0;
};

// An axis counts as pressed only strictly beyond this value.
inline constexpr int kAxisThreshold = 16000;

// The input-word bits (active high) that a controller holds.
u32 pad_held_bits(const PadState& pad);

// The two input words (active low): every key of `kKeys` that is down in `keyboard` (indexed by
// scancode, as SDL_GetKeyboardState gives it) clears its bits in its port's word; the first
// attached controller in `pads` clears its bits in word 0, the second in word 1, others none.
std::array<u32, 2> input_words(std::span<const u8> keyboard, std::span<const PadState> pads);

}  // namespace vt
