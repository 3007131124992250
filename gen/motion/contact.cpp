// The fighters' facing update, the contact pass that pushes overlapping fighters apart, the
// speed step of a fighter moving along its stored direction, and the stretch of data inside the
// code that decodes as a trap.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

// The other fighter of fighter record `own`.
u32 other_fighter(u32 own) { return own == kObjectRecords ? kObjectRecord1 : kObjectRecords; }

// The contact width of fighter `record` from the table its flag bit 0 selects.
u32 contact_width(kit::Cpu& c, u32 record) {
  const u32 table = (c.load8(record + kRecFlags) & 1) != 0 ? kContactWidthsAlt : kContactWidths;
  const u32 width = c.load8(table + c.load8(record + kRecState));
  c.charge(5);
  return width;
}

u32 magnitude(u32 value) { return static_cast<s32>(value) < 0 ? 0u - value : value; }

}  // namespace

// ---- Facing -------------------------------------------------------------------------------

// The side of the opponent into kRecFacing (+2 when bit 26 of the own kRecAxisPosition minus the
// other's is set, else -2) and fighter_direction into kRecDirectionX / kRecDirectionY, unless the
// opponent is 4096 or more above the ground while the fighters are closer than 2816. 0x88005880 is
// the form guarded by the own height above the ground (below 8193) and kRecEntryParam (below 2);
// 0x8800590c is the shared return.
VT_ROUTINE(facing_update, 0x88005880, 0x88005914) {
  const u32 own = r(fp);
  if (pc() == 0x8800590c) {
    charge(2);
    return ret();
  }
  if (pc() == 0x88005880) {
    set(at, load32(own + kRecAboveGround, 0x88005880));
    charge(3);
    if (s(at) >= 8193) {
      charge(2);
      return ret();
    }
    set(at, load8(own + kRecEntryParam));
    charge(3);
    if (r(at) >= 2) {
      charge(2);
      return ret();
    }
  }
  const u32 other = other_fighter(own);
  set(a2, other);
  charge(4);
  set(a3, load32(other + kRecAboveGround, 0x880058b0));
  charge(3);
  if (s(a3) >= 4096) {
    set(a3, ram32(kFighterDistance));
    charge(4);
    if (s(a3) < 2816) {
      charge(2);
      return ret();
    }
  }
  const u32 own_axis = load32(own + kRecAxisPosition, 0x880058d0);
  set(a3, own_axis - load32(other + kRecAxisPosition));
  const u8 side = (r(a3) & (1u << 26)) != 0 ? 2 : 0xfe;
  store8(own + kRecFacing, side);
  charge(8);
  set(a3, ram32(kDirectionX));
  store32(own + kRecDirectionX, r(a3));
  set(a3, ram32(kDirectionY));
  store32(own + kRecDirectionY, r(a3));
  charge(6);
  return ret();
}
VT_ENTRY(88005880, facing_update)
VT_ENTRY(880058a0, facing_update)
VT_ENTRY(8800590c, facing_update)

// ---- Contact pass -------------------------------------------------------------------------

namespace {

enum class Contact { Next, EndPass };

// The contact of fighter `own` with fighter `other` (record index i): the push of step i.
Contact contact_with(kit::Cpu& c, u32 own, u32 other, u32 i) {
  const u32 own_flags = c.load8(own + kRecFlags, 0x88005940);
  const u32 other_flags = c.load8(other + kRecFlags);
  const s32 other_above = c.load_s32(other + kRecAboveGround);
  c.charge(3);
  // End test: the own contact flags set while the other stands on the ground, all its own
  // countdowns at 0.
  if (c.load8(own + kRecContactFlags) != 0) {
    c.charge(3);
    if (c.load8(other + kRecWallCountdown) == 0 && other_above == 0 && c.load8(other + kRecContactFlags) == 0) {
      c.charge(6);
      return Contact::EndPass;
    }
  }
  u32 shift = c.load16(other + kRecVitality) != 0 ? 10 : 11;
  const u32 weak = own_flags & 1;
  shift += 2 * weak;
  c.charge(8);
  if (other_above == 0 && weak == 1) {
    shift = 10;
    c.charge(4);
    if (c.load8(own + kRecContactModifier) == 0 && c.load8(other + kRecContactModifier) == 0) {
      c.charge(4);
      if ((other_flags & 1) == 0) return Contact::Next;
      shift = 12;
    }
  }
  // Heights: -48 <= dh < 32 or 48 (by the other's flag bit 0), unless bit 0 of the other's
  // kRecContactFlags skips the test.
  if ((c.load8(other + kRecContactFlags) & 1) == 0) {
    const s32 dh = static_cast<s32>(c.load32(own + kRecHeight) - c.load32(other + kRecHeight)) >> 8;
    c.charge(11);
    if (dh >= 0) {
      if (dh - ((other_flags & 1) != 0 ? 32 : 48) >= 0) return Contact::Next;
    } else if (dh + 48 < 0) {
      return Contact::Next;
    }
  }
  // The widths: the other's override while it faces the own fighter, else the tables.
  const u32 wa = contact_width(c, own);
  const s32 override_width = c.load_s8(other + kRecWidthOverride);
  const u32 facing = (c.load32(own + kRecAxisPosition) - c.load32(other + kRecAxisPosition)) ^
                     static_cast<u32>(c.load_s8(other + kRecFacing));
  c.charge(8);
  const u32 wb = override_width != 0 && static_cast<s32>(facing) >= 0 ? magnitude(static_cast<u32>(override_width))
                                                                       : contact_width(c, other);
  // The own modifier strengthens the push from 6 on.
  const s32 modifier = c.load_s8(own + kRecContactModifier);
  c.charge(3);
  if (modifier >= 6) {
    shift -= modifier < 9 ? 1 : modifier < 12 ? 2 : 3;
    if (shift < 8) shift = 8;
    c.charge(6);
  }
  const u32 reach = (wa + wb) << 8;
  const u32 distance = c.ram32(kFighterDistance);
  c.charge(5);
  if (static_cast<s32>(reach) < static_cast<s32>(distance)) return Contact::Next;
  // The push: record 0 against fighter_direction, record 1 along it.
  u32 overlap = reach - distance;
  if (i == 1) overlap = 0u - overlap;
  c.set(t0, overlap);
  c.set(t1, shift);
  c.set(t2, c.ram32(kDirectionX));
  c.mult(t0, t2);
  c.mflo(t2);
  c.srav(t2, t2, t1);
  c.store32(own + kRecX, c.load32(own + kRecX, 0x88005b40) + c.r(t2));
  c.set(t3, c.ram32(kDirectionY));
  c.mult(t0, t3);
  c.mflo(t3);
  c.srav(t3, t3, t1);
  c.store32(own + kRecY, c.load32(own + kRecY) + c.r(t3));
  c.charge(18);
  const u32 larger = std::max(magnitude(c.r(t2)), magnitude(c.r(t3))) >> 7;
  c.charge(8);
  if (larger != 0) {
    const s32 counter = c.load_s8(own + kRecPushCounter);
    c.charge(3);
    if (counter < 8) {
      c.store8(own + kRecPushCounter, static_cast<u8>(counter + 2));
      c.charge(2);
    }
  }
  return Contact::Next;
}

}  // namespace

// Pushes fighter fp away from the other fighter when their contact circles (the two widths)
// overlap and their heights allow contact: by the overlap times fighter_direction, shifted right
// by 8 to 13 by the flags and modifiers. Off while the fight flag byte is 90 or
// contact_suspend_flag is set. Records 0 and 1 in turn, the own one skipped.
VT_ROUTINE(contact_pass, 0x88005914, 0x88005bdc) {
  const u32 own = r(fp);
  charge(6);
  if (ram8(kFightFlag) == 90 || ram8(kContactSuspendFlag) != 0) return tail(func_8800590c);
  for (u32 i = 0; i < 2; ++i) {
    const u32 other = kObjectRecords + kObjectRecordSize * i;
    set(t8, other);
    charge(3);
    if (other != own && contact_with(*this, own, other, i) == Contact::EndPass) return tail(func_8800590c);
    charge(2);
    flush();
    if (i == 0) check(0x88005bcc);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88005914, contact_pass)

// ---- Speed step ---------------------------------------------------------------------------

// kRecStepCounter = a0 - 1, one vertical step, then kRecSpeed moves by kRecSpeedStep without
// changing sign (a sum that crosses zero clears both); the state's tail moves the fighter by
// the speed in s6 (s7 = x).
VT_ROUTINE(speed_step, 0x8800583c, 0x88005880) {
  set(a0, r(a0) - 1);
  sh(a0, kRecStepCounter, fp, 0x88005840);
  charge(3);
  if (!call(func_8800842c, 0x88005848)) return in_turn();
  lh(s7, kRecSpeedStep, fp, 0x88005848);
  lh(s6, kRecSpeed, fp);
  charge(3);
  if (r(s7) != 0) {
    const u32 old = r(s6);
    set(s6, old + r(s7));
    charge(4);
    if (((r(s6) ^ old) >> 31) != 0) {
      set(s6, 0);
      sw(zero, kRecSpeed, fp);
      charge(2);
    }
  }
  sh(s6, kRecSpeed, fp);
  lw(s7, kRecX, fp);
  charge(3);
  return tail(func_88003ae4);
}
VT_ENTRY(8800583c, speed_step)

// Words of data inside the code, as the processor would run them: a few loads and a trap.
// Nothing in the game enters it.
VT_ROUTINE(data_trap, 0x880057d8, 0x8800583c) {
  set(s0, 0);
  set(t2, r(t2) << 16);
  charge(2);
  (void)load32(r(a0) + 0x4000, 0x880057e0);
  lwr(a2, 12800, s3, 0x880057e4);
  charge(9);
  flush();
  at_pc(0x88005804);
  syscall_();
}
VT_ENTRY(880057d8, data_trap)

}  // namespace vt::gen
