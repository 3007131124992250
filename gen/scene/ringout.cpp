// The ring-out picture sequence: the scene's picture file read and its two pictures decoded once
// a fight, then each frame a 320 x 240 window of them copied to the page (the first picture
// scrolling up, then the second with a shake), the fallen fighter drawn over it, the sound, the
// flash and the overlay animation at their points; and the overlay animation itself.
#include "gen/guest.h"
#include "gen/renderer/full_screen.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {


constexpr u32 kFirstPicture = kRingOutPictures;
constexpr u32 kSecondPicture = kRingOutPictures + 0x60000;
constexpr u32 kRow = 640;                              // bytes per picture and page row
constexpr u32 kWindowDoublewords = 320 * 240 * 2 / 8;  // 153,600 bytes
constexpr u32 kZeroedRows = kSecondPicture + 240 * kRow;
constexpr u32 kZeroedDoublewords = 6400 / 8;

}  // namespace

VT_ROUTINE(ring_out_sequence, 0x8801457c, 0x880147f4) {
  set(v0, ram8(kRingOutPicturesLoaded));
  push_frame(8, {ra}, 0x88014588);
  charge(3);

  // The first call of the fight: the file read and both pictures decoded.
  if (r(v0) == 0) {
    ram8(kRingOutPicturesLoaded, 1);
    set(a1, ram32(kRingOutFirstSector));
    set(a2, ram32(kRingOutSectorCount));
    set(t0, ram32(kRingOutPictureFile));
    charge(9);
    if (!call(func_8802d940, 0x880145b4)) return in_turn();
    const u32 pictures[2] = {kFirstPicture, kSecondPicture};
    for (u32 i = 0; i < 2; ++i) {
      const u32 back = 0x880145c8 + 0x20 * i;
      set(t0, ram32(kRingOutPictureFile));
      set(a1, load32(r(t0) + 8 + 4 * i, back - 8));
      charge(4);
      if (!call(func_88031170, back)) return in_turn();
      set(k0, pictures[i]);
      charge(3);
      if (!call(func_88031250, back + 0xc)) return in_turn();
    }
    charge(4);
    at_pc(0x88014600);
    kit::run_spans(*this, kZeroedDoublewords, 3, 0x88014604, [&](u32 first, u32 n) {
      fill<u64>(kZeroedRows + 8 * first, 0, n);
    });
  }

  // The window: the first picture while the scroll is below 240, then the second.
  charge(3);
  if (ram8(kRingOutLandingCount) == 1) {
    ram8(kRingOutShakeCount, 40);
    ram32(kScreenFlashCounter, 10);
    charge(5);
  }
  s32 row = ram_s16(kRingOutScroll);
  u32 picture = kFirstPicture;
  charge(4);
  if (row >= 240) {
    picture = kSecondPicture;
    row = 0;
    const s32 landing = ram_s16(kRingOutLandingCount);
    charge(5);
    if (landing < 5) {
      ram16(kRingOutLandingCount, static_cast<u16>(landing + 1));
      charge(2);
    }
  }
  const u32 shake = ram8(kRingOutShakeCount);
  charge(3);
  if (shake != 0) {
    ram8(kRingOutShakeCount, static_cast<u8>(shake - 1));
    picture += static_cast<u32>(load_s16(kRingOutShakeTable + 2 * ((shake - 1) >> 2), 0x880146b0));
    charge(8);
  }
  if (row < 0) row = 0;
  const u32 source = picture + static_cast<u32>(row) * kRow;
  const u32 page = ram32(kDrawPage);
  charge(8);
  at_pc(0x880146e0);
  kit::run_spans(*this, kWindowDoublewords, 6, 0x880146f0, [&](u32 first, u32 n) {
    copy<u64>(page + 8 * first, source + 8 * first, n);
  });

  // The sound once the second picture is up, else the scroll goes on.
  const s32 scroll = ram_s16(kRingOutScroll);
  charge(4);
  if (scroll >= 240) {
    charge(3);
    if (ram8(kRingOutSoundDone) == 0) {
      ram8(kRingOutSoundDone, 1);
      set(a0, ram32(kRingOutSound));
      charge(5);
      if (!call(func_88003e08, 0x88014730)) return in_turn();
    }
  } else {
    ram16(kRingOutScroll, static_cast<u16>(scroll + 30));
    charge(3);
  }

  // The fallen fighter, moving down to its limit; the overlay once the second picture is up.
  charge(4);
  if (ram_s16(kRingOutScroll) >= 0) {
    const s32 now = ram_s16(kRingOutScroll);
    const s32 limit = ram_s16(kRingOutFighterLimit);
    s32 y = ram_s16(kRingOutFighterY) - now;
    charge(7);
    if (y >= limit) {
      y = limit;
      ram16(kRingOutFighterY, static_cast<u16>(limit + now));
      charge(3);
    }
    set(gp, ram8(kArenaOutIndex));
    set(a3, 0xa00000);
    set(t0, static_cast<u32>(y) << 16);
    set(t1, 4096);
    set(t8, ram_s16(kRingOutFighterMode));
    charge(10);
    if (!call(func_88001e78, 0x880147a0)) return in_turn();
    ram16(kRingOutFighterY, static_cast<u16>(ram16(kRingOutFighterY) + 60));
    charge(7);
    if (ram_s16(kRingOutScroll) >= 240) {
      charge(2);
      if (!call(func_880147f4, 0x880147c8)) return in_turn();
    }
  }
  charge(2);
  if (!call(func_88018994, 0x880147d8)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x880147e0);
}
VT_ENTRY(8801457c, ring_out_sequence)

// The overlay animation: frame counter >> shift of the record's sprite bank, scaled 1.3125 at
// column 170, until frame N - 2; a shift of 2 keeps that frame on screen, any other ends it.
VT_ROUTINE(overlay_animation, 0x880147f4, 0x880148c4) {
  push_frame(8, {ra}, 0x880147f8);
  set(a3, ram32(kRingOutPictureFile));
  set(gp, load32(r(a3), 0x88014808));
  charge(4);
  if (!call(func_8801905c, 0x8801480c)) return in_turn();

  set(a3, ram32(kRingOutPictureFile));
  set(a2, load32(r(a3) + 4, 0x88014814));
  const u32 counter = ram16(kOverlayAnimCounter);
  const u32 shift = ram16(kOverlayAnimShift);
  const s32 count = load_s16(r(a2) + 2, 0x88014824);
  set(s0, static_cast<u32>(count - 2));
  const s32 frame = static_cast<s16>(counter) >> (shift & 31);
  set(t7, static_cast<u32>(frame));
  set(s1, static_cast<u32>(frame));
  charge(13);
  if (frame < count - 2) {
    ram16(kOverlayAnimCounter, static_cast<u16>(counter + 1));
    charge(4);
  } else if (shift == 2) {
    charge(3);
  } else {
    charge(6);
    return pop_frame_and_return(8, {ra}, 0x880148b4);
  }
  set(v1, r(a2) + load32(r(a2) + 8 + 4 * static_cast<u32>(frame), 0x88014864));
  set(s7, 0xaa00);
  set(t8, static_cast<u32>(ram_s16(kOverlayAnimY)) << 8);
  set(t1, 5376);
  set(t3, 5376);
  renderer::full_screen_sprite(*this, 0);
  charge(20);
  if (!call(func_880107a8, 0x880148b4)) return in_turn();
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x880148b4);
}
VT_ENTRY(880147f4, overlay_animation)

}  // namespace vt::gen
