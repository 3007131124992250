// Screen flashes of the 3D scene: the white frame, the additive tint that fades with the flash
// counter, and the per-frame step of the countdown to the follow-up sound. All three do nothing
// while flash_suppress is set.
#include "gen/guest.h"
#include "gen/raster/additive.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"

namespace vt::gen {
namespace {

constexpr u32 kPageDoublewords = 320 * 240 * 2 / 8;
constexpr u32 kFlashSound = 5482;

}  // namespace

// White frame: every pixel of draw_page 0xffff in 19,200 doubleword stores, the counter down
// by one.
VT_ROUTINE(white_flash, 0x88018948, 0x88018994) {
  set(v0, ram_s8(kFlashSuppress));
  if (r64(v0) != 0) {
    charge(6);
    return ret();
  }
  set(v0, ram32(kDrawPage));
  set(t0, static_cast<u32>(-1));
  charge(8);
  const u32 page = r(v0);
  at_pc(0x88018968);
  kit::run_spans(*this, kPageDoublewords, 4, 0x88018970,
                 [&](u32 first, u32 count) { fill<u64>(page + 8 * first, r64(t0), count); });
  set(v0, page + 8 * kPageDoublewords);
  set(a0, 0);
  // The counter, through at = 0x88030000.
  lui(at, 0x8803);
  set(v0, ram32(kScreenFlashCounter) - 1);
  ram32(kScreenFlashCounter, r(v0));
  charge(7);
  return ret();
}
VT_ENTRY(88018948, white_flash)

// Additive tint: flash_colour_table entry n (n the counter) added to every pixel of draw_page,
// each channel saturating, the counter down by one and the sound countdown set to 40; nothing
// at counter 0. ra is kept in an 8-byte frame.
VT_ROUTINE(additive_flash, 0x88018994, 0x88018a64) {
  set(v1, ram_s8(kFlashSuppress));
  push_frame(8, {ra}, 0x880189a0);
  // The way out with the cycles of the instructions before it besides the frame's.
  auto leave = [this](u32 cycles) {
    charge(cycles);
    return pop_frame_and_return(8, {ra}, 0x88018a54);
  };
  if (r64(v1) != 0) return leave(5);
  const s32 n = ram_s32(kScreenFlashCounter);
  set(v1, static_cast<u32>(n));
  if (n == 0) return leave(9);
  // The colour, sign-extended, as four pixels; any counter value indexes the table.
  const u64 colour = static_cast<u64>(load_s16(kFlashColourTable + 2 * r(v1), 0x880189c8));
  set64(a2, raster::colour_pattern(colour));
  set(v0, ram32(kDrawPage));
  set(a3, kPageDoublewords);
  charge(25);
  const u32 page = r(v0);
  const u64 pattern = r64(a2);
  u64 read = 0, written = 0;
  at_pc(0x88018a00);
  kit::run_spans(*this, kPageDoublewords, 13, 0x88018a2c, [&](u32 first, u32 count) {
    modify<u64>(page + 8 * first, count, [&](u64 p) {
      read = p;
      written = raster::add_rgb555x4(p, pattern);
      return written;
    });
  });
  set64(t1, read);
  set64(t2, written);
  set(v0, page + 8 * kPageDoublewords);
  set(a3, 0);
  lui(at, 0x8803);
  ram32(kScreenFlashCounter, static_cast<u32>(n) - 1);
  set(v1, 40);
  ram32(kFlashSoundCountdown, 40);
  return leave(9);
}
VT_ENTRY(88018994, additive_flash)

// Flash step: the sound countdown down by one while it is 1 or more; as it reaches 1, sound
// 5482 unless scene_flag is set. ra is kept in an 8-byte frame around the call.
VT_ROUTINE(flash_step, 0x88018a64, 0x88018ac8) {
  set(v1, ram_s8(kFlashSuppress));
  if (r64(v1) != 0) {
    charge(6);
    return ret();
  }
  lui(at, 0x8803);
  const s32 k = ram_s32(kFlashSoundCountdown);
  set(v1, static_cast<u32>(k));
  if (k < 1) {
    charge(10);
    return ret();
  }
  set(v1, static_cast<u32>(k - 1));
  ram32(kFlashSoundCountdown, r(v1));
  if (k - 1 != 1) {
    charge(16);
    return ret();
  }
  set(v1, ram_s8(kSceneFlag));
  if (r64(v1) != 0) {
    charge(20);
    return ret();
  }
  push_frame(8, {ra}, 0x88018aac);
  set(a0, kFlashSound);
  charge(20);
  if (!call(func_88003e08, 0x88018abc)) return in_turn();
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x88018abc);
}
VT_ENTRY(88018a64, flash_step)

}  // namespace vt::gen
