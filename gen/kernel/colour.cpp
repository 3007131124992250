// Colour block selection: block n of the colour blocks that start-up read from the disk becomes
// the active colour table in the zero page, which the sprite renderer looks every pixel up in.
#include "gen/guest.h"

namespace vt::gen {

// Copy colour block gp (256 bytes at kColourBlocks + 256 gp) to kActiveColourTable and record its
// address in zero_page_source; the copy runs also when the block is the active one already.
VT_ROUTINE(select_colour_block, 0x88001ffc, 0x88002038) {
  VT_BEGIN
  VT_I(88001ffc) sll(gp, gp, 8);
  VT_I(88002000) lui(v1, 0x8809);
  VT_I(88002004) addiu(a0, gp, 0x0100);
  VT_I(88002008) addu(a0, a0, v1);
  VT_I(8800200c) lui(at, 0x8803);
  VT_I(88002010) sw(a0, 0x59c8, at);
  VT_I(88002014) addiu(t4, zero, 32);
  // One doubleword.
  VT_L(88002018) ld(s7, 0, a0);
  VT_I(8800201c) addiu(t4, t4, -1);
  VT_I(88002020) sd(s7, 0, v1);
  VT_I(88002024) addiu(a0, a0, 8);
  VT_BRANCH(88002028, bne(t4, zero), addiu(v1, v1, 8), VT_GOTO(88002018))
  VT_JR_RA(88002030, nop())
  VT_END
}
VT_ENTRY(88001ffc, select_colour_block)

}  // namespace vt::gen
