// The input and switch screens: two decoders that turn the active-low input words (two bits of
// the sound-control word among them) and the switch word into one flag byte per bit, 1 while the
// bit reads 0, and the switch screen with its table of on/off lines, the option and switch-bit
// texts and the lines of the settings that the switches choose.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kLineColumn = 12;

// The input flags in address order: the word (0, 1 or 2 for W0, W1, W2) and the bit.
struct InputFlag {
  u8 word, bit;
};
constexpr InputFlag kInputFlags[33] = {
    {0, 8},  {0, 9},  {0, 6},  {0, 7},  {0, 0},  {0, 1},  {0, 2},  {0, 3},  {0, 4},  {0, 5},  {0, 10},
    {1, 8},  {1, 9},  {1, 6},  {1, 7},  {1, 0},  {1, 1},  {1, 2},  {1, 3},  {1, 4},  {1, 5},  {1, 10},
    {0, 11}, {1, 11}, {0, 13}, {0, 14}, {2, 2},  {2, 3},  {1, 13}, {0, 12}, {1, 15}, {1, 12}, {1, 14},
};

// The flag byte at `flag` := 0, then 1 when bit `bit` of `word` is 0: four instructions, two more
// for a set flag; the stores report `pc`.
void decode_bit(kit::Cpu& c, u32 flag, u32 word, u32 bit, u32 pc) {
  c.store8(flag, 0, pc);
  c.charge(4);
  if (((word >> bit) & 1) == 0) {
    c.store8(flag, 1);
    c.charge(2);
  }
}

}  // namespace

// Input decoder: W0, W1 and the sound-control word read once each, in that order, into a0, a1
// and a2; the 33 input flags written. No frame.
VT_ROUTINE(input_decode, 0x8801d610, 0x8801d94c) {
  flush();
  set(a0, static_cast<u32>(io_load(kRegInput0Video, 4)));
  charge(2);
  flush();
  set(a1, static_cast<u32>(io_load(kRegInput1SoundReset, 4)));
  charge(2);
  flush();
  set(a2, static_cast<u32>(io_load(kRegSoundControl, 4)));
  set(at, 0x88040000);
  charge(3);
  const u32 words[3] = {r(a0), r(a1), r(a2)};
  u32 flag = kInputTestFlags;
  for (const InputFlag& f : kInputFlags) decode_bit(*this, flag++, words[f.word], f.bit, 0x8801d630);
  charge(1);
  return ret();
}
VT_ENTRY(8801d610, input_decode)

// Switch decoder: the switch word read once into a0; switch flag k for bit k, k = 0 to 15.
VT_ROUTINE(switch_flags_decode, 0x8801d94c, 0x8801daf0) {
  push_frame(8, {ra});
  flush();
  set(a0, static_cast<u32>(io_load(kRegDipSwitches, 4)));
  set(at, 0x88040000);
  charge(3);
  for (u32 k = 0; k < 16; ++k) {
    set(a1, (r(a0) >> k) & 1);
    set(a2, kSwitchTestFlags + k);
    decode_bit(*this, kSwitchTestFlags + k, r(a0), k, 0x8801d960);
  }
  return pop_frame_and_return(8, {ra}, 0x8801dadc);
}
VT_ENTRY(8801d94c, switch_flags_decode)

// Switch line, a0 = set text, v1 = clear text, a1 = row, a2 = flag byte: at (12, row) the set
// text while the byte is not 0, else the clear text; a2 = the text printed, a3 = the byte.
VT_ROUTINE(switch_line, 0x8801dd68, 0x8801dda4) {
  push_frame(8, {ra});
  set(a3, load8(r(a2), 0x8801dd70));
  set(a2, r(a3) != 0 ? r(a0) : r(v1));
  charge(4);
  if (!console_cursor(*this, kLineColumn, r(a1), 0x8801dd88)) return in_turn();
  if (!console_print(*this, r(a2), 0x8801dd94)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801dd94);
}
VT_ENTRY(8801dd68, switch_line)

// Switch screen: every line of the line table, the option text (text 4 while switch bit 8 reads
// 0), the switch-bits text, then the settings lines: the text for settings word 0, or the one for
// switch bit 8, or the preset with words 1 and 2 and its description; nothing for no preset.
VT_ROUTINE(switch_screen, 0x8801daf0, 0x8801dce4) {
  push_frame(8, {ra});
  const auto leave = [&] { return pop_frame_and_return(8, {ra}, 0x8801dcd4); };
  if (!console_colours(*this, kWhite, 0, 0x8801db04)) return in_turn();
  // The lines: the count is tested after each entry, so the table holds at least one.
  set(t2, load32(kSwitchLineTable, 0x8801db04));
  set(t3, kSwitchLineTable + 4);
  charge(3);
  for (;;) {
    set(a0, load32(r(t3) + SwitchLine::kSetText, 0x8801db10));
    set(v1, load32(r(t3) + SwitchLine::kClearText));
    set(a1, load32(r(t3) + SwitchLine::kRow));
    set(a2, load32(r(t3) + SwitchLine::kFlagAddress));
    charge(4);
    if (!call(func_8801dd68, 0x8801db28)) return in_turn();
    set(t3, r(t3) + SwitchLine::kBytes);
    set(t2, r(t2) - 1);
    charge(3);
    flush();
    if (r(t2) == 0) break;
    check(0x8801db10);
  }
  // The option text.
  const u32 bit8 = ram8(kSwitchTestFlags + 8);
  const u32 option = bit8 != 0 ? 4 : ram16(kSwitchOptionField);
  charge(6);
  if (!console_cursor(*this, kLineColumn, 21, 0x8801db54)) return in_turn();
  if (!console_colours(*this, kGreen, 0, 0x8801db60)) return in_turn();
  if (!console_print(*this, load32(kSwitchOptionTexts + 4 * option, 0x8801db60), 0x8801db70)) return in_turn();
  if (!console_colours(*this, kRed, 0, 0x8801db7c)) return in_turn();
  // The switch-bits text: bits 0 and 1 of the switch word as read.
  const u32 bits = (ram8(kSwitchTestFlags) + 2 * ram8(kSwitchTestFlags + 1)) ^ 3;
  charge(6);
  if (!console_cursor(*this, kLineColumn, 4, 0x8801db9c)) return in_turn();
  if (!console_print(*this, load32(kSwitchBits01Texts + 4 * bits, 0x8801db9c), 0x8801dbac)) return in_turn();
  // The settings lines.
  if (!console_cursor(*this, kLineColumn, 17, 0x8801dbb8)) return in_turn();
  if (!console_colours(*this, kRed, 0, 0x8801dbc4)) return in_turn();
  charge(2);
  if (ram32(settings_word(0)) != 0) {
    if (!console_print(*this, kTextSwitchWord0, 0x8801dbd4)) return in_turn();
    return leave();
  }
  charge(2);
  if (bit8 != 0) {
    if (!console_cursor(*this, kLineColumn, 17, 0x8801dbe8)) return in_turn();
    if (!console_colours(*this, kRed, 0, 0x8801dbf4)) return in_turn();
    if (!console_print(*this, kTextSwitchBit8, 0x8801dc00)) return in_turn();
    return leave();
  }
  const u32 w7 = ram32(settings_word(7));
  charge(2);
  if (w7 == 0) return leave();
  if (!console_print(*this, load32(kPresetNames + 4 * w7, 0x8801dc10), 0x8801dc20)) return in_turn();
  if (!console_colours(*this, kGreen, 0, 0x8801dc2c)) return in_turn();
  if (!console_cursor(*this, kLineColumn, 18, 0x8801dc38)) return in_turn();
  if (!console_print(*this, kTextWord1Label, 0x8801dc44)) return in_turn();
  if (!console_decimal(*this, ram32(settings_word(1)), 0x8801dc50)) return in_turn();
  if (!console_cursor(*this, kLineColumn, 19, 0x8801dc5c)) return in_turn();
  if (!console_print(*this, kTextWord2Label, 0x8801dc68)) return in_turn();
  if (!console_decimal(*this, ram32(settings_word(2)), 0x8801dc74)) return in_turn();
  set(t3, 17);
  set(t4, 24);
  set(t5, 0x7def);
  set(t6, 0);
  charge(4);
  if (!call(func_8801dce4, 0x8801dc90)) return in_turn();
  return leave();
}
VT_ENTRY(8801daf0, switch_screen)

}  // namespace vt::gen
