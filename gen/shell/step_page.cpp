// Page services around each frame of a sequence step: the page preparation (the step's
// background copied in, or the page cleared), the shell's shared doubleword copy loop, the lower
// clear with its lower-screen elements, and the additive badge overlay.
#include "gen/guest.h"
#include "gen/shell/screen.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kLowerStart = 80 * 640;  // row 80
constexpr u32 kLowerSwitch = 0x10;     // switch bit 4: the lower screen's image 0 is drawn
constexpr u32 kBadgeWidth = 25;
constexpr u32 kBadgeRows = 32;
constexpr u32 kBadgeAt = 188 * 640 + 20 * 2;  // x 20, y 188
// The carries out of each 5-bit component of a pixel pair.
constexpr u32 kCarryBits = 0x84208420;

}  // namespace

// Page preparation: nothing for an empty step rectangle (x0 = x1); else stream_background
// copied into the draw page (page_prep_mode 0) or the draw page cleared.
VT_ROUTINE(step_page_prepare, 0x88029410, 0x88029494) {
  const s16 x0 = ram_s16(kStepRect);
  const s16 x1 = ram_s16(kStepRect + 2);
  charge(6);
  if (x0 == x1) {
    charge(2);
    return ret();
  }
  const s32 mode = ram_s8(kPagePrepMode);
  const u32 page = ram32(kDrawPage);
  set(t2, page);
  set(t3, page + kPageBytes);
  charge(8);
  if (mode == 0) {
    set(t4, kStreamBackground);
    charge(2);
    set64(t5,
          shell::copy_doublewords(*this, page, kStreamBackground, shell::kPageDoublewords, 6, 0x88029450, 0x88029464));
  } else {
    shell::clear_doublewords(*this, page, shell::kPageDoublewords, 3, 0x88029478, 0x8802947c);
  }
  set(t2, page + kPageBytes);
  charge(2);
  return ret();
}
VT_ENTRY(88029410, step_page_prepare)

// The shared copy loop: doublewords from a2 to a3 until a3 reaches t0, tested at the end, so at
// least one is copied. v0 is the last doubleword. An end that the steps of 8 never meet leaves
// the loop running until an access faults.
VT_ROUTINE(doubleword_copy, 0x880294b4, 0x880294d0) {
  const u32 gap = r(t0) - r(a3);
  // Turns until a3 = t0: a gap of 0 is met only after a3 has gone round the address space.
  const u64 turns = gap % 8 != 0 ? ~u64{0} : gap == 0 ? u64{1} << 29 : gap / 8;
  for (u64 done = 0; done < turns;) {
    const u32 run = static_cast<u32>(std::min<u64>(turns - done, u64{1} << 29));
    if (done != 0) check(0x880294c4);
    const u32 src = r(a2);
    const u32 dst = r(a3);
    u64 last = 0;
    kit::run_spans(*this, run, 5, 0x880294c4, [&](u32 first, u32 n) {
      transform<u64>(dst + 8 * first, src + 8 * first, n, [&](u64 s) { return last = s; });
      set64(v0, last);
      set(a2, src + 8 * (first + n));
      set(a3, dst + 8 * (first + n));
    });
    done += run;
  }
  return ret();
}
VT_ENTRY(880294b4, doubleword_copy)

// Lower clear, once per request: rows 80 to 239 of the draw page zeroed, then the status line
// (0x8802331c with a0 = 0) and, with switch bit 4 set, image 0 of lower_screen_bank at (160, 115)
// in colour block 74.
VT_ROUTINE(lower_clear, 0x8802a43c, 0x8802a4d4) {
  charge(3);
  if (ram_s8(kLowerClearRequest) == 0) {
    charge(2);
    return ret();
  }
  ram8(kLowerClearRequest, 0);
  const u32 page = ram32(kDrawPage);
  set(v0, page + kLowerStart);
  set(v1, page + kPageBytes);
  charge(7);
  shell::clear_doublewords(*this, page + kLowerStart, (kPageBytes - kLowerStart) / 8, 3, 0x8802a460, 0x8802a464);
  push_frame(8, {ra}, 0x8802a46c);
  ram16(kStatusLineCounter, 1);
  set(a0, 0);
  charge(4);
  if (!call(func_8802331c, 0x8802a484)) return in_turn();
  const u32 switches = static_cast<u32>(io_load(kRegDipSwitches, 4));
  set(v0, switches & kLowerSwitch);
  charge(4);
  if ((switches & kLowerSwitch) != 0) {
    set(a1, 0);
    set(a2, kLowerScreenBank);
    set(v1, 160);
    set(a0, 115);
    set(gp, 74);
    charge(6);
    if (!call(func_88025ac8, 0x8802a4c4)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8802a4c4);
}
VT_ENTRY(8802a43c, lower_clear)

// Badge overlay: the 25 x 32 badge whose address+8 holds its pixels is added to the draw page at
// (20, 188), each component saturating at 31; zero badge pixels leave the page alone.
VT_ROUTINE(overlay_badge, 0x88023b48, 0x88023c1c) {
  charge(3);
  if (ram_s8(kSequenceOverlayMode) == 0) {
    charge(2);
    return ret();
  }
  u32 src = ram32(kBadgePicture) + 8;
  u32 dst = ram32(kDrawPage) + kBadgeAt;
  charge(12);
  at_pc(0x88023b80);
  for (u32 row = 0; row < kBadgeRows; ++row) {
    for (u32 x = 0; x < kBadgeWidth; ++x) {
      const u32 s = load_s16(src);
      charge(3);
      if (s != 0) {
        const u32 d = load_s16(dst);
        const u32 sum = d + s;
        const u32 carries = (d ^ s ^ sum) & kCarryBits;
        store16(dst, static_cast<u16>((sum - carries) | (carries - (carries >> 5))));
        charge(10);
      }
      src += 2;
      dst += 2;
      charge(4);
      flush();
      if (x + 1 < kBadgeWidth) check(0x88023bf0);
    }
    dst += 590;
    charge(3);
    flush();
    if (row + 1 < kBadgeRows) check(0x88023c04);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88023b48, overlay_badge)

}  // namespace vt::gen
