/*
 * Folds held keys and controller inputs into two active-low words, which start as all ones and
 * only ever have bits cleared, so keyboard and pad can hold the same bit without conflict.
 */
#include "frontend/input_map.h"

namespace vt {

u32 pad_held_bits(const PadState& pad) {
  u32 bits = 0;
  if (pad.x) bits |= 0x001;
  if (pad.y) bits |= 0x002;
  if (pad.right_shoulder) bits |= 0x004;
  if (pad.a) bits |= 0x008;
  if (pad.b) bits |= 0x010;
  if (pad.right_trigger > kAxisThreshold) bits |= 0x020;
  // Negative left_y is up: -16001 sets 0x040, but -16000 alone does not.
  if (pad.dpad_up || pad.left_y < -kAxisThreshold) bits |= 0x040;
  if (pad.dpad_down || pad.left_y > kAxisThreshold) bits |= 0x080;
  if (pad.dpad_left || pad.left_x < -kAxisThreshold) bits |= 0x100;
  if (pad.dpad_right || pad.left_x > kAxisThreshold) bits |= 0x200;
  if (pad.start) bits |= 0x400;
  if (pad.back) bits |= 0x800;
  return bits;
}

std::array<u32, 2> input_words(std::span<const u8> keyboard, std::span<const PadState> pads) {
  std::array<u32, 2> words = {0xffffffff, 0xffffffff};
  for (const KeyBinding& key : kKeys) {
    // The bounds test comes first, so a short or empty span reads as keys not held.
    if (key.scancode < keyboard.size() && keyboard[key.scancode] != 0) {
      words[key.port == 1 ? 0 : 1] &= ~key.mask;
    }
  }
  for (std::size_t player = 0; player < 2 && player < pads.size(); ++player) {
    words[player] &= ~pad_held_bits(pads[player]);
  }
  return words;
}

}  // namespace vt
