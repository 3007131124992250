// The rotation and scaling effect: the draw page captured into a texture of 1024-byte rows, the
// effect's objects put in their start poses, each object's mesh rotated, translated and
// projected, its visible faces drawn as flat or textured triangles, and the per-frame driver of
// the three modes that moves the objects after drawing them.
#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

constexpr u32 kPageRowBytes = 640;
constexpr u32 kTextureRowBytes = 1024;
constexpr s32 kStartZ = 170;

// Sets the six pose words (RotationPose) of the object at `object`, the stores reporting `pc`.
void set_pose(kit::Cpu& cpu, u32 object, s32 x, s32 y, s32 z, s32 yaw, s32 pitch, s32 roll, u32 pc) {
  const s32 words[6] = {x, y, z, yaw, pitch, roll};
  for (u32 k = 0; k < 6; ++k) cpu.store32(object + RotationObject::kPosX + 4 * k, static_cast<u32>(words[k]), pc);
}

// One rotation step of fixed point 16.16: ((a c - b s) >> 16, (a s + b c) >> 16), 32-bit wrapping.
struct Pair {
  u32 first, second;
};
Pair rotate(u32 a, u32 b, u32 c, u32 s) {
  const auto shift = [](u32 v) { return static_cast<u32>(static_cast<s32>(v) >> 16); };
  return {shift(a * c - b * s), shift(a * s + b * c)};
}

// The angle word at `address` plus `step`, less 360 once when the sum reaches 360 (a sum below 0
// stays as it is); the subtraction costs one cycle.
void add_angle(kit::Cpu& cpu, u32 address, u32 step) {
  const s32 sum = static_cast<s32>(cpu.load32(address) + step);
  if (sum >= 360) {
    cpu.store32(address, static_cast<u32>(sum - 360));
    cpu.charge(1);
    return;
  }
  cpu.store32(address, static_cast<u32>(sum));
}

}  // namespace

// Capture: 240 page rows of 640 bytes into 1024-byte texture rows with 384 zero bytes behind
// each, 17 zero rows, the state words and every object's start pose.
VT_ROUTINE(rotation_capture, 0x88020ea0, 0x88021048) {
  push_frame(24, {ra, v1, a0, a1, a2, a3});
  u32 src = ram32(kDrawPage);
  u32 dst = ram32(kRotationTexturePointer);
  charge(8);
  for (u32 row = 0; row < 240; ++row) {
    at_pc(0x88020ed8);
    kit::run_spans(*this, 80, 6, 0x88020eec,
                   [&](u32 first, u32 n) { copy<u64>(dst + 8 * first, src + 8 * first, n); });
    src += kPageRowBytes;
    dst += kPageRowBytes;
    charge(1);
    at_pc(0x88020ef8);
    kit::run_spans(*this, 48, 4, 0x88020f00, [&](u32 first, u32 n) { fill<u64>(dst + 8 * first, 0, n); });
    dst += kTextureRowBytes - kPageRowBytes;
    charge(3);
    if (row + 1 < 240) {
      flush();
      check(0x88020f0c);
      charge(1);
    }
  }
  charge(2);
  for (u32 row = 0; row < 17; ++row) {
    at_pc(0x88020f1c);
    kit::run_spans(*this, 128, 4, 0x88020f24, [&](u32 first, u32 n) { fill<u64>(dst + 8 * first, 0, n); });
    dst += kTextureRowBytes;
    charge(3);
    if (row + 1 < 17) {
      flush();
      check(0x88020f30);
      charge(1);
    }
  }

  ram8(kRotationDrawSuppress, 0);
  ram32(kRotationEffectActive, 1);
  ram32(kRotationEffectFrame, 0);
  ram32(kRotationEffectMode, r(s4));
  set_pose(*this, kRotationPrimaryObject, 0, -125, kStartZ, 0, 270, 0, 0x88020f38);
  set_pose(*this, kRotationSecondaryObject, 0, 0, kStartZ, 0, 0, 0, 0x88020f38);
  u32 count = ram32(kRotationPieceCount);
  u32 list = kRotationPieceList;
  charge(36);
  for (;;) {
    const u32 shard = load32(list, 0x88020fc8);
    const s32 rest_x = load_s32(shard + RotationObject::kRestX);
    const s32 rest_y = load_s32(shard + RotationObject::kRestY);
    set_pose(*this, shard, rest_x, rest_y, kStartZ, 0, 0, 0, 0x88020fc8);
    list += 4;
    count -= 1;
    charge(12);
    if (count == 0) break;
    flush();
    check(0x88020ff0);
  }

  pop_frame(24, {ra, v1, a0, a1, a2, a3});
  set(at, 0x88040000);
  charge(1);
  return ret();
}
VT_ENTRY(88020ea0, rotation_capture)

namespace {

struct RotationTransform final : kit::Routine<0x88021588, 0x880218c0> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // The cosine and sine of the pose angle at `address` as 16.16 integers; false when a call did
  // not come back.
  bool trig(u32 address, Reg cos_reg, Reg sin_reg, u32 cos_return, u32 sin_return, u32 before);
};

bool RotationTransform::trig(u32 address, Reg cos_reg, Reg sin_reg, u32 cos_return, u32 sin_return,
                             u32 before) {
  set(t9, load32(address, cos_return - 8 * 4));
  mtc1(t9, f12);
  cvt_s_w(f12, f12);
  div_s(f12, f12, f20);
  mul_s(f12, f12, f21);
  mov_s(f23, f12);
  charge(before);
  if (!call(func_88019d50, cos_return)) return false;
  mul_s(f0, f0, f22);
  cvt_w_s(f0, f0);
  mfc1(cos_reg, f0);
  mov_s(f12, f23);
  if (sin_reg == t1) move(t2, t0);  // the sine changes t0
  charge(6);
  if (!call(func_88019e1c, sin_return)) return false;
  if (sin_reg == t1) move(t0, t2);
  mul_s(f0, f0, f22);
  cvt_w_s(f0, f0);
  mfc1(sin_reg, f0);
  return true;
}

// Rotates (roll, pitch, yaw), translates and projects every vertex of the object at v1 into
// rotation_projected_vertices; the forward vector rotated into rotation_forward_vector.
kit::Exit RotationTransform::run() {
  push_frame(8, {ra, v1});
  lwc1(f20, kRotationAngleDivisor);
  lwc1(f21, kRotationAngleMultiplier);
  lwc1(f22, kRotationTrigScale);
  const u32 object = r(v1);
  if (!trig(object + RotationObject::kYaw, a0, a1, 0x880215c4, 0x880215dc, 12)) return in_turn();
  if (!trig(object + RotationObject::kPitch, a2, a3, 0x88021600, 0x88021618, 9)) return in_turn();
  if (!trig(object + RotationObject::kRoll, t0, t1, 0x8802163c, 0x88021654, 9)) return in_turn();
  const u32 cy = r(a0), sy = r(a1), cp = r(a2), sp_ = r(a3), cr = r(t0), sr = r(t1);

  set(s0, kRotationProjectedVertices);
  set(s1, load32(object + RotationObject::kVertexCount, 0x88021660));
  set(s2, load32(object + RotationObject::kVertices));
  set(s5, load32(object + RotationObject::kPosX));
  set(s6, load32(object + RotationObject::kPosY));
  set(s7, load32(object + RotationObject::kPosZ));
  set(s3, 160);
  set(s4, 120);
  set(fp, 1);
  charge(13);

  // Roll, then pitch, then yaw: (x3, y2, z3).
  const auto turn = [&](u32 x, u32 y, u32 z) {
    const Pair roll = rotate(x, y, cr, sr);
    const Pair pitch = rotate(roll.second, z, cp, sp_);
    const Pair yaw = rotate(roll.first, pitch.second, cy, sy);
    set(t3, yaw.first);
    set(t4, pitch.first);
    set(t5, yaw.second);
  };
  for (;;) {
    const u32 vertex = r(s2);
    const u32 x = load32(vertex, 0x88021688);
    const u32 y = load32(vertex + 4);
    const u32 z = load32(vertex + 8);
    turn(x, y, z);
    set(t3, r(t3) + r(s5));
    set(t4, r(t4) + r(s6));
    set(t5, r(t5) + r(s7));
    charge(59);
    if (s(t5) >= s(fp)) {
      set(t6, r(t3) * 160);
      div(t6, t5);
      mflo(t6);
      set(t6, r(t6) + 160);
      set(t7, r(t4) * 160);
      div(t7, t5);
      mflo(t7);
      set(t7, 120 - r(t7));
      store32(r(s0), r(t6), 0x88021790);
      store32(r(s0) + 4, r(t7));
      charge(18);
    }
    set(s2, r(s2) + 12);
    set(s0, r(s0) + 12);
    set(s1, r(s1) - 1);
    charge(4);
    if (r(s1) == 0) break;
    flush();
    check(0x880217c4);
  }

  const u32 forward = r(s2);
  const u32 x = load32(forward, 0x880217cc);
  const u32 y = load32(forward + 4);
  const u32 z = load32(forward + 8);
  turn(x, y, z);
  ram32(kRotationForwardVector + 8, r(t5));
  ram32(kRotationForwardVector + 4, r(t4));
  ram32(kRotationForwardVector, r(t3));
  charge(57);
  return pop_frame_and_return(8, {ra, v1});
}

}  // namespace

VT_ENTRY(88021588, RotationTransform)

// Walks the faces of the object at v1: those whose projected corners turn clockwise on the
// screen (negative cross product) are drawn, flat (kind 0) or textured from rotation_texture
// (any kind but 2); the records are 24, 32 (kind 2) or 44 bytes.
VT_ROUTINE(rotation_faces, 0x880218c0, 0x88021ab0) {
  set64(s0, ram8(kRotationDrawSuppress));
  push_frame(8, {ra, v1});
  charge(3);
  if (r(s0) != 0) {
    charge(1);
    return pop_frame_and_return(8, {ra, v1});
  }
  const u32 object = r(v1);
  set(s2, kRotationProjectedVertices);
  set(s0, load32(object + RotationObject::kFaces, 0x880218d8));
  set(s1, load32(object + RotationObject::kFaceCount));
  charge(4);
  for (;;) {
    const u32 face = r(s0);
    set(s4, r(s2) + 12 * load32(face + RotationFace::kVertex0, 0x880218e8));
    set(s5, r(s2) + 12 * load32(face + RotationFace::kVertex1));
    set(s6, r(s2) + 12 * load32(face + RotationFace::kVertex2));
    set(a0, load32(r(s4)));
    set(a1, load32(r(s4) + 4));
    set(a2, load32(r(s5)));
    set(a3, load32(r(s5) + 4));
    set(t0, load32(r(s6)));
    set(t1, load32(r(s6) + 4));
    set(t2, (r(a2) - r(a0)) * (r(t1) - r(a1)));
    set(t3, (r(a3) - r(a1)) * (r(t0) - r(a0)));
    set(t2, r(t2) - r(t3));
    const u32 kind = load32(face + RotationFace::kKind);
    set(t4, kind);
    charge(34);
    const u32 length = kind == 0 ? 24 : kind == 2 ? 32 : 44;
    if (s(t2) >= 0) {
      charge(kind == 0 ? 5 : 7);
    } else if (kind == 0) {
      charge(3);
      set(v1, load32(face + RotationFace::kColour));
      set(v0, ram32(kDrawPage));
      charge(10);
      if (!call(func_8801a280, 0x88021a28)) return in_turn();
      charge(2);
    } else if (kind == 2) {
      charge(6);
    } else {
      charge(5);
      set(t2, load32(face + RotationFace::kTexels, 0x880219a0));
      set(t3, load32(face + RotationFace::kTexels + 4));
      set(t4, load32(face + RotationFace::kTexels + 8));
      set(t5, load32(face + RotationFace::kTexels + 12));
      set(t6, load32(face + RotationFace::kTexels + 16));
      set(t7, load32(face + RotationFace::kTexels + 20));
      set(v0, ram32(kDrawPage));
      set(gp, ram32(kRotationTexturePointer));
      set(fp, 10);
      charge(18);
      if (!call(func_8801b164, 0x880219f8)) return in_turn();
      charge(2);
    }
    set(s0, r(s0) + length);
    set(s1, r(s1) - 1);
    charge(3);
    if (r(s1) == 0) break;
    flush();
    check(0x88021a38);
  }
  charge(1);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(880218c0, rotation_faces)

namespace {

// Transform and draw of the object at v1, with the two calls' return addresses.
bool draw_object(kit::Cpu& cpu, u32 transform_return, u32 draw_return) {
  if (!cpu.call(func_88021588, transform_return)) return false;
  cpu.charge(2);
  return cpu.call(func_880218c0, draw_return);
}

}  // namespace

// One frame of the effect: the mode's object(s) drawn, then moved; the frame counted and, after
// the mode's last frame, the effect ended.
VT_ROUTINE(rotation_driver, 0x88021048, 0x88021588) {
  set(v1, ram32(kRotationEffectMode));
  push_frame(8, {ra});
  charge(4);
  const s32 mode = s(v1);
  s32 frames = 0;
  // The cycles of the effect's end before the frame's ra is reloaded.
  u32 end_cost = 8;
  if (mode == 0) {
    set(v1, kRotationPrimaryObject);
    charge(5);
    if (!draw_object(*this, 0x880210c0, 0x880210c8)) return in_turn();
    const u32 key = kRotationKeyframes + 8 * ram32(kRotationEffectFrame);
    const u32 speed = load_s16(key + RotationKeyframe::kSpeed, 0x880210c8);
    const u32 object = kRotationPrimaryObject;
    for (u32 k = 0; k < 3; ++k) {
      const u32 step = static_cast<u32>(static_cast<s32>(load32(kRotationForwardVector + 4 * k) * speed) >> 10);
      const u32 word = object + RotationObject::kPosX + 4 * k;
      store32(word, load32(word) + step);
    }
    store32(object + RotationObject::kYaw, load_s16(key + RotationKeyframe::kYaw));
    store32(object + RotationObject::kPitch, load_s16(key + RotationKeyframe::kPitch));
    store32(object + RotationObject::kRoll, load_s16(key + RotationKeyframe::kRoll));
    charge(47);
    frames = ram_s32(kRotationKeyframeCount);
  } else if (mode == 2) {
    set(v1, kRotationSecondaryObject);
    charge(11);
    if (!draw_object(*this, 0x88021278, 0x88021280)) return in_turn();
    const u32 object = kRotationSecondaryObject;
    store32(object + RotationObject::kPosZ, load32(object + RotationObject::kPosZ, 0x88021280) + 4);
    store32(object + RotationObject::kPosX, load32(object + RotationObject::kPosX) + 12);
    charge(15);
    add_angle(*this, object + RotationObject::kRoll, 4);
    charge(6);
    add_angle(*this, object + RotationObject::kPitch, 4);
    charge(4);
    frames = 55;
  } else if (mode == 3) {
    charge(11);
    set(a0, kRotationPieceList);
    set(a1, ram32(kRotationPieceCount));
    set(t2, kRotationPieceVelocities);
    charge(6);
    for (;;) {
      push_frame(16, {ra, a0, a1, t2});
      set(v1, load32(r(a0), 0x88021350));
      charge(2);
      if (!draw_object(*this, 0x88021360, 0x88021368)) return in_turn();
      at_pc(0x88021368);
      pop_frame(16, {ra, a0, a1, t2});
      const u32 shard = r(v1);
      const u32 velocity = r(t2);
      for (u32 k = 0; k < 3; ++k) {
        const u32 word = shard + RotationObject::kPosX + 4 * k;
        store32(word, load32(word) + load32(velocity + RotationVelocity::kStep + 4 * k));
      }
      charge(18);
      add_angle(*this, shard + RotationObject::kRoll, load32(velocity + RotationVelocity::kRollStep));
      charge(7);
      add_angle(*this, shard + RotationObject::kPitch, load32(velocity + RotationVelocity::kPitchStep));
      charge(7);
      add_angle(*this, shard + RotationObject::kYaw, load32(velocity + RotationVelocity::kYawStep));
      set(a0, r(a0) + 4);
      set(t2, r(t2) + 24);
      set(a1, r(a1) - 1);
      charge(5);
      if (r(a1) == 0) break;
      flush();
      check(0x88021414);
    }
    charge(6);
    frames = 100;
    end_cost = 4;
  } else {
    // The shell starts no other mode: nothing is drawn and the frame stays.
    charge(8);
    return pop_frame_and_return(8, {ra});
  }

  const s32 next = ram_s32(kRotationEffectFrame) + 1;
  if (next < frames) {
    ram32(kRotationEffectFrame, static_cast<u32>(next));
    charge(2);
  } else {
    ram32(kRotationEffectFrame, 0);
    ram32(kRotationEffectActive, 0);
    charge(end_cost);
  }
  return pop_frame_and_return(8, {ra});
}
VT_ENTRY(88021048, rotation_driver)

}  // namespace vt::gen
