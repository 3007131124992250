// Scripted camera paths: the start of path n and the step made once per frame, which after the
// path's delay adds its yaw step to camera_path_yaw for N frames (and drives the pitch offset
// if the path asks), then slows the turn to rest over a 36-frame ending phase. Every frame with
// a path running, waiting or ending spends about 900,000 guest cycles in a busy wait.
#include "gen/guest.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {

// The word that path number n reads as its record pointer (path 1 is the table's first entry).
constexpr u32 kPathEntryBase = kCameraPathTable - 4;

constexpr u32 kWaitTurns = 299999;

}  // namespace

// Path start: path v1 begins unless a path runs or ends. a0 is kept on the frame.
VT_ROUTINE(path_start, 0x880177b8, 0x8801782c) {
  addiu(sp, sp, -8);
  sw(a0, 4, sp, 0x880177bc);
  set(a0, ram32(kCameraPathState));
  charge(4);
  sw(ra, 0, sp, 0x880177c8);
  charge(3);
  if (r(a0) == 0) {
    ram32(kCameraPathState, r(v1));
    sll(at, v1, 2);
    set(v1, load32(kPathEntryBase + r(at), 0x880177ec));
    set(a0, load32(r(v1) + 8, 0x880177f4));
    ram32(kCameraPathDelay, r(a0));
    ram32(kCameraPathStep, 0);
    ram32(kCameraPathPitchSum, 0);
    set(a0, 1800);
    ram32(kCameraPathPitchSpeed, 1800);
    charge(13);
  }
  return pop_frame_and_return(8, {ra, a0}, 0x88017818);
}
VT_ENTRY(880177b8, path_start)

// Path step, once per frame. In a step of a path whose pitch flag (+12) is 0 the pitch offset
// receives t4 as the routine was entered with it: the guest's register, left by the earlier
// calls of the camera update.
VT_ROUTINE(path_step, 0x8801782c, 0x88017abc) {
  set(t1, ram32(kCameraPathState));
  charge(4);
  if (r(t1) == 0) {
    ram32(kCameraPathStep, 0);
    charge(3);
    return ret();
  }

  // The busy wait: a0 counts down from 299,999, three instructions a turn, the loop's head a
  // service point on every turn but the last; the turns between two events are added at once.
  set(a0, kWaitTurns);
  charge(2);
  kit::run_spans(*this, kWaitTurns, 3, 0x88017850,
                 [&](u32 first, u32 n) { set(a0, kWaitTurns - (first + n)); });

  if (s(t1) < 0) {
    // The ending phase: nine shrinking steps, then 27 frames of the decay backwards.
    set(t2, ram32(kCameraPathStep));
    set(t3, ram32(kCameraPathEndDecay));
    charge(6);
    if (s(t2) >= 9) {
      ram32(kCameraPathYaw, ram32(kCameraPathYaw) - r(t3));
      addiu(t2, t2, 1);
      charge(7);
      if (s(t2) >= 36) {
        ram32(kCameraPathState, 0);
        set(t2, 0);
        charge(2);
      }
    } else {
      set(t5, ram32(kCameraPathEndStep) - r(t3));
      ram32(kCameraPathEndStep, r(t5));
      ram32(kCameraPathYaw, ram32(kCameraPathYaw) + r(t5));
      addiu(t2, t2, 1);
      charge(8);
    }
    ram32(kCameraPathStep, r(t2));
    charge(3);
    return ret();
  }

  // The start delay.
  set(t2, ram32(kCameraPathDelay));
  charge(3);
  if (r(t2) != 0) {
    ram32(kCameraPathDelay, r(t2) - 1);
    charge(3);
    return ret();
  }

  // A step of path n.
  sll(at, t1, 2);
  set(v1, load32(kPathEntryBase + r(at), 0x88017894));
  charge(4);
  push_frame(8, {ra, v1}, 0x880178a4);
  set(t3, load32(r(v1) + 4, 0x880178ac));
  set(t5, load32(r(v1) + 12, 0x880178b0));
  set(a1, load32(r(v1), 0x880178b4));
  set(t2, ram32(kCameraPathStep));
  ram32(kCameraPathYaw, ram32(kCameraPathYaw) + r(t3));
  charge(9);
  if (r(t5) != 0) {
    // The pitch offset: the decelerating sum, or -2 times it (t5 becomes the +16 word).
    set(t4, ram32(kCameraPathPitchSum) + ram32(kCameraPathPitchSpeed));
    ram32(kCameraPathPitchSum, r(t4));
    ram32(kCameraPathPitchSpeed, ram32(kCameraPathPitchSpeed) - 80);
    set(t5, load32(r(v1) + 16, 0x8801790c));
    charge(12);
  }
  pop_frame(8, {ra}, 0x88017910);
  charge(1);
  if (r(t5) != 0) {
    at_pc(0x88017920);
    sub(t4, zero, t4);
    sll(t4, t4, 1);
    charge(3);
  }
  ram32(kCameraPathPitch, r(t4));
  ram32(kCameraPathStepped, 1);
  addiu(t2, t2, 1);
  charge(7);
  if (s(t2) >= s(a1)) {
    // The last step: the ending phase starts from this step's yaw.
    ram32(kCameraPathState, 0xffffffff);
    ram32(kCameraPathEndStep, r(t3));
    sra(t3, t3, 3);
    ram32(kCameraPathEndDecay, r(t3));
    set(t2, 0);
    charge(7);
  }
  ram32(kCameraPathStep, r(t2));
  charge(3);
  return ret();
}
VT_ENTRY(8801782c, path_step)

}  // namespace vt::gen
