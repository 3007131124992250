// The frame loop of a fight. Each pass chooses the pages (draw one, show the other), samples the
// controls into the input history, lets the fighter state machine update every record, then
// runs the frame body: camera, projection of all records and effects through the view
// transform, facing correction, the per-frame work of the other modules and the drawing. The
// frame end clears the right edge, swaps the pages, spends a short frame's rest on a catch-up
// logic step and waits for the vertical blank before the next pass starts at the loop top.
//
// The passes hand over by continuation (loop top -> state machine -> frame body -> loop top), so
// the host stack does not grow from frame to frame; the loop top reloads the guest stack.
#include <algorithm>
#include <bit>

#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kEffectCount = 200;
constexpr u32 kEffectSize = 28;

// Count ticks of a drawn update below which the frame gets a catch-up logic step.
constexpr s32 kCatchUpLimit = 0xcf000;
constexpr u32 kDelaySteps = 89999;

constexpr u32 word_of(s32 value) { return static_cast<u32>(value); }
// Arithmetic shift of a 32-bit guest value.
constexpr s32 sra32(u32 value, u32 amount) { return static_cast<s32>(value) >> amount; }

}  // namespace

// ---- Loop top, input step, distance step --------------------------------------------------
namespace {

// The loop top with its own copies of the input step and the distance step, reached by local
// calls; the two steps' own entries run the same code from their addresses.
struct FrameLoop final : kit::Routine<0x880007e8, 0x88000964> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  static constexpr u32 kTopInputCall = 0x88000834;
  static constexpr u32 kInputDistanceCall = 0x880008e0;

  bool input_step(u32 local_return);
  bool distance_step(u32 local_return);
  // The JR ra that ends a step: back into this function after the local call whose return
  // address ra holds, else an ordinary return that ends the function.
  bool step_return(u32 local_return) {
    const u32 target = r(ra);
    if (local_return != 0 && target == local_return) {
      flush();
      return true;
    }
    (void)ret_to(target);
    return false;
  }
};

}  // namespace

kit::Exit FrameLoop::run() {
  if (pc() == 0x880008b8) {
    (void)input_step(0);
    return in_turn();
  }
  if (pc() == 0x88000854) {
    (void)distance_step(0);
    return in_turn();
  }

  // Count at the start of the frame (the read's first cycle included).
  charge(1);
  mfc0(v1, kit::Count);
  ram32(kFrameStartCount, r(v1));
  // Show one page while the other is drawn; the guest stack starts afresh.
  const u8 page = ram8(kDrawPageBit);
  io_store(kRegInput0Video, 1, static_cast<u8>((page ^ 1) << 2));
  ram32(kDrawPage, kFramePage0 + (page & 1) * (kFramePage1 - kFramePage0));
  set(sp, kGameStackTop);
  link(ra, kTopInputCall + 8);
  charge(19);
  flush();
  check(kTopInputCall);
  if (!input_step(kTopInputCall + 8)) return in_turn();

  // The state machine returns into the frame body.
  set(ra, 0x880009a4);
  charge(3);
  if (!call_linked(func_88002038, 0x880009a4)) return in_turn();
  return tail(func_880009a4);
}

// Input poll, distance step, the computer opponent for each computer-driven player, and the
// players' input words into the history rings.
bool FrameLoop::input_step(u32 local_return) {
  at_pc(0x880008bc);
  push_frame(8, {ra, v1});
  charge(2);
  if (!call(func_88008234, 0x880008e0)) return false;
  link(ra, kInputDistanceCall + 8);
  charge(2);
  flush();
  check(kInputDistanceCall);
  if (!distance_step(kInputDistanceCall + 8)) return false;

  charge(4);
  if (ram8(kPlayer1Drive) != 0) {
    set(v1, 0);
    charge(2);
    if (!call(func_8800ebac, 0x88000900)) return false;
  }
  charge(4);
  if (ram8(kPlayer2Drive) != 0) {
    set(v1, 1);
    charge(2);
    if (!call(func_8800ebac, 0x88000918)) return false;
  }

  // The last 256 frames of both players' held and newly pressed buttons.
  const u32 index = ram32(kHistoryIndex);
  store32(kHistoryRing1 + index, ram32(kPlayerInputTable + 0), 0x8800092c);
  store32(kHistoryRing2 + index, ram32(kPlayerInputTable + 4));
  ram32(kHistoryIndex, (index + 4) & 0x3fc);
  at_pc(0x88000940);
  pop_frame(8, {ra, v1});
  charge(11);
  return step_return(local_return);
}

// Distance and direction between the fighters; the distance word is stored every frame, the
// distance and direction only when the fighters are not too close.
bool FrameLoop::distance_step(u32 local_return) {
  VT_HELD_ENTRY(88000854);
  push_frame(8, {ra}, 0x88000858);
  set(v0, ram32(kObjectRecords + kRecX));
  set(v1, ram32(kObjectRecords + kRecY));
  set(a0, ram32(kObjectRecord1 + kRecX));
  set(a1, ram32(kObjectRecord1 + kRecY));
  charge(6);
  if (!call(func_8801a1e8, 0x88000874)) return false;
  set(v0, fw(f0));
  ram32(kDistanceResult, r(v0));
  charge(5);
  if (r(v0) != 0) {
    ram32(kFighterDistance, r(v0));
    ram32(kDirectionX, fw(f1));
    ram32(kDirectionY, fw(f2));
    charge(3);
  }
  pop_frame(8, {ra}, 0x88000898);
  charge(1);
  return step_return(local_return);
}

VT_ENTRY(880007e8, FrameLoop)
VT_ENTRY(88000854, FrameLoop)
VT_ENTRY(880008b8, FrameLoop)

// ---- Freeze countdown ---------------------------------------------------------------------

// A pending freeze request becomes the counter (one halfword store also clears the request);
// then the counter counts down by one.
VT_ROUTINE(freeze_countdown, 0x88000964, 0x880009a4) {
  set(a2, ram8(kFreezeRequest));
  charge(4);
  if (r(a2) != 0) {
    ram16(kFreezeCounter, static_cast<u16>(r(a2)));
    charge(1);
  }
  set(a2, ram8(kFreezeCounter));
  charge(3);
  if (r(a2) != 0) {
    ram8(kFreezeCounter, static_cast<u8>(r(a2) - 1));
    charge(2);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88000964, freeze_countdown)

// ---- Frame body and frame end -------------------------------------------------------------

namespace {

// The frame body, entered as the state machine's return; the shake step inside it is also an
// entry of its own (the 3-D camera calls it).
struct FrameBody final : kit::Routine<0x880009a4, 0x88001434> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  static constexpr u32 kCameraShakeCall = 0x88000db0;
  static constexpr u32 kCatchUpShakeCall = 0x880013f0;

  void shake_step();
  // A local call of the shake step at `jal_pc`.
  void call_shake(u32 jal_pc) {
    link(ra, jal_pc + 8);
    charge(2);
    flush();
    check(jal_pc);
    shake_step();
  }
  bool camera_2d(u32 mode);
  bool projection(u32 mode);
  bool frame_end();
};

}  // namespace

kit::Exit FrameBody::run() {
  if (pc() == 0x88000cdc) {
    shake_step();
    return ret();
  }

  charge(2);
  if (!call(func_88000964, 0x880009ac)) return in_turn();
  const u32 mode = ram8(kGameMode);
  charge(4);
  if (mode != 6 && !camera_2d(mode)) return in_turn();
  if (!projection(ram8(kGameMode))) return in_turn();

  // Round-end pose, hit resolution, background of the page being drawn, scroll set-up.
  charge(2);
  if (!call(func_8800d064, 0x880012b0)) return in_turn();
  charge(2);
  if (!call(func_88008cbc, 0x880012b8)) return in_turn();
  const u32 page = (ram8(kDrawPageBit) & 1) != 0 ? kFramePage1 : kFramePage0;
  set(v0, page);
  set(v1, page);
  charge(7);
  if (!call(func_8800ce30, 0x880012dc)) return in_turn();
  charge(2);
  if (!call(func_8800ce90, 0x880012e4)) return in_turn();
  // In mode 6 the 3-D scene has drawn the records itself.
  charge(5);
  if (ram8(kGameMode) != 6) {
    charge(2);
    if (!call(func_880017e4, 0x88001300)) return in_turn();
  }
  ram8(kDisplayFlag, 0);
  charge(3);
  if (!call(func_88001434, 0x88001314)) return in_turn();
  if (!frame_end()) return in_turn();
  return tail(func_880007e8);
}

// The shake offset of this frame in t1: the current byte of the running shake list, which
// advances when the frame counter's low two bits are 0; two zero bytes end the list.
void FrameBody::shake_step() {
  set(t1, ram8(kShakeList));
  ram8(kShakeValue, static_cast<u8>(r(t1)));
  charge(4);
  if (r(t1) == 0) {
    charge(2);
    return;
  }
  const u32 list = load32(kShakeSteps + 4 * r(t1), 0x88000cdc);
  const u32 index = ram8(kShakeIndex);
  set(t0, list + index);
  set(t1, load_s8(r(t0)));
  ram8(kShakeValue, static_cast<u8>(r(t1)));
  charge(9);
  if (r(t1) == 0) {
    set(t2, load8(r(t0) + 1));
    charge(3);
    if (r(t2) == 0) {
      ram32(kShakeList, 0);
      charge(3);
      return;
    }
  }
  set(a3, ram32(kFrameCounter) & 3);
  charge(4);
  if (r(a3) == 0) {
    ram8(kShakeIndex, static_cast<u8>(index + 1));
    charge(2);
  }
  charge(2);
}

// The 2-D camera: follow the fighters' midpoint, keep them in view, zoom in mode 5.
bool FrameBody::camera_2d(u32 mode) {
  const s32 x0 = ram_s32(kObjectRecords + kRecX);
  const s32 x1 = ram_s32(kObjectRecord1 + kRecX);
  const u32 mid = word_of(sra32(word_of(x0) + word_of(x1), 1));
  u32 d = ram32(kFighterDistance);
  charge(6);
  if (mode == 5) {
    const s32 c0 = std::clamp(x0, -0x20000, 0x20000);
    const s32 c1 = std::clamp(x1, -0x20000, 0x20000);
    d = word_of(c0 > c1 ? c0 - c1 : c1 - c0);
    charge(14);
  }
  charge(3);
  if (static_cast<s32>(d) <= 0xe000) {
    d = 0xe000 - word_of(sra32(0xe000 - d, 2));
    charge(4);
  }

  // Zoom: fixed, or in mode 5 from the distance, the scene and the fighters' heights, smoothed.
  s32 zoom = 0xe400;
  charge(3);
  if (mode == 5) {
    zoom = static_cast<s32>(d + 8192);
    charge(5);
    if (ram8(kSceneFlagHold) == 0 && ram8(kSceneFlag) >= 32) {
      zoom = static_cast<s32>(ram8(kSceneFlag) * 2048u - 0x800);
      charge(4);
    }
    const s32 h0 = static_cast<s32>(ram32(kObjectRecords + kRecAboveGround) + 4 * ram32(kObjectRecords + kRecVelocity));
    const s32 h1 = static_cast<s32>(ram32(kObjectRecord1 + kRecAboveGround) + 4 * ram32(kObjectRecord1 + kRecVelocity));
    const s32 reach = static_cast<s32>(2 * word_of(std::max(h0, h1)) + 0x3000);
    zoom = std::max(std::min(std::max(zoom, reach), 228870), 0xe400);
    const s32 previous = ram_s32(kViewDistance);
    s32 error = static_cast<s32>(word_of(zoom) - word_of(previous));
    charge(24);
    if (error < 0) {
      error = error < -99996 ? -25000 : error >> 2;
      charge(4);
    }
    zoom = std::min(static_cast<s32>(word_of(previous) + word_of(error >> 3)), 228870);
    ram32(kCameraX, ram32(kCameraX) + ram32(kCameraXOffset));
    // The camera's x offset grows with the reach of the fighters' heights.
    const s32 over = std::clamp(static_cast<s32>(word_of(reach) - 75000), 0, 140000);
    set(t0, mid);
    set(t1, word_of(over));
    dmult(t0, t1);
    mflo(t0);
    set(t1, 140000);
    ddiv(t0, t1);
    mflo(t0);
    ram32(kCameraXOffset, word_of(sra32(r(t0), 2)));
    charge(22);
  }
  ram32(kViewDistance, word_of(zoom));
  ram32(kViewAngle, word_of(zoom >> 4));

  // Target x: the midpoint, kept in [0, limit] outside mode 5.
  u32 target = mid;
  charge(5);
  if (mode != 5) {
    charge(3);
    if (static_cast<s32>(target) < 0) {
      target = 0;
      charge(1);
    }
    const u32 limit = load32(kScrollLimits + 4 * mode, 0x88000d50);
    charge(6);
    if ((target >> 8) >= limit) {
      target = limit << 8;
      charge(2);
    }
  }
  ram32(kScrollTarget, target);
  ram32(kCameraDepth, word_of(sra32(ram32(kObjectRecords + kRecY) + ram32(kObjectRecord1 + kRecY), 1)));

  // Height: in mode 5 from the fighters' kRecNodeValue words, then the shake offset.
  u32 height = 0;
  charge(7);
  if (mode == 5) {
    const u32 node0 = ram32(kObjectRecords + kRecNodeValue);
    const u32 node1 = ram32(kObjectRecord1 + kRecNodeValue);
    height = ram8(kMode5Scene) == 0 ? word_of(sra32(node0 + node1, 1)) : word_of(sra32(node1 - 2816, 1));
    charge(9);
  }
  height += 0x35400;
  charge(2);
  call_shake(kCameraShakeCall);
  ram32(kCameraHeight, height + (r(t1) << 8));

  // Follow the target by at most 1024 (mode 5: 2048) a frame.
  const s32 reach_step = mode == 5 ? 2048 : 1024;
  const s32 step =
      std::clamp(sra32(ram32(kScrollTarget) - ram32(kCameraX), 3), -reach_step, reach_step);
  ram32(kCameraX, ram32(kCameraX) + word_of(step) - ram32(kCameraXOffset));
  charge(16);

  // Mode 5: the camera stays within a range that shrinks as the view zooms out.
  if (mode == 5) {
    set(t0, 154000);
    set(t1, ram32(kViewDistance));
    dmult(t0, t1);
    mflo(t0);
    set(t1, 228870);
    ddiv(t0, t1);
    mflo(t0);
    const s32 range = static_cast<s32>(154000 - r(t0));
    const s32 camera = ram_s32(kCameraX);
    ram32(kCameraX, word_of(std::clamp(camera, -range, range)));
    charge(18);
  }
  return true;
}

// Every projected record and effect through the view transform into screen positions and
// scales, then the facing correction when the fighters cross while too close.
bool FrameBody::projection(u32 mode) {
  const u32 x0 = ram32(kObjectRecords + kRecX);
  const u32 x1 = ram32(kObjectRecord1 + kRecX);
  ram32(kViewLeftEdge, (((x0 << 8) + (x1 << 8)) >> 1) - 160 * ram32(kViewScale));
  const float k = std::bit_cast<float>(ram32(kCoordinateScale));
  const float lift = mode == 6 ? std::bit_cast<float>(ram32(kSpriteInnerHeight)) : 3.0f;
  charge(16);

  // World points: x, height, depth of each projected record, then of each live effect.
  u32 point = kWorldPoints;
  const auto append = [&](u32 x, u32 height, u32 depth) {
    store32(point + 0, std::bit_cast<u32>(static_cast<float>(static_cast<s32>(x)) * k));
    store32(point + 4, std::bit_cast<u32>(static_cast<float>(static_cast<s32>(height)) * k + lift));
    store32(point + 8, std::bit_cast<u32>(static_cast<float>(static_cast<s32>(depth)) * k));
    point += 12;
  };
  for (u32 n = 0; n < 32; ++n) {
    const u32 record = kObjectRecords + 256 * n;
    charge(7);
    if (load8(kProjectionSelect + load8(record, 0x88000fd0)) != 0) {
      append(load32(record + kRecX), load32(record + kRecHeight), load32(record + kRecY));
      charge(14);
    }
    flush();
    if (n != 31) check(0x88001040);
  }
  ram32(kEffectPointsStart, point);
  charge(4);
  for (u32 e = 0; e < kEffectCount; ++e) {
    const u32 effect = kEffectTable + kEffectSize * e;
    const u8 state = load8(effect, 0x88001060);
    charge(5);
    if (state != 0) {
      store8(effect, state | 0x80);
      append(load32(effect + 4), load32(effect + 12), load32(effect + 8));
      charge(16);
    }
    flush();
    if (e != kEffectCount - 1) check(0x880010e8);
  }

  // The chain simulation, then the view transform over the points just built (with their
  // count in place of the block's own), then the second point list.
  const u32 count = (point - kWorldPoints) / 12;
  charge(2);
  if (!call(func_8800d4cc, 0x880010f8)) return false;
  ram32(kSavedK1Slot, ram16(kPointCount));
  ram16(kPointCount, static_cast<u16>(count));
  set(a0, kWorldPoints);
  set(a1, kScreenPoints);
  set(a2, kCameraX);
  charge(11);
  if (!call(func_88019f44, 0x88001124)) return false;
  ram16(kPointCount, static_cast<u16>(ram32(kSavedK1Slot)));
  charge(3);
  if (!call(func_8800d390, 0x88001138)) return false;

  // Write-back of the screen points: position, scale, and the fighters' shake shift.
  const u32 before = ram32(kObjectRecords + kRecScreenXWord) - ram32(kObjectRecord1 + kRecScreenXWord);
  u32 screen = kScreenPoints;
  charge(6);
  for (u32 n = 0; n < 32; ++n) {
    const u32 record = kObjectRecords + 256 * n;
    charge(7);
    if (load8(kProjectionSelect + load8(record, 0x88001160)) != 0) {
      u32 sx = load32(screen + 0);
      const u32 sy = load32(screen + 4);
      const s32 scale = sra32(load32(screen + 8), 9);
      screen += 12;
      charge(8);
      if (n < 2) {
        const u8 shake = load8(record + kRecLandingHold);
        charge(3);
        if (shake != 0) {
          const u8 left = static_cast<u8>(shake - 1);
          store8(record + kRecLandingHold, left);
          sx += (left & 2) != 0 ? 0x20000u : 0u - 0x20000u;
          charge(7);
        }
      }
      store32(record + kRecScreenXWord, sx);
      store32(record + kRecScreenY, sy);
      s32 stored = scale;
      charge(5);
      if (mode != 6 && (mode != 5 || (n < 2 && scale >= 4096))) {
        if (load8(record + kRecMirror) != 0) stored = 4096;
        charge(4);
      }
      store32(record + kRecDrawScale, word_of(stored));
      charge(1);
    }
    flush();
    if (n != 31) check(0x88001230);
  }

  // Fighters that crossed while too close turn to face each other again.
  const u32 after = ram32(kObjectRecords + kRecScreenXWord) - ram32(kObjectRecord1 + kRecScreenXWord);
  charge(8);
  if (ram32(kDistanceResult) == 0 && (static_cast<s32>(after) < 0) != (static_cast<s32>(before) < 0)) {
    ram32(kDirectionX, 0u - ram32(kDirectionX));
    ram32(kDirectionY, 0u - ram32(kDirectionY));
    set(fp, kObjectRecords);
    charge(9);
    if (!call(func_88005880, 0x88001280)) return false;
    set(fp, kObjectRecord1);
    charge(3);
    if (!call(func_88005880, 0x88001294)) return false;
  }
  return true;
}

// Right-edge clear, page toggle, the catch-up logic step of a short frame, the vertical blank.
bool FrameBody::frame_end() {
  // Pixels 313..319 of every row of the page just drawn, unless the mode draws its own edges.
  const u32 mode = ram8(kGameMode);
  charge(7);
  if (mode != 5 && mode != 6) {
    const u32 edge = ((ram8(kDrawPageBit) & 1) != 0 ? kFramePage1 : kFramePage0) + 626;
    charge(8);
    kit::run_turns(*this, 240, 7, 0x88001348, [&](u32 row) {
      const u32 at = edge + 640 * row;
      store16(at + 0, 0, 0x88001338);
      store32(at + 2, 0);
      store64(at + 6, 0);
    });
  }

  // The time of the drawn update, from the Count at the top (the read's first cycle included).
  charge(3);
  mfc0(t1, kit::Count);
  set(t1, r(t1) - ram32(kFrameStartCount));
  ram8(kDrawPageBit, static_cast<u8>(ram8(kDrawPageBit) ^ 1));
  charge(10);

  if (s(t1) < kCatchUpLimit) {
    // A short frame: wait a while, then one more logic step that is not drawn.
    set(t0, kDelaySteps);
    charge(2);
    kit::run_turns(*this, kDelaySteps, 3, 0x880013b8, [](u32) {});
    set(t0, 0);
    charge(2);
    if (!call(func_880008b8, 0x880013c8)) return false;
    charge(2);
    if (!call(func_8800c020, 0x880013d0)) return false;
    charge(2);
    if (!call(func_88002038, 0x880013d8)) return false;
    charge(2);
    if (!call(func_88000964, 0x880013e0)) return false;
    charge(2);
    if (!call(func_88008cbc, 0x880013e8)) return false;
    charge(2);
    if (!call(func_8800d064, 0x880013f0)) return false;
    call_shake(kCatchUpShakeCall);
    ram8(kDisplayFlag, 1);
    charge(4);
    if (!call(func_88001434, 0x88001408)) return false;
  }
  ram8(kFlashSuppress, ram8(kMatchFlashFlag));
  charge(4);

  // Poll Cause until the board's vertical-blank line is up (the read counts two cycles); the
  // polls that would read the same Cause are added at once.
  for (;;) {
    const u64 polled = now();  // the clock that the read of Cause sees
    charge(1);
    mfc0(t0, kit::Cause);
    set(t0, r(t0) & 0x400);
    charge(3);
    if (r(t0) != 0) break;
    idle(5, cause_steady(polled));
    check(0x88001420);
  }
  charge(2);
  return true;
}

VT_ENTRY(880009a4, FrameBody)
VT_ENTRY(88000cdc, FrameBody)

}  // namespace vt::gen
