// The per-frame update of a fighter's arc flight: the flight's record brought to the front, then
// after three counted frames the hop (blinking between two frames, x and y moving, the height
// rising and falling back to the ground), and from the 40th step on the held pose, sinking.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kLastCount = 250;  // the counter stays here
constexpr u32 kCountedFrames = 4;  // frames of reordering only
constexpr s32 kPoseStep = 40;  // the step that takes the pose
constexpr s32 kSinkingStep = 71;  // the first step whose height step is no longer cleared
constexpr u32 kHeightPull = 0x8000;  // taken off the height step each frame
constexpr u32 kDepthPull = 8;  // added to the third coordinate's step each frame
constexpr u8 kHopFrameA = 1;
constexpr u8 kHopFrameB = 4;
constexpr u8 kPoseFrame = 11;
constexpr u8 kFlightMode = 180;
constexpr u32 kFlightScale = 0x0a000a00;
constexpr u8 kDrawModeCharacter = 7;  // the character whose draw mode follows the flight's

}  // namespace

// The arc flight, once per frame; nothing while its counter is 0.
VT_ROUTINE(arc_flight, 0x8800d064, 0x8800d248) {
  u32 n = ram8(kFlightRunning);
  set(a1, n);
  charge(4);
  if (n == 0) return tail(func_8800d05c);
  charge(3);
  if (n != kLastCount) {
    n += 1;
    set(a1, n);
    ram8(kFlightRunning, static_cast<u8>(n));
    charge(2);
  }
  // The flight's record to the front, ra and the counter kept on the stack meanwhile.
  push_frame(8, {ra, a1}, 0x8800d084);
  set(gp, ram8(kFrontRecord));
  set(t8, 1);
  charge(3);
  if (!call(func_88006314, 0x8800d09c)) return in_turn();
  pop_frame(8, {ra, a1}, 0x8800d09c);
  set(v1, r(a1) - kCountedFrames);
  charge(2);
  const s32 k = s(v1);
  if (k <= 0) return ret();

  // The pose bytes and the frame: blinking while in flight, the pose frame from step 40.
  set(fp, kObjectRecords + kObjectRecordSize * ram8(kFlightRecord));
  const u32 fighter = r(fp);
  store8(fighter + kRecEntryWord, kFlightMode, 0x8800d0c4);
  set(t0, load8(fighter + kRecState, 0x8800d0c8));
  charge(9);
  if (r(t0) == kDrawModeCharacter) {
    store8(fighter + kRecDrawMode, kFlightMode, 0x8800d0d4);
    charge(1);
  }
  const u8 frame = k >= kPoseStep ? kPoseFrame : (ram8(kFrameCounter) & 4) != 0 ? kHopFrameB : kHopFrameA;
  store8(fighter + kRecFrame, frame, 0x8800d0f4);
  store32(fighter + kRecScaleX, kFlightScale, 0x8800d0fc);
  charge(11);

  // From step 40: once the shake, the flash and the out flag; the third coordinate stops, and
  // until step 70 x, y and the height step are held.
  if (k >= kPoseStep) {
    if (k == kPoseStep) {
      ram32(kShakeList, 4);
      ram8(kFlashLevel, 31);
      set(t1, load8(fighter + kRecOutFlags, 0x8800d120) | 2);
      store8(fighter + kRecOutFlags, static_cast<u8>(r(t1)), 0x8800d128);
      charge(10);
    }
    ram32(kFlightStepZ, 0u - kDepthPull);
    charge(4);
    if (k < kSinkingStep) {
      ram32(kFlightStepX, 0);
      ram32(kFlightStepY, 0);
      ram32(kFlightStepHeight, 0);
      charge(4);
    }
  }

  // The path: x, y base, the height under its pull, the third coordinate.
  const u32 x = ram32(kFlightX) + ram32(kFlightStepX);
  ram32(kFlightX, x);
  store32(fighter + kRecAxisPosition, x, 0x8800d178);
  const u32 y = ram32(kFlightY) + ram32(kFlightStepY);
  ram32(kFlightY, y);
  const u32 rise = ram32(kFlightStepHeight) - kHeightPull;
  ram32(kFlightStepHeight, rise);
  const u32 height = ram32(kFlightHeight) + rise;
  ram32(kFlightHeight, height);
  store32(fighter + kRecAboveGround, static_cast<u32>(static_cast<s32>(height) >> 8), 0x8800d1c0);
  const u32 lift = static_cast<u32>(ram_s8(kShakeValue)) << 16;
  store32(fighter + kRecScreenY, y - height - lift, 0x8800d1d8);
  const u32 depth_step = ram32(kFlightStepZ) + kDepthPull;
  ram32(kFlightStepZ, depth_step);
  const u32 depth = ram32(kFlightZ) + depth_step;
  ram32(kFlightZ, depth);
  store32(fighter + kRecDepth, depth, 0x8800d200);
  set(t2, depth);
  set(at, 0x88080000);
  charge(32);
  return ret();
}
VT_ENTRY(8800d064, arc_flight)

}  // namespace vt::gen
