// The primitives of a model leaf: the dispatch by group kind (face lists, the sprite insertion
// marker, scaled bitmaps), the face routine that sends each primitive of a face to the polygon
// set-up or to the edge outline by the side of the face's plane the viewpoint is on, and the
// scaled bitmap drawn through the sprite renderer.
#include "gen/guest.h"
#include "gen/renderer/full_screen.h"
#include "gen/scene/frame.h"
#include "gen/vars/display.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

// ---- Face routine ----------------------------------------------------------------------------

// The plane of the face at s5 loaded by the loads from `pc` on (A, B, C, then D at pc + 16).
void load_plane(kit::Cpu& cpu, u32 pc) {
  const u32 face = cpu.r(s5);
  cpu.set_fw(f3, cpu.load32(face, pc));
  cpu.set_fw(f4, cpu.load32(face + 4, pc + 4));
  cpu.set_fw(f5, cpu.load32(face + 8, pc + 8));
  cpu.mul_s(f3, f3, f0);
  cpu.set_fw(f6, cpu.load32(face + 12, pc + 16));
}

// t = ((A x + B y) + C z) + D in f3, every step rounded to single precision in this order, and
// the condition bit set when t < 0.0 (ordered: false for a NaN).
bool viewpoint_in_front(kit::Cpu& cpu) {
  cpu.mul_s(f4, f4, f1);
  cpu.mul_s(f5, f5, f2);
  cpu.add_s(f3, f3, f4);
  cpu.add_s(f3, f3, f5);
  cpu.add_s(f3, f3, f6);
  cpu.c_lt_s(f3, f7);
  return cpu.bc1t();
}

// The primitives from s5 + 20 on, s6 of them, each through `fn` with s7 = the primitive. The
// call is made at `jal_pc` (its slot loads the primitive), the loop's back edge at jal_pc + 12
// and the exit's ra load at jal_pc + 20. A count of 0 is an empty list (the guest would count it
// down through 2^32).
kit::Exit each_primitive(kit::Cpu& cpu, GuestFn fn, u32 jal_pc) {
  if (cpu.r(s6) != 0) {
    cpu.addiu(s5, s5, 20);
    cpu.charge(1);
    for (;;) {
      cpu.set(s7, cpu.load32(cpu.r(s5), jal_pc + 4));
      cpu.charge(2);
      if (!cpu.call(fn, jal_pc + 8)) return cpu.in_turn();
      cpu.addiu(s6, s6, -1);
      cpu.addiu(s5, s5, 4);
      cpu.charge(3);
      cpu.flush();
      if (cpu.r(s6) == 0) break;
      cpu.check(jal_pc + 12);
    }
  }
  cpu.charge(1);
  return cpu.pop_frame_and_return(8, {ra}, jal_pc + 20);
}

constexpr u32 kFilledCall = 0x88014dac;
constexpr u32 kOutlineCall = 0x88014dd8;

}  // namespace

// Primitive dispatch of the group at s4: kind 0 a face list (each face through the face
// routine), kind 2 the sprite insertion marker (the sprite objects and the fighters, once per
// frame), any other kind a scaled bitmap.
VT_ROUTINE(primitive_dispatch, 0x88014c60, 0x88014d10) {
  push_frame(16, {ra, s2, s3}, 0x88014c64);
  set(s3, load32(r(s4), 0x88014c70));
  const u32 kind = r(s3);
  charge(3);
  if (kind == 0) {
    set(s3, load32(r(s4) + 8, 0x88014c7c));
    addiu(s4, s4, 12);
    charge(2);
    // A count of 0 is an empty list (the guest would count it down through 2^32).
    if (r(s3) != 0) {
      for (;;) {
        set(s5, load32(r(s4), 0x88014c88));
        charge(2);
        if (!call(func_88014d10, 0x88014c8c)) return in_turn();
        addiu(s3, s3, -1);
        addiu(s4, s4, 4);
        charge(3);
        flush();
        if (r(s3) == 0) break;
        check(0x88014c90);
      }
    }
    return pop_frame_and_return(16, {ra, s2, s3}, 0x88014c98);
  }
  set(at, 2);
  charge(3);
  if (kind != 2) {
    charge(2);
    if (!call(func_88015a2c, 0x88014cc0)) return in_turn();
    return pop_frame_and_return(16, {ra, s2, s3}, 0x88014cc0);
  }
  set(s3, ram32(kSceneSpritesFlag));
  const bool drawn = r(s3) != 0;
  addiu(s3, s3, 1);
  charge(4);
  if (!drawn) {
    ram32(kSceneSpritesFlag, r(s3));
    charge(4);
    if (!call(func_88019150, 0x88014cf4)) return in_turn();
    charge(2);
    if (!call(func_880017e4, 0x88014cfc)) return in_turn();
  }
  return pop_frame_and_return(16, {ra, s2, s3}, 0x88014cfc);
}
VT_ENTRY(88014c60, primitive_dispatch)

// The face at s5: a one-sided face (primitive_count m >= 0) is filled when the viewpoint is in
// front of its plane and outlined otherwise; a two-sided face (-m primitives) is always filled,
// with reverse_side_flag telling which side is seen.
VT_ROUTINE(face_routine, 0x88014d10, 0x88014dfc) {
  push_frame(8, {ra}, 0x88014d14);
  set(s6, load32(r(s5) + 16, 0x88014d18));
  charge(3);
  if (s(s6) < 0) {
    load_plane(*this, 0x88014d24);
    at_pc(0x88014d38);
    sub(s6, zero, s6);
    const bool front = viewpoint_in_front(*this);
    charge(14);
    if (!front) {
      set(s7, 1);
      ram32(kReverseSideFlag, 1);
      charge(4);
      return each_primitive(*this, func_88014dfc, kFilledCall);
    }
    // The front side goes through the one-sided test, which gives the same answer.
  }
  ram32(kReverseSideFlag, 0);
  load_plane(*this, 0x88014d74);
  const bool front = viewpoint_in_front(*this);
  charge(15);
  if (front) return each_primitive(*this, func_88014dfc, kFilledCall);
  set(s6, load32(r(s5) + 16, 0x88014dd0));
  charge(1);
  return each_primitive(*this, func_880159cc, kOutlineCall);
}
VT_ENTRY(88014d10, face_routine)

// ---- Scaled bitmap ---------------------------------------------------------------------------

// The scaled bitmap of the group at s4: its colour table made active, its image looked up by
// image and frame number, drawn at its anchor vertex with one scale for both axes, the bits
// 25..47 of size factor x projection scale (4.12), clipped to the screen. A projection scale of 0
// draws nothing. Every general register but at is kept.
VT_ROUTINE(scaled_bitmap, 0x88015a2c, 0x88015bb4) {
  push_frame(120, scene::kFrameOrder, 0x88015a30);
  set(gp, load32(r(s4) + 16, 0x88015aac));
  charge(2);
  if (!call(func_880190d0, 0x88015ab0)) return in_turn();

  // The image: bank = image_directory[image], then bank + the bank's offset of the frame.
  set(a0, load32(r(s4) + 8, 0x88015ab0));
  set(v1, ram32(kImageDirectory));
  sll(a0, a0, 2);
  set(s5, load32(r(s4) + 4, 0x88015ac0));
  addu(v1, v1, a0);
  set(a0, load32(r(s4) + 20, 0x88015ac8));
  set(v1, load32(r(v1), 0x88015acc));
  set(t1, load32(r(s5) + 8, 0x88015ad0));
  sll(a0, a0, 2);
  addu(a0, a0, v1);
  set(a0, load32(r(a0) + 8, 0x88015adc));
  set(s7, load32(r(s5), 0x88015ae0));
  set(t8, load32(r(s5) + 4, 0x88015ae4));
  addu(v1, v1, a0);
  charge(16);

  if (r(t1) != 0) {
    // The scale: the low doubleword of the product shifted left 16, then right 41 arithmetically.
    set(t2, load32(r(s4) + 12, 0x88015af0));
    dmult(t2, t1);
    mflo(t1);
    dsll(t1, t1, 16);
    dsra32(t1, t1, 9);
    move(t3, t1);
    // The anchor from 16.16 to 24.8, not mirrored, mode 0, the whole screen as clip.
    sra(s7, s7, 8);
    sra(t8, t8, 8);
    renderer::full_screen_sprite(*this, 0);
    charge(17);
    if (!call(func_880107a8, 0x88015b34)) return in_turn();
  }
  return scene::return_through_frame(*this, scene::kFrameOrder, 0x88015b34);
}
VT_ENTRY(88015a2c, scaled_bitmap)

}  // namespace vt::gen
