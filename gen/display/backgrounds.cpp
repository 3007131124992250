// The background of every game mode: the dispatcher (scrolling picture, 3D scene or the mode-5
// layers), the copy of the scrolling picture through the blitter, and game mode 5's point sprites,
// 44 images placed at the screen points the game projects each frame.
#include "gen/display/lone_return.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/picture.h"
#include "gen/vars/renderer.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kPoint1 = kProjectedPoints + 12;
constexpr u32 kPoint2 = kProjectedPoints + 24;
constexpr u32 kPoint3 = kProjectedPoints + 36;

// The bank at `bank` plus its word at `offset_word` (an image's or the next bank's offset), which
// a0 holds afterwards.
u32 bank_image(kit::Cpu& cpu, u32 bank, u32 offset_word, u32 pc) {
  cpu.set(a0, cpu.load32(bank + offset_word, pc));
  return bank + cpu.r(a0);
}

// The next bank of the chain after `bank`.
u32 next_bank(kit::Cpu& cpu, u32 bank, u32 pc) { return bank_image(cpu, bank, 4, pc); }

// The point sprites' colour table, with the routine's ra kept in anim_return_slot.
bool point_colours(kit::Cpu& cpu, u32 return_address) {
  cpu.ram32(kAnimReturnSlot, cpu.r(ra));
  cpu.set(gp, cpu.ram32(kMode5PointColours));
  cpu.charge(6);
  return cpu.call(func_8801905c, return_address);
}

}  // namespace

// ---- Dispatcher and picture copy ----------------------------------------------------------

// By the game mode: 0 to 4 and 10 up the scrolling picture, 6 the 3D scene, 5 (and 7 to 9,
// which draw nothing) the mode-5 layers.
VT_ROUTINE(background_dispatch, 0x8800ce30, 0x8800ce88) {
  set(a0, ram8(kGameMode));
  ram32(kRendererSaveArea, r(ra));
  const s32 mode = s(a0);
  charge(7);
  if (mode < 5) return tail(func_8800cd9c);
  charge(3);
  if (mode >= 10) return tail(func_8800cd9c);
  charge(3);
  if (mode != 6) return tail(func_8800c674);
  set(sp, r(sp) - 8);
  store32(r(sp), r(ra), 0x8800ce68);
  store32(r(sp) + 4, r(v1), 0x8800ce70);
  charge(4);
  if (!call(func_88014138, 0x8800ce74)) return in_turn();
  set(ra, load32(r(sp), 0x8800ce74));
  set(v1, load32(r(sp) + 4, 0x8800ce78));
  set(sp, r(sp) + 8);
  charge(4);
  return ret();
}
VT_ENTRY(8800ce30, background_dispatch)

// The scrolling picture from the start line down, at the view position divided by the mode's
// divisor (no division for a divisor of 0: the position is then what LO holds).
VT_ROUTINE(picture_copy, 0x8800cd9c, 0x8800ce30) {
  set(t0, static_cast<u32>(ram_s8(kShakeValue)));  // the background's start line
  set(a1, 640);
  mult(t0, a1);
  const u32 bit = ram8(kDrawPageBit) & 1;
  set(v0, kFramePage0 | (bit << 15));
  set(v1, bit << 17);
  mflo(k0);
  set(k0, r(v0) + r(v1) + r(k0));
  set(a2, ram8(kGameMode));
  set(t0, load16(kBackgroundScrollDivisors + 2 * r(a2), 0x8800cde4));
  set(a1, ram32(kCameraX));
  if (r64(t0) != 0) div(a1, t0);
  set(s7, ram32(kBackgroundDirectory + 4));
  set(gp, ram32(kBackgroundDirectory + 8));
  mflo(k1);
  charge(33);
  if (!call(func_88030ac0, 0x8800ce20)) return in_turn();
  set(ra, ram32(kRendererSaveArea));
  charge(4);
  return ret();
}
VT_ENTRY(8800cd9c, picture_copy)

// ---- Point sprites ------------------------------------------------------------------------

// Points 3 to 44 in game mode 5: points 3 and 4 (the second mirrored) with image 0 of the second
// bank, the others with an image of the first bank chosen by their screen x.
VT_ROUTINE(point_sprites, 0x8800ce90, 0x8800cf70) {
  charge(5);
  if (ram8(kGameMode) != 5) return tail(func_8800ce88);
  if (!point_colours(*this, 0x8800ceb8)) return in_turn();
  set(k1, kPoint3);
  set(fp, 4);
  charge(3);
  for (;;) {
    const u32 bank = ram32(kMode5PointBanks);
    set(t4, 2);
    const u32 n = r(fp);
    u32 image;
    if (n == 4 || n == 5) {
      if (n == 5) set(t4, static_cast<u32>(-2));
      const u32 second = next_bank(*this, bank, 0x8800cee8);
      image = bank_image(*this, second, 8, 0x8800cef0);
      charge(n == 4 ? 20 : 24);
    } else {
      s32 x = load_s16(r(k1) + 2, 0x8800cf00) - 16;
      u32 cost = 33;
      if (x < 0) {
        x = 0;
        cost += 1;
      }
      if (x >= 288) {
        x = 287;
        cost += 2;
      }
      set(s7, static_cast<u32>(x));
      set(at, 10);
      divu(s7, at);
      mflo(s7);
      set(s7, (4 * r(s7)) ^ 0x7c);
      set(a0, bank + r(s7));
      image = bank + load32(r(a0) + 8, 0x8800cf30);
      charge(cost);
    }
    set(v1, image);
    set(s6, 0);
    if (!call(func_8800cff8, 0x8800cf48)) return in_turn();
    set(fp, ram32(kSavedFpSlot) + 1);
    set(k1, ram32(kSavedK1Slot) + 12);
    charge(8);
    flush();
    if (r(fp) == 46) break;
    check(0x8800cf60);
  }
  set(ra, ram32(kAnimReturnSlot));
  charge(2);
  return tail(func_8800cf70);
}
VT_ENTRY(8800ce90, point_sprites)

// Points 1 and 2 in game mode 5, the second mirrored, with image 0 of the third bank.
VT_ROUTINE(first_point_sprites, 0x8800cf78, 0x8800cfd0) {
  charge(5);
  if (ram8(kGameMode) != 5) return tail(func_8800cf70);
  if (!point_colours(*this, 0x8800cfa0)) return in_turn();
  set(t4, 2);
  set(k1, kPoint1);
  charge(4);
  if (!call(func_8800cfd0, 0x8800cfb0)) return in_turn();
  set(t4, static_cast<u32>(-2));
  set(k1, kPoint2);
  charge(4);
  if (!call(func_8800cfd0, 0x8800cfc0)) return in_turn();
  set(ra, ram32(kAnimReturnSlot));
  charge(4);
  return ret();
}
VT_ENTRY(8800cf78, first_point_sprites)

// Image 0 of the point sprites' third bank, mode 0; then the draw step.
VT_ROUTINE(third_bank_image, 0x8800cfd0, 0x8800cff8) {
  set(v1, ram32(kMode5PointBanks));
  set(s6, 0);
  set(v1, next_bank(*this, r(v1), 0x8800cfdc));
  set(v1, next_bank(*this, r(v1), 0x8800cfe4));
  set(v1, bank_image(*this, r(v1), 8, 0x8800cfec));
  charge(10);
  return tail(func_8800cff8);
}
VT_ENTRY(8800cfd0, third_bank_image)

// The point at k1: anchor from its screen x and y (16.16 to 24.8), scale from its scale word.
VT_ROUTINE(point_draw, 0x8800cff8, 0x8800d010) {
  const u32 point = r(k1);
  set(t1, static_cast<u32>(load_s32(point + 8, 0x8800cff8) >> 9));
  set(s7, static_cast<u32>(load_s32(point, 0x8800d000) >> 8));
  set(t8, static_cast<u32>(load_s32(point + 4, 0x8800d008) >> 8));
  charge(6);
  return tail(func_8800d010);
}
VT_ENTRY(8800cff8, point_draw)

// The exits of the point sprites outside game mode 5 and after their loop.
VT_ENTRY(8800ce88, LoneReturn<0x8800ce88>)
VT_ENTRY(8800cf70, LoneReturn<0x8800cf70>)

}  // namespace vt::gen
