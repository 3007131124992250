// Backdrop layers of the 3D scene: the scenery update list with its animated patches, which copy
// the frames of a small animation into a rectangle of the scenery picture; the panorama sprite
// list with its helpers (the frame lookup in a sprite bank and the two full-screen sprite
// draws); and the panorama backdrop, a picture added onto the page.
#include "gen/guest.h"
#include "gen/raster/additive.h"
#include "gen/renderer/full_screen.h"
#include "gen/scene/frame.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

constexpr u32 kPictureRow = 1928;  // bytes per row of the scenery picture

// The 16-byte frame of a scenery update routine: ra, v1 and a0 (the list walker's entry pointer
// and count).
constexpr Reg kUpdateFrame[] = {ra, v1, a0};

// The 8-byte frame of a panorama sprite draw, ra and a1; the sprite renderer called to return at
// `back`, then the frame reloaded from there and popped.
constexpr Reg kDrawFrame[] = {ra, a1};
kit::Exit render_and_leave(kit::Cpu& cpu, u32 back) {
  if (!cpu.call(func_880107a8, back)) return cpu.in_turn();
  return cpu.pop_frame_and_return(8, kDrawFrame, back);
}

}  // namespace

// ---- Scenery updates -------------------------------------------------------------------------

// The scenery update list: each record by its kind, 0 the screen inset, 1 an animated patch,
// any other kind nothing. The callees keep v1 (the entry pointer) and a0 (the count).
VT_ROUTINE(scenery_updates, 0x880160cc, 0x8801613c) {
  set(v1, ram32(kSceneryUpdateList));
  push_frame(8, {ra}, 0x880160d8);
  set(a0, load32(r(v1), 0x880160dc));
  addiu(v1, v1, 4);
  charge(5);
  if (r(a0) != 0) {
    for (;;) {
      set(a1, load32(r(v1), 0x880160ec));
      set(t0, load32(r(a1), 0x880160f0));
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
  return pop_frame_and_return(8, {ra}, 0x8801612c);
}
VT_ENTRY(880160cc, scenery_updates)

// An animated patch (a1 = its record): the tick counter advanced, and when it wraps to 0 the
// next frame (0 after the last) copied into the rectangle at (+4, +8) of the scenery picture,
// +12 pixels by +16 rows. A width or height of 0 copies nothing (the guest's loops, which test
// their counts after the decrement, would run through 2^32).
VT_ROUTINE(animated_patch, 0x880161ec, 0x880162c8) {
  push_frame(16, kUpdateFrame, 0x880161f0);
  const u32 rec = r(a1);
  set(t0, load32(rec + 28, 0x880161fc) + 1);
  set(t2, load32(rec + 24, 0x88016200));
  set(a3, load32(rec + 20, 0x88016204));
  slt(at, t0, t2);
  set(t1, load32(rec + 32, 0x88016214));
  charge(7);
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
  store32(rec + 28, r(t0), 0x8801622c);
  store32(rec + 32, r(t1), 0x88016234);
  charge(5);

  if (r(t0) == 0) {
    // Destination P + y * 1928 + x * 2 (the low word of the signed product), source the frame's
    // pixels after its 8-byte header.
    set(a2, load32(rec + 8, 0x88016238));
    set(at, kPictureRow);
    mult(a2, at);
    mflo(a2);
    set(t2, load32(rec + 4, 0x8801624c));
    set(v0, ram32(kSceneryPictureTable));
    set(v0, load32(r(v0), 0x88016254));
    sll(t2, t2, 1);
    addu(a2, a2, t2);
    addu(v0, v0, a2);  // the destination
    set(t2, ram32(kPatchFrameTable));
    sll(t1, t1, 2);
    addu(t2, t2, t1);
    set(a3, load32(rec + 12, 0x88016274));
    set(a2, load32(r(t2), 0x88016278));
    addiu(a2, a2, 8);  // the source
    sll(t2, a3, 1);
    set(t0, load32(rec + 16, 0x88016284));
    subu(t2, at, t2);  // from the end of a row to the start of the next
    charge(21);
    const u32 width = r(a3);
    if (width != 0 && r(t0) != 0) {
      for (;;) {
        move(t1, a3);
        charge(1);
        for (;;) {
          const u16 pixel = load16(r(a2), 0x88016290);
          set(at, pixel);
          addiu(t1, t1, -1);
          addiu(a2, a2, 2);
          addiu(v0, v0, 2);
          store16(r(v0) - 2, pixel, 0x880162a4);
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
  return pop_frame_and_return(16, kUpdateFrame, 0x880162b4);
}
VT_ENTRY(880161ec, animated_patch)

// The screen inset (a1 = its record): a 58 by 39 reduction of the page being drawn into the
// scenery picture at column +4, row +8, each pixel the 50 % blend of page pixels (15 + 5i, 6j)
// and (17 + 5i, 6j). v1, a0 and ra are kept on a 16-byte frame; a1 ends at 0 and t0 at 31.
VT_ROUTINE(screen_inset, 0x8801613c, 0x880161ec) {
  constexpr u32 kColumns = 58;
  constexpr u32 kRows = 39;
  // The back-edges of the pixel loop (its store in the branch's delay slot) and of the row loop.
  constexpr u32 kPixelBackEdge = 0x880161b0;
  constexpr u32 kRowBackEdge = 0x880161c8;
  push_frame(16, kUpdateFrame, 0x88016140);
  set(a2, load32(r(a1) + 4, 0x8801614c));
  set(a3, load32(r(a1) + 8, 0x88016150));
  set(at, kPictureRow);
  mult(a3, at);
  mflo(a3);
  set(v0, ram32(kSceneryPictureTable));
  set(v0, load32(r(v0), 0x88016168));
  sll(a2, a2, 1);
  addu(v0, v0, a3);
  addu(v0, v0, a2);  // the destination
  set(at, ram32(kDrawPage) + 30);  // the source: row 0, column 15
  set(t0, 31);
  set(a1, kRows);
  charge(18);
  for (;;) {
    for (u32 i = 0; i < kColumns; ++i) {
      const u32 from = r(at) + 10 * i;
      const u32 p = load16(from, 0x88016198);
      const u32 q = load16(from + 4, 0x8801619c);
      store16(r(v0) + 2 * i, static_cast<u16>(((p >> 1) & 0x3def) + ((q >> 1) & 0x3def)), 0x880161b4);
      charge(13);
      flush();
      if (i + 1 < kColumns) check(kPixelBackEdge);
    }
    addiu(a1, a1, -1);
    set(at, r(at) + 6 * 640);
    set(v0, r(v0) + kPictureRow);
    charge(4);
    if (r(a1) == 0) break;
    charge(2);
    flush();
    check(kRowBackEdge);
  }
  return pop_frame_and_return(16, kUpdateFrame, 0x880161d8);
}
VT_ENTRY(8801613c, screen_inset)

// ---- Panorama sprite helpers -----------------------------------------------------------------

// The panorama anchor of the sprite at a1: its column in the 960-pixel panorama scrolled by
// panorama_angle (plus panorama_lateral for a parallax divisor +8 below 401) divided by the
// divisor, as s7 (24.8), its row plus panorama_y_offset as t8 (24.8), t0 = the offset and
// t1 = t3 = 4096. A divisor of 0 leaves the quotient as LO held it.
VT_ROUTINE(panorama_anchor, 0x88016504, 0x88016598) {
  const u32 rec = r(a1);
  set(t0, load32(rec + 8, 0x88016504));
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
  s32 x = static_cast<s32>(load32(rec, 0x88016560) - static_cast<u32>(pos));
  charge(5);
  if (x < -320) {
    x += 960;
    charge(1);
  }
  set(s7, static_cast<u32>(x) << 8);
  set(t0, ram32(kPanoramaYOffset));
  set(t8, (load32(rec + 4, 0x88016580) + r(t0)) << 8);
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
  set(v1, load32(r(v1), 0x880164f0));
  addu(t2, t2, v1);
  set(t2, load32(r(t2) + 8, 0x880164f8));
  addu(v1, v1, t2);
  charge(10);
  return ret();
}
VT_ENTRY(880164dc, bank_frame)

// The full-screen sprite draw: the image at v1 in mode 0; a1 and ra kept on the frame.
VT_ROUTINE(screen_sprite, 0x88016598, 0x880165dc) {
  push_frame(8, kDrawFrame, 0x8801659c);
  renderer::full_screen_sprite(*this, 0);
  charge(9);
  return render_and_leave(*this, 0x880165c8);
}
VT_ENTRY(88016598, screen_sprite)

// The band sprite draw: the same in mode 96 with the record's band parameter (+56) in s5 and its
// low halfword in render_param_bytes; s4 is the caller's.
VT_ROUTINE(band_sprite, 0x880165dc, 0x8801662c) {
  push_frame(8, kDrawFrame, 0x880165e0);
  set(s5, load32(r(a1) + 56, 0x880165e8));
  renderer::full_screen_sprite(*this, 96);
  ram16(kRenderParamBytes, static_cast<u16>(r(s5)));
  charge(12);
  return render_and_leave(*this, 0x88016618);
}
VT_ENTRY(880165dc, band_sprite)

// ---- Panorama sprite list ----------------------------------------------------------------------

namespace {

constexpr u32 kListTail = 0x880163ac;
constexpr u32 kPanoramaWidth = 960;
constexpr u32 kPageRow = 640;  // bytes per row of the page
constexpr s32 kFlashLeft = -7680;  // the anchor at -30.0 pixels (24.8)
constexpr s32 kFlashRight = 89600;  // +350.0

// The panorama anchor called to return at `back`.
bool anchor(kit::Cpu& cpu, u32 back) { return cpu.call(func_88016504, back); }

// Frame t2 of the bank in the record word at `bank_offset` looked up (the load in the delay slot
// at `jal_pc` + 4), returning at `jal_pc` + 8.
bool lookup(kit::Cpu& cpu, u32 jal_pc, u32 bank_offset) {
  cpu.link(ra, jal_pc + 8);
  cpu.set(t3, cpu.load32(cpu.r(a1) + bank_offset, jal_pc + 4));
  cpu.charge(2);
  return cpu.call_linked(func_880164dc, jal_pc + 8);
}

// The colour table of record word +12 loaded (the load in the delay slot at `jal_pc` + 4).
bool colour_table(kit::Cpu& cpu, u32 jal_pc) {
  cpu.link(ra, jal_pc + 8);
  cpu.set(gp, cpu.load32(cpu.r(a1) + 12, jal_pc + 4));
  cpu.charge(2);
  return cpu.call_linked(func_880190d0, jal_pc + 8);
}

}  // namespace

// The panorama sprite list: for each PanoramaSprite of panorama_list, a hidden run (drift along
// the panorama, countdown) or a visible one (tick and frame advanced; drawn by kind: 1 two
// images, 2 the band image with the flash trigger, 3 the panorama backdrop, which continues at
// the loop tail, any other kind one image). The list entry keeps ra in an 8-byte frame; each pass
// keeps ra, v1 (the list slot) and a0 (slots left) in a 16-byte frame, which the loop tail pops.
VT_ROUTINE(panorama_list, 0x880162c8, 0x880164dc) {
  u32 entry = pc();
  if (entry == 0x880162c8) {
    set(v1, ram32(kPanoramaList));
    push_frame(8, {ra}, 0x880162d4);
    set(a0, load32(r(v1), 0x880162d8));
    charge(5);
    if (r(a0) == 0) return pop_frame_and_return(8, {ra}, 0x880163c8);
    addiu(v1, v1, 4);
    charge(1);
    entry = 0x880162e8;
  }
  for (;;) {
    if (entry == 0x880162e8) {
      // Loop head: the pass's frame and the record's counters.
      VT_HELD_ENTRY(880162e8);
      set(a1, load32(r(v1), 0x880162e8));
      const u32 rec = r(a1);
      push_frame(16, kUpdateFrame, 0x880162f0);
      set(t0, load32(rec + 36, 0x880162fc));
      set(t1, load32(rec + 16, 0x88016300));
      set(t3, load32(rec + 20, 0x88016304));
      set(t4, load32(rec + 24, 0x88016308));
      set(t2, load32(rec + 28, 0x88016310));
      charge(7);
      entry = kListTail;
      if (r(t0) != 0) {
        // Hidden: drift, wrapping once past 959 (never below 0), count down, clear the latch.
        set(t5, load32(rec, 0x88016314));
        set(t6, load32(rec + 44, 0x88016318));
        addiu(t0, t0, -1);
        addu(t5, t5, t6);
        slti(at, t5, kPanoramaWidth);
        charge(12);
        if (r(at) == 0) {
          addiu(t5, t5, -static_cast<s32>(kPanoramaWidth));
          charge(1);
        }
        store32(rec, r(t5), 0x88016334);
        store32(rec + 36, r(t0), 0x88016338);
        ram32(kPanoramaFlashLatch, 0);
      } else {
        // Visible: the tick, and on its wrap the frame (on the frame's wrap the hidden phase).
        addiu(t4, t4, 1);
        slt(at, t4, t3);
        set(t5, 0);
        charge(4);
        if (r(at) == 0) {
          set(t4, 0);
          addiu(t5, t2, 1);
          slt(at, t5, t1);
          set(t6, load32(rec + 32, 0x88016368));
          charge(5);
          if (r(at) == 0) {
            set(t5, 0);
            store32(rec + 36, r(t6), 0x88016370);
            charge(2);
          }
          store32(rec + 28, r(t5), 0x88016374);
          charge(1);
        }
        set(t0, load32(rec + 40, 0x88016378));
        set(at, 1);
        store32(rec + 24, r(t4), 0x88016380);
        move(s4, t5);
        move(s5, t4);
        charge(6);
        const u32 kind = r(t0);
        if (kind == 1) {
          // Kind 1: the first bank's image in mode 0, then the second bank's in mode 96, both
          // with the frame on entry, which the lookups overwrite in t2 and the frame keeps.
          push_frame(8, {ra, t2}, 0x88016488);
          if (!colour_table(*this, 0x88016490)) return in_turn();
          if (!lookup(*this, 0x88016498, 48)) return in_turn();
          charge(2);
          if (!anchor(*this, 0x880164a8)) return in_turn();
          charge(2);
          if (!call(func_88016598, 0x880164b0)) return in_turn();
          pop_frame(8, {ra, t2}, 0x880164b0);
          if (!lookup(*this, 0x880164bc, 52)) return in_turn();
          charge(2);
          if (!anchor(*this, 0x880164cc)) return in_turn();
          charge(3);
          if (!call(func_880165dc, kListTail)) return in_turn();
        } else {
          set(at, 2);
          charge(3);
          if (kind == 2) {
            // Kind 2: the second bank's image, the flash trigger inside the window, the draw
            // unless scene_flag or flash_suppress is set.
            charge(1);
            if (!lookup(*this, 0x88016400, 52)) return in_turn();
            charge(2);
            if (!anchor(*this, 0x88016410)) return in_turn();
            const s32 x = s(s7);
            charge(3);
            if (x >= kFlashLeft) {
              charge(3);
              if (x <= kFlashRight) {
                set(t1, ram32(kPanoramaFlashLatch));
                charge(3);
                if (r(t1) == 0) {
                  set(t1, 10);
                  ram32(kPanoramaFlashLatch, 10);
                  set(t6, ram_s8(kSceneFlag));
                  charge(5);
                  if (r(t6) == 0) {
                    ram32(kScreenFlashCounter, 10);
                    charge(1);
                  }
                }
              }
            }
            // Each flag set branches back to the loop tail.
            u32 skip = 0;
            set(t6, ram_s8(kSceneFlag));
            charge(4);
            if (r(t6) != 0) {
              skip = 0x88016458;
            } else {
              set(t6, ram_s8(kFlashSuppress));
              charge(4);
              if (r(t6) != 0) skip = 0x88016468;
            }
            if (skip == 0) {
              charge(3);
              if (!call(func_880165dc, kListTail)) return in_turn();
            } else {
              flush();
              check(skip);
            }
          } else {
            set(at, 3);
            charge(2);
            // Kind 3: the panorama backdrop, by a branch; it continues at the loop tail.
            if (kind == 3) return tail(func_8801662c);
            // Any other kind: the first bank's image in mode 0.
            charge(3);
            if (!colour_table(*this, 0x880163d8)) return in_turn();
            if (!lookup(*this, 0x880163e0, 48)) return in_turn();
            charge(2);
            if (!anchor(*this, 0x880163f0)) return in_turn();
            charge(3);
            if (!call(func_88016598, kListTail)) return in_turn();
          }
        }
      }
    }
    // Loop tail: the pass's frame popped, the next slot, or the list's return.
    lw(a0, 8, sp, 0x880163ac);
    lw(v1, 4, sp, 0x880163b0);
    lw(ra, 0, sp, 0x880163b4);
    addiu(sp, sp, 16);
    addiu(a0, a0, -1);
    addiu(v1, v1, 4);
    charge(7);
    if (r(a0) == 0) return pop_frame_and_return(8, {ra}, 0x880163c8);
    flush();
    check(0x880163c0);
    entry = 0x880162e8;
  }
}
VT_ENTRY(880162c8, panorama_list)
VT_ENTRY(880162e8, panorama_list)
VT_ENTRY(880163ac, panorama_list)

// ---- Panorama backdrop -----------------------------------------------------------------------

// The panorama picture of the record at a1 added onto draw_page at its position (the record's x,
// row and speed; in game mode 5 as screen coordinates, otherwise through the panorama anchor),
// then moved by its speed. Picture doublewords of 0 leave the page as it is; the others are
// added with the screen flash's saturating formula. ra and a1 are kept in an 8-byte frame. In
// game mode 5 it returns; otherwise it goes on at the panorama list's loop tail.
VT_ROUTINE(panorama_backdrop, 0x8801662c, 0x88016860) {
  set(v0, ram_s8(kGameMode));
  push_frame(8, kDrawFrame, 0x88016638);
  set(at, 5);
  charge(4);
  const bool mode5 = r(v0) == 5;
  const u32 rec = r(a1);
  u32 table;
  if (mode5) {
    // Screen coordinates; the centre steps by the speed through [-120, 440).
    set(s7, load32(rec, 0x8801664c));
    set(t8, load32(rec + 4, 0x88016650));
    set(t0, load32(rec + 44, 0x88016654));
    addu(t0, s7, t0);
    slti(at, t0, 440);
    charge(15);
    if (r(at) == 0) {
      addiu(t0, t0, -560);
      charge(1);
    }
    if (s(t0) < -120) {
      addiu(t0, t0, 560);
      charge(1);
    }
    store32(rec, r(t0), 0x88016680);
    table = kBackgroundBufferArea + 0x30;
  } else {
    // The 3D scene: the anchor's position; the panorama x steps by the speed through [0, 960).
    charge(2);
    if (!call(func_88016504, 0x8801669c)) return in_turn();
    sra(s7, s7, 8);
    sra(t8, t8, 8);
    set(t0, load32(rec, 0x880166a8));
    set(t2, load32(rec + 44, 0x880166ac));
    addu(t0, t0, t2);
    slti(at, t0, static_cast<s32>(kPanoramaWidth));
    charge(15);
    if (r(at) == 0) {
      addiu(t0, t0, -static_cast<s32>(kPanoramaWidth));
      charge(1);
    }
    if (s(t0) < 0) {
      addiu(t0, t0, static_cast<s32>(kPanoramaWidth));
      charge(1);
    }
    store32(rec, r(t0), 0x880166cc);
    table = ram32(kPanoramaVariants);
  }
  auto leave = [&] {
    pop_frame(8, kDrawFrame, 0x88016830);
    if (mode5) {
      charge(6);
      return ret();
    }
    charge(4);
    return tail(func_880163ac);
  };

  // The picture for x's place in its group of four, the left edge, the visibility tests.
  const s32 x = s(s7);
  s32 y = s(t8);
  set(a2, load32(rec + 48, 0x880166dc));
  set(a3, load32(rec + 52, 0x880166e0));
  const s32 w = s(a2);
  s32 h = s(a3);
  set(v1, load32(table + 4 * (static_cast<u32>(x) & 3), 0x880166ec) + 8);
  const s32 left = static_cast<s32>(static_cast<u32>(x) - static_cast<u32>(w >> 1));
  set(t9, static_cast<u32>(left));
  addu(t0, t8, a3);
  charge(11);
  if (s(t0) < 1) return leave();
  charge(3);
  if (left >= 320) return leave();
  charge(3);
  if (static_cast<s32>(static_cast<u32>(left) + static_cast<u32>(w)) < 1) return leave();
  charge(5);
  if (s(t0) > 239) return leave();
  charge(2);

  // Top clip.
  if (y < 0) {
    at_pc(0x8801670c);
    sub(t1, zero, t8);
    mult(a2, t1);
    mflo(t1);
    sll(t1, t1, 1);
    addu(v1, v1, t1);
    move(a3, t0);
    h = s(a3);
    set(t8, 0);
    y = 0;
    charge(7);
  }
  // Columns: the destination group, cut on the left and right of the screen.
  set(t2, static_cast<u32>(left) & ~3u);
  move(t3, a2);  // the width drawn
  set(t4, 0);  // source pixels skipped per row
  charge(6);
  if (s(t2) < 0) {
    addu(t3, t3, t2);
    subu(t4, zero, t2);
    sll(t1, t4, 1);
    addu(v1, v1, t1);
    set(t2, 0);
    charge(6);
  }
  addu(t1, t2, t3);
  charge(5);
  if (s(t1) > 320) {
    set(t4, r(t4) + (r(t1) - 320));
    set(t3, 320 - r(t2));
    charge(2);
  }
  lw(v0, kDrawPage);
  set(v0, r(v0) + kPageRow * static_cast<u32>(y) + 2 * r(t2));
  sra(t9, t3, 2);  // groups per row
  sll(t4, t4, 1);
  set(t3, kPageRow - 2 * r(t3));
  set64(s6, 0x8420842084208420u);
  charge(12);
  const u32 groups = r(t9);
  if (groups == 0) return leave();
  charge(6);

  // Rows of groups of four pixels: a picture doubleword of 0 is skipped, any other added.
  for (s32 row = h; row > 0; --row) {
    for (u32 g = 0; g < groups; ++g) {
      const u64 picture = load64(r(v1), 0x880167c0);
      set64(s3, picture);
      charge(3);
      if (picture != 0) {
        const u64 page = load64(r(v0), 0x880167cc);
        const u64 sum = raster::add_rgb555x4(page, picture);
        store64(r(v0), sum, 0x880167ec);
        set64(s5, sum);
        charge(10);
      }
      addiu(v1, v1, 8);
      addiu(v0, v0, 8);
      charge(4);
      flush();
      if (g + 1 < groups) check(0x880167f8);
    }
    addu(v0, v0, t3);
    addu(v1, v1, t4);
    charge(4);
    if (row > 1) {
      charge(1);
      flush();
      check(0x8801680c);
    }
  }
  return leave();
}
VT_ENTRY(8801662c, panorama_backdrop)

}  // namespace vt::gen
