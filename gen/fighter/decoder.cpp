// The move decoder, a controlled fighter's last decision of the frame: new presses or releases
// (or a pending move sequence, or character 11) match a move list, down held crouches, anything
// else goes on with the move state; and the jump routine, the one register jump through which the
// controlled-fighter handler calls the move entry start, which may land on any block of this code.
#include "gen/fighter/move_code.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace vt::gen::fighter {
namespace {

constexpr u32 kAttackButtons = 0x3f;
constexpr u32 kDown = 0x80;
constexpr u32 kCrouchEntry = 11;
constexpr u32 kAlwaysMatching = 11;  // this character matches its lists every frame
constexpr u32 kAirList = 3;
constexpr u32 kCrouchList = 2;
constexpr u32 kStandList = 0;
constexpr s32 kRising = 385;  // from this vertical motion word on the air list is matched

}  // namespace

// jr t2 after its 2 cycles: a landing inside a block (or between instructions) has no place to
// start and takes the indirect jump.
MoveCode::Transfer MoveCode::jump() {
  charge(2);
  return Transfer::register_jump(r(t2), kJump);
}

// A new press of an allowed attack button, or a release of any, matches a list.
MoveCode::Transfer MoveCode::decode() {
  srl(v1, v0, 16);
  and_(v1, v1, t0);
  andi(v1, v1, kAttackButtons);
  const bool pressed = r64(v1) != 0;
  move(t9, zero);
  charge(5);
  if (pressed) return {kListMatch};
  lh(t9, 8, k1, 0x88003790);
  andi(t9, t9, kAttackButtons);
  charge(4);
  if (r64(t9) != 0) return {kListMatch};
  return {kPending};
}

// A pending move sequence runs its step with a2 = kRecStoredMove and s4 = kRecStoredMove2.
MoveCode::Transfer MoveCode::pending() {
  lbu(a2, kRecStoredMove, fp);
  charge(3);
  if (r64(a2) == 0) return {kCharacter11};
  lbu(s4, kRecStoredMove2, fp, 0x880037ac);
  charge(3);
  return {kPendingReturn, 0, func_88005d10};
}

MoveCode::Transfer MoveCode::pending_return() {
  charge(2);
  return {s(a2) >= 0 ? kOperand : kCharacter11};
}

// Character 11 matches without any button change; down held and allowed crouches (entry 11,
// kRecLanding cleared); otherwise the move state goes on.
MoveCode::Transfer MoveCode::character_11() {
  lbu(a2, kRecState, fp);
  set(at, kAlwaysMatching);
  const bool always = r64(a2) == r64(at);
  and_(v1, v0, t0);
  charge(4);
  if (always) return {kListMatch};
  andi(v1, v1, kDown);
  const bool crouch = r64(v1) != 0;
  set(a2, kCrouchEntry);
  charge(3);
  if (!crouch) return {kMoveState};
  sb(zero, kRecLanding, fp, 0x880037e0);
  charge(2);
  return {kMoveStart};
}

// Off the ground or rising fast: the air list; down held (whatever t0 allows): the crouch list;
// else the standing list.
MoveCode::Transfer MoveCode::list_match() {
  lw(t2, kRecAboveGround, fp);
  set(a0, kAirList);
  charge(3);
  if (r64(t2) == 0) {
    lw(t2, kRecVelocity, fp, 0x880037f0);
    slti(at, t2, kRising);
    charge(4);
    if (r(at) != 0) {
      andi(at, v0, kDown);
      set(a0, r(at) != 0 ? kCrouchList : kStandList);
      charge(4);
    }
  }
  charge(2);
  return {kLookupReturn, 0, func_88005c08};
}

MoveCode::Transfer MoveCode::lookup_return() {
  charge(2);
  return {s(a2) < 0 ? kMoveState : kOperand};
}

// The matched move's operand goes to the other fighter's kRecHoldCountdown; the move starts this
// frame.
MoveCode::Transfer MoveCode::operand() {
  sll(s6, gp, 8);
  set(s7, kObjectRecord1);
  subu(s7, s7, s6);
  sb(s4, kRecHoldCountdown, s7, 0x88003834);
  charge(5);
  return {kMoveStart};
}

}  // namespace vt::gen::fighter

namespace vt::gen {
namespace {

struct jump_routine final : fighter::MoveCode {
  using MoveCode::MoveCode;
  kit::Exit run() { return run_from(kJump); }
};

}  // namespace

VT_ENTRY(88003774, jump_routine)

}  // namespace vt::gen
