// The camera of the 3D scene: the per-frame update that turns the fighters' tracked points into
// the view parameters (target, height, distance, pitch) with its ring-out focus, the heading
// taken from the fighters and the rate-limited yaw that follows it, the side flag, the angle
// wrap and coarse arctangent they use, the camera constants with the proximity term of the
// pitch, the lateral offset of the eye and the conversions of the projected fighter points.
#include "gen/guest.h"
#include "gen/scene/frame.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {


constexpr u32 kTurn = 0x6487e;  // one turn in 16.16 radians
constexpr s32 kHalfTurn = 0x3243f;
constexpr u32 kViewPitchCosine = kViewTransform + 0x14;
constexpr u32 kTrackedX1 = kCameraPositionA;
constexpr u32 kTrackedX2 = kCameraPositionB;

s32 s32_of(u32 word) { return static_cast<s32>(word); }
u32 word_of(s32 value) { return static_cast<u32>(value); }

// t0 brought into one turn, t1 = 0x6487e: a value of 0 or below has a turn added until it is
// not negative (so 0 becomes a whole turn), a value of a turn or more has one subtracted until
// it is below. The loops' heads are service points.
void wrap_turn(kit::Cpu& cpu, u32 add_head, u32 sub_head) {
  cpu.set(t1, kTurn);
  cpu.charge(4);
  if (cpu.s(t0) <= 0) {
    for (;;) {
      cpu.addu(t0, t0, t1);
      cpu.charge(3);
      cpu.flush();
      if (cpu.s(t0) >= 0) break;
      cpu.check(add_head);
    }
    return;
  }
  for (;;) {
    cpu.slt(at, t0, t1);
    cpu.charge(3);
    if (cpu.r(at) != 0) break;
    cpu.subu(t0, t0, t1);
    cpu.charge(1);
    cpu.flush();
    cpu.check(sub_head);
  }
}

// An angle difference brought into (-half turn - 1, half turn + 1]: below -205886 a turn is
// added, from 205888 on one is subtracted.
s32 wrap_difference(kit::Cpu& cpu, s32 d) {
  cpu.charge(4);
  if (d < -205886) {
    cpu.charge(1);
    return d + static_cast<s32>(kTurn);
  }
  cpu.charge(2);
  if (d >= 205888) {
    cpu.charge(1);
    return d - static_cast<s32>(kTurn);
  }
  return d;
}

// `x` made non-negative into `rd` by the trapping subtraction at `pc`.
void absolute(kit::Cpu& cpu, Reg rd, Reg x, u32 pc) {
  cpu.move(rd, x);
  cpu.charge(2);
  if (cpu.s(x) < 0) {
    cpu.at_pc(pc);
    cpu.sub(rd, zero, x);
    cpu.charge(1);
  }
}

}  // namespace

// ---- Camera value conversions ----------------------------------------------------------------

// The fighters' scene positions P and Q in 16.16 and the integer parts of their screen points.
VT_ROUTINE(tracked_points, 0x88017214, 0x88017324) {
  set(at, 0x47800000);
  mtc1(at, f26);
  set_fw(f20, ram32(kWorldPoints));
  set_fw(f21, ram32(kWorldPoints + 4));
  set_fw(f22, ram32(kWorldPoints + 8));
  set_fw(f23, ram32(kWorldPoints + 12));
  set_fw(f24, ram32(kWorldPoints + 16));
  set_fw(f25, ram32(kWorldPoints + 20));
  // Each coordinate times 65536 to a word: P into a0..a2, Q into a3, t0, t1.
  constexpr Fpr kCoordinates[] = {f20, f21, f22, f23, f24, f25};
  constexpr Reg kWords[] = {a0, a1, a2, a3, t0, t1};
  for (u32 i = 0; i < 6; ++i) {
    mul_s(kCoordinates[i], kCoordinates[i], f26);
    cvt_w_s(kCoordinates[i], kCoordinates[i]);
    mfc1(kWords[i], kCoordinates[i]);
  }
  // The screen points: x and y to their integer parts, the scales as they are.
  set(t2, kScreenPoints);
  set(t3, kScreenPoints + 12);
  set(t4, ram32(kScreenPoints));
  set(t5, ram32(kScreenPoints + 4));
  set(t6, ram32(kScreenPoints + 8));
  set(t7, ram32(kScreenPoints + 12));
  set(s0, ram32(kScreenPoints + 16));
  set(s1, ram32(kScreenPoints + 20));
  sra(t4, t4, 16);
  sra(t5, t5, 16);
  sra(t7, t7, 16);
  sra(s0, s0, 16);
  ram32(kTrackedX1, r(a0));
  ram32(kTrackedY1, r(a1));
  ram32(kTrackedZ1, r(a2));
  ram32(kTrackedX2, r(a3));
  ram32(kTrackedY2, r(t0));
  ram32(kTrackedZ2, r(t1));
  ram32(kTrackedScreen, r(t4));
  ram32(kTrackedScreen + 4, r(t5));
  ram32(kTrackedW1, r(t6));
  ram32(kTrackedScreen + 8, r(t7));
  ram32(kTrackedScreen + 12, r(s0));
  ram32(kTrackedW2, r(s1));
  set(at, 0x88090000);
  charge(68);
  return ret();
}
VT_ENTRY(88017214, tracked_points)

// The viewing distance the fighters need: the largest of their vertical spread (P.y - Q.y)
// times the spread factor with its sign dropped, fighter_distance and 60304.
VT_ROUTINE(distance_requirement, 0x880171a0, 0x88017214) {
  set_fw(f20, ram32(kWorldPoints + 4));
  set_fw(f21, ram32(kWorldPoints + 16));
  set_fw(f26, ram32(kCameraSpreadFactor));
  sub_s(f20, f20, f21);
  mul_s(f20, f20, f26);
  cvt_w_s(f20, f20);
  mfc1(a0, f20);
  charge(14);
  if (s(a0) < 0) {
    at_pc(0x880171d8);
    sub(a0, zero, a0);
    charge(1);
  }
  set(a1, ram32(kFighterDistance));
  slt(at, a0, a1);
  charge(4);
  if (r(at) != 0) {
    move(a0, a1);
    charge(1);
  }
  set(at, 0xeb90);
  slt(at, a0, at);
  charge(4);
  if (r(at) != 0) {
    set(a0, 0xeb90);
    charge(1);
  }
  set(at, 0x88090000);
  ram32(kCameraDistanceTarget, r(a0));
  charge(4);
  return ret();
}
VT_ENTRY(880171a0, distance_requirement)

// ---- Angle arithmetic ------------------------------------------------------------------------

// Coarse arctangent of a0 / v1 (a0 not negative): a1 = 0 below a ratio of 1/2, pi/4 below 2,
// pi/2 from 2 on, by the unsigned quotient of a0 << 2 (its top bits lost) taken as signed. A
// divisor of 0 leaves HI and LO, and so the previous quotient.
VT_ROUTINE(coarse_arctangent, 0x880176b4, 0x880176f0) {
  sll(a0, a0, 2);
  divu(a0, v1);
  mflo(a1);
  slti(at, a1, 2);
  charge(5);
  if (r(at) != 0) {
    set(a1, 0);
    charge(3);
    return ret();
  }
  slti(at, a1, 8);
  charge(2);
  set(a1, r(at) != 0 ? 0xc910 : 0x19220);
  charge(r(at) != 0 ? 3 : 4);
  return ret();
}
VT_ENTRY(880176b4, coarse_arctangent)

// camera_yaw brought into one turn as camera_yaw_wrapped (camera_yaw itself is never reduced).
VT_ROUTINE(yaw_wrap, 0x8801714c, 0x880171a0) {
  set(t0, ram32(kCameraYaw));
  charge(2);
  wrap_turn(*this, 0x88017168, 0x8801718c);
  set(at, 0x88090000);
  ram32(kCameraYawWrapped, r(t0));
  charge(4);
  return ret();
}
VT_ENTRY(8801714c, yaw_wrap)

// ---- Camera constants and the proximity term -------------------------------------------------

// C0..C7 and 1.0 into f25, f24, f23, f20, f21, f22, f26, f28 and f27; the squared distance d2 of
// the eye from the nearest proximity point into camera_proximity, and a0 = f0 = the word of
// ((1 / (d2 + 1)) * C1 + C0) * C5.
VT_ROUTINE(camera_constants, 0x88016e24, 0x88016ef8) {
  set_fw(f25, ram32(kCameraConstants));
  set_fw(f24, ram32(kCameraConstants + 4));
  set_fw(f23, ram32(kCameraConstants + 8));
  set_fw(f20, ram32(kCameraConstants + 12));
  set_fw(f21, ram32(kCameraConstants + 16));
  set_fw(f22, ram32(kCameraConstants + 20));
  set_fw(f26, ram32(kCameraConstants + 24));
  set_fw(f28, ram32(kCameraConstants + 28));
  set(at, 0x3f800000);
  mtc1(at, f27);
  // x, z (their magnitudes) and y of the eye, the corner offset and the reference level.
  set_fw(f0, ram32(kViewTransform));
  abs_s(f0, f0);
  set_fw(f1, ram32(kViewTransform + 8));
  abs_s(f1, f1);
  set_fw(f2, ram32(kViewTransform + 4));
  set_fw(f3, ram32(kSceneCornerOffsetF));
  charge(34);
  push_frame(8, {ra}, 0x88016eb0);
  // d2 = (z - c)^2 + ((x - c)^2 + (y - h)^2).
  sub_s(f0, f0, f3);
  mul_s(f0, f0, f0);
  sub_s(f1, f1, f3);
  mul_s(f1, f1, f1);
  set_fw(f3, ram32(kSpriteInnerHeight));
  sub_s(f2, f2, f3);
  mul_s(f2, f2, f2);
  add_s(f0, f0, f2);
  add_s(f0, f1, f0);
  ram32(kCameraProximity, fw(f0));
  // r = ((1 / (d2 + 1)) * C1 + C0) * C5.
  add_s(f0, f0, f27);
  div_s(f0, f27, f0);
  mul_s(f0, f0, f24);
  add_s(f0, f0, f25);
  mul_s(f0, f0, f22);
  cvt_w_s(f0, f0);
  mfc1(a0, f0);
  charge(18);
  return pop_frame_and_return(8, {ra}, 0x88016eec);
}
VT_ENTRY(88016e24, camera_constants)

// ---- Heading ---------------------------------------------------------------------------------

// The wanted heading in degrees from the direction of the line from the first fighter to the
// second (plus the flip), taken only when they are more than 8192 apart: a direction 90 degrees
// or more away from camera_heading toggles the flip instead.
VT_ROUTINE(heading_from_fighters, 0x88017388, 0x88017588) {
  constexpr u32 kExit = 0x88017578;
  push_frame(8, {ra}, 0x8801738c);
  set(a0, ram32(kFighterDistance));
  slti(at, a0, 8193);
  charge(3);
  if (r(at) != 0) return pop_frame_and_return(8, {ra}, kExit);
  set(t0, ram32(kTrackedX2) - ram32(kTrackedX1));
  set(t1, ram32(kTrackedZ2) - ram32(kTrackedZ1));
  charge(8);
  if (r(t0) == 0 && r(t1) == 0) {
    charge(2);
    return pop_frame_and_return(8, {ra}, kExit);
  }
  charge(2);
  absolute(*this, t2, t0, 0x88017404);
  absolute(*this, t3, t1, 0x88017414);

  // The degree index: the first tangent threshold above az / ax (16.16, 64-bit division).
  u32 index = 90;
  charge(2);
  if (r(t2) != 0) {
    dsll(t3, t3, 16);
    ddiv(t3, t2);
    mflo(a0);
    set(a1, kCameraTanTable);
    set(a2, 0);
    charge(6);
    for (;;) {
      set(t4, load32(r(a1), 0x88017458));
      slt(at, a0, t4);
      charge(4);
      if (r(at) != 0) break;
      addiu(a2, a2, 1);
      addiu(a1, a1, 4);
      slti(at, a2, 90);
      charge(4);
      flush();
      if (r(at) == 0) break;
      check(0x88017458);
    }
    index = r(a2);
  }
  const s32 i = static_cast<s32>(index);

  // The quadrant, then the flip.
  const bool east = s(t0) >= 0, south = s(t1) >= 0;
  s32 a = east ? (south ? 180 - i : 180 + i) : (south ? i : 360 - i);
  a += s32_of(ram32(kCameraHeadingFlip));
  charge(10);
  if (a >= 360) {
    a -= 360;
    charge(1);
  }

  // The turn it asks for, in degrees.
  s32 turn = a - s32_of(ram32(kCameraHeading));
  charge(7);
  if (turn < -179) {
    turn += 360;
    charge(1);
  } else if (turn >= 181) {
    turn -= 360;
    charge(3);
  }
  set(a3, word_of(turn));
  absolute(*this, t5, a3, 0x88017508);
  charge(2);
  if (s(t5) >= 90) {
    ram32(kCameraHeadingFlip, ram32(kCameraHeadingFlip) == 0 ? 180 : 0);
    charge(5);
    return pop_frame_and_return(8, {ra}, kExit);
  }
  charge(4);
  if (a < 0) {
    a += 360;
    charge(1);
  }
  if (a >= 360) {
    a -= 360;
    charge(1);
  }
  ram32(kCameraHeading, word_of(a));
  charge(2);
  return pop_frame_and_return(8, {ra}, kExit);
}
VT_ENTRY(88017388, heading_from_fighters)

// The yaw turned toward the heading: a target between the heading and its quarter of the turn
// (the pull to the quarter growing with the fighters' distance beyond 0xe000), or during a
// ring-out the diagonal of the quadrant the fighter is in; the rate follows the remaining
// difference by a 16th (a 32nd in a ring-out) and the step applied is at most 6882.
VT_ROUTINE(heading_follow, 0x88016ef8, 0x8801714c) {
  push_frame(8, {ra}, 0x88016f04);
  const s32 h = s32_of(ram32(kCameraHeading));
  const s32 quarter = h < 46 ? 0 : h < 136 ? 90 : h < 226 ? 180 : h < 316 ? 270 : 360;
  charge(10);
  s32 e = s32_of(ram32(kFighterDistance) - 0xe000);
  charge(4);
  if (e < 0) {
    e = 0;
    charge(1);
  }
  // D = 1 / (e / C5 + 1); Q = q / C3 * C4; H = h / C3 * C4; r = ((1 - D) Q + D H) C5.
  set(v1, word_of(e));
  mtc1(v1, f0);
  cvt_s_w(f0, f0);
  div_s(f0, f0, f22);
  add_s(f0, f0, f27);
  div_s(f0, f27, f0);
  set(a0, word_of(quarter));
  mtc1(a0, f1);
  cvt_s_w(f1, f1);
  div_s(f1, f1, f20);
  mul_s(f1, f1, f21);
  set(a1, word_of(h));
  mtc1(a1, f2);
  cvt_s_w(f2, f2);
  div_s(f2, f2, f20);
  mul_s(f2, f2, f21);
  sub_s(f3, f27, f0);
  mul_s(f3, f3, f1);
  mul_s(f2, f0, f2);
  add_s(f3, f3, f2);
  mul_s(f3, f3, f22);
  cvt_w_s(f3, f3);
  mfc1(t0, f3);
  charge(24);
  wrap_turn(*this, 0x88016fe4, 0x88017008);

  // A ring-out: the diagonal of the fighter's quadrant, and a slower rate.
  u32 shift = 4;
  set(a2, ram8(kArenaOutFlag));
  charge(3);
  if (r(a2) != 0) {
    shift = 5;
    const bool first = ram8(kArenaOutIndex) == 0;
    const s32 x = s32_of(first ? ram32(kTrackedX1) : ram32(kTrackedX2));
    const s32 z = s32_of(first ? ram32(kTrackedZ1) : ram32(kTrackedZ2));
    set(t0, x >= 0 ? (z >= 0 ? 0xc90f : 0x25b2f) : (z < 0 ? 0x3ed4d : 0x57f6c));
    charge(12);
  }
  const s32 d = wrap_difference(*this, s(t0) - s32_of(ram32(kCameraYawWrapped)));
  const s32 old_rate = s32_of(ram32(kCameraYawRate));
  const s32 rate = old_rate + (((d >> 5) - old_rate) >> shift);
  ram32(kCameraYawRate, word_of(rate));
  charge(9);
  set(t4, 6882);
  at_pc(0x88017108);
  sub(a3, zero, t4);
  s32 step = rate;
  charge(6);
  if (step > 6882) {
    step = 6882;
    charge(1);
  } else if (step < -6882) {
    step = -6882;
    charge(1);
  }
  ram32(kCameraYaw, ram32(kCameraYaw) + word_of(step));
  charge(4);
  return pop_frame_and_return(8, {ra}, 0x8801713c);
}
VT_ENTRY(88016ef8, heading_follow)

// The side flag: 1 when the direction of the fighters' midpoint from the scene origin (by the
// coarse arctangent, in 16.16 radians) is less than camera_heading, an angle in degrees, after
// the difference is wrapped; 0 with the midpoint on an axis. The cursor is homed in every case.
VT_ROUTINE(side_flag, 0x88017588, 0x880176b4) {
  const s32 mx = s32_of(ram32(kTrackedX1) + ram32(kTrackedX2)) >> 1;
  const s32 mz = s32_of(ram32(kTrackedZ1) + ram32(kTrackedZ2)) >> 1;
  set(t0, word_of(mx));
  set(t1, word_of(mz));
  charge(11);
  push_frame(8, {ra}, 0x880175b8);
  u8 flag = 0;
  charge(2);
  if (mx != 0 && mz != 0) {
    // The arctangent of |mz| / |mx|, by quadrant.
    move(a0, t1);
    move(v1, t0);
    charge(4);
    if (mx > 0 && mz < 0) {
      at_pc(0x880175fc);
      sub(a0, zero, t1);
    } else if (mx < 0 && mz > 0) {
      at_pc(0x88017610);
      sub(v1, zero, t0);
    } else if (mx < 0) {
      at_pc(0x88017618);
      sub(a0, zero, t1);
      at_pc(0x88017630);
      sub(v1, zero, t0);
      charge(1);
    }
    charge(3);
    if (!call(func_880176b4, 0x88017640)) return in_turn();
    const s32 t = s(a1);
    const s32 angle = mx > 0 ? (mz > 0 ? t : static_cast<s32>(kTurn) - t)
                             : (mz > 0 ? kHalfTurn - t : t + kHalfTurn);
    charge(4);
    const s32 d = wrap_difference(*this, angle - s32_of(ram32(kCameraHeading)));
    flag = d < 0 ? 1 : 0;
    charge(3);
  }
  ram8(kCameraSideFlag, flag);
  charge(4);
  if (!call(func_88013504, 0x880176a0)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x880176a0);
}
VT_ENTRY(88017588, side_flag)

// ---- Camera update ---------------------------------------------------------------------------

// The midpoints of the fighters' tracked points: the camera's target x and z and the height.
VT_ROUTINE(midpoints, 0x88017324, 0x88017388) {
  set(a0, ram32(kTrackedX1));
  set(a1, ram32(kTrackedX2));
  addu(a2, a0, a1);
  sra(a2, a2, 1);
  ram32(kCameraTargetX, r(a2));
  set(a0, ram32(kTrackedZ1));
  set(a1, ram32(kTrackedZ2));
  addu(a2, a0, a1);
  sra(a2, a2, 1);
  ram32(kCameraTargetZ, r(a2));
  set(a0, ram32(kTrackedY1));
  set(a1, ram32(kTrackedY2));
  addu(a2, a0, a1);
  sra(a2, a2, 1);
  ram32(kTrackedYMid, r(a2));
  set(at, 0x88090000);
  charge(23);
  return ret();
}
VT_ENTRY(88017324, midpoints)

// The lateral offset of the eye for the panorama scroll: the signed distance of the eye from the
// line through the scene origin along the view direction, in 16.16 divided by 8 (v1 too).
VT_ROUTINE(lateral_offset, 0x880176f0, 0x880177b8) {
  push_frame(8, {ra}, 0x880176f4);
  set_fw(f0, ram32(kViewTransform));       // x
  set_fw(f1, ram32(kViewTransform + 8));   // z
  set_fw(f2, ram32(kViewTransform + 12));  // a
  set_fw(f3, ram32(kViewTransform + 16));  // b
  mul_s(f4, f0, f0);
  mul_s(f5, f1, f1);
  add_s(f4, f4, f5);  // r2
  mul_s(f6, f2, f2);
  mul_s(f7, f3, f3);
  add_s(f6, f6, f7);  // n
  mul_s(f8, f2, f0);
  mul_s(f9, f3, f1);
  sub_s(f8, f8, f9);  // c
  mul_s(f10, f1, f2);
  mul_s(f11, f3, f0);
  add_s(f10, f10, f11);  // p
  mul_s(f12, f10, f10);  // q
  mtc1(zero, f13);
  c_eq_s(f6, f13);
  charge(23);
  if (bc1f()) {
    div_s(f12, f12, f6);
    charge(1);
  }
  sub_s(f16, f4, f12);  // d2
  c_lt_s(f16, f13);
  charge(3);
  if (bc1t()) {
    mov_s(f17, f13);
    charge(2);
  } else {
    sqrt_s(f17, f16);
    charge(2);
  }
  c_lt_s(f8, f13);
  charge(2);
  if (bc1t()) {
    neg_s(f17, f17);
    charge(1);
  }
  set(at, 0x47800000);
  mtc1(at, f16);
  mul_s(f17, f17, f16);
  cvt_w_s(f17, f17);
  mfc1(v1, f17);
  sra(v1, v1, 3);
  set(at, 0x88090000);
  ram32(kPanoramaLateral, r(v1));
  charge(9);
  return pop_frame_and_return(8, {ra}, 0x880177a8);
}
VT_ENTRY(880176f0, lateral_offset)

namespace {

// The calls of the camera update's first step, each a jal with a nop in its delay slot.
struct UpdateCall {
  GuestFn fn;
  u32 back;
};
constexpr UpdateCall kFirstCalls[] = {
    {func_88017214, 0x88016928}, {func_880171a0, 0x88016930}, {func_88017324, 0x88016938},
    {func_88017388, 0x88016940}, {func_8801714c, 0x88016948}, {func_8801782c, 0x88016950},
    {func_880176f0, 0x88016958}, {func_88017588, 0x88016960},
};

}  // namespace

// The camera update: every general register but at kept in a 120-byte frame; the fighters'
// points converted, the heading, yaw wrap, camera path step, lateral offset and side flag; then
// the ring-out focus, the target, height, distance and pitch of the view, each following its
// target by a fraction of the difference per frame, and the heading follow in frames without a
// path step.
VT_ROUTINE(camera_update, 0x880168a0, 0x88016e24) {
  push_frame(120, scene::kFrameOrder, 0x880168a4);
  for (const UpdateCall& c : kFirstCalls) {
    charge(2);
    if (!call(c.fn, c.back)) return in_turn();
  }

  // Ring-out flags: which fighter to focus on, and whether each is below the reference level.
  const s32 ref = s32_of(ram32(kSpriteBaseHeight));
  const s32 y1 = s32_of(ram32(kTrackedY1));
  const s32 y2 = s32_of(ram32(kTrackedY2));
  ram16(kCameraFocusBytes, 0);
  ram16(kCameraFocusBytes + 2, 0);
  charge(8);
  if (ram8(kArenaOutFlag) != 0) {
    if (ram8(kArenaOutIndex) == 0) {
      ram8(kCameraFocusBytes, 1);
    } else {
      ram8(kCameraFocusBytes + 1, 1);
    }
    ram8(kCameraFocusBytes + 2, y1 < ref ? 1 : 0);
    ram8(kCameraFocusBytes + 3, y2 < ref ? 1 : 0);
    charge(14);
  }
  const bool focus_first = ram8(kCameraFocusBytes) != 0;
  const bool focus_second = ram8(kCameraFocusBytes + 1) != 0;
  const bool focus = focus_first || focus_second;

  // Ring-out focus: the target on the fighter, the distance closing in.
  charge(6);
  if (focus) {
    ram32(kCameraTargetX, focus_first ? ram32(kTrackedX1) : ram32(kTrackedX2));
    ram32(kCameraTargetZ, focus_first ? ram32(kTrackedZ1) : ram32(kTrackedZ2));
    ram32(kViewPitchCosine, 0x3f800000);
    s32 f = s32_of(ram32(kCameraFocusDistance));
    charge(12);
    if (f >= 0x15000) {
      f -= 200;
      charge(1);
    }
    ram32(kCameraFocusDistance, word_of(f));
    ram32(kCameraDistanceTarget, word_of(f));
    charge(4);
  } else {
    ram32(kCameraFocusDistance, 0x1e000);
    charge(3);
  }

  ram32(kTrackedWMid, word_of((s32_of(ram32(kTrackedW1) + ram32(kTrackedW2))) >> 1));
  charge(8);
  if (!call(func_88013504, 0x88016a40)) return in_turn();

  // Shake: a value for this frame only, v * 256 on the height.
  charge(2);
  if (!call(func_88000cdc, 0x88016a48)) return in_turn();
  ram16(kCameraShake, static_cast<u16>(r(t1)));
  const s32 shake = s32_of(r(t1) << 8);
  charge(3);

  // Target x and z, an eighth of the way.
  const s32 bx = s32_of(ram32(kFrameScaleBlock));
  const s32 bz = s32_of(ram32(kFrameScaleBlock + 8));
  ram32(kFrameScaleBlock, word_of(bx + ((s32_of(ram32(kCameraTargetX)) - bx) >> 3)));
  ram32(kFrameScaleBlock + 8, word_of(bz + ((s32_of(ram32(kCameraTargetZ)) - bz) >> 3)));
  charge(16);

  // Height: the midpoint's excess over the reference level, or the focused fighter.
  s32 e = s32_of(ram32(kTrackedYMid) - word_of(ref) - 0xf230);
  charge(7);
  if (e < 0) {
    e = 0;
    charge(1);
  }
  set(t2, word_of(ref));
  set(t3, word_of(e));
  at_pc(0x88016b94);
  add(t4, t2, t3);
  s32 ty = s(t4);
  charge(4);
  if (focus_first) ty = y1;
  if (focus_second) ty = y2;
  const s32 by = s32_of(ram32(kFrameScaleBlock + 4));
  const s32 dy = s32_of(word_of(ty) + 0x5400 - word_of(by));
  s32 rise;
  charge(6);
  if (!focus) {
    ram32(kCameraHeightRate, 60);
    rise = dy >> 3;
    charge(4);
  } else {
    s32 rate = s32_of(ram32(kCameraHeightRate)) + 3;
    charge(5);
    if (rate >= 501) {
      rate = 500;
      charge(1);
    }
    ram32(kCameraHeightRate, word_of(rate));
    rise = s32_of(word_of(dy) * word_of(rate)) / 500;
    charge(8);
  }
  ram32(kFrameScaleBlock + 4, word_of(rise) + (word_of(by) + word_of(shake)));
  ram32(kCameraHeightExcess, word_of(e));
  charge(5);

  // Distance: toward the wanted distance (scaled by last frame's pitch cosine), by an eighth
  // (a 32nd in a ring-out), a closing step limited to c / 64 (at least 2000).
  set(a0, ram32(kCameraDistanceTarget));
  mtc1(a0, f0);
  cvt_s_w(f0, f0);
  set_fw(f1, ram32(kViewPitchCosine));
  mul_s(f0, f0, f1);
  cvt_w_s(f0, f0);
  mfc1(a0, f0);
  const s32 c = s32_of(ram32(kFrameScaleBlock + 12));
  s32 step = (s(a0) - c) >> (focus ? 5 : 3);
  s32 limit = c >> 6;
  charge(16);
  if (limit < 2001) {
    limit = 2000;
    charge(1);
  }
  set(t5, word_of(limit));
  charge(4);
  if (step < 0 && step <= -limit) {
    at_pc(0x88016cac);
    sub(t6, zero, t5);
    step = s(t6);
    charge(1);
  }
  charge(3);
  if (ram8(kDisplayFlag) != 0) {
    step = s32_of(word_of(step) << 1);
    charge(1);
  }
  charge(3);
  if (ram32(kCameraPathStepped) != 0) {
    step >>= 1;
    charge(1);
  }
  const s32 distance = s32_of(word_of(c) + word_of(step));
  ram32(kFrameScaleBlock + 12, word_of(distance));
  charge(3);

  charge(2);
  if (!call(func_88016e24, 0x88016ce0)) return in_turn();

  // Pitch: toward the distance's 16th plus the height excess's quarter plus the proximity term,
  // or a steep drop while a focused fighter is below the reference level.
  const bool low = (ram8(kCameraFocusBytes + 2) | ram8(kCameraFocusBytes + 3)) != 0;
  s32 a = s(a0);
  charge(5);
  if (low) {
    a = -100000;
    charge(2);
  }
  const s32 tp = s32_of(word_of(distance >> 4) + word_of(s32_of(ram32(kCameraHeightExcess)) >> 2) +
                        word_of(a));
  const s32 pitch = s32_of(ram32(kCameraPitch));
  s32 turn = s32_of(word_of(tp) - word_of(pitch)) >> 4;
  charge(10);
  if (low && turn < -1999) {
    turn = -2000;
    charge(1);
  }
  s32 p = s32_of(word_of(pitch) + word_of(turn));
  charge(4);
  if (p >= 83068) {
    p = 83067;
    charge(1);
  }
  ram32(kCameraPitch, word_of(p));
  charge(2);

  charge(3);
  if (ram32(kCameraPathStepped) == 0) {
    charge(2);
    if (!call(func_88016ef8, 0x88016d98)) return in_turn();
  }
  ram32(kCameraPathStepped, 0);
  charge(2);

  return scene::return_through_frame(*this, scene::kFrameOrder, 0x88016da4);
}
VT_ENTRY(880168a0, camera_update)

}  // namespace vt::gen
