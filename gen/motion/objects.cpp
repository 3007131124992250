// The per-frame handlers of the fight's smaller objects: the script-driven object and its type-21
// set-up, the sliding, held, rising, following and moving objects, the display objects that only
// choose a frame and a draw position, the shrinking falling object, and the common exit that
// frees a record. Each is entered from the record update with fp = the record, gp = its index,
// and ends with a tail jump (gen/motion/code.md lists the guest code each function holds).
#include "gen/fighter/in_place.h"
#include "gen/guest.h"
#include "gen/motion/objects.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {


constexpr u32 kType21 = 21;
constexpr u32 kObjectDrawMode = 96;
constexpr u32 kNormalSpeeds = 0x01000100;  // time scale and script speed 256
constexpr u32 kShrinkStep = 0x00500050;
constexpr u32 kShrinkStepGround = 0x02000200;
constexpr u32 kShrinkStepSlow = 0x01000100;
constexpr s32 kBottomRow = 291;
constexpr u32 kUngrounded = 8192;


// The script check of a handler outside the shared body: freed through 0x880045ac when the
// script has ended, else the common exit.
kit::Exit script_check(kit::Cpu& c, u32 pc) {
  c.lw(t0, kRecScript, fp, pc);
  c.charge(3);
  if (c.r(t0) == 0) return c.tail(func_880045ac);
  c.charge(2);
  return c.tail(func_88002088);
}

// Moves record gp to draw position t8 = kRecOwner, then the common exit.
kit::Exit draw_at_owner_position(kit::Cpu& c, u32 pc, u32 back) {
  c.lbu(t8, kRecOwner, fp, pc);
  if (!c.jal_to(func_88006314, back)) return c.in_turn();
  c.charge(2);
  return c.tail(func_88002088);
}

// The display object's tail at 0x88004ef8: kRecEntryWord = t0, frame 1, the draw position
// kRecOwner.
kit::Exit display_tail(kit::Cpu& c) {
  c.sb(t0, kRecEntryWord, fp, 0x88004ef8);
  c.set(t1, 1);
  c.sb(t1, kRecFrame, fp);
  c.charge(3);
  return draw_at_owner_position(c, 0x88004f08, 0x88004f0c);
}

}  // namespace

namespace objects {

kit::Exit script_body(kit::Cpu& c, bool push_first) {
  if (push_first && !c.jal_to(func_88004188, 0x88004574)) return c.in_turn();
  if (!c.jal_to(func_88006670, 0x8800457c)) return c.in_turn();
  c.lw(t0, kRecScript, fp, 0x8800457c);
  c.charge(3);
  if (c.r(t0) == 0) return c.tail(func_880045ac);
  // On the ground the push speed kRecPushScale and its decrease kRecPushDecay stop.
  c.lw(t1, kRecAboveGround, fp, 0x88004588);
  c.charge(3);
  if (c.r(t1) == 0) c.sw(zero, kRecPushScale, fp, 0x88004598);
  c.charge(2);
  return c.tail(func_88002088);
}

}  // namespace objects

// The handlers that share the script-driven body: the type-21 set-up (0x88004408), the shrinking
// falling object (0x88004434) and the body itself (0x88004574). Each frees its record by the tail
// jump to 0x880045ac.
VT_ROUTINE(object_code, 0x88004408, 0x880045ac) {
  if (pc() == 0x88004574) return objects::script_body(*this, false);

  if (pc() == 0x88004408) {
    // The animation number its creator left in the low byte of kRecScript is started on the
    // record itself.
    lbu(s0, kRecScript, fp, 0x88004408);
    move(t2, fp);
    charge(1);
    if (!jal_to(func_880063ac, 0x88004414)) return in_turn();
    set(t0, kObjectDrawMode);
    sb(t0, kRecDrawMode, fp, 0x88004414);
    set(t0, kType21);
    sb(t0, kRecState, fp);
    set(t0, kNormalSpeeds);
    sw(t0, kRecTimeScale, fp);
    charge(7);
    return objects::script_body(*this, true);
  }

  // The shrinking falling object. In front of the fighters or behind them, by kRecDepth against
  // about 17/32 of the sum of theirs.
  const u32 record = r(fp);
  lw(t0, kRecDepth, fp, 0x88004434);
  charge(3);
  if (r(t0) != 0) {
    lw(t1, kObjectRecords + kRecDepth);
    lw(t2, kObjectRecord1 + kRecDepth);
    addu(t1, t1, t2);
    sra(t2, t1, 1);
    sra(t1, t1, 5);
    addu(t1, t1, t2);
    subu(t1, t0, t1);
    set(t8, s(t1) < 0 ? 28 : 1);
    charge(12);
    if (!jal_to(func_88006314, 0x88004470)) return in_turn();
  }

  // The shrink of both scale halfwords as one word, by the operator setting.
  const u32 setting = ram8(kDipFlags);
  set(t0, setting);
  charge(4);
  bool shrink = true;
  u32 step = kShrinkStep;
  if (setting == 3) {
    shrink = false;
    charge(1);
  } else if (setting == 0) {
    charge(2);
    return tail(func_880045ac);
  } else if (setting == 2) {
    step = ram8(kFightFlag) != 0 ? kShrinkStepSlow : kShrinkStepGround;
    lw(t1, kRecAboveGround, fp, 0x880044a0);
    charge(9);
    if (r(t1) != 0) shrink = false;
  } else {
    charge(4);
  }
  if (shrink) {
    lw(t1, kRecScaleX, fp, 0x880044b0);
    set(t1, r(t1) - step);
    charge(5);
    if (s(t1) < 1) return tail(func_880045ac);
    sw(t1, kRecScaleX, fp);
    charge(1);
  }

  // Facing away from or towards the referenced record.
  lw(t0, kRecParent, fp, 0x880044c8);
  lw(t1, kRecAxisPosition, fp);
  const u32 other = load32(r(t0) + kRecAxisPosition, 0x880044d0);
  set(t1, r(t1) - other);
  set(t2, s(t1) >= 0 ? 2 : static_cast<u32>(-2));
  sb(t2, kRecFacing, fp, 0x880044e0);
  charge(8);

  // Off the bottom of the screen.
  lh(t0, kRecScreenRow, fp, 0x880044e4);
  charge(3);
  if (s(t0) >= kBottomRow) return tail(func_880045ac);

  if (!jal_to(func_8800842c, 0x880044f8)) return in_turn();

  // The ground only while falling or outside the fight flag, and never in game mode 5.
  const s32 velocity = load_s32(record + kRecVelocity, 0x880044f8);
  const bool falling_or_free = velocity < 0 || ram8(kFightFlag) == 0;
  const bool grounded = falling_or_free && ram8(kGameMode) != 5;
  charge(9);
  if (grounded) {
    if (!jal_to(func_880085f4, 0x88004534)) return in_turn();
    if (!jal_to(func_88008754, 0x8800453c)) return in_turn();
  } else {
    set(t0, kUngrounded);
    sw(t0, kRecAboveGround, fp, 0x88004548);
    charge(2);
  }
  return objects::script_body(*this, true);
}
VT_ENTRY(88004408, object_code)
VT_IN_PLACE(88004408, object_code)
VT_ENTRY(88004434, object_code)
VT_IN_PLACE(88004434, object_code)
VT_ENTRY(88004574, object_code)
VT_IN_PLACE(88004574, object_code)

// The common exit that frees a record: the record at fp cleared, then 0x88002088.
VT_ROUTINE(free_and_exit, 0x880045ac, 0x880045bc) {
  if (!jal_to(func_880054d0, 0x880045b4)) return in_turn();
  charge(2);
  return tail(func_88002088);
}
VT_ENTRY(880045ac, free_and_exit)

// Sliding, falling object: pushed before and after its vertical step; a negative speed turns into
// the reversed direction, and on the ground the push stops.
VT_ROUTINE(sliding_object, 0x88004d90, 0x88004e10) {
  if (!jal_to(func_88004188, 0x88004d98)) return in_turn();
  lh(t0, kRecPushScale, fp, 0x88004d98);
  charge(3);
  if (s(t0) < 0) {
    for (const u32 field : {kRecPushScale, kRecPushX, kRecPushY}) {
      const u32 at = r(fp) + field;
      const u32 value = static_cast<u32>(load_s16(at));
      store16(at, static_cast<u16>(0u - value));
      charge(3);
    }
  }
  lw(t1, kRecAboveGround, fp, 0x88004dc4);
  charge(3);
  if (r(t1) == 0) {
    sw(zero, kRecPushScale, fp, 0x88004dd0);
    charge(1);
  }
  if (!jal_to(func_8800842c, 0x88004ddc)) return in_turn();
  if (!jal_to(func_880085f4, 0x88004de4)) return in_turn();
  if (!jal_to(func_88008754, 0x88004dec)) return in_turn();
  if (!jal_to(func_88004188, 0x88004df4)) return in_turn();
  if (!jal_to(func_88006670, 0x88004dfc)) return in_turn();
  return script_check(*this, 0x88004dfc);
}
VT_ENTRY(88004d90, sliding_object)
VT_IN_PLACE(88004d90, sliding_object)

// Object held on the ground: the landing clamp at its own height, then its script.
VT_ROUTINE(held_object, 0x88004e10, 0x88004e54) {
  lw(a0, kRecHeight, fp, 0x88004e10);
  charge(1);
  if (!jal_to(func_880085f4, 0x88004e1c)) return in_turn();
  if (!jal_to(func_88008754, 0x88004e24)) return in_turn();
  if (!jal_to(func_88006670, 0x88004e2c)) return in_turn();
  return script_check(*this, 0x88004e2c);
}
VT_ENTRY(88004e10, held_object)
VT_IN_PLACE(88004e10, held_object)

// Rising, stretching object: pushed and moved vertically, its y scale growing by 128 a frame.
VT_ROUTINE(rising_object, 0x88004e54, 0x88004e8c) {
  if (!jal_to(func_88004180, 0x88004e5c)) return in_turn();
  if (!jal_to(func_8800842c, 0x88004e64)) return in_turn();
  if (!jal_to(func_88006670, 0x88004e6c)) return in_turn();
  lhu(t0, kRecScaleY, fp, 0x88004e6c);
  addiu(t0, t0, 128);
  sh(t0, kRecScaleY, fp);
  charge(3);
  return script_check(*this, 0x88004e78);
}
VT_ENTRY(88004e54, rising_object)
VT_IN_PLACE(88004e54, rising_object)

// Display object with its display byte from kRecDisplayByte (taken in the delay slot of the branch
// into the shared tail).
VT_ROUTINE(display_object, 0x88004e8c, 0x88004e94) {
  lbu(t0, kRecDisplayByte, fp, 0x88004e90);
  charge(2);
  return display_tail(*this);
}
VT_ENTRY(88004e8c, display_object)
VT_IN_PLACE(88004e8c, display_object)

// Display object whose frame is its 16-pixel screen column (1 to 20).
VT_ROUTINE(column_object, 0x88004e94, 0x88004ef4) {
  lh(t0, kRecScreenX, fp, 0x88004e94);
  charge(3);
  if (s(t0) < 0) {
    set(t0, 0);
    charge(1);
  }
  charge(2);
  if (s(t0) >= 319) {
    set(t0, 319);
    charge(1);
  }
  srl(t0, t0, 4);
  addiu(t0, t0, 1);
  sb(t0, kRecFrame, fp, 0x88004ed0);
  set(t1, 1);
  sb(t1, kRecEntryWord, fp);
  charge(5);
  return draw_at_owner_position(*this, 0x88004ee0, 0x88004eec);
}
VT_ENTRY(88004e94, column_object)
VT_IN_PLACE(88004e94, column_object)

// Display object with display byte 2; its code runs on into the shared tail.
VT_ROUTINE(display_object_2, 0x88004ef4, 0x88004f14) {
  set(t0, 2);
  charge(1);
  return display_tail(*this);
}
VT_ENTRY(88004ef4, display_object_2)
VT_IN_PLACE(88004ef4, display_object_2)

// Follower of an owner record: its own motion and script, then, while kRecFollowAppearance is set,
// the owner's frame, display word, mirroring and draw mode over its own; freed with its script or
// when the owner's kRecFollowGate is 0.
VT_ROUTINE(follower, 0x88004f14, 0x88004fd8) {
  lbu(s0, kRecRequestedAnimation, fp, 0x88004f14);
  charge(3);
  if (r(s0) != 0) {
    move(t2, fp);
    if (!jal_to(func_880063ac, 0x88004f28)) return in_turn();
    sb(zero, kRecRequestedAnimation, fp, 0x88004f28);
    charge(1);
  }
  if (!jal_to(func_8800842c, 0x88004f34)) return in_turn();
  if (!jal_to(func_880085f4, 0x88004f3c)) return in_turn();
  if (!jal_to(func_88008754, 0x88004f44)) return in_turn();
  if (!jal_to(func_88004180, 0x88004f4c)) return in_turn();
  if (!jal_to(func_88006670, 0x88004f54)) return in_turn();
  lw(t0, kRecScript, fp, 0x88004f54);
  charge(3);
  if (r(t0) == 0) return tail(func_880045ac);
  lbu(t0, kRecFollowAppearance, fp, 0x88004f60);
  charge(3);
  if (r(t0) == 0) {
    charge(2);
    return tail(func_88002088);
  }

  lbu(t1, kRecOwner, fp, 0x88004f6c);
  sll(t1, t1, 8);
  lui(t2, kObjectRecords >> 16);
  ori(t2, t2, kObjectRecords & 0xffff);
  addu(t1, t1, t2);
  charge(5);
  lw(t0, kRecFrame, t1, 0x88004f80);
  sw(t0, kRecFrame, fp);
  lw(t0, kRecEntryWord, t1);
  sw(t0, kRecEntryWord, fp);
  lb(t0, kRecFacing, t1);
  sb(t0, kRecFacing, fp);
  lw(t0, kRecDrawMode, t1);
  sw(t0, kRecDrawMode, fp);
  lbu(t0, kRecFollowGate, t1);
  charge(11);
  if (r(t0) == 0) return tail(func_880045ac);
  lhu(t0, kRecDisplayHalves, t1, 0x88004fac);
  lhu(t2, kRecDisplayHalves + 2, t1);
  sh(t0, kRecDisplayHalves + 2, fp);
  sh(t2, kRecDisplayHalves, fp);
  lbu(t0, kRecState, t1);
  sb(t0, kRecCharacter, fp);
  charge(8);
  return tail(func_88002088);
}
VT_ENTRY(88004f14, follower)
VT_IN_PLACE(88004f14, follower)

// Display object sweeping through the draw order: positions 1 to 31 on its first 31 frames, freed
// on the 32nd.
VT_ROUTINE(sweeping_object, 0x88004fd8, 0x88004ffc) {
  lbu(t8, kRecParent, fp, 0x88004fd8);
  addiu(t8, t8, 1);
  set(t9, 32);
  sb(t8, kRecParent, fp);
  charge(5);
  // The byte is stored, but the register keeps the unmasked count: 255 + 1 moves to position 256.
  if (r(t8) == r(t9)) return tail(func_880045ac);
  if (!jal_to(func_88006314, 0x88004ff4)) return in_turn();
  charge(2);
  return tail(func_88002088);
}
VT_ENTRY(88004fd8, sweeping_object)
VT_IN_PLACE(88004fd8, sweeping_object)

// Object that only moves: its vertical step and the push, which returns to 0x8800500c.
VT_ROUTINE(moving_object, 0x88004ffc, 0x8800500c) {
  if (!jal_to(func_8800842c, 0x88005004)) return in_turn();
  if (!jal_to(func_88004188, 0x8800500c)) return in_turn();
  VT_HELD_ENTRY(8800500c);
  charge(2);
  return tail(func_88002088);
}
VT_ENTRY(88004ffc, moving_object)
VT_IN_PLACE(88004ffc, moving_object)

// The return point of the moving object's push: the jump to the common exit alone.
VT_ROUTINE(moving_object_exit, 0x8800500c, 0x88005014) {
  charge(2);
  return tail(func_88002088);
}
VT_ENTRY(8800500c, moving_object_exit)

}  // namespace vt::gen
