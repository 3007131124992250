// The sprite renderer's call preambles: short steps that finish the renderer's registers (frame
// of a sprite bank, pixel step, mode, bottom clip, full-screen clip and row stride) and continue
// one into the next, the last into the renderer, which returns to the original caller. The same
// area holds three lone returns and the special countdown's step.
#include "gen/display/lone_return.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

// Image v0 of the sprite bank at v1: v1 := v1 + the bank's offset word of that image.
void select_frame(kit::Cpu& cpu, u32 pc) {
  cpu.set(v0, cpu.r(v1) + 4 * cpu.r(v0));
  cpu.set(a0, cpu.load32(cpu.r(v0) + 8, pc));
  cpu.set(v1, cpu.r(v1) + cpu.r(a0));
}

// The caller's fp kept in saved_fp_slot, the bottom clip at row 240.
void bottom_clip(kit::Cpu& cpu) {
  cpu.ram32(kSavedFpSlot, cpu.r(fp));
  cpu.set(fp, 240);
}

}  // namespace

// Mode 0.
VT_ROUTINE(preamble_mode, 0x8800b9e0, 0x8800b9e8) {
  set(s6, 0);
  charge(2);
  return tail(func_8800b9e8);
}
VT_ENTRY(8800b9e0, preamble_mode)

// Pixel step +2.
VT_ROUTINE(preamble_step, 0x8800b9e8, 0x8800b9ec) {
  set(t4, 2);
  charge(1);
  return tail(func_8800b9ec);
}
VT_ENTRY(8800b9e8, preamble_step)

// Frame v0 of the bank at v1.
VT_ROUTINE(preamble_frame, 0x8800b9ec, 0x8800ba10) {
  select_frame(*this, 0x8800b9f4);
  charge(6);
  return tail(func_8800d014);
}
VT_ENTRY(8800b9ec, preamble_frame)

// Scale 1.0.
VT_ROUTINE(preamble_unit_scale, 0x8800c568, 0x8800c570) {
  set(t1, 4096);
  set(t3, 4096);
  charge(2);
  return tail(func_8800c570);
}
VT_ENTRY(8800c568, preamble_unit_scale)

// Mode 0, frame v0 of chain A's first bank, step +2, bottom clip.
VT_ROUTINE(preamble_chain_a, 0x8800c570, 0x8800c598) {
  set(s6, 0);
  lw(v1, kSpriteBankWordA);
  select_frame(*this, 0x8800c584);
  set(t4, 2);
  bottom_clip(*this);
  charge(12);
  return tail(func_8800d020);
}
VT_ENTRY(8800c570, preamble_chain_a)

// The y scale of the x scale.
VT_ROUTINE(preamble_same_scale, 0x8800d010, 0x8800d014) {
  move(t3, t1);
  charge(1);
  return tail(func_8800d014);
}
VT_ENTRY(8800d010, preamble_same_scale)

// Bottom clip at row 240.
VT_ROUTINE(preamble_bottom_clip, 0x8800d014, 0x8800d020) {
  bottom_clip(*this);
  charge(3);
  return tail(func_8800d020);
}
VT_ENTRY(8800d014, preamble_bottom_clip)

// The caller's k1 kept in saved_k1_slot; x clip 0..320, top clip 0, no hotspot bias, rows of 640
// bytes; then the renderer.
VT_ROUTINE(preamble_screen, 0x8800d020, 0x8800d040) {
  ram32(kSavedK1Slot, r(k1));
  set(k0, 0);
  set(k1, 320);
  set(gp, 0);
  set(a0, 0);
  set(s2, 640);
  charge(8);
  return tail(func_880107a8);
}
VT_ENTRY(8800d020, preamble_screen)

// The special countdown: one less per frame down to 0; a0 holds the byte afterwards.
VT_ROUTINE(special_countdown, 0x8800d040, 0x8800d05c) {
  set(a0, ram8(kPulseCountdown));
  charge(4);
  if (r64(a0) != 0) {
    addiu(a0, a0, -1);
    ram8(kPulseCountdown, static_cast<u8>(r(a0)));
    charge(2);
  }
  charge(1);
  return tail(func_8800d05c);
}
VT_ENTRY(8800d040, special_countdown)

// Lone returns: the ends of the display driver, the round timer display and the countdown.
VT_ENTRY(8800b910, LoneReturn<0x8800b910>)
VT_ENTRY(8800c334, LoneReturn<0x8800c334>)
VT_ENTRY(8800d05c, LoneReturn<0x8800d05c>)

}  // namespace vt::gen
