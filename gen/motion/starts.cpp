// Starting animations on records: the draw order list (find, move, to the front), the
// animation starts from the shared table and the per-character lists, the alternate start, the
// move start with its notice step, the reaction start and the spawn of a type-18 record.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kDrawOrderEnd = kDrawOrderScratch + 32;
constexpr u32 kNoRecount = 11;  // a move index that kRecLastMove does not record
constexpr u32 kNoticeIndexEnd = 40;

}  // namespace

// ---- Draw order -----------------------------------------------------------------------------

// The position (1-based, t8) of record s0 among positions 1 to 30 of draw_order_list, else 31;
// t0 is the address of that position, a3 the last byte read.
VT_ROUTINE(draw_order_find, 0x880062e4, 0x88006314) {
  set(t8, 1);
  set(t0, kDrawOrderList);
  charge(3);
  for (;;) {
    set(a3, load8(r(t0), 0x880062f0));
    charge(3);
    if (r64(a3) == r64(s0)) break;
    set(t8, r(t8) + 1);
    set(at, 31);
    set(t0, r(t0) + 1);
    charge(4);
    flush();
    if (r(t8) == 31) break;
    check(0x88006308);
  }
  charge(2);
  return ret();
}
VT_ENTRY(880062e4, draw_order_find)

// Record gp to position t8 (1..32): the new order is built in draw_order_scratch, the record's
// old entry left out and gp put in at the target slot, then copied back word by word. Nothing
// is written when gp already stands there. A position outside 1..32 never meets its slot.
VT_ROUTINE(draw_order_move, 0x88006314, 0x8800638c) {
  set(t0, kDrawOrderList);
  set(t4, kDrawOrderScratch);
  set(t8, r(t8) + kDrawOrderScratch);
  set(t1, kDrawOrderEnd);
  charge(7);
  set(t2, load8(r(t8) - 33, 0x88006330));
  charge(3);
  if (r64(t2) == r64(gp)) {
    charge(2);
    return ret();
  }
  set(t8, r(t8) - 1);
  charge(1);
  for (;;) {
    // The next entry of the old order, the record's own skipped.
    for (;;) {
      set(t2, load8(r(t0), 0x88006344));
      set(t0, r(t0) + 1);
      charge(3);
      flush();
      if (r64(t2) != r64(gp)) break;
      check(0x8800634c);
    }
    charge(2);
    if (r(t4) == r(t8)) {
      set(t0, r(t0) - 1);
      move(t2, gp);
      charge(2);
    }
    sb(t2, 0, t4, 0x88006360);
    set(t4, r(t4) + 1);
    charge(4);
    flush();
    if (r(t4) == r(t1)) break;
    check(0x88006368);
  }
  set(t2, kDrawOrderList);
  set(t4, kDrawOrderScratch);
  charge(4);
  for (;;) {
    lw(t0, 32, t2, 0x88006378);
    set(t2, r(t2) + 4);
    sw(t0, -4, t2);
    charge(4);
    flush();
    if (r(t2) == r(t4)) break;
    check(0x88006380);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88006314, draw_order_move)

// ---- Animation starts ---------------------------------------------------------------------

// Entry E into the record at t2: kRecScript, kRecEntryParam and kRecEntryWord from E+4,
// kRecEntryByte7 from E+7, kRecFlags from E+6 (the return's delay slot), kRecTimer and the word
// kRecFrame cleared. 0x880063ac takes entry s0 of animation_table, 0x8800638c entry a2 of the
// list of the character in kRecCharacter of fp. Leaves s0 = E+6, t7 = E.
VT_ROUTINE(animation_start, 0x8800638c, 0x880063ec) {
  if (pc() == 0x880063ac) {
    set(s0, r(s0) << 3);
    set(t7, kAnimationTable);
    charge(3);
  } else {
    set(t0, load8(r(fp) + kRecCharacter, 0x8800638c) * 4);
    set(t7, load32(kCharacterAnimationLists + r(t0)));
    set(s0, r(a2) << 3);
    charge(7);
  }
  set(t7, r(t7) + r(s0));
  const u32 entry = r(t7);
  const u32 record = r(t2);
  set(s0, load8(entry + 7, 0x880063b8));
  store16(record + kRecEntryByte7, static_cast<u16>(r(s0)));
  set(s0, load32(entry));
  store32(record + kRecScript, r(s0));
  set(s0, load8(entry + 4));
  store8(record + kRecEntryParam, static_cast<u8>(r(s0)));
  store32(record + kRecEntryWord, r(s0));
  set(s0, load8(entry + 6));
  store32(record + kRecTimer, 0);
  store32(record + kRecFrame, 0);
  charge(12);
  store16(record + kRecFlags, static_cast<u16>(r(s0)));
  charge(2);
  return ret();
}
VT_ENTRY(8800638c, animation_start)
VT_ENTRY(880063ac, animation_start)

// ---- Move start -----------------------------------------------------------------------------

namespace {

// The notice step of move-usage index k (1..39) for fighter gp: a roll r against the chance c;
// r <= c tells the other fighter the move and its value v (then v loses v >> 3); either way
// the chance rises by ((256 - c) >> 3) + 4, capped at 255. ra and t1 are kept on the stack.
bool notice(kit::Cpu& c, u32 entry) {
  // Both stores of the frame report the pc of its ADDIU.
  c.at_pc(0x88006468);
  c.push_frame(8, {ra, t1});
  c.charge(1);
  if (!c.call(func_88005bdc, 0x8800647c)) return false;
  c.set(a3, c.load8(entry + 5, 0x8800647c));
  c.set(t1, kChanceTable + c.r(a3));
  c.set(t0, c.load8(c.r(t1)));
  c.set(a2, c.r(a2) & 0xff);
  c.charge(7);
  if (!(c.r(t0) < c.r(a2))) {
    c.set(a2, c.r(gp) << 8);
    c.set(t0, kObjectRecord1 - c.r(a2));
    c.store8(c.r(t0) + kRecNoticeIndex, static_cast<u8>(c.r(a3)));
    c.set(a3, c.load8(c.r(t1) + 64));
    c.store8(c.r(t0) + kRecNoticeValue, static_cast<u8>(c.r(a3)));
    c.set(t0, c.r(a3) >> 3);
    c.set(a3, c.r(a3) - c.r(t0));
    c.store8(c.r(t1) + 64, static_cast<u8>(c.r(a3)));
    c.charge(10);
  }
  c.set(a3, c.load8(c.r(t1)));
  c.set(t0, ((256 - c.r(a3)) >> 3) + 4);
  c.set(a3, c.r(a3) + c.r(t0));
  c.charge(6);
  if (c.r(a3) >= 256) {
    c.set(a3, 255);
    c.charge(1);
  }
  c.store8(c.r(t1), static_cast<u8>(c.r(a3)));
  c.pop_frame(8, {t1, ra}, 0, kit::Cpu::Slots::kDown);
  c.charge(2);
  return true;
}

}  // namespace

// Move a2 of fighter fp's list (gp its index): kRecLastMove records the index (but 11),
// kRecFollowUp..kRecMoveStartByte and kRecMoveParam from the entry, bit 1 of kRecLanding cleared,
// the notice step for a move-usage index 1..39 of a character 3 or above while round_end_state is
// 0; then the shared tail at 0x88006510 copies
// the entry at a1 and clears the move fields. 0x880063ec first brings gp to the front of the
// draw order (ra kept in t3 meanwhile).
VT_ROUTINE(move_start, 0x880063ec, 0x8800655c) {
  const u32 record = r(fp);
  if (pc() == 0x880063ec) {
    move(t3, ra);
    set(t8, 1);
    charge(2);
    if (!call(func_88006314, 0x880063f8)) return in_turn();
    move(ra, t3);
    charge(1);
    VT_HELD_ENTRY(880063fc);
  }
  if (pc() != 0x88006510) {
    charge(2);
    if (r(a2) != kNoRecount) {
      store8(record + kRecLastMove, static_cast<u8>(r(a2)), 0x880063fc);
      charge(1);
    }
    set(t0, load8(record + kRecState, 0x880063fc) * 4);
    set(a1, load32(kCharacterAnimationLists + r(t0)));
    set(a2, r(a2) << 3);
    store32(record + kRecFollowUp, 0);
    set(a1, r(a1) + r(a2));
    const u32 entry = r(a1);
    set(a2, load8(entry + 7));
    store8(record + kRecFollowUp + 3, 0);
    store8(record + kRecMoveParam, static_cast<u8>(r(a2)));
    store8(record + kRecLanding, static_cast<u8>(load8(record + kRecLanding) & 0xfd));
    set(a2, load8(entry + 5));
    charge(18);
    if (r(a2) != 0 && r(a2) < kNoticeIndexEnd) {
      set(a3, load8(record + kRecState));
      charge(3);
      if (r(a3) >= 3) {
        set(a3, ram8(kRoundEndState));
        charge(3);
        if (r(a3) == 0 && !notice(*this, entry)) return in_turn();
      }
    }
  }
  // The shared tail: the entry at a1 into fp.
  if (pc() != 0x88006510) VT_HELD_ENTRY(88006510);
  const u32 entry = r(a1);
  set(a2, load8(entry + 4, 0x88006510));
  store8(record + kRecEntryParam, static_cast<u8>(r(a2)));
  store32(record + kRecEntryWord, r(a2));
  set(a2, load32(entry));
  store32(record + kRecScript, r(a2));
  set(a2, load8(entry + 6));
  store16(record + kRecSequenceState, 0);
  store8(record + 170, 0);
  store8(record + kRecMoveParam + 1, 0);
  store32(record + kRecTimer, 0);
  store16(record + kRecFrame, 0);
  store32(record + kRecButtonMask, 0);
  store32(record + kRecParent, 0);
  store32(record + kRecBranchCondition, 0);
  store8(record + kRecDrawMode, 0);
  store8(record + 204, 0);
  store32(record + kRecPendingScript, 0);
  charge(18);
  store16(record + kRecFlags, static_cast<u16>(r(a2)));
  charge(2);
  return ret();
}
VT_ENTRY(880063ec, move_start)
VT_ENTRY(880063fc, move_start)
VT_ENTRY(88006510, move_start)

// Entry a2 of fighter fp's alternate list: kRecEntryParam2, kRecLastMove, the halfword
// kRecEntryByte7 and kRecTargetClass cleared, kRecAltParam from E+7 (the jump's delay slot), then the move start's shared tail with a1 = E.
VT_ROUTINE(alternate_start, 0x8800655c, 0x88006598) {
  const u32 record = r(fp);
  set(t0, load8(record + kRecState, 0x8800655c) * 4);
  set(a1, kCharacterAltAnimationLists);
  store8(record + kRecEntryParam2, 0);
  store8(record + kRecLastMove, 0);
  set(a1, load32(r(a1) + r(t0)));
  set(a2, r(a2) << 3);
  set(a1, r(a1) + r(a2));
  set(a2, load8(r(a1) + 7));
  store16(record + kRecEntryByte7, 0);
  store8(record + 192, 0);
  charge(14);
  store8(record + kRecAltParam, static_cast<u8>(r(a2)));
  return tail(func_88006510);
}
VT_ENTRY(8800655c, alternate_start)

// ---- Reaction start -----------------------------------------------------------------------

// Reaction a2 of fighter fp's list: the script, the frame byte preset to the script's first
// non-zero byte at a multiple of 4 (no bound), kRecEntryParam from E+4, kRecEntryWord from E+5,
// kRecFlags from E+6; E+7 set clears the other fighter's kRecEntryParam2 and kRecLastMove; the
// move-matching fields kRecSequenceState and kRecButtonMask survive only while bit 6 of
// kRecSequenceState is set; bits 6 and 7 of kRecDrift set; the rest of the state cleared.
// Changes only a1, a2, t0 and t6.
VT_ROUTINE(reaction_start, 0x88006598, 0x88006670) {
  const u32 record = r(fp);
  set(t0, load8(record + kRecState, 0x88006598) * 4);
  set(a1, load32(kCharacterReactionLists + r(t0)));
  set(a2, r(a2) << 3);
  move(t0, a2);
  set(a1, r(a1) + r(a2));
  const u32 entry = r(a1);
  set(a2, load32(entry));
  store32(record + kRecScript, r(a2));
  charge(11);
  for (;;) {
    set(t6, load8(r(a2), 0x880065c0));
    set(a2, r(a2) + 4);
    charge(4);
    flush();
    if (r(t6) != 0) break;
    check(0x880065c4);
  }
  store16(record + kRecFrame, static_cast<u16>(r(t6)), 0x880065cc);
  set(a2, load8(entry + 4));
  store16(record + kRecEntryParam, static_cast<u16>(r(a2)));
  set(a2, load8(entry + 5));
  store32(record + kRecEntryWord, r(a2));
  set(a2, load8(entry + 6));
  store16(record + kRecFlags, static_cast<u16>(r(a2)));
  set(a2, load8(entry + 7));
  charge(12);
  if (r(a2) != 0) {
    set(a2, record == kObjectRecords ? kObjectRecord1 : kObjectRecords);
    store8(r(a2) + kRecEntryParam2, 0);
    store8(r(a2) + kRecLastMove, 0);
    charge(6);
  }
  set(a2, load8(record + kRecSequenceState));
  store16(record + kRecFollowUp, 0);
  set(a2, r(a2) & 0x40);
  charge(5);
  if (r(a2) == 0) {
    store16(record + kRecSequenceState, 0);
    store32(record + kRecButtonMask, 0);
    charge(2);
  }
  set(a2, load8(record + kRecDrift));
  store32(record + kRecTimer, 0);
  store32(record + kRecBranchCondition, 0);
  set(a2, r(a2) | 0xc0);
  store16(record + kRecDrawMode, 0);
  store8(record + 150, 0);
  store8(record + kRecDrift, static_cast<u8>(r(a2)));
  store32(record + kRecPendingScript, 0);
  store16(record + kRecLanding, 0);
  store16(record + kRecMoveParam, 0);
  store8(record + 186, 0);
  store8(record + 192, 0);
  charge(15);
  store8(record + 204, 0);
  return ret();
}
VT_ENTRY(88006598, reaction_start)

// ---- Type-18 spawn ------------------------------------------------------------------------

// A type-18 record of class 20 for fighter gp, with spawn count t1 (1..3) and the three
// parameters of entry t1 of spawn_parameter_table; ra and v1 kept on the stack around the
// allocation. Leaves a2 = the record, t1 = the entry, t2 = its halfword +4.
VT_ROUTINE(spawn_type18, 0x88005044, 0x880050c4) {
  push_frame(8, {ra, v1});
  link(ra, 0x88005054);
  if (!call_linked(func_880053f4, 0x88005054)) return in_turn();
  const u32 record = r(a2);
  store8(record + kRecSpawnCount, static_cast<u8>(r(t1)), 0x88005054);
  set(t1, kSpawnParameterTable + (r(t1) << 3));
  lh(t2, 0, t1);
  set(t0, 8);
  store16(record + kRecSpawnParam, static_cast<u16>(r(t2)));
  lh(t2, 2, t1);
  store16(record + kRecWallCountdown, static_cast<u16>(r(t2)));
  lh(t2, 4, t1);
  store8(record + kRecCharacter, static_cast<u8>(r(t0)));
  store8(record + kRecState, 18);
  store32(record + kRecTimeScale, 0x01000100);
  store8(record + kRecFacing, 2);
  set(t0, 20);
  store8(record + kRecOwner, static_cast<u8>(r(gp)));
  store8(record + kRecClass, static_cast<u8>(r(t0)));
  store16(record + kRecScore, static_cast<u16>(r(t2)));
  charge(24);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(88005044, spawn_type18)

}  // namespace vt::gen
