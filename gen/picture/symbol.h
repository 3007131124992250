// The picture decoder's symbol decode, seen by its entry's source and by the block decoder, which
// runs its calls of it in place.
#pragma once

#include "gen/guest.h"
#include "gen/picture/reader.h"

namespace vt::gen {

// Decode one symbol: walk the tree at v0, one stream bit per inner node (1 to the subtree right
// after the node, 0 to the one a0 bytes further), up to a leaf; v0 is then its value's address.
VT_ROUTINE(decode_symbol, 0x8803228c, 0x88032330) {
  VT_BEGIN
  VT_L(8803228c) lb(a0, 0, v0);
  VT_I(88032290) addi(v0, v0, 1);
  VT_BRANCH(88032294, bgtz(a0), andi(a1, s0, 1), VT_GOTO(880322b4))
  VT_BRANCH(8803229c, beq(a0, zero), andi(a0, a0, 127), VT_GOTO(880322e4))
  // A long offset: its low byte follows.
  VT_I(880322a4) sll(a0, a0, 8);
  VT_I(880322a8) lbu(at, 0, v0);
  VT_I(880322ac) add(a0, a0, at);
  VT_I(880322b0) addi(v0, v0, 1);
  // The node's bit, then its child.
  VT_LABEL(880322b4)
  VT_PICTURE_TAKE_BIT(0x880322b4, bit_taken)
  VT_BRANCH(880322d4, bne(a1, zero), nop(), VT_GOTO(8803228c))
  VT_J(880322dc, add(v0, v0, a0), VT_GOTO(8803228c))
  // A leaf.
  VT_LABEL(880322e4)
  VT_JR_RA(880322e4, nop())
  VT_END
}

}  // namespace vt::gen
