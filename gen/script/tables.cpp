// Animation-script commands that start an animation-table entry: for the record or the other
// fighter from a table chosen by the operand, for the record as part of the finishing command,
// which also raises the round-end marker, and for the other fighter together with the flight
// path that it then follows. The entry start itself belongs to the mode set-up.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

using script::pop_ra_a1;
using script::push_ra_a1;
using script::skip4;

constexpr u32 kFlightSteps = 40;  // frames over which the path's steps are taken

}  // namespace

// Table command for the record (0x88007c38, s4 = fp), which runs into the body (0x88007c3c): the
// entry of the table numbered by byte +2 of the table list, started on s4.
VT_ROUTINE(table_entry, 0x88007c38, 0x88007c74) {
  if (pc() == 0x88007c38) {
    move(s4, fp);
    charge(1);
  }
  push_ra_a1(*this, 0x88007c40);
  lbu(a2, 2, a1, 0x88007c48);
  sll(a2, a2, 3);
  set(a2, load32(kAnimTableList + r(a2)));
  charge(4);
  if (!call(func_8800d8f0, 0x88007c5c)) return in_turn();
  pop_ra_a1(*this, 0x88007c5c);
  return skip4(*this);
}
VT_ENTRY(88007c38, table_entry)
VT_ENTRY(88007c3c, table_entry)

// Table command for the other fighter: s4 = kObjectRecord1 - 256 x gp, a2 = 256 x gp, then the
// body.
VT_ROUTINE(table_entry_other, 0x88007c74, 0x88007c88) {
  sll(a2, gp, 8);
  set(s4, script::other_by_index(*this));
  charge(4);
  return tail(func_88007c3c);
}
VT_ENTRY(88007c74, table_entry_other)

// Finishing command: the fight count-down kFightCountdown from the time byte p (250 without a
// screen effect, else 30 up to p = 120 and p - 90 above); while no round end is under way, the
// marker gp XOR 9, the countdown 230 and the finishing table's entry for the record.
VT_ROUTINE(finish, 0x88007ed8, 0x88007f5c) {
  lbu(t0, 2, a1, 0x88007ed8);
  set(at, ram8(kFightFlag));
  charge(4);
  if (r(at) == 0) {
    set(t0, 250);
    charge(1);
  } else if (r(t0) < 121) {
    set(t0, 30);
    charge(3);
  } else {
    addiu(t0, t0, -90);
    charge(3);
  }
  ram16(kFightCountdown, static_cast<u16>(r(t0)));
  set(at, ram8(kRoundEndState));
  charge(4);
  if (r(at) != 0) return skip4(*this);
  xori(t0, gp, 9);
  ram8(kRoundEndState, static_cast<u8>(r(t0)));
  set(t0, 230);
  ram8(kRoundEndCountdown, 230);
  charge(6);
  push_ra_a1(*this, 0x88007f20);
  move(s4, fp);
  set(a2, kFinishEntries);
  charge(3);
  if (!call(func_8800d8f0, 0x88007f3c)) return in_turn();
  pop_ra_a1(*this, 0x88007f3c);
  return skip4(*this);
}
VT_ENTRY(88007ed8, finish)

// Flight command: the other fighter follows the flight path that the helper sets up.
VT_ROUTINE(flight, 0x88007fc8, 0x88007ff8) {
  push_ra_a1(*this, 0x88007fcc);
  set(s4, script::other_by_index(*this));
  set(a2, kObjectRecord1);
  charge(4);
  if (!call(func_88008070, 0x88007fe4)) return in_turn();
  pop_ra_a1(*this, 0x88007fe4);
  return skip4(*this);
}
VT_ENTRY(88007fc8, flight)

// Flight helper: the path of s4 from its kRecAxisPosition, kRecScreenY and kRecDepth in
// effect_param_block (x halfway
// to 0xa00000 over 80 frames, y to 0x1300000 over 40, the height rising by 0xa0000 a frame at
// first), the path started, and the fall-out table's entry for s4.
VT_ROUTINE(flight_path, 0x88008070, 0x88008130) {
  // The loads of s4 report the pc of the frame's store.
  push_frame(8, {ra}, 0x88008074);
  lw(a0, kRecAxisPosition, s4);
  lw(a1, kRecScreenY, s4);
  lw(a3, kRecDepth, s4);
  charge(3);
  ram32(kFlightX, r(a0));
  ram32(kFlightY, r(a1));
  ram32(kFlightZ, r(a3));
  xori(t0, gp, 1);
  ram8(kFlightRecord, static_cast<u8>(r(t0)));
  charge(9);
  set(t4, kFlightSteps);
  set(at, 0xa00000);
  subu(t0, at, a0);
  div(t0, t4);
  mflo(t0);
  sra(t0, t0, 1);
  ram32(kFlightStepX, r(t0));
  set(at, 0x1300000);
  subu(t0, at, a1);
  div(t0, t4);
  mflo(t0);
  ram32(kFlightStepY, r(t0));
  set(t0, 0xa0000);
  ram32(kFlightStepHeight, r(t0));
  ram32(kFlightHeight, 0);
  ram32(kFlightStepZ, 0);
  charge(22);
  set(t0, 1);
  ram8(kFlightRunning, 1);
  set(a2, kFallOutEntries);
  charge(6);
  if (!call(func_8800d8f0, 0x88008118)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88008118);
}
VT_ENTRY(88008070, flight_path)

}  // namespace vt::gen
