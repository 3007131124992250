// The test menu's input: both input words read once per call, a bit pressed when it reads 0 in
// either (bits 0 to 5 buttons, 6 back, 7 forward). The button routine turns a fresh press into
// the pending menu command; the list cursor and the value input step menu_value once when a
// direction goes down and every 16th call while it is held; the colour phase step advances the
// highlight colours; the preset guard and the settings page leave turn a preset off after an edit.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using kit::Exit;

constexpr u32 kBack = 1u << 6;
constexpr u32 kForward = 1u << 7;

// The pressed bits of the two input words, read `first` then `second` into t2 and t3.
u32 pressed(kit::Cpu& c, u32 first, u32 second) {
  c.set(t2, c.load32(first));
  c.set(t3, c.load32(second));
  c.charge(6);
  return ~(c.r(t2) & c.r(t3));
}

// The held-key repeat of both inputs: nothing held resets the counter; otherwise the value moves
// to `next` (t5) when the counter is 0, and the counter counts on modulo 16 (t6).
Exit repeat_step(kit::Cpu& c, bool held, u32 next) {
  c.charge(2);
  if (!held) {
    c.ram32(kMenuRepeatCount, 0);
    c.charge(2);
    return c.ret();
  }
  c.set(t6, c.ram32(kMenuRepeatCount));
  c.charge(3);
  if (c.r(t6) == 0) {
    c.ram32(kMenuValue, next);
    c.charge(2);
  }
  c.set(t6, (c.r(t6) + 1) & 15);
  c.ram32(kMenuRepeatCount, c.r(t6));
  c.charge(4);
  return c.ret();
}

}  // namespace

// Button routine: the first press of bits 0 to 5 while none was held posts a1 as the command.
VT_ROUTINE(menu_button, 0x8801fba8, 0x8801fc00) {
  const u32 p = pressed(*this, kRegInput0Video, kRegInput1SoundReset) & 0x3f;
  set(t2, p);
  charge(2);
  if (p == 0) {
    ram32(kMenuButtonHeld, 0);
    charge(3);
    return ret();
  }
  set(t3, ram32(kMenuButtonHeld));
  charge(3);
  if (r(t3) == 0) {
    ram32(kMenuCommand, r(a1));
    set(at, 1);
    ram32(kMenuButtonHeld, 1);
    charge(4);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8801fba8, menu_button)

// Colour phase step: phase n + 1 modulo 32, and the pointer to phase n >> 2 of the colour table;
// a0 = the phase's byte offset, a1 = the pointer.
VT_ROUTINE(menu_colour_step, 0x88020008, 0x88020040) {
  const u32 n = (ram32(kMenuColourPhase) + 1) & 31;
  ram32(kMenuColourPhase, n);
  set(a0, (n >> 1) & ~1u);
  set(a1, kMenuColourTable + r(a0));
  ram32(kMenuColourPointer, r(a1));
  charge(12);
  return ret();
}
VT_ENTRY(88020008, menu_colour_step)

// List cursor over a0 entries: back to no lower than 0, forward to no higher than a0 - 1; back
// wins when both are down.
VT_ROUTINE(menu_list_cursor, 0x880204f0, 0x88020594) {
  const u32 p = pressed(*this, kRegInput1SoundReset, kRegInput0Video);
  set(t4, p);
  const s32 v = ram_s32(kMenuValue);
  const s32 count = s(a0);
  set(t5, static_cast<u32>(v));
  charge(3);
  if ((p & kBack) != 0) {
    s32 next = static_cast<s32>(static_cast<u32>(v) - 1);
    if (next < 0) next = 0;
    set(t5, static_cast<u32>(next));
    charge(5);
  } else if ((p & kForward) != 0) {
    s32 next = static_cast<s32>(static_cast<u32>(v) + 1);
    if (!(next < count)) next = static_cast<s32>(static_cast<u32>(count) - 1);
    set(t5, static_cast<u32>(next));
    charge(7);
  }
  return repeat_step(*this, (p & (kBack | kForward)) != 0, r(t5));
}
VT_ENTRY(880204f0, menu_list_cursor)

// Value input between a2 (minimum) and a0 (maximum), wrapping round at both ends; a held
// direction marks the value changed in every call.
VT_ROUTINE(menu_value_input, 0x88020594, 0x88020654) {
  const u32 p = pressed(*this, kRegInput1SoundReset, kRegInput0Video);
  set(t4, p);
  const s32 v = ram_s32(kMenuValue);
  const s32 maximum = s(a0);
  const s32 minimum = s(a2);
  set(t5, static_cast<u32>(v));
  charge(3);
  if ((p & kBack) != 0) {
    ram8(kMenuValueChanged, 1);
    s32 next = static_cast<s32>(static_cast<u32>(v) - 1);
    if (next < minimum) next = maximum;
    set(t5, static_cast<u32>(next));
    charge(7);
  } else if ((p & kForward) != 0) {
    ram8(kMenuValueChanged, 1);
    s32 next = static_cast<s32>(static_cast<u32>(v) + 1);
    if (maximum < next) next = minimum;
    set(t5, static_cast<u32>(next));
    charge(9);
  }
  return repeat_step(*this, (p & (kBack | kForward)) != 0, r(t5));
}
VT_ENTRY(88020594, menu_value_input)

// Preset guard off.
VT_ROUTINE(preset_guard_off, 0x8801ecf0, 0x8801ecfc) {
  set(at, 0x88040000);
  ram8(kPresetGuard, 0);
  charge(3);
  return ret();
}
VT_ENTRY(8801ecf0, preset_guard_off)

// Preset guard on; v1 = 1.
VT_ROUTINE(preset_guard_on, 0x8801ecfc, 0x8801ed0c) {
  set(v1, 1);
  set(at, 0x88040000);
  ram8(kPresetGuard, 1);
  charge(4);
  return ret();
}
VT_ENTRY(8801ecfc, preset_guard_on)

// Settings page leave: on a guarded page an edit turns the preset off (word 7 := 0); the
// settings are saved in every case.
VT_ROUTINE(settings_page_leave, 0x8801ed0c, 0x8801ed58) {
  push_frame(8, {ra});
  set(v0, ram8(kPresetGuard));
  charge(3);
  if (r(v0) != 0) {
    set(v1, ram8(kMenuValueChanged));
    ram8(kMenuValueChanged, 0);
    charge(4);
    if (r(v1) != 0) {
      ram32(testmode::settings_word(7), 0);
      charge(2);
    }
  }
  if (!call(func_88020bdc, 0x8801ed48)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801ed48);
}
VT_ENTRY(8801ed0c, settings_page_leave)

}  // namespace vt::gen
