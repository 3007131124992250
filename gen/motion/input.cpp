// The per-frame input poll: the two players' board words, active low, become the held, newly
// pressed and released button sets of player_input_table.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/motion.h"

namespace vt::gen {

// For player 1 and then player 2: held = the board word inverted, new = held and not held at the
// last poll, released = held at the last poll and not now; stored released, held, new. The first
// read of player 1's word is thrown away (the loop reads it again).
VT_ROUTINE(input_poll, 0x88008234, 0x8800842c) {
  set(v0, kPlayerInputTable);
  set(a0, kRegInput0Video);
  charge(4);
  flush();
  lh(a1, 0, a0);
  set(v1, r(v0) + 8);
  charge(2);
  for (;;) {
    flush();
    lh(a1, 0, a0);
    lh(a2, 0, v0);
    set(v0, r(v0) + 4);
    // The changed bits split into those held now (new) and the others (released).
    xori(a1, a1, 0xffff);
    xor_(a3, a1, a2);
    and_(a2, a3, a1);
    xor_(a3, a3, a2);
    sh(a3, 4, v0);
    sh(a1, -4, v0);
    sh(a2, -2, v0);
    set(a0, r(a0) + 8);
    charge(12);
    flush();
    if (r(v0) == r(v1)) break;
    check(0x88008280);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88008234, input_poll)

}  // namespace vt::gen
