// A fighter's identity (its character id kRecState and the kRecColourTable that goes with it): the
// command that borrows the other fighter's, the command that gives the own one back, and the state
// change that the restore runs into. The state change leaves for the fighter state entry, which
// runs the fighter from then on: neither the script run nor the state handler that started it
// resumes.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr s32 kAbove = static_cast<s32>(kObjectRecordSize);  // the record 256 bytes above fp
constexpr s32 kState = static_cast<s32>(kRecState);
constexpr s32 kColour = static_cast<s32>(kRecColourTable);

}  // namespace

// Take the opponent's identity: saves the own kRecState and kRecColourTable in kRecCharacterChange
// and kRecSavedColourTable (whatever kRecCharacterChange holds), takes the other fighter's
// kRecState and its kRecColourTable with bit 7 set, and keeps the byte of identity_byte_table for
// the new character in the column byte +2 of the command in kRecQueuedMove.
VT_ROUTINE(take_identity, 0x880078e8, 0x8800793c) {
  lbu(a2, kRecState, fp, 0x880078e8);
  lbu(a3, kAbove + kColour, fp);
  sb(a2, kRecCharacterChange, fp);
  lbu(t0, kRecColourTable, fp);
  sb(t0, kRecSavedColourTable, fp);
  lbu(a2, kAbove + kState, fp);
  charge(7);
  if (r(gp) != 0) {
    lbu(a2, kState - kAbove, fp, 0x88007908);
    lbu(a3, kColour - kAbove, fp);
    charge(2);
  }
  ori(a3, a3, 0x80);
  sb(a3, kRecColourTable, fp, 0x88007910);
  sb(a2, kRecState, fp);
  sll(t0, a2, 4);
  set(t0, r(t0) + kIdentityByteTable);
  lbu(t1, 2, a1);
  addu(t0, t0, t1);
  lbu(t0, 0, t0);
  sb(t0, kRecQueuedMove, fp);
  charge(10);
  return script::skip4(*this);
}
VT_ENTRY(880078e8, take_identity)

// Restore identity (0x8800793c): with an identity saved in kRecCharacterChange, the state change to
// it with the move number byte +2 of the command; otherwise on behind the command. State change
// (0x8800794c): kRecState = a3, kRecColourTable from the save kRecSavedColourTable, the save word
// at kRecCharacterChange cleared (to kRecQueuedMove), then the state entry with move a2.
VT_ROUTINE(change_state, 0x8800793c, 0x88007968) {
  if (pc() == 0x8800793c) {
    lbu(a3, kRecCharacterChange, fp);
    lbu(a2, 2, a1);
    charge(4);
    if (r(a3) == 0) return script::skip4(*this);
    VT_HELD_ENTRY(8800794c);
  }
  sb(a3, kRecState, fp, 0x8800794c);
  lbu(t0, kRecSavedColourTable, fp);
  sb(t0, kRecColourTable, fp);
  sw(zero, kRecCharacterChange, fp);
  charge(6);
  return tail(func_88003838);
}
VT_ENTRY(8800793c, change_state)
VT_ENTRY(8800794c, change_state)

}  // namespace vt::gen
