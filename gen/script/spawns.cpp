// New object records made while a script runs or while a fighter is updated: the new-record
// set-up, the four spawning commands (type 19 from the operands, type 30 at a record and along the
// fighters' direction, type 32 at the other fighter, a spark), and the spawners of the type-22,
// type-29 and type-26 objects with their shared tail.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kSpeedFactors = 0x01000100;  // time scale and script speed both 256
constexpr u32 kDoubleSpeedFactors = 0x02000200;

// A record from the allocator into a2 (cleared); false when the call did not come back.
bool allocate(kit::Cpu& cpu, u32 return_address) { return cpu.call(func_880053f4, return_address); }

// The record at fp's address from an index.
constexpr u32 record_at(u32 index) { return kObjectRecords + kObjectRecordSize * index; }

}  // namespace

// Type a3 and the position words kRecX, kRecY, kRecHeight of s5 into the new record a2; a3 is
// left holding the height copied.
VT_ROUTINE(new_record_setup, 0x8800700c, 0x88007128) {
  const u32 record = r(a2);
  const u32 source = r(s5);
  store8(record + kRecState, static_cast<u8>(r(a3)));
  for (u32 offset : {kRecX, kRecY, kRecHeight}) {
    set(a3, load32(source + offset));
    store32(record + offset, r(a3));
  }
  charge(9);
  return ret();
}
VT_ENTRY(8800700c, new_record_setup)

// Type 19 with its fields straight from the operands +2 .. +7 (bytes +127 and +17 are the high
// bytes of kRecPushImpulse and kRecVelocity). All its accesses report the pc of the first.
VT_ROUTINE(spawn_type19, 0x88006d90, 0x88006df0) {
  charge(2);
  if (!allocate(*this, 0x88006d98)) return in_turn();
  const u32 command = r(a1);
  const u32 record = r(a2);
  store8(record + kRecState, 19, 0x88006d98);
  store8(record + kRecPushImpulse + 1, load8(command + 2));
  store8(record + kRecY, load8(command + 3));
  store8(record + kRecScript, load8(command + 4));
  store32(record + kRecPushScale, sx8(load8(command + 5)) << 4);
  store8(record + kRecVelocity + 1, load8(command + 6));
  store8(record + kRecOwner, static_cast<u8>(r(gp)));
  store8(record + kRecSubKind, load8(command + 7));
  store8(record + kRecCharacter, load8(r(fp) + kRecState));
  store8(record + kRecColourTable, load8(r(fp) + kRecColourTable));
  set(a1, command + 8);
  charge(21);
  return tail(func_880067a8);
}
VT_ENTRY(88006d90, spawn_type19)

// Type 30 at record gp XOR operand +3, raised by operand +5 units, sent along fighter_direction
// (negated for a source other than record 0).
VT_ROUTINE(spawn_type30, 0x88007cdc, 0x88007d90) {
  charge(2);
  if (!allocate(*this, 0x88007ce4)) return in_turn();
  const u32 command = r(a1);
  set(s6, r(gp) ^ load8(command + 3, 0x88007ce4));
  set(s5, record_at(r(s6)));
  set(a3, 30);
  charge(6);
  if (!call(func_8800700c, 0x88007cfc)) return in_turn();
  // All the accesses from here report the pc of the first.
  const u32 record = r(a2);
  const u32 own = r(fp);
  const u32 height = load32(r(s5) + kRecHeight, 0x88007cfc);
  const u32 rise = load8(command + 5);
  store32(record + kRecHeight, height + (rise << 8));
  store8(record + kRecQueuedMove, load8(command + 2));
  store32(record + kRecColourTable, load32(own + kRecColourTable));
  store8(record + kRecFacing, load8(own + kRecFacing));
  store8(record + kRecCharacter, load8(own + kRecState));
  u32 dx = ram32(kDirectionX);
  u32 dy = ram32(kDirectionY);
  store8(record + kRecOwner, static_cast<u8>(r(s6)));
  charge(18);
  if (r(s6) != 0) {
    dx = 0 - dx;
    dy = 0 - dy;
    charge(2);
  }
  store16(record + kRecPushX, static_cast<u16>(dx));
  store32(record + kRecPushY, dy);
  store16(record + kRecPushImpulse, static_cast<u16>(load_s8(command + 4)));
  store8(record + 180, load8(command + 7));  // an operand field of type 30
  store32(record + kRecTimeScale, kSpeedFactors);
  set(a1, command + 8);
  charge(12);
  return tail(func_880067a8);
}
VT_ENTRY(88007cdc, spawn_type30)

// Type 32 at the other fighter (record 1 - gp), with its character, the words kRecColourTable,
// kRecEntryWord, kRecFrame and kRecFacing, the vertical speed of operand +2; the other fighter's
// vertical speed becomes -1024.
VT_ROUTINE(spawn_type32, 0x88007ff8, 0x88008060) {
  charge(2);
  if (!allocate(*this, 0x88008000)) return in_turn();
  set(s5, kObjectRecord1 - kObjectRecordSize * r(gp));
  set(a3, 32);
  charge(5);
  if (!call(func_8800700c, 0x88008014)) return in_turn();
  const u32 record = r(a2);
  const u32 other = r(s5);
  // The copies report the pc of the first load, the rest that of the operand's load.
  const u8 character = load8(other + kRecState, 0x88008014);
  store8(record + kRecCharacter, character);
  for (u32 offset : {kRecColourTable, kRecEntryWord, kRecFrame, kRecFacing}) {
    store32(record + offset, load32(other + offset));
  }
  store32(record + kRecVelocity, load_s16(r(a1) + 2, 0x88008044));
  store32(other + kRecVelocity, static_cast<u32>(-1024));
  store32(record + kRecTimeScale, kSpeedFactors);
  charge(18);
  return tail(func_880067a4);
}
VT_ENTRY(88007ff8, spawn_type32)

// A spark from row operand +2 and pattern entry +3 through the spark spawner, its byte kRecParent
// then operand +4.
VT_ROUTINE(spawn_spark, 0x88007bb4, 0x88007bd8) {
  ram8(kComboCount, 0);
  set64(t6, load8(r(a1) + 2, 0x88007bb8));
  set64(t5, load8(r(a1) + 3));
  charge(5);
  if (!call(func_8800a398, 0x88007bc8)) return in_turn();
  const u8 value = load8(r(a1) + 4, 0x88007bc8);
  store8(r(a2) + kRecParent, value);
  set(a1, r(a1) + 6);
  charge(4);
  return tail(func_880067a8);
}
VT_ENTRY(88007bb4, spawn_spark)

// ---- Spawners run from the fighters' move-state tail -----------------------------------------

// Returns to ra.
VT_ROUTINE(spawner_return, 0x8800b068, 0x8800b080) {
  charge(2);
  return ret();
}
VT_ENTRY(8800b068, spawner_return)

// Type 22 at the fighter: height raised by a draw, +2 or -2 facing and the fighter's byte
// kRecWalkPhase = +32 or -32 by another, an animation of type22_animations by its low two bits.
// Three draws before them give values the routine drops; they still advance the seed.
VT_ROUTINE(spawn_type22, 0x8800af3c, 0x8800b068) {
  ram32(kSavedK1Slot, r(ra));
  charge(3);
  if (!allocate(*this, 0x8800af48)) return in_turn();
  move(t2, a2);
  const u32 record = r(t2);
  const u32 own = r(fp);
  store8(record + kRecState, 22, 0x8800af48);
  store8(record + kRecParticleColour, 10);
  charge(5);

  // The three draws whose results are dropped: an x offset, a y offset with its selector and a
  // height; 0x18001800 is loaded and dropped too.
  if (!call(func_88005bdc, 0x8800af64)) return in_turn();
  set(t3, ((r(a2) & 63) << 8) - 6144);
  if (load_s8(own + kRecFacing, 0x8800af64) < 0) set(t3, ~r(t3));
  store32(record + kRecX, load32(own + kRecX));
  charge(9);
  if (!call(func_88005bdc, 0x8800af90)) return in_turn();
  set(t4, ((r(a2) & 31) - 18) << 8);
  set(s1, ((r(a2) & 32) != 0 ? 10 : 8) + (r(a2) & 1));
  const u32 y = load32(own + kRecY, 0x8800af90);
  store32(record + kRecY, y);
  charge(9);
  if (!call(func_88005bdc, 0x8800afbc)) return in_turn();
  set(t7, load32(own + kRecHeight, 0x8800afbc) + 6144 + (r(a2) & 255));
  set(a0, 0x18001800);
  store8(record + kRecDrawMode, 96);
  store8(record + kRecFacing, 2);
  store8(record + kRecGravity, 24);
  charge(9);

  if (!call(func_88005bdc, 0x8800afe0)) return in_turn();
  const u32 height = load32(own + kRecHeight, 0x8800afe0);
  store32(record + kRecHeight, height + ((r(a2) & 255) << 6));
  store32(record + kRecTimeScale, kDoubleSpeedFactors);
  store32(record + kRecTimeScaleBase, kDoubleSpeedFactors);
  charge(9);
  if (!call(func_88005bdc, 0x8800b008)) return in_turn();
  const u32 draw = r(a2);
  store8(record + kRecFacing, static_cast<u8>((draw & 4) - 2), 0x8800b008);
  store8(own + kRecWalkPhase, static_cast<u8>((draw & 0x40) - 32));
  store8(record + kRecCharacter, 5);
  set64(s0, load8(kType22Animations + 4 * (draw & 3)));
  charge(14);
  if (!call(func_880063ac, 0x8800b05c)) return in_turn();
  set(ra, ram32(kSavedK1Slot));
  charge(2);
  return tail(func_8800b068);
}
VT_ENTRY(8800af3c, spawn_type22)

// The tail of the type-29 and type-26 spawners: speed factors 256, animation s0 on the record t2,
// back through saved_k1_slot.
VT_ROUTINE(spawner_tail, 0x8800b1d8, 0x8800b1fc) {
  set(a0, kSpeedFactors);
  store32(r(t2) + kRecTimeScale, r(a0), 0x8800b1dc);
  store32(r(t2) + kRecTimeScaleBase, r(a0));
  charge(5);
  if (!call(func_880063ac, 0x8800b1f0)) return in_turn();
  set(ra, ram32(kSavedK1Slot));
  charge(3);
  return ret();
}
VT_ENTRY(8800b1d8, spawner_tail)

// Type 29 at the fighter, when its byte kRecCharacterCountdown or kRecEffectCount is set and bit 2
// of kRecFlags is clear: start height and push from the fighter's flags, height above the ground,
// facing and held right button; animation 15, or 1 while kRecCharacterCountdown is set.
VT_ROUTINE(spawn_type29, 0x8800b080, 0x8800b1d8) {
  const u32 own = r(fp);
  const u32 gate = load8(own + kRecCharacterCountdown, 0x8800b080);
  charge(4);
  if (gate == 0 && load8(own + kRecEffectCount) == 0) return tail(func_8800b068);
  charge(3);
  if ((load8(own + kRecFlags) & 4) != 0) return tail(func_8800b068);

  ram32(kSavedK1Slot, r(ra));
  charge(2);
  if (!call(func_88005bdc, 0x8800b0a8)) return in_turn();
  const u32 draw = ram8(kRandomSeed);
  charge(2);
  if (!allocate(*this, 0x8800b0b0)) return in_turn();
  set(a3, 29);
  move(s5, fp);
  charge(3);
  if (!call(func_8800700c, 0x8800b0bc)) return in_turn();
  const u32 record = r(a2);
  const u32 flags = load8(own + kRecFlags, 0x8800b0bc);
  const bool airborne = load32(own + kRecAboveGround) != 0;
  u32 height = load32(own + kRecHeight) + 4096;
  u32 push = (draw & 3) + 47;
  charge(8);
  if ((flags & 1) == 0) {
    charge(3);
    if (!airborne) {
      height += 12800;
    } else {
      height += 16896;
      push -= 8;
    }
  }
  charge(2);
  if (gate != 0) {
    height -= 3072;
    charge(1);
  }
  store8(record + kRecColourTable, 41);
  store32(record + kRecHeight, height);
  store16(record + kRecPushImpulse, static_cast<u16>(push << 8));
  u32 dx = load32(own + kRecDirectionX);
  u32 dy = load32(own + kRecDirectionY);
  charge(9);
  if (r(gp) != 0) {
    dx = 0 - dx;
    dy = 0 - dy;
    charge(2);
  }
  store16(record + kRecPushX, static_cast<u16>(dx));
  store32(record + kRecPushY, dy);
  store32(record + kRecPushScale, 0);
  charge(5);
  if ((flags & 2) != 0) {
    store16(record + kRecPushScale, static_cast<u16>(load_s16(own + kRecSpeed) >> 1));
    charge(4);
  } else {
    charge(3);
    if (load8(own + kRecEntryWord) == 1) {
      u32 q = static_cast<u32>(load_s8(own + kRecFacing)) * 128;
      if ((load16(r(k1)) & 0x200) == 0) q = 0 - q;
      store16(record + kRecPushScale, static_cast<u16>(q));
      charge(7);
    }
  }
  store8(record + kRecFacing, load8(own + kRecFacing));
  store32(record + kRecVelocity, airborne ? static_cast<u32>(-768) : static_cast<u32>(-384));
  store8(record + kRecGravity, 48);
  set(s0, 15);
  charge(8);
  if (gate != 0) {
    store32(record + kRecScaleX, 0x0a000a00);
    set(s0, 1);
    charge(3);
  }
  store32(record + kRecAboveGround, r(s0));
  set(t2, record);
  charge(3);
  return tail(func_8800b1d8);
}
VT_ENTRY(8800b080, spawn_type29)

// Type 26 at the fighter: push and size from the frames still to come (kRecSpawnCountdown), height
// offset kRecEffectHeight, kRecParticleColour from kRecEffectColour, the animation the first byte of
// type26_animations.
VT_ROUTINE(spawn_type26, 0x8800b1fc, 0x8800b2d8) {
  ram32(kSavedK1Slot, r(ra));
  charge(3);
  if (!allocate(*this, 0x8800b208)) return in_turn();
  move(t2, a2);
  const u32 record = r(t2);
  const u32 own = r(fp);
  store8(record + kRecState, 26, 0x8800b208);
  store8(record + kRecParticleColour, load8(own + kRecEffectColour) & 31);
  store32(record + kRecY, load32(own + kRecY));
  store32(record + kRecX, load32(own + kRecX));
  u32 dx = load32(own + kRecDirectionX);
  u32 dy = load32(own + kRecDirectionY);
  charge(12);
  if (r(gp) == 0) {
    dx = 0 - dx;
    dy = 0 - dy;
    charge(2);
  }
  store16(record + kRecPushX, static_cast<u16>(dx));
  store16(record + kRecPushY, static_cast<u16>(dy));
  const u32 n = load8(own + kRecSpawnCountdown);
  store16(record + kRecPushScale, static_cast<u16>(n * 8));
  store16(record + kRecPushImpulse, static_cast<u16>(n * 64 - 3072));
  const u32 height = load32(own + kRecHeight);
  store32(record + kRecHeight, height + (static_cast<u32>(load8(own + kRecEffectHeight)) << 8));
  store8(record + kRecDrawMode, 96);
  u32 v = 4096;
  charge(16);
  if (n < 26) {
    v = n * 64 + 2048;
    charge(2);
  }
  store16(record + kRecScaleX, static_cast<u16>(v));
  store16(record + kRecScaleY, static_cast<u16>(v));
  store8(record + kRecFacing, 2);
  store32(record + kRecGravity, static_cast<u32>(-10));
  store32(record + kRecVelocity, 160);
  set64(s0, ram8(kType26Animations));
  charge(10);
  return tail(func_8800b1d8);
}
VT_ENTRY(8800b1fc, spawn_type26)

// The bytes of type26_animations, which the function table took for an instruction: nothing runs
// them, and entering them raises the missing-translation fault as an unwritten entry would.
VT_ROUTINE(type26_animation_bytes, 0x8800b2d8, 0x8800b2e0) {
  not_code();
}
VT_ENTRY(8800b2d8, type26_animation_bytes)

}  // namespace vt::gen
