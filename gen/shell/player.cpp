// The picture-stream player step: one frame of the current sequence step per call, in its
// shadowed window with frame pacing, cues, overlays and typer, and at the stream's end the next
// stream block, a replay, or a hold of the last frame (with its zoom); the stopwatch start and
// the background copy that belong to it.
#include "gen/guest.h"
#include "gen/shell/screen.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kStreamSlot = 0x80000;
constexpr u32 kHoldCopyBytes = 0x30000;
constexpr s32 kFixedBoxStyle = 2;

// The shadow box's arguments: the box [x0, x1) x [y0, y1), the untouched part, ramps of `ramp`
// columns and rows from level `level`, in the draw page with the shade tables.
void shadow_box_arguments(kit::Cpu& cpu, u32 x0, u32 x1, u32 y0, u32 y1, u32 untouched_x, u32 untouched_y,
                          u32 ramp, u32 level) {
  cpu.set(a0, x0);
  cpu.set(a1, x1);
  cpu.set(a2, y0);
  cpu.set(a3, y1);
  cpu.set(s0, untouched_x);
  cpu.set(s1, untouched_y);
  cpu.set(s2, ramp);
  cpu.set(s3, ramp);
  cpu.set(t0, level);
  cpu.set(t1, cpu.ram32(kDrawPage));
  cpu.set(t9, kShadeMapTables);
  cpu.charge(15);
}

// The window's drop shadow: 12 to 16 columns right of the window and 8 to 14 rows below it,
// the part the picture covers left untouched.
void window_shadow(kit::Cpu& cpu) {
  const u32 x0 = static_cast<u32>(cpu.ram_s16(kStepRect + 0)) + 12;
  const u32 x1 = static_cast<u32>(cpu.ram_s16(kStepRect + 2)) + 16;
  const u32 y0 = static_cast<u32>(cpu.ram_s16(kStepRect + 4)) + 8;
  const u32 y1 = static_cast<u32>(cpu.ram_s16(kStepRect + 6)) + 14;
  cpu.charge(8);
  shadow_box_arguments(cpu, x0, x1, y0, y1, x1 - x0 - 24, y1 - y0 - 16, 6, static_cast<u32>(-6));
}

// The zoom's shadow margin m(k) = ((T k 65536 + 0x7fff) / 17 + 0x30000 + 0x7fff) >> 16 for the
// frame size T in seventeenths, by the guest's trapping additions and signed division.
u32 margin(kit::Cpu& cpu, u32 k) {
  cpu.set(t4, cpu.ram32(kZoomDescriptor + kZoomStepsLeft) * k << 16);
  cpu.addi(t4, t4, 0x7fff);
  cpu.set(t5, 17);
  cpu.div(t4, t5);
  cpu.mflo(t4);
  cpu.set(t5, 0x30000);
  cpu.add(t4, t4, t5);
  cpu.addi(t4, t4, 0x7fff);
  cpu.srl(t4, t4, 16);
  cpu.charge(12);
  return cpu.r(t4);
}

}  // namespace

// One frame of the step: F < N draws the next frame (or the held one); the stream's end goes on
// to the next block, replays, holds or finishes (v0 = -1); else v0 = 0.
VT_ROUTINE(stream_player_step, 0x88028cc4, 0x88029200) {
  const s32 first_frame = ram_s16(kStepFrameIndex);
  const s32 first_total = ram_s16(kStepFrameTotal);
  ram8(kStepListWrapped, 0);
  charge(7);
  push_frame(8, {ra}, 0x88028ce0);

  if (first_frame < first_total) {
    // The frame: stopwatch, page, shadow, picture, pacing and cues.
    if (!call(func_88029f70, 0x88028cf8)) return in_turn();
    if (!call(func_88029410, 0x88028d00)) return in_turn();
    window_shadow(*this);
    if (!call(func_880294d0, 0x88028d50)) return in_turn();
    charge(3);
    if (ram8(kStreamStateFlag) != 0) {
      const u32 page = ram32(kDrawPage);
      charge(4);
      set64(v0, shell::copy_doublewords(*this, page, kSavedScreen, shell::kPageDoublewords, 6, 0x88028d6c, 0x88028d80));
    } else {
      set(k0, ram32(kDrawPage) + ram32(kStepRectOffset));
      charge(5);
      if (!call(func_88031250, 0x88028da4)) return in_turn();
      if (!call(func_8802a43c, 0x88028dac)) return in_turn();
    }
    if (!call(func_88029f84, 0x88028db4)) return in_turn();
    if (!call(func_88029f0c, 0x88028dbc)) return in_turn();
  }

  const s32 frame = ram_s16(kStepFrameIndex);
  const s32 total = ram_s16(kStepFrameTotal);
  charge(5);
  if (frame + 1 < total) {
    ram16(kStepFrameIndex, static_cast<u16>(frame + 1));
    charge(2);
  } else if (ram8(kStreamMoreFlag) != 0) {
    // The next stream block.
    ram16(kStepFrameIndex, static_cast<u16>(frame + 1));
    const s8 more = ram_s8(kStreamMoreCount);
    charge(6);
    if (more != 0) {
      ram8(kStreamMoreCount, static_cast<u8>(more - 1));
      charge(3);
      if (static_cast<s8>(more - 1) <= 0) {
        ram8(kStreamMoreFlag, 0);
        charge(1);
      }
    }
    ram32(kStreamAddress, ram32(kStreamAddress) + kStreamSlot);
    set(a1, ram32(kStreamAddress));
    charge(5);
    if (!call(func_88031170, 0x88028e3c)) return in_turn();
    ram16(kStepFrameTotal, static_cast<u16>(ram16(kStepFrameTotal) + r(v0)));
    charge(4);
  } else {
    const s32 end_count = ram_s32(kStepModeWord);
    charge(4);
    if (end_count == 0) {
      // Finished.
      pop_frame(8, {ra}, 0x88028e60);
      set(v0, static_cast<u32>(-1));
      charge(1);
      return ret();
    }
    if (end_count < 0) {
      // Replay from the stream's first frame; the count moves towards 1.
      const s32 next = end_count + 1 < 0 ? end_count + 1 : 1;
      ram32(kStepModeWord, static_cast<u32>(next));
      set(a1, ram32(kStreamAddress));
      charge(8);
      if (!call(func_88031170, 0x88028e94)) return in_turn();
      ram16(kStepFrameTotal, static_cast<u16>(r(v0)));
      ram8(kStreamStateFlag, 0);
      ram8(kStreamMoreFlag, 0);
      ram16(kStepFrameIndex, 0);
      ram8(kSavedRestoreOff, 1);
      charge(9);
    } else if (ram8(kStreamStateFlag) == 0) {
      // The hold's first call: the last frame captured, and the zoom prepared.
      ram8(kStreamStateFlag, 1);
      const u32 page = ram32(kDrawPage);
      charge(7);
      set64(v0, shell::copy_doublewords(*this, kSavedScreen, page, shell::kPageDoublewords, 6, 0x88028ed4, 0x88028ee8));
      const u32 record = ram32(kStepParamWord);
      charge(3);
      if (record != 0) {
        set(a1, load16(record + 0x00, 0x88028f00));
        set(a2, load16(record + 0x02));
        set(s3, load16(record + 0x04));
        set(s4, load16(record + 0x06));
        set(s5, load32(record + 0x08));
        set(s6, load16(record + 0x0c));
        set(s7, load16(record + 0x0e));
        set(t8, load32(record + 0x10));
        set(t9, load16(record + 0x14));
        set(s2, kStreamBackground + 2 * r(s3) + 640 * r(s4));
        charge(16);
        if (!call(func_8802a2e8, 0x88028f4c)) return in_turn();
        set(a2, kShellBackdrop);
        set(a3, kSavedScreen);
        set(t0, kSavedScreen + kHoldCopyBytes);
        charge(6);
        if (!call(func_880294b4, 0x88028f68)) return in_turn();
        set(a2, ram32(kDrawPage));
        set(a3, kStreamBackground);
        set(t0, kStreamBackground + kHoldCopyBytes);
        charge(6);
        if (!call(func_880294b4, 0x88028f84)) return in_turn();
      }
    } else {
      // A held call: counted down, with the zoom frame drawn first.
      charge(4);
      if (ram32(kStepParamWord) != 0) {
        const u32 x = ram32(kZoomDescriptor + kZoomX);
        const u32 y = ram32(kZoomDescriptor + kZoomY);
        const u32 scale = ram32(kZoomDescriptor + kZoomScale);
        const u32 width = static_cast<u32>(ram_s16(kZoomDescriptor + kZoomWidth));
        const u32 rows = static_cast<u32>(ram_s16(kZoomDescriptor + kZoomRows));
        charge(12);
        at_pc(0x88028fc0);
        const u32 x0 = static_cast<u32>(static_cast<s32>(x) >> 16) + margin(*this, 9);
        const u32 x1 = static_cast<u32>(static_cast<s32>(x + width * scale) >> 16) + margin(*this, 13);
        const u32 y0 = static_cast<u32>(static_cast<s32>(y) >> 16) + margin(*this, 5);
        const u32 y1 = static_cast<u32>(static_cast<s32>(y + rows * scale) >> 16) + margin(*this, 11);
        const u32 level = 0u - margin(*this, 3);
        charge(16);
        shadow_box_arguments(*this, x0, x1, y0, y1, x1 - x0 - 24, y1 - y0 - 16, 6, level);
        if (!call(func_880294d0, 0x880290f8)) return in_turn();
        set(s1, ram32(kDrawPage));
        charge(2);
        if (!call(func_8802a334, 0x88029108)) return in_turn();
      }
      ram32(kStepModeWord, static_cast<u32>(end_count - 1));
      charge(2);
    }
  }

  // The common end: the fixed box of style 2, the overlay and the typer.
  charge(3);
  if (ram_s8(kSequenceOverlayMode) == kFixedBoxStyle) {
    shadow_box_arguments(*this, 17, 46, 185, 222, 0, 0, 8, static_cast<u32>(-8));
    if (!call(func_880294d0, 0x880291c8)) return in_turn();
  }
  if (!call(func_88023b48, 0x880291d0)) return in_turn();
  if (!call(func_88029fdc, 0x880291d8)) return in_turn();
  pop_frame(8, {ra}, 0x880291d8);
  set(v0, 0);
  charge(1);
  return ret();
}
VT_ENTRY(88028cc4, stream_player_step)

// Stopwatch start: Count into stopwatch_start, k0 keeping it.
VT_ROUTINE(stopwatch_start, 0x88029f70, 0x88029f84) {
  charge(1);  // the first cycle of the MFC0, which Count includes
  mfc0(k0, kit::Count);
  ram32(kStopwatchStart, r(k0));
  charge(4);
  return ret();
}
VT_ENTRY(88029f70, stopwatch_start)

// The background copy: shell_backdrop into stream_background by the shared copy loop, which it
// runs into.
VT_ROUTINE(background_copy, 0x88029494, 0x880294b4) {
  set(a2, kShellBackdrop);
  set(a3, kStreamBackground);
  set(t0, kStreamBackground + kHoldCopyBytes);
  charge(5);
  return tail(func_880294b4);
}
VT_ENTRY(88029494, background_copy)

}  // namespace vt::gen
