// The input words from key states and controller states, against tables written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/input_map.h"

namespace vt {
namespace {

// The state is indexed by scancode, one byte a key with 1 for down, so every scancode given must
// be below 512.
std::vector<u8> keys_down(std::initializer_list<u32> scancodes) {
  std::vector<u8> state(512, 0);
  for (u32 s : scancodes) state[s] = 1;
  return state;
}

// The words are active low: a held key clears its bit, and 0xffffffff means that nothing is held.
// Both words are given so that a key reaching the other player's word fails too.
struct KeyCase {
  u32 scancode;
  u32 word0;
  u32 word1;
};

// Scancode 30 clears bit 10 of the first word: ~0x400 is 0xfffffbff. The table covers bits 0 to 12
// for player 1 and bits 0 to 11 for player 2.
TEST(InputWords, EachKeyClearsItsBitInItsPlayersWord) {
  const KeyCase cases[] = {
      {4, 0xfffffffe, 0xffffffff},   {22, 0xfffffffd, 0xffffffff},  {7, 0xfffffffb, 0xffffffff},
      {29, 0xfffffff7, 0xffffffff},  {27, 0xffffffef, 0xffffffff},  {6, 0xffffffdf, 0xffffffff},
      {82, 0xffffffbf, 0xffffffff},  {81, 0xffffff7f, 0xffffffff},  {80, 0xfffffeff, 0xffffffff},
      {79, 0xfffffdff, 0xffffffff},  {30, 0xfffffbff, 0xffffffff},  {34, 0xfffff7ff, 0xffffffff},
      {59, 0xffffefff, 0xffffffff},  {20, 0xffffffff, 0xfffffffe},  {26, 0xffffffff, 0xfffffffd},
      {8, 0xffffffff, 0xfffffffb},   {23, 0xffffffff, 0xfffffff7},  {28, 0xffffffff, 0xffffffef},
      {24, 0xffffffff, 0xffffffdf},  {12, 0xffffffff, 0xffffffbf},  {14, 0xffffffff, 0xffffff7f},
      {13, 0xffffffff, 0xfffffeff},  {15, 0xffffffff, 0xfffffdff},  {31, 0xffffffff, 0xfffffbff},
      {35, 0xffffffff, 0xfffff7ff},
      // Keys outside the table change nothing: B, Escape, Tab, F5.
      {5, 0xffffffff, 0xffffffff},   {41, 0xffffffff, 0xffffffff},  {43, 0xffffffff, 0xffffffff},
      {62, 0xffffffff, 0xffffffff},
  };
  for (const KeyCase& c : cases) {
    const std::vector<u8> keys = keys_down({c.scancode});
    const auto words = input_words(keys, {});
    EXPECT_EQ(words[0], c.word0) << "scancode " << c.scancode;
    EXPECT_EQ(words[1], c.word1) << "scancode " << c.scancode;
  }
}

TEST(InputWords, ShortKeyboardStateIsNotReadPastItsEnd) {
  // Every scancode below 40 down; F2 (59) and the arrows (79 to 82) lie beyond the state.
  const std::vector<u8> keys(40, 1);
  const auto words = input_words(keys, {});
  // Of player 1's keys, the scancodes 4, 22, 7, 29, 27 and 6 hold bits 0 to 5, and 30 and 34 hold
  // bits 10 and 11, together 0xc3f. Bits 6 to 9 and 12 stay set because their keys lie past the
  // end.
  EXPECT_EQ(words[0], ~u32{0x0c3f});
  // All twelve keys of player 2 have scancodes of 35 or less, so the short state covers every one
  // of them.
  EXPECT_EQ(words[1], ~u32{0x0fff});
}

// `bits` has a 1 for each held control, the opposite sense of the input words.
struct PadCase {
  const char* name;
  PadState pad;
  u32 bits;
};

// Starts from a default state, so the control that `set` changes is the only one away from rest. A
// plain function pointer is enough because the lambdas in the table capture nothing.
PadState pad_with(void (*set)(PadState&)) {
  PadState p;
  set(p);
  return p;
}

// Axes count only beyond 16000: 16001 is held, 16000 is not. A negative left_y is up and a
// negative left_x is left. The stick left case uses -32768, whose negation does not fit in 16
// bits.
TEST(InputWords, ControllerMapping) {
  const PadCase cases[] = {
      {"X", pad_with([](PadState& p) { p.x = true; }), 0x001},
      {"Y", pad_with([](PadState& p) { p.y = true; }), 0x002},
      {"right shoulder", pad_with([](PadState& p) { p.right_shoulder = true; }), 0x004},
      {"A", pad_with([](PadState& p) { p.a = true; }), 0x008},
      {"B", pad_with([](PadState& p) { p.b = true; }), 0x010},
      {"right trigger 16001", pad_with([](PadState& p) { p.right_trigger = 16001; }), 0x020},
      {"right trigger 16000", pad_with([](PadState& p) { p.right_trigger = 16000; }), 0},
      {"d-pad up", pad_with([](PadState& p) { p.dpad_up = true; }), 0x040},
      {"stick up -16001", pad_with([](PadState& p) { p.left_y = -16001; }), 0x040},
      {"stick up -16000", pad_with([](PadState& p) { p.left_y = -16000; }), 0},
      {"d-pad down", pad_with([](PadState& p) { p.dpad_down = true; }), 0x080},
      {"stick down 16001", pad_with([](PadState& p) { p.left_y = 16001; }), 0x080},
      {"stick down 16000", pad_with([](PadState& p) { p.left_y = 16000; }), 0},
      {"d-pad left", pad_with([](PadState& p) { p.dpad_left = true; }), 0x100},
      {"stick left -32768", pad_with([](PadState& p) { p.left_x = -32768; }), 0x100},
      {"d-pad right", pad_with([](PadState& p) { p.dpad_right = true; }), 0x200},
      {"stick right 32767", pad_with([](PadState& p) { p.left_x = 32767; }), 0x200},
      {"stick right 16000", pad_with([](PadState& p) { p.left_x = 16000; }), 0},
      {"start", pad_with([](PadState& p) { p.start = true; }), 0x400},
      {"back", pad_with([](PadState& p) { p.back = true; }), 0x800},
      {"d-pad up and stick up", pad_with([](PadState& p) { p.dpad_up = true; p.left_y = -20000; }), 0x040},
  };
  for (const PadCase& c : cases) {
    EXPECT_EQ(pad_held_bits(c.pad), c.bits) << c.name;
    const PadState pads[] = {c.pad};
    // The word is the complement of the held bits: 0x020 gives 0xffffffdf. One controller plays
    // player 1, so the second word stays full.
    EXPECT_EQ(input_words({}, pads)[0], ~c.bits) << c.name;
    EXPECT_EQ(input_words({}, pads)[1], 0xffffffffu) << c.name;
  }
}

TEST(InputWords, KeyboardAndControllersCombine) {
  PadState with_x;
  with_x.x = true;
  PadState with_start;
  with_start.start = true;
  PadState with_back;
  with_back.back = true;

  // The A key and the first controller's X button hold the same bit: it is clear once.
  const std::vector<u8> a_key = keys_down({4});
  const PadState one[] = {with_x};
  EXPECT_EQ(input_words(a_key, one)[0], 0xfffffffeu);
  EXPECT_EQ(input_words(keys_down({}), one)[0], 0xfffffffeu);
  EXPECT_EQ(input_words(a_key, {})[0], 0xfffffffeu);

  // The second controller plays player 2 and a third is ignored.
  const PadState three[] = {with_x, with_start, with_back};
  // Key 20 is bit 0 of player 2, so this call mixes a key with the second controller's start
  // button in one word.
  const auto words = input_words(keys_down({20}), three);
  EXPECT_EQ(words[0], 0xfffffffeu);
  // 0x001 from the key and 0x400 from start leave 0xfffffbfe. The third controller's back button
  // would have cleared 0x800 in one of the words.
  EXPECT_EQ(words[1], ~u32{0x401});
}

}  // namespace
}  // namespace vt
