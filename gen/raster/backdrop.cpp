// Full-screen backdrop of the 3D scene, painted first in every scene frame: colour bands and
// parallax picture strips moved together by the view's pitch, or, when the scene has no layers,
// the next frame of a run-length animation in the lower half mirrored into the upper half.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

constexpr u32 kRowBytes = 640;
constexpr u32 kRowDoublewords = 80;
constexpr u32 kScreenRows = 240;
constexpr u32 kMirrorRows = 120;
constexpr u32 kAnimationFrames = 50;

// Where the backdrop's calls return and where its layer loop and mirror-mode loops close.
constexpr u32 kBandReturn = 0x88018890;
constexpr u32 kClearReturn = 0x880188f8;
constexpr u32 kStripReturn = 0x88018924;
constexpr u32 kLayerBackEdge = 0x88018928;
constexpr u32 kExitReload = 0x88018930;
constexpr u32 kPixelBackEdge = 0x88018b2c;
constexpr u32 kRunBackEdge = 0x88018b3c;
constexpr u32 kMirrorLoad = 0x88018b5c;
constexpr u32 kMirrorBackEdge = 0x88018b6c;
constexpr u32 kMirrorRowBackEdge = 0x88018b7c;

// `turns` turns of a loop whose test is at its head, `cost` cycles each, each closed by the
// back-edge service check at `pc`.
void loop_turns(kit::Cpu& cpu, u32 turns, u32 cost, u32 pc) {
  if (turns == 0) return;
  kit::run_spans(cpu, turns, cost, pc, [](u32, u32) {});
  cpu.check(pc);
}

// The backdrop's own exit: ra reloaded from its 8-byte frame; 4 cycles with the instruction
// before the return.
kit::Exit leave_backdrop(kit::Cpu& cpu) {
  cpu.charge(1);
  return cpu.pop_frame_and_return(8, {ra}, kExitReload);
}

// Mirror mode (v0 = the empty list's address): the next animation frame decoded into rows 120
// to 239, then each of those rows copied onto its mirror row 119 - k.
kit::Exit mirror_mode(kit::Cpu& cpu) {
  // The frame number, 49 wrapping to 0.
  cpu.lh(t0, kMirrorPictureFrame);
  cpu.addiu(t0, t0, 1);
  cpu.slti(at, t0, kAnimationFrames);
  cpu.charge(8);
  if (cpu.r(at) == 0) {
    cpu.set(t0, 0);
    cpu.charge(1);
  }
  cpu.sh(t0, kMirrorPictureFrame);

  // Its run-length data, after a 4-byte header, into the page from row 120.
  cpu.lw(at, kColourTableDirectory);
  cpu.sll(t0, t0, 2);
  cpu.addu(at, at, t0);
  cpu.lw(a0, 0, at, 0x88018ae4);
  cpu.addiu(a0, a0, 4);
  cpu.lw(v1, kDrawPage);
  cpu.set(v0, cpu.r(v1) + kMirrorRows * kRowBytes);
  cpu.set(a1, 320);
  cpu.set(a2, kMirrorRows);
  cpu.charge(16);

  // Runs of c + 1 pixels (c, colour high byte, colour low byte); the decoding stops as the last
  // row completes, even inside a run.
  for (bool done = false; !done;) {
    cpu.lbu(a3, 0, a0, 0x88018b00);
    cpu.lbu(t0, 1, a0, 0x88018b04);
    cpu.lbu(t1, 2, a0, 0x88018b08);
    cpu.sll(t0, t0, 8);
    cpu.or_(t1, t1, t0);
    cpu.addiu(a0, a0, 3);
    cpu.addiu(a3, a3, 1);
    cpu.charge(7);
    while (true) {
      // The pixels up to the run's end or the row's end, whichever comes first.
      const u32 pixels = std::min(cpu.r(a3), cpu.r(a1));
      const u32 dst = cpu.r(v0);
      const u16 colour = static_cast<u16>(cpu.r(t1));
      cpu.at_pc(0x88018b18);
      kit::run_spans(cpu, pixels, 5, kPixelBackEdge,
                     [&](u32 first, u32 n) { cpu.fill<u16>(dst + 2 * first, colour, n); });
      cpu.set(v0, dst + 2 * pixels);
      cpu.set(a1, cpu.r(a1) - pixels);
      cpu.set(a3, cpu.r(a3) - pixels);
      if (cpu.r(a1) == 0) {
        cpu.set(a1, 320);
        cpu.addiu(a2, a2, -1);
        cpu.charge(5);
        if (cpu.r(a2) == 0) {
          done = true;
          break;
        }
      }
      cpu.flush();
      if (cpu.r(a3) == 0) {
        cpu.check(kRunBackEdge);
        break;
      }
      cpu.check(kPixelBackEdge);
    }
  }

  // Row 120 + k onto row 119 - k, 80 doublewords each.
  cpu.lw(v1, kDrawPage);
  cpu.set(v0, cpu.r(v1) + kMirrorRows * kRowBytes);
  cpu.set(v1, cpu.r(v1) + (kMirrorRows - 1) * kRowBytes);
  cpu.set(a2, kMirrorRows);
  cpu.charge(4);
  for (;;) {
    const u32 src = cpu.r(v0);
    const u32 dst = cpu.r(v1);
    cpu.at_pc(kMirrorLoad);
    kit::run_spans(cpu, kRowDoublewords, 6, kMirrorBackEdge,
                   [&](u32 first, u32 n) { cpu.copy<u64>(dst + 8 * first, src + 8 * first, n); });
    cpu.set(v0, src + kRowBytes);
    cpu.set(v1, dst - kRowBytes);
    cpu.addiu(a2, a2, -1);
    cpu.charge(3);
    if (cpu.r(a2) == 0) break;
    cpu.charge(1);
    cpu.flush();
    cpu.check(kMirrorRowBackEdge);
  }
  return leave_backdrop(cpu);
}

}  // namespace

// The backdrop: backdrop_first_strip_flag cleared, panorama_y_offset = camera_shake / 2 -
// view_pitch / 286, then every BackdropLayer of the scene's list in order (a band: the band fill
// from its row; a strip: the top clear above the first one, then the copy of its StripPicture at
// the scroll position divided by its parallax divisor), or mirror mode when the list is empty.
VT_ROUTINE(backdrop, 0x8801882c, 0x88018948) {
  push_frame(8, {ra}, 0x88018830);
  sb(zero, kBackdropFirstStripFlag);
  lh(t0, kCameraShake);
  sra(t0, t0, 1);
  lw(t1, kViewPitch);
  set(at, 286);
  div(t1, at);
  mflo(t1);
  at_pc(0x88018854);
  sub(t7, t0, t1);
  sw(t7, kPanoramaYOffset);
  lw(v0, kSceneOptionPtr);
  lw(s4, 0, v0, 0x88018868);
  charge(19);
  if (s(s4) < 1) return mirror_mode(*this);
  addiu(s0, v0, 4);
  charge(1);

  for (;;) {
    lw(t2, 0, s0, 0x88018874);
    lw(t3, 0, t2, 0x88018878);
    charge(4);
    if (r(t3) != 0) {
      // A colour band.
      lw(a1, 4, t2, 0x88018884);
      addu(a1, a1, t7);
      lw(t1, 8, t2, 0x8801888c);
      charge(4);
      if (!call(func_88018bb8, kBandReturn)) return in_turn();
    } else {
      // A picture strip: its picture, its scroll position.
      lw(a1, 4, t2, 0x88018894);
      addu(a1, a1, t7);
      lw(v1, kSceneryPictureTable);
      lw(v1, 0, v1, 0x880188a0);
      lw(t3, 20, t2, 0x880188a4);
      addu(v1, v1, t3);
      lw(a0, kPanoramaAngle);
      lw(t4, 16, t2, 0x880188b0);
      slti(at, t4, 401);
      charge(13);
      if (r(at) != 0) {
        lw(t3, kPanoramaLateral);
        addu(a0, a0, t3);
        charge(3);
      }
      // A divisor of 0 leaves LO, and so the position, as it was.
      div(a0, t4);
      mflo(a0);
      charge(2);
      lbu(t3, kBackdropFirstStripFlag);
      charge(4);
      if (r(t3) == 0) {
        set(t3, 1);
        sb(t3, kBackdropFirstStripFlag);
        charge(4);
        if (s(a1) >= 1) {
          charge(2);
          if (!call(func_88018c34, kClearReturn)) return in_turn();
        }
      }
      lw(v0, kDrawPage);
      lw(a2, 12, t2, 0x88018914);
      lw(a3, 8, t2, 0x88018918);
      charge(6);
      if (!call(func_88018c98, kStripReturn)) return in_turn();
    }
    addiu(s4, s4, -1);
    addiu(s0, s0, 4);
    charge(3);
    flush();
    if (r(s4) == 0) break;
    check(kLayerBackEdge);
  }
  return leave_backdrop(*this);
}
VT_ENTRY(8801882c, backdrop)

// Band fill: rows max(a1, 0) to 239 of draw_page in the pattern built from t1 (four copies of
// the colour when its bits 15 to 31 are 0); nothing from row 240 on. ra kept in an 8-byte frame.
VT_ROUTINE(band_fill, 0x88018bb8, 0x88018c34) {
  push_frame(8, {ra}, 0x88018bbc);
  sll(t0, t1, 16);
  or_(t1, t1, t0);
  dsll32(t0, t1, 0);
  or_(t1, t1, t0);
  charge(6);
  if (s(a1) < 0) {
    set(a1, 0);
    charge(1);
  }
  slti(at, a1, kScreenRows);
  charge(3);
  // The way out: ra reloaded from the frame, 4 cycles with the instruction before the return.
  auto leave = [this] {
    charge(1);
    return pop_frame_and_return(8, {ra}, 0x88018c20);
  };
  if (r(at) == 0) return leave();
  lw(v0, kDrawPage);
  sll(a2, a1, 9);
  sll(at, a1, 7);
  addu(a2, a2, at);
  addu(v0, v0, a2);
  set(a2, kScreenRows - r(a1));
  charge(7);
  const u64 pattern = r64(t1);
  for (;;) {
    const u32 row = r(v0);
    at_pc(0x88018bf8);
    kit::run_spans(*this, kRowDoublewords, 4, 0x88018c00,
                   [&](u32 first, u32 n) { fill<u64>(row + 8 * first, pattern, n); });
    set(a3, 0);
    set(v0, row + kRowBytes);
    addiu(a2, a2, -1);
    charge(4);
    flush();
    if (r(a2) == 0) break;
    check(0x88018c10);
  }
  return leave();
}
VT_ENTRY(88018bb8, band_fill)

// Top clear: rows 0 to a1 - 1 of draw_page set to 0 (239 rows for a1 of 240 or more), one
// doubleword loop counted from 80 x rows - 1 down to 0. ra, v0, v1, a0 and a1 are kept in a
// 24-byte frame and reloaded.
VT_ROUTINE(top_clear, 0x88018c34, 0x88018c98) {
  static constexpr Reg kKept[] = {ra, v0, v1, a0, a1};
  push_frame(24, kKept, 0x88018c38);
  slti(at, a1, kScreenRows);
  charge(2);
  if (r(at) == 0) {
    set(a1, kScreenRows - 1);
    charge(1);
  }
  lw(v0, kDrawPage);
  sll(a0, a1, 6);
  sll(v1, a1, 4);
  addu(a0, a0, v1);
  addiu(a0, a0, -1);
  charge(5);
  // The guest's count runs from 80n - 1 down to 0; for n of 0 or less (never passed) it is far
  // beyond any RAM, so the fill reaches the end of RAM and faults there either way.
  const u64 turns = std::min<u64>(u64{r(a0)} + 1, 0xffffffffu);
  const u32 page = r(v0);
  at_pc(0x88018c6c);
  kit::run_spans(*this, static_cast<u32>(turns), 4, 0x88018c70,
                 [&](u32 first, u32 n) { fill<u64>(page + 8 * first, 0, n); });
  return pop_frame_and_return(24, kKept, 0x88018c78);
}
VT_ENTRY(88018c34, top_clear)

// Strip copy: a3 rows of the strip picture at v1 (rows of a2 + 4 pixels after an 8-byte header)
// into the page at v0 from row a1, clipped to rows 0 to 239, the 320-pixel window from column
// a0 brought into [0, a2) and wrapping at the row's end. The source is read unaligned (ldr/ldl
// pairs), the page written in aligned doublewords. ra, t2, t3 and t4 kept in a 16-byte frame.
VT_ROUTINE(strip_copy, 0x88018c98, 0x88018f6c) {
  static constexpr Reg kKept[] = {ra, t2, t3, t4};
  push_frame(16, kKept, 0x88018c9c);
  charge(1);
  auto leave = [this] { return pop_frame_and_return(16, kKept, 0x88018e28); };

  // Top clip: the rows above the page skipped in the source.
  if (s(a1) < 0) {
    addu(t0, a3, a1);
    charge(3);
    if (s(t0) < 1) return leave();
    addiu(t1, a2, 4);
    sll(t1, t1, 1);
    subu(at, zero, a1);
    mult(t1, at);
    mflo(t1);
    addu(v1, v1, t1);
    move(a3, t0);
    set(a1, 0);
    charge(9);
  }
  slti(at, a1, kScreenRows);
  charge(3);
  if (r(at) == 0) return leave();
  // Bottom clip.
  addu(t0, a1, a3);
  slti(at, t0, kScreenRows + 1);
  charge(7);
  if (r(at) == 0) {
    set(a3, kScreenRows - r(a1));
    charge(1);
  }
  // The destination row: LO keeps 640 x the top row.
  set(at, kRowBytes);
  mult(a1, at);
  mflo(t0);
  addu(v0, v0, t0);
  charge(6);

  // x into [0, W): W added while negative (3 a turn), then subtracted while W or more (4 a
  // turn). A width of 0 or less is turned by turn, as the guest, for ever where it does not end.
  const s32 width = s(a2);
  if (width > 0) {
    const s64 x = s(a0);
    const u32 adds = x < 0 ? static_cast<u32>((-x + width - 1) / width) : 0;
    const s64 raised = x + s64{adds} * width;
    loop_turns(*this, adds, 3, 0x88018d18);
    charge(1);
    const u32 subs = static_cast<u32>(raised / width);
    loop_turns(*this, subs, 4, 0x88018d2c);
    set(a0, static_cast<u32>(raised - s64{subs} * width));
    charge(2);
  } else {
    for (;;) {
      if (s(a0) >= 0) break;
      addu(a0, a0, a2);
      charge(3);
      flush();
      check(0x88018d18);
    }
    charge(1);
    for (;;) {
      slt(at, a0, a2);
      if (r(at) != 0) break;
      subu(a0, a0, a2);
      charge(4);
      flush();
      check(0x88018d2c);
    }
    charge(2);
  }

  addiu(t0, a2, -316);
  slt(at, t0, a0);
  charge(4);
  // Rows of W + 4 pixels; a height of 0 or less copies nothing.
  addiu(s2, a2, 4);
  sll(s2, s2, 1);
  if (r(at) == 0) {
    // No wrap: 320 pixels from x, twenty turns of four doublewords a row.
    sll(at, a0, 1);
    addu(v1, v1, at);
    addiu(v1, v1, 8);
    addiu(s2, s2, -static_cast<s32>(kRowBytes));
    charge(14);
    while (s(a3) > 0) {
      kit::run_turns(*this, 20, 16, 0x88018d88, [this](u32) {
        ldr(t5, 0, v1, 0x88018d50);
        ldl(t5, 7, v1, 0x88018d54);
        ldr(t6, 8, v1, 0x88018d58);
        ldl(t6, 15, v1, 0x88018d5c);
        ldr(t0, 16, v1, 0x88018d60);
        ldl(t0, 23, v1, 0x88018d64);
        ldr(t1, 24, v1, 0x88018d68);
        ldl(t1, 31, v1, 0x88018d6c);
        sd(t5, 0, v0, 0x88018d70);
        sd(t6, 8, v0, 0x88018d74);
        sd(t0, 16, v0, 0x88018d78);
        sd(t1, 24, v0, 0x88018d7c);
        addiu(v1, v1, 32);
        addiu(v0, v0, 32);
      });
      addu(v1, v1, s2);
      addiu(a3, a3, -1);
      charge(4);
      flush();
      if (r(a3) == 0) break;
      check(0x88018d98);
    }
  } else {
    // Wrap: g1 = (W - x) / 4 + 1 doublewords from x, then 80 - g1 from s = 4 g1 - (W - x).
    subu(t0, a2, a0);
    srl(t3, t0, 2);
    addiu(t3, t3, 1);
    set(t4, kRowDoublewords - r(t3));
    sll(at, t3, 2);
    subu(at, at, t0);
    sll(at, at, 1);  // 2 s
    sll(a0, a0, 1);  // 2 x
    addiu(t1, v1, 8);  // pixel 0 of the row
    charge(27);
    auto part = [this](u32 turns, u32 load_pc) {
      kit::run_turns(*this, turns, 7, load_pc + 20, [this, load_pc](u32) {
        ldr(t5, 0, v1, load_pc);
        ldl(t5, 7, v1, load_pc + 4);
        sd(t5, 0, v0, load_pc + 8);
        addiu(v1, v1, 8);
        addiu(v0, v0, 8);
      });
    };
    while (s(a3) > 0) {
      addu(v1, t1, a0);
      part(r(t3), 0x88018dd0);
      addu(v1, t1, at);
      part(r(t4), 0x88018df4);
      addu(t1, t1, s2);
      addiu(a3, a3, -1);
      charge(6);
      flush();
      if (r(a3) == 0) break;
      check(0x88018e1c);
    }
  }
  return leave();
}
VT_ENTRY(88018c98, strip_copy)

}  // namespace vt::gen
