// The shell's page flip and page reset: which of the two framebuffer pages is drawn and which is
// shown, kept in draw_page, draw_page_bit and the shell's flip flag and count.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

// Bit 2 of the video register shows page 1.
constexpr u32 kShowPage1 = 4;

}  // namespace

// Page flip: the page just drawn is shown and the other one becomes the draw page. The switch
// word is read and dropped first; the flip count runs 0 to 50 and wraps.
VT_ROUTINE(page_flip, 0x8802c8ec, 0x8802c9b8) {
  push_frame(24, {ra, a0, a1, a2, v0, v1});
  (void)io_load(kRegDipSwitches, 4);
  charge(2);

  s32 count = ram_s16(kPageFlipCount) + 1;
  charge(4);
  if (count >= 51) {
    count = 0;
    charge(1);
  }
  ram16(kPageFlipCount, static_cast<u16>(count));
  charge(2);

  const bool drawing_page0 = ram_s8(kPageFlipFlag) == 0;
  charge(3);
  ram8(kPageFlipFlag, drawing_page0 ? 1 : 0);
  ram32(kDrawPageBit, drawing_page0 ? 1 : 0);
  ram32(kDrawPage, drawing_page0 ? kFramePage1 : kFramePage0);
  charge(8);
  io_store(kRegInput0Video, 4, drawing_page0 ? 0 : kShowPage1);
  charge(2);

  at_pc(0x8802c998);
  return pop_frame_and_return(24, {ra, a0, a1, a2, v0, v1});
}
VT_ENTRY(8802c8ec, page_flip)

// Page reset: page 1 named as the draw page, the flip flag and draw_page_bit cleared; the video
// register is left alone, so the next flip draws page 1 and shows page 0.
VT_ROUTINE(page_reset, 0x8802c8b0, 0x8802c8ec) {
  push_frame(8, {ra, v0});
  ram32(kDrawPage, kFramePage1);
  ram8(kPageFlipFlag, 0);
  ram32(kDrawPageBit, 0);
  charge(7);
  at_pc(0x8802c8dc);
  return pop_frame_and_return(8, {ra, v0});
}
VT_ENTRY(8802c8b0, page_reset)

}  // namespace vt::gen
