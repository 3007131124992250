// Whole-screen services of the shell: the page clear, saved_screen brought back to the draw
// page, the darkened copy of the displayed page, the blends of saved_screen into the draw page
// for cross-fades, the per-screen reset of the sequence steps' state, and the screen set-up that
// draws the shell's backdrop picture.
#include "gen/guest.h"
#include "gen/shell/screen.h"
#include "gen/shell/sequence.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kSavedScreenEnd = kSavedScreen + kPageBytes;
// Per 16-bit pixel: each component without its lowest bit (halving), or its two lowest bits
// (quartering), so that the shifted parts stay inside their component.
constexpr u64 kHalfMask = 0x7bde7bde7bde7bde;
constexpr u64 kQuarterMask = 0x739c739c739c739c;

}  // namespace

// Page clear: 19,200 zero doublewords from draw_page. v0, a0 and ra are kept on the stack.
VT_ROUTINE(page_clear, 0x8802c9b8, 0x8802cc14) {
  push_frame(16, {ra, v0, a0});
  const u32 page = ram32(kDrawPage);
  charge(4);
  shell::clear_doublewords(*this, page, shell::kPageDoublewords, 4, 0x8802c9d4, 0x8802c9dc);
  at_pc(0x8802c9e4);
  return pop_frame_and_return(16, {ra, v0, a0});
}
VT_ENTRY(8802c9b8, page_clear)

// saved_screen copied to the page at draw_page. Leaves v1 at the page's end, a0 at
// saved_screen's end, a1 = 0 and a2 the last doubleword.
VT_ROUTINE(saved_screen_restore, 0x8802309c, 0x880230fc) {
  const u32 page = ram32(kDrawPage);
  charge(6);
  set64(a2, shell::copy_doublewords(*this, page, kSavedScreen, shell::kPageDoublewords, 6, 0x880230b0, 0x880230c4));
  set(v1, page + kPageBytes);
  set(a0, kSavedScreenEnd);
  set(a1, 0);
  charge(2);
  return ret();
}
VT_ENTRY(8802309c, saved_screen_restore)

// saved_screen := the displayed page at half brightness, then saved_screen copied to the draw
// page.
VT_ROUTINE(darkened_copy, 0x88023008, 0x8802309c) {
  const u32 page = ram32(kDrawPage);
  const u32 shown = page == kFramePage0 ? kFramePage1 : kFramePage0;
  set64(t2, kHalfMask);
  set64(t3, kHalfMask & 0xffffffff00000000u);
  set(at, kPageBytes);
  charge(16);
  (void)shell::transform_doublewords(*this, kSavedScreen, shown, shell::kPageDoublewords, 7, 0x88023048, 0x88023060,
                                     [](u64 d) { return (d & kHalfMask) >> 1; });
  set(v1, kSavedScreen);
  charge(4);
  set64(t0, shell::copy_doublewords(*this, page, kSavedScreen, shell::kPageDoublewords, 6, 0x88023070, 0x88023084));
  set(v1, kSavedScreenEnd);
  set(a2, kSavedScreenEnd);
  set(a0, page + kPageBytes);
  charge(2);
  return ret();
}
VT_ENTRY(88023008, darkened_copy)

// saved_screen blended into the draw page, in place: mode a0 = 1 half and half, 2 three
// quarters page, any other one quarter page.
VT_ROUTINE(saved_screen_blend, 0x880230fc, 0x88023208) {
  const u32 page = ram32(kDrawPage);
  const s64 mode = s64_(a0);
  const u64 mask = mode == 1 ? kHalfMask : kQuarterMask;
  set64(t2, mask);
  set64(t3, mask & 0xffffffff00000000u);
  charge(mode == 1 ? 12 : 14);
  const auto part = [mask](u64 pixels, u32 shift) { return (pixels & mask) >> shift; };
  u64 last = 0;
  if (mode == 1) {
    last = shell::blend_doublewords(*this, page, kSavedScreen, shell::kPageDoublewords, 11, 0x88023130, 0x88023154,
                                    [&](u64 p, u64 s) { return part(p, 1) + part(s, 1); });
  } else if (mode == 2) {
    last = shell::blend_doublewords(*this, page, kSavedScreen, shell::kPageDoublewords, 12, 0x88023130, 0x88023198,
                                    [&](u64 p, u64 s) { return p - part(p, 2) + part(s, 2); });
  } else {
    last = shell::blend_doublewords(*this, page, kSavedScreen, shell::kPageDoublewords, 12, 0x88023130, 0x880231e4,
                                    [&](u64 p, u64 s) { return s - part(s, 2) + part(p, 2); });
  }
  set64(t0, last);
  set(t1, 0);
  set(v0, page + kPageBytes);
  set(v1, kSavedScreenEnd);
  charge(2);
  return ret();
}
VT_ENTRY(880230fc, saved_screen_blend)

// Per-screen reset: the step state of the sequence steps cleared, then saved_screen. Leaves
// at = the screen's size and v1 = a0 = saved_screen's end.
VT_ROUTINE(screen_reset, 0x8802a1bc, 0x8802a218) {
  ram16(kStepFrameIndex, 0);
  ram16(kCueFrame, 0);
  ram16(kStepFrameTotal, 0);
  ram8(kStreamMoreFlag, 0);
  ram8(kStreamStateFlag, 0);
  ram32(kStepModeWord, 0);
  ram8(kSavedRestoreOff, 0);
  set(at, kPageBytes);
  charge(16);
  shell::clear_doublewords(*this, kSavedScreen, shell::kPageDoublewords, 3, 0x8802a1fc, 0x8802a200);
  set(v1, kSavedScreenEnd);
  set(a0, kSavedScreenEnd);
  charge(2);
  return ret();
}
VT_ENTRY(8802a1bc, screen_reset)

// The reset with the step list rewound: step_list_position := -1, then on into the reset.
VT_ROUTINE(screen_reset_rewound, 0x8802a1b0, 0x8802a1bc) {
  set(v1, static_cast<u32>(-1));
  ram16(kStepListPosition, 0xffff);
  charge(3);
  return tail(func_8802a1bc);
}
VT_ENTRY(8802a1b0, screen_reset_rewound)

// Screen set-up: the per-screen reset (rewinding the step list unless a demonstration fight has
// just ended), then the shell's run-length backdrop picture drawn into shell_backdrop with
// draw_page_bit at 0 for the draw and restored after it. Leaves a0 = the restored byte.
VT_ROUTINE(screen_setup, 0x880237c8, 0x88023850) {
  const bool after_demo = ram_s8(kRandomModeOnly) != 0;
  push_frame(8, {ra}, 0x880237d0);
  charge(2);
  if (!after_demo) {
    charge(2);
    if (!call(func_8802a1b0, 0x880237e4)) return in_turn();
  } else {
    charge(2);
    if (!call(func_8802a1bc, 0x880237f0)) return in_turn();
  }
  at_pc(0x880237f0);
  charge(3);
  if (!shell::draw_backdrop(*this, 0x8802382c)) return in_turn();
  charge(1);
  return pop_frame_and_return(8, {ra});
}
VT_ENTRY(880237c8, screen_setup)

}  // namespace vt::gen
