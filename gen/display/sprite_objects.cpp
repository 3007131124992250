// The sprite objects of the scenes: their set-up and reset, the per-frame update in the
// key-point mode (circling a centre that glides between key points) and in the launch mode
// (turning on the spot, then shooting off along the turning circle), and the projection of
// every object into two world-space vertices for the view transform.
#include <bit>

#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

// (radius, 0) rotated by `angle` through the rotation routine, which returns to `return_point`;
// the result in a3, t0. False when the guest did not come back.
bool rotate(kit::Cpu& cpu, u32 radius, u32 angle, u32 return_point) {
  cpu.set(a3, radius);
  cpu.set(t0, 0);
  cpu.set(t1, angle);
  return cpu.call(func_8800c470, return_point);
}

// One step towards the key point: the difference over 32, at most 1000 either way.
s32 glide(kit::Cpu& cpu, s32 from, s32 to) {
  s32 step = static_cast<s32>(static_cast<u32>(to) - static_cast<u32>(from)) >> 5;
  if (step >= 1000) {
    step = 1000;
    cpu.charge(1);
  } else if (step < -999) {
    step = -1000;
    cpu.charge(1);
  }
  return static_cast<s32>(static_cast<u32>(from) + static_cast<u32>(step));
}

}  // namespace

// ---- Set-up -------------------------------------------------------------------------------

// Reset: every object of the current list gets its pair of result vertices and its height.
VT_ROUTINE(sprite_reset, 0x88019c3c, 0x88019cbc) {
  charge(4);
  if (ram32(kSpriteObjectMode) == 0) {
    charge(2);
    return ret();
  }
  set(v1, ram32(kSpriteBaseHeight) + 0x4ccc);
  set(a1, ram32(kVertexArrayPointer) + 12 * ram32(kSpriteVertexBase));
  ram32(kSpriteKeyIndex, 0);
  ram32(kSpriteSpareWord, 0);
  set(a0, ram32(kSpriteListPointer));
  set(a2, load32(r(a0), 0x88019c84));
  charge(17);
  for (;;) {
    addiu(a0, a0, 4);
    set(t0, load32(r(a0), 0x88019c8c));
    store32(r(t0) + kSpriteVertexPair, r(a1));
    addiu(a1, a1, 24);
    store32(r(t0) + kSpriteHeight, r(v1));
    addiu(a2, a2, -1);
    charge(7);
    flush();
    if (r64(a2) == 0) break;
    check(0x88019ca4);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88019c3c, sprite_reset)

// Initialisation: a0 = 0 the launch mode and its list, else the key-point mode and its list;
// the vertex arrays and heights, then the reset.
VT_ROUTINE(sprite_init, 0x88019b94, 0x88019c3c) {
  push_frame(8, {ra}, 0x88019b98);
  const bool launch = r64(a0) == 0;
  charge(2);
  ram32(kSpriteObjectMode, launch ? 2 : 1);
  ram32(kSpriteListPointer, launch ? kSpriteObjectListLaunch : kSpriteObjectListKeys);
  charge(6);
  ram32(kSpriteVertexBase, 0);
  ram32(kVertexSourcePointer, kSpriteVertexSource);
  ram32(kVertexArrayPointer, kSpriteVertexResult);
  ram32(kSpriteInnerHalfSize, 0);
  ram32(kSpriteInnerHeight, 0x40400000);
  ram32(kSpriteBaseHeight, 0x30000);
  charge(14);
  if (!call(func_88019c3c, 0x88019c2c)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88019c2c);
}
VT_ENTRY(88019b94, sprite_init)

// ---- Update -------------------------------------------------------------------------------
namespace {

constexpr u32 kKeyLoopEdge = 0x88019638;
constexpr u32 kLaunchLoopEdge = 0x88019908;

struct SpriteUpdate final : kit::Routine<0x880194e0, 0x8801993c> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  bool key_points();
  bool launches();
  bool launch(u32 object, s32 heading);
};

kit::Exit SpriteUpdate::run() {
  push_frame(8, {ra}, 0x880194e4);
  const u32 mode = ram32(kSpriteObjectMode);
  charge(4);
  if (mode == 0) return pop_frame_and_return(8, {ra}, 0x880194f8);
  charge(3);
  if (mode == 1 ? !key_points() : !launches()) return in_turn();
  return pop_frame_and_return(8, {ra}, mode == 1 ? 0x8801965c : 0x8801992c);
}

// Every object circles on towards the current key point; after 240 frames the next key.
bool SpriteUpdate::key_points() {
  ram8(kSpriteModeFlag, 0);
  const u32 keys = ram32(kSpriteKeyTable);
  const u32 key = kSpriteKeyTable + 4 + 8 * ram32(kSpriteKeyIndex);
  const s32 key_x = load_s32(key, 0x8801952c);
  const s32 key_z = load_s32(key + 4);
  set(a0, ram32(kSpriteListPointer));
  set(a1, load32(r(a0), 0x88019540));
  charge(14);
  for (;;) {
    addiu(a0, a0, 4);
    push_frame(8, {ra, a0}, 0x8801954c);
    const u32 object = load32(r(a0), 0x88019554);
    charge(1);
    store32(object + kSpriteX, static_cast<u32>(glide(*this, load_s32(object + kSpriteX), key_x)));
    charge(11);
    store32(object + kSpriteZ, static_cast<u32>(glide(*this, load_s32(object + kSpriteZ), key_z)));
    charge(11);
    store32(object + kSpriteHeading, (load32(object + kSpriteHeading) + load32(object + kSpriteHeadingStep)) & 255);
    charge(5);
    store32(object + kSpriteSecondAngle,
            (load32(object + kSpriteSecondAngle) + load32(object + kSpriteSecondStep)) & 255);
    charge(5);
    u32 frame = load32(object + kSpriteFrame) + 1;
    if (frame == 40) {
      frame = 0;
      charge(1);
    }
    store32(object + kSpriteFrame, frame);
    charge(6);
    pop_frame(8, {ra, a0}, 0x88019624);
    addiu(a1, a1, -1);
    charge(2);
    flush();
    if (r64(a1) == 0) break;
    check(kKeyLoopEdge);
  }
  u32 timer = ram32(kSpriteKeyTimer) + 1;
  charge(5);
  if (timer >= 240) {
    timer = 0;
    const u32 next = ram32(kSpriteKeyIndex) + 1;
    ram32(kSpriteKeyIndex, next < keys ? next : 0);
    charge(6);
  }
  ram32(kSpriteKeyTimer, timer);
  charge(4);
  return call(func_8801993c, 0x8801965c);
}

// Every object turns, or travels while it is moving; resting objects launch on their chosen
// moments.
bool SpriteUpdate::launches() {
  ram8(kSpriteModeFlag, 1);
  // The camera heading in fortieths of a turn, less a quarter turn.
  set(t0, ram32(kFrameScaleBlock + 0x10));
  set(t1, 1144);
  div(t0, t1);
  mflo(t0);
  addiu(t0, t0, -90);
  set(t1, 40);
  mult(t0, t1);
  mflo(t0);
  set(t1, 360);
  div(t0, t1);
  mflo(t0);
  const s32 view_step = s(t0);
  ram32(kSpriteViewStep, r(t0));
  set(a0, ram32(kSpriteListPointer));
  set(a1, load32(r(a0), 0x880196a4));
  charge(22);
  for (;;) {
    addiu(a0, a0, 4);
    push_frame(8, {ra, a0}, 0x880196b0);
    const u32 object = load32(r(a0), 0x880196b8);
    const bool moving = load32(object + kSpriteMoving) != 0;
    store32(object + kSpriteSecondAngle,
            (load32(object + kSpriteSecondAngle) + load32(object + kSpriteSecondStep)) & 255);
    charge(10);
    if (moving) {
      store32(object + kSpriteX, load32(object + kSpriteX) + load32(object + kSpriteVelocityX));
      store32(object + kSpriteZ, load32(object + kSpriteZ) + load32(object + kSpriteVelocityZ));
      charge(8);
    } else {
      store32(object + kSpriteHeading, (load32(object + kSpriteHeading) + load32(object + kSpriteHeadingStep)) & 255);
      charge(6);
    }

    // The picture for the heading as seen from the camera.
    const s32 heading = load_s32(object + kSpriteHeading);
    set(t0, static_cast<u32>(heading) * 40);
    set(t1, 255);
    div(t0, t1);
    mflo(t0);
    s32 rel = s(t0) - view_step;
    charge(12);
    if (rel < 0) {
      rel += 40;
      charge(1);
    }
    charge(3);
    if (rel >= 41) {
      rel -= 40;
      charge(1);
    }
    const s32 value = load_s8(kSpriteViewTable + static_cast<u32>(rel), 0x8801973c);
    if (!moving) {
      store32(object + kSpriteFrame, static_cast<u32>(2 * value));
      charge(9);
    } else if (value == 0) {
      u32 counter = load32(object + kSpriteAnimCounter) + 1;
      if (counter == 20) {
        counter = 0;
        charge(1);
      }
      store32(object + kSpriteAnimCounter, counter);
      store32(object + kSpriteFrame, 2 * counter + 82);
      charge(18);
    } else {
      store32(object + kSpriteAnimCounter, 0);
      store32(object + kSpriteFrame, static_cast<u32>(2 * value));
      charge(11);
    }

    const s32 countdown = static_cast<s32>(load32(object + kSpriteCountdown) - 1);
    store32(object + kSpriteCountdown, static_cast<u32>(countdown));
    charge(4);
    if (moving) {
      charge(2);
      if (countdown <= 0) {
        store32(object + kSpriteMoving, 0);
        store32(object + kSpriteCountdown, load32(object + kSpriteRestTime));
        charge(3);
      }
    } else {
      // Whether this resting object launches now.
      bool go = false;
      bool test_quadrant = false;
      charge(3);
      if (countdown < 51) {
        charge(3);
        if (countdown < 25) {
          test_quadrant = true;
        } else {
          charge(3);
          go = value == 0;
          test_quadrant = !go;
        }
      }
      if (test_quadrant) {
        const s32 x = load_s32(object + kSpriteX);
        const s32 z = load_s32(object + kSpriteZ);
        charge(6);
        s32 low;
        if (x >= 0) {
          low = z >= 0 ? 0 : 64;
          charge(z >= 0 ? 8 : 9);
        } else {
          low = z < 0 ? 128 : 192;
          charge(z < 0 ? 8 : 9);
        }
        const s32 high = low == 192 ? 255 : low + 64;
        charge(4);
        if (heading >= low) {
          charge(2);
          go = heading <= high;
        }
      }
      if (go && !launch(object, heading)) return false;
    }

    pop_frame(8, {ra, a0}, 0x880198f8);
    addiu(a1, a1, -1);
    charge(3);
    flush();
    if (r64(a1) == 0) break;
    check(kLaunchLoopEdge);
  }
  charge(2);
  return call(func_8801993c, 0x8801992c);
}

// The launch: a velocity along the chord of the turning circle from this heading to the next,
// for 150 frames in game mode 5 and 60 in the others.
bool SpriteUpdate::launch(u32 object, s32 heading) {
  const u32 radius = load32(object + kSpriteFirstRadius);
  charge(7);
  if (!rotate(*this, radius, static_cast<u32>(heading), 0x88019890)) return false;
  set(t4, r(a3));
  set(t5, r(t0));
  const u32 next = (static_cast<u32>(heading) + load32(object + kSpriteHeadingStep, 0x88019890)) & 255;
  charge(8);
  if (!rotate(*this, load32(object + kSpriteFirstRadius), next, 0x880198b4)) return false;
  store32(object + kSpriteVelocityX, (r(a3) << 8) - (r(t4) << 8), 0x880198b4);
  store32(object + kSpriteVelocityZ, (r(t0) << 8) - (r(t5) << 8));
  store32(object + kSpriteMoving, 1);
  lb(s4, kGameMode);
  const bool mode5 = s64_(s4) == 5;
  store32(object + kSpriteCountdown, mode5 ? 150 : 60);
  charge(mode5 ? 15 : 14);
  return true;
}

}  // namespace

VT_ENTRY(880194e0, SpriteUpdate)

// ---- Projection ---------------------------------------------------------------------------
namespace {

constexpr u32 kFloatOne = 0x3f800000;

struct SpriteProjection final : kit::Routine<0x8801993c, 0x88019b88> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // float(a) + float(b) into f0.
  float sum(s32 a, s32 b) {
    set_fs(f0, static_cast<float>(a));
    set_fs(f1, static_cast<float>(b));
    add_s(f0, f0, f1);
    return fs(f0);
  }
  // v / K into f2, stored at both vertices' coordinate `offset`; the integer conversion of v
  // less the camera centre `centre`, over 8192.
  s32 place(u32 out, u32 offset, float v, float k, s32 centre) {
    set_fs(f2, v);
    set_fs(f3, k);
    div_s(f2, f2, f3);
    store32(out + offset, fw(f2));
    store32(out + 12 + offset, fw(f2));
    cvt_w_s(f4, f0);
    return static_cast<s32>(fw(f4) - static_cast<u32>(centre)) >> 13;
  }
};

// Two vertices per object of the current list: A with the proximity height, B at the floor
// height, both at the object's position plus its turning-circle offset, over the divisor.
kit::Exit SpriteProjection::run() {
  push_frame(8, {ra}, 0x88019940);
  const u32 base = ram32(kSpriteVertexBase);
  set(a0, ram32(kSpriteListPointer));
  set(a1, load32(r(a0), 0x88019954));
  ram32(kPointCount, base + 2 * r(a1));
  set(a2, ram32(kVertexSourcePointer) + 12 * base);
  set(s0, static_cast<u32>(static_cast<s32>(ram32(kCameraPositionA) + ram32(kCameraPositionB)) >> 1));
  set(s1, static_cast<u32>(static_cast<s32>(ram32(kCameraPositionA + 8) + ram32(kCameraPositionB + 4)) >> 1));
  set(s2, ram32(kCameraPositionB + 4));
  lwc1(f6, kSpriteWorldDivisor);
  charge(22);
  for (;;) {
    addiu(a0, a0, 4);
    push_frame(8, {ra, a0}, 0x880199c4);
    set(v1, load32(r(a0), 0x880199cc));
    const u32 object = r(v1);
    charge(7);
    if (!rotate(*this, load32(object + kSpriteFirstRadius), load32(object + kSpriteHeading), 0x880199e0)) {
      return in_turn();
    }
    const s32 ox = static_cast<s32>(r(a3) << 8);
    s32 oz = static_cast<s32>(r(t0) << 8);
    lb(s4, kGameMode);
    charge(7);
    if (s64_(s4) == 5) {
      oz = static_cast<s32>(static_cast<u32>(oz) + 500000);
      charge(3);
    }
    set(t3, static_cast<u32>(ox));
    charge(5);
    if (!rotate(*this, load32(object + kSpriteSecondRadius), load32(object + kSpriteSecondAngle), 0x88019a24)) {
      return in_turn();
    }
    const s32 oy = static_cast<s32>(r(a3) << 8);
    const u32 out = r(a2);
    const float k = fs(f6);
    const s32 dx = place(out, 0, sum(load_s32(object + kSpriteX, 0x88019a28), ox), k, s(s0));
    const float fy = sum(load_s32(object + kSpriteHeight), oy);
    set_fs(f5, fy);
    const s32 dz = place(out, 8, sum(load_s32(object + kSpriteZ), oz), k, s(s1));
    s32 d = static_cast<s32>(static_cast<u32>(dx) * static_cast<u32>(dx) + static_cast<u32>(dz) * static_cast<u32>(dz));
    set(t0, static_cast<u32>(d));
    charge(36);
    charge(3);
    if (ram8(kSpriteModeFlag) != 0) {
      d = 100;
      charge(1);
    }
    charge(3);
    if (d > 500) {
      d = 500;
      charge(1);
    }

    // A's height: the proximity term and the object's height, over the divisor.
    set_fs(f0, static_cast<float>(500 - d));
    set_fs(f1, 500.0f);
    div_s(f0, f0, f1);
    lwc1(f1, kSpriteHeightFactor);
    mul_s(f0, f1, f0);
    add_s(f0, f0, f5);
    div_s(f0, f0, f6);
    store32(out + 4, fw(f0));
    charge(14);

    // B's height: the inner height inside the square about the origin, else 1.0.
    lwc1(f1, kSpriteInnerHalfSize);
    set_fw(f2, load32(out + 0));
    abs_s(f2, f2);
    c_olt_s(f2, f1);
    charge(7);
    u32 floor = kFloatOne;
    if (bc1t()) {
      set_fw(f2, load32(out + 8));
      abs_s(f2, f2);
      c_olt_s(f2, f1);
      charge(5);
      if (bc1t()) floor = ram32(kSpriteInnerHeight);
      charge(4);
    } else {
      charge(6);
    }
    store32(out + 16, floor);

    pop_frame(8, {ra, a0}, 0x88019b58);
    addiu(a2, a2, 24);
    addiu(a1, a1, -1);
    charge(4);
    flush();
    if (r64(a1) == 0) break;
    check(0x88019b68);
  }
  set(v0, kFrameScaleBlock);
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x88019b70);
}

}  // namespace

VT_ENTRY(8801993c, SpriteProjection)

}  // namespace vt::gen
