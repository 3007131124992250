// Backdrop layers of the 3D scene: the scenery update list with its animated patches, which copy
// the frames of a small animation into a rectangle of the scenery picture, and the panorama's
// sprite helpers: the frame lookup in a sprite bank and the two full-screen sprite draws.
#include "gen/guest.h"
#include "gen/scene/frame.h"
#include "gen/scene/sprite.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

using scene::keep;
using scene::lower_sp;
using scene::raise_sp;
using scene::reload;
using R = kit::Cpu;

constexpr u32 kPictureRow = 1928;  // bytes per row of the scenery picture

// The 16-byte frame of a scenery update routine: ra, v1 and a0 (the list walker's entry pointer
// and count) kept by the stores from `pc` on, and reloaded by the loads from `pc` on.
void keep_update_frame(kit::Cpu& cpu, u32 pc) {
  lower_sp(cpu, 16);
  keep(cpu, pc, R::ra, 0);
  keep(cpu, pc + 4, R::v1, 4);
  keep(cpu, pc + 8, R::a0, 8);
}
kit::Exit leave_update_frame(kit::Cpu& cpu, u32 pc) {
  reload(cpu, pc, R::ra, 0);
  reload(cpu, pc + 4, R::v1, 4);
  reload(cpu, pc + 8, R::a0, 8);
  raise_sp(cpu, 16);
  cpu.charge(5);
  return cpu.ret();
}

// The 8-byte frame of a panorama sprite draw, ra and a1, kept by the stores from `pc` on.
void keep_draw_frame(kit::Cpu& cpu, u32 pc) {
  lower_sp(cpu, 8);
  keep(cpu, pc, R::ra, 0);
  keep(cpu, pc + 4, R::a1, 4);
}
// The sprite renderer called to return at `back`, then the frame reloaded from there and popped.
kit::Exit render_and_leave(kit::Cpu& cpu, u32 back) {
  if (!cpu.call(func_880107a8, back)) return cpu.in_turn();
  reload(cpu, back, R::ra, 0);
  reload(cpu, back + 4, R::a1, 4);
  raise_sp(cpu, 8);
  cpu.charge(4);
  return cpu.ret();
}

}  // namespace

// ---- Scenery updates -------------------------------------------------------------------------

// The scenery update list: each record by its kind, 0 the screen inset, 1 an animated patch,
// any other kind nothing. The callees keep v1 (the entry pointer) and a0 (the count).
VT_ROUTINE(scenery_updates, 0x880160cc, 0x8801613c) {
  set(v1, ram32(kSceneryUpdateList));
  scene::push_ra(*this, 0x880160d8);
  at_pc(0x880160dc);
  set(a0, load32(r(v1)));
  addiu(v1, v1, 4);
  charge(7);
  if (r(a0) != 0) {
    for (;;) {
      at_pc(0x880160ec);
      set(a1, load32(r(v1)));
      at_pc(0x880160f0);
      set(t0, load32(r(a1)));
      charge(4);
      if (r(t0) == 0) {
        charge(2);
        if (!call(func_8801613c, 0x88016108)) return in_turn();
      } else {
        set(at, 1);
        charge(3);
        if (r(t0) == 1) {
          charge(2);
          if (!call(func_880161ec, 0x88016118)) return in_turn();
        }
      }
      addiu(a0, a0, -1);
      addiu(v1, v1, 4);
      charge(3);
      flush();
      if (r(a0) == 0) break;
      check(0x88016120);
    }
  }
  charge(1);
  return scene::pop_ra(*this, 0x8801612c, 3);
}
VT_ENTRY(880160cc, scenery_updates)

// An animated patch (a1 = its record): the tick counter advanced, and when it wraps to 0 the
// next frame (0 after the last) copied into the rectangle at (+4, +8) of the scenery picture,
// +12 pixels by +16 rows. A width or height of 0 copies nothing (the guest's loops, which test
// their counts after the decrement, would run through 2^32).
VT_ROUTINE(animated_patch, 0x880161ec, 0x880162c8) {
  keep_update_frame(*this, 0x880161f0);
  const u32 rec = r(a1);
  at_pc(0x880161fc);
  set(t0, load32(rec + 28) + 1);
  at_pc(0x88016200);
  set(t2, load32(rec + 24));
  at_pc(0x88016204);
  set(a3, load32(rec + 20));
  slt(at, t0, t2);
  at_pc(0x88016214);
  set(t1, load32(rec + 32));
  charge(11);
  if (r(at) == 0) {
    set(t0, 0);
    addiu(t1, t1, 1);
    slt(at, t1, a3);
    charge(5);
    if (r(at) == 0) {
      set(t1, 0);
      charge(1);
    }
  }
  at_pc(0x8801622c);
  store32(rec + 28, r(t0));
  at_pc(0x88016234);
  store32(rec + 32, r(t1));
  charge(5);

  if (r(t0) == 0) {
    // Destination P + y * 1928 + x * 2 (the low word of the signed product), source the frame's
    // pixels after its 8-byte header.
    at_pc(0x88016238);
    set(a2, load32(rec + 8));
    set(at, kPictureRow);
    mult(a2, at);
    mflo(a2);
    at_pc(0x8801624c);
    set(t2, load32(rec + 4));
    set(v0, ram32(kSceneryPictureTable));
    at_pc(0x88016254);
    set(v0, load32(r(v0)));
    sll(t2, t2, 1);
    addu(a2, a2, t2);
    addu(v0, v0, a2);  // the destination
    set(t2, ram32(kPatchFrameTable));
    sll(t1, t1, 2);
    addu(t2, t2, t1);
    at_pc(0x88016274);
    set(a3, load32(rec + 12));
    at_pc(0x88016278);
    set(a2, load32(r(t2)));
    addiu(a2, a2, 8);  // the source
    sll(t2, a3, 1);
    at_pc(0x88016284);
    set(t0, load32(rec + 16));
    subu(t2, at, t2);  // from the end of a row to the start of the next
    charge(21);
    const u32 width = r(a3);
    if (width != 0 && r(t0) != 0) {
      for (;;) {
        move(t1, a3);
        charge(1);
        for (;;) {
          at_pc(0x88016290);
          const u16 pixel = load16(r(a2));
          set(at, pixel);
          addiu(t1, t1, -1);
          addiu(a2, a2, 2);
          addiu(v0, v0, 2);
          at_pc(0x880162a4);
          store16(r(v0) - 2, pixel);
          charge(6);
          flush();
          if (r(t1) == 0) break;
          check(0x880162a0);
        }
        addiu(t0, t0, -1);
        addu(v0, v0, t2);
        charge(3);
        flush();
        if (r(t0) == 0) break;
        check(0x880162ac);
      }
    }
  }
  return leave_update_frame(*this, 0x880162b4);
}
VT_ENTRY(880161ec, animated_patch)

// The screen inset (a1 = its record): a 58 by 39 reduction of the page being drawn into the
// scenery picture at column +4, row +8, each pixel the 50 % blend of page pixels (15 + 5i, 6j)
// and (17 + 5i, 6j). v1, a0 and ra are kept on a 16-byte frame; a1 ends at 0 and t0 at 31.
VT_ROUTINE(screen_inset, 0x8801613c, 0x880161ec) {
  constexpr u32 kColumns = 58;
  constexpr u32 kRows = 39;
  keep_update_frame(*this, 0x88016140);
  at_pc(0x8801614c);
  set(a2, load32(r(a1) + 4));
  at_pc(0x88016150);
  set(a3, load32(r(a1) + 8));
  set(at, kPictureRow);
  mult(a3, at);
  mflo(a3);
  set(v0, ram32(kSceneryPictureTable));
  at_pc(0x88016168);
  set(v0, load32(r(v0)));
  sll(a2, a2, 1);
  addu(v0, v0, a3);
  addu(v0, v0, a2);  // the destination
  set(at, ram32(kDrawPage) + 30);  // the source: row 0, column 15
  set(t0, 31);
  set(a1, kRows);
  charge(22);
  for (;;) {
    for (u32 i = 0; i < kColumns; ++i) {
      const u32 from = r(at) + 10 * i;
      at_pc(0x88016198);
      const u32 p = load16(from);
      at_pc(0x8801619c);
      const u32 q = load16(from + 4);
      at_pc(0x880161b4);
      store16(r(v0) + 2 * i, static_cast<u16>(((p >> 1) & 0x3def) + ((q >> 1) & 0x3def)));
      charge(13);
    }
    addiu(a1, a1, -1);
    set(at, r(at) + 6 * 640);
    set(v0, r(v0) + kPictureRow);
    charge(4);
    if (r(a1) == 0) break;
    charge(2);
  }
  return leave_update_frame(*this, 0x880161d8);
}
VT_ENTRY(8801613c, screen_inset)

// ---- Panorama sprite helpers -----------------------------------------------------------------

// The panorama anchor of the sprite at a1: its column in the 960-pixel panorama scrolled by
// panorama_angle (plus panorama_lateral for a parallax divisor +8 below 401) divided by the
// divisor, as s7 (24.8), its row plus panorama_y_offset as t8 (24.8), t0 = the offset and
// t1 = t3 = 4096. A divisor of 0 leaves the quotient as LO held it.
VT_ROUTINE(panorama_anchor, 0x88016504, 0x88016598) {
  const u32 rec = r(a1);
  at_pc(0x88016504);
  set(t0, load32(rec + 8));
  set(at, ram32(kPanoramaAngle));
  charge(7);
  if (s(t0) < 401) {
    set(at, r(at) + ram32(kPanoramaLateral));
    charge(1);
  }
  div(at, t0);
  mflo(at);
  charge(4);
  // Into 0..959: 960 added while negative (3 a turn), then subtracted while 960 or more (7 for
  // the first turn, 4 for each further one).
  s32 pos = s(at);
  if (pos < 0) {
    const u32 adds = static_cast<u32>((-static_cast<s64>(pos) + 959) / 960);
    pos = static_cast<s32>(pos + 960 * static_cast<s64>(adds));
    charge(3 * adds);
  }
  charge(3);
  if (pos >= 960) {
    const u32 subs = static_cast<u32>(pos / 960);
    pos -= static_cast<s32>(960 * subs);
    charge(7 + 4 * (subs - 1));
  }
  at_pc(0x88016560);
  s32 x = static_cast<s32>(load32(rec) - static_cast<u32>(pos));
  charge(5);
  if (x < -320) {
    x += 960;
    charge(1);
  }
  set(s7, static_cast<u32>(x) << 8);
  set(t0, ram32(kPanoramaYOffset));
  at_pc(0x88016580);
  set(t8, (load32(rec + 4) + r(t0)) << 8);
  set(t1, 4096);
  set(t3, 4096);
  set(at, static_cast<u32>(pos));
  charge(9);
  return ret();
}
VT_ENTRY(88016504, panorama_anchor)

// Bank frame lookup: v1 = the image of frame t2 in sprite bank t3 (t3 becomes 4 x bank, t2 the
// frame's offset word).
VT_ROUTINE(bank_frame, 0x880164dc, 0x88016504) {
  sll(t2, t2, 2);
  sll(t3, t3, 2);
  set(v1, ram32(kImageDirectory));
  addu(v1, v1, t3);
  at_pc(0x880164f0);
  set(v1, load32(r(v1)));
  addu(t2, t2, v1);
  at_pc(0x880164f8);
  set(t2, load32(r(t2) + 8));
  addu(v1, v1, t2);
  charge(10);
  return ret();
}
VT_ENTRY(880164dc, bank_frame)

// The full-screen sprite draw: the image at v1 in mode 0; a1 and ra kept on the frame.
VT_ROUTINE(screen_sprite, 0x88016598, 0x880165dc) {
  keep_draw_frame(*this, 0x8801659c);
  scene::full_screen_sprite(*this, 0);
  charge(12);
  return render_and_leave(*this, 0x880165c8);
}
VT_ENTRY(88016598, screen_sprite)

// The band sprite draw: the same in mode 96 with the record's band parameter (+56) in s5 and its
// low halfword in render_param_bytes; s4 is the caller's.
VT_ROUTINE(band_sprite, 0x880165dc, 0x8801662c) {
  keep_draw_frame(*this, 0x880165e0);
  at_pc(0x880165e8);
  set(s5, load32(r(a1) + 56));
  scene::full_screen_sprite(*this, 96);
  ram16(kRenderParamBytes, static_cast<u16>(r(s5)));
  charge(15);
  return render_and_leave(*this, 0x88016618);
}
VT_ENTRY(880165dc, band_sprite)

}  // namespace vt::gen
