// The zoom transition: its set-up into zoom_descriptor, one frame of it, and the scaled
// nearest-neighbour copy between 640-byte-row pages that draws each frame.
#include "gen/guest.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kRowBytes = 640;

// The store sequence that ends the set-up and every frame: a0 = the descriptor, then a1, a2 and
// s2 .. gp in their places.
void store_descriptor(kit::Cpu& cpu) {
  cpu.set(a0, kZoomDescriptor);
  cpu.ram16(kZoomDescriptor + 0, static_cast<u16>(cpu.r(a1)));
  cpu.ram16(kZoomDescriptor + 2, static_cast<u16>(cpu.r(a2)));
  u32 offset = 8;
  for (const Reg reg : {s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp}) {
    cpu.store32(kZoomDescriptor + offset, cpu.r(reg));
    offset += 4;
  }
  cpu.charge(15);
}

// The page address of the whole pixel (x, y) given in 16.16: the x part is x >> 15 with bit 0
// cleared, both shifts arithmetic.
u32 destination(u32 page, s32 x, s32 y) {
  return page + static_cast<u32>(y >> 16) * kRowBytes + (static_cast<u32>(x >> 15) & ~1u);
}

}  // namespace

// Zoom set-up: start and end positions made 16.16, the increments per step (64-bit divisions by
// the step count t9) in k0, k1 and gp, and everything stored in zoom_descriptor.
VT_ROUTINE(zoom_setup, 0x8802a2e8, 0x8802a334) {
  dsll(s3, s3, 16);
  dsll(s6, s6, 16);
  dsubu(at, s6, s3);
  ddiv(at, t9);
  mflo(k0);
  dsll(s4, s4, 16);
  dsll(s7, s7, 16);
  dsubu(at, s7, s4);
  ddiv(at, t9);
  mflo(k1);
  dsubu(at, t8, s5);
  ddiv(at, t9);
  mflo(gp);
  charge(13);
  store_descriptor(*this);
  charge(2);
  return ret();
}
VT_ENTRY(8802a2e8, zoom_setup)

// One zoom frame into the page at s1: the current state drawn and advanced by one step, v0 = 0;
// with no steps left the end state drawn, v0 = 1. The state goes back into the descriptor.
VT_ROUTINE(zoom_step, 0x8802a334, 0x8802a43c) {
  push_frame(8, {ra});
  lh(a1, kZoomDescriptor + 0);
  lh(a2, kZoomDescriptor + 2);
  u32 offset = 8;
  for (const Reg reg : {s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp}) {
    set(reg, load32(kZoomDescriptor + offset));
    offset += 4;
  }
  charge(15);
  if (s(t9) >= 1) {
    set(t2, destination(r(s1), s(s3), s(s4)));
    move(a0, s2);
    move(t3, s5);
    charge(12);
    if (!call(func_8802a218, 0x8802a3b0)) return in_turn();
    addu(s3, s3, k0);
    addu(s4, s4, k1);
    addu(s5, s5, gp);
    addiu(t9, t9, -1);
    set(v0, 0);
    charge(6);
  } else {
    set(t2, destination(r(s1), s(s6), s(s7)));
    move(a0, s2);
    move(t3, t8);
    charge(11);
    if (!call(func_8802a218, 0x8802a3f0)) return in_turn();
    set(v0, 1);
    charge(1);
  }
  pop_frame(8, {ra}, 0x8802a3f4);
  at_pc(0x8802a3fc);
  store_descriptor(*this);
  charge(2);
  return ret();
}
VT_ENTRY(8802a334, zoom_step)

// Scaled copy: the a1 x a2 pixels at a0 drawn at t2 with magnification t3 (16.16), each
// destination pixel the nearest source pixel below it; a source step s = 2^32 / M per pixel.
VT_ROUTINE(zoom_copy, 0x8802a218, 0x8802a2e8) {
  // s, by the guest's doubleword division (a zero M leaves LO as it was).
  set64(at, u64{1} << 32);
  ddiv(at, t3);
  mflo(t3);
  charge(5);
  push_frame(8, {ra}, 0x8802a22c);
  // P, the source end E = H' x 640 + P, the row lengths in source and destination bytes.
  dsll(t0, a0, 16);
  dsll(t4, a1, 16);
  dsll(t1, a2, 16);
  ddivu(t1, t3);
  mfhi(at);
  dsubu(t1, t1, at);
  set64(t1, (r64(t1) << 9) + (r64(t1) << 7) + r64(t0));
  ddivu(t4, t3);
  mflo(t5);
  mfhi(at);
  dsubu(t4, t4, at);
  dsll(t4, t4, 1);
  dsll(t5, t5, 1);
  set64(t6, 0);
  set64(at, r64(t3) << 1);
  charge(19);
  for (;;) {
    // One destination row: source pixels q >> 16 until q meets the row's end.
    move(t7, t0);
    daddu(a3, t0, t4);
    charge(2);
    for (;;) {
      set64(v1, load16(static_cast<u32>(static_cast<s64>(r64(t7)) >> 16) & ~1u, 0x8802a280));
      store16(r(t2), static_cast<u16>(r64(v1)), 0x8802a284);
      daddu(t7, t7, at);
      set(t2, r(t2) + 2);
      charge(8);
      flush();
      if (r64(t7) == r64(a3)) break;
      check(0x8802a290);
    }
    // Whole source rows advanced by the accumulated step; the destination to the next row.
    daddu(t6, t6, t3);
    set64(v1, (static_cast<u64>(static_cast<s64>(r64(t6)) >> 16) * kRowBytes) << 16);
    daddu(t0, t0, v1);
    set64(t6, r64(t6) & 0xffff);
    set(t2, r(t2) - r(t5) + kRowBytes);
    charge(11);
    flush();
    if (static_cast<s64>(r64(t0)) >= static_cast<s64>(r64(t1))) break;
    check(0x8802a2c8);
  }
  return pop_frame_and_return(8, {ra}, 0x8802a2d0);
}
VT_ENTRY(8802a218, zoom_copy)

}  // namespace vt::gen
