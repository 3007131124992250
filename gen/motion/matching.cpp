// Move matching: the walk of a fighter's move list against the frame's button event, the check of
// a candidate's input records against the fighter's input history, and the move-sequence gate
// that accepts, refuses or stores the move that matched.
//
// The guest routine is 0x88005c08..0x880062af: the list walk, the gate (0x88005d10), the two
// direction tables (0x88005de4, 0x88005df8), the candidate check (0x88005e0c) and the special
// check table (0x880062b0). Each entry's function holds the code reachable from it, written once
// in MoveMatch below and entered at the entry's block:
//
// | function     | holds                                                                        |
// |--------------|------------------------------------------------------------------------------|
// | 88005c08     | list lookup, entry loop, hold window, candidates, check, verdict, gate, exits |
// | 88005c28     | the same without the list lookup                                             |
// | 88005ccc     | the same without the list lookup                                             |
// | 88005cd4     | the same without the list lookup                                             |
// | 88005cc4     | the no-match return only                                                     |
// | 88005d10     | the gate (head, sequence test, accept, refuse) and the no-match return       |
// | 88005de4     | ten table words run as instructions that change nothing, then what 88005ccc |
// |              | holds from the check on                                                      |
// | 88005df8     | five such words, then the same                                               |
// | 880062b0     | the table words as 13 unaligned loads from kuseg, then 880062e4              |
//
// The gate's inner points 0x88005d2c and 0x88005da4 and the check 0x88005e0c have no functions of
// their own: the functions above reach them.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

// Service and fault points of the guest code.
constexpr u32 kListLoad = 0x88005c24;
constexpr u32 kEntryHead = 0x88005c28;
constexpr u32 kHoldBytePc = 0x88005c48;
constexpr u32 kHoldLoad = 0x88005c90;
constexpr u32 kHoldBranch = 0x88005ca4;
constexpr u32 kSkipBranch = 0x88005cbc;
constexpr u32 kNoMatch = 0x88005cc4;
constexpr u32 kTry = 0x88005ccc;
constexpr u32 kCandidateLoad = 0x88005cd0;
constexpr u32 kVerdict = 0x88005cd4;
constexpr u32 kNextCandidate = 0x88005ce0;
constexpr u32 kSuccess = 0x88005d00;
constexpr u32 kGateHead = 0x88005d10;
constexpr u32 kGateInner = 0x88005d2c;
constexpr u32 kSequenceRow = 0x88005d48;
constexpr u32 kListByte = 0x88005d64;
constexpr u32 kListBranch = 0x88005d74;
constexpr u32 kExcludeByte = 0x88005d84;
constexpr u32 kExcludeBranch = 0x88005d9c;
constexpr u32 kAccept = 0x88005da4;
constexpr u32 kRefuse = 0x88005dbc;
constexpr u32 kFirstTable = 0x88005de4;
constexpr u32 kSecondTable = 0x88005df8;
constexpr u32 kCheck = 0x88005e0c;
constexpr u32 kEndMarkByte = 0x88005e24;
constexpr u32 kEndMarkBranch = 0x88005e2c;
constexpr u32 kTrailer = 0x88005e44;
constexpr u32 kRecordHead = 0x88005e54;
constexpr u32 kPatternLoad = 0x88005e90;
constexpr u32 kPressLoad = 0x88005ed8;
constexpr u32 kPressBranch = 0x88005ee8;
constexpr u32 kHeldLoad = 0x88005f08;
constexpr u32 kHeldBranch = 0x88005f24;
constexpr u32 kTail = 0x88005f2c;
constexpr u32 kPassJump = 0x88005f3c;
constexpr u32 kFailJump = 0x88005f48;
constexpr u32 kSpecialJump = 0x88005f5c;
constexpr u32 kNearCheck = 0x88005f64;
constexpr u32 kFarCheck = 0x88005fac;
constexpr u32 kSeekCheck = 0x88005ff0;
constexpr u32 kSeekBranch = 0x88006040;
constexpr u32 kCounterCheck = 0x88006064;
constexpr u32 kLatchCheck = 0x8800606c;
constexpr u32 kOtherLatchCheck = 0x880060e8;
constexpr u32 kRoundCheck = 0x88006104;
constexpr u32 kLastMoveCheck = 0x880061dc;
constexpr u32 kParameterCheck = 0x880061e4;
constexpr u32 kOtherHitCheck = 0x8800620c;
constexpr u32 kGroundedCheck = 0x88006230;
constexpr u32 kAirborneCheck = 0x8800624c;
constexpr u32 kProjectileCheck = 0x88006268;
constexpr u32 kProjectileBranch = 0x880062a0;
constexpr u32 kSpecialTable = 0x880062b0;
constexpr u32 kEndMark = 0xff;
constexpr u32 kPressSearch = 255;

// Where the walk goes next inside the routine.
enum class Next { Entry, Try, Check, Record, Verdict, Success, Gate, Inner, Accept, Refuse, NoMatch, Jump, Left };

struct MoveMatch final : kit::Routine<0x88005c08, 0x880062e4> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // A pattern of a record code: a held word matches when word AND mask == value.
  struct Pattern {
    u32 mask, value;
  };

  u32 fighter() { return r(fp); }
  // The other fighter, from the record address (record 1 when fp is record 0).
  u32 other() { return fighter() == kObjectRecords ? kObjectRecords + kObjectRecordSize : kObjectRecords; }
  // The other fighter, from the record index.
  u32 other_by_index() { return kObjectRecords + kObjectRecordSize - kObjectRecordSize * r(gp); }
  // This fighter's input history ring.
  u32 history_base() { return kHistoryRing1 + 4 * (fighter() - kObjectRecords); }
  // The held halfword of the history entry at position h, loaded at `pc`.
  u32 held_at(u32 h, u32 pc) { return load16(r(a0) + (h & 0x3fc), pc); }

  Next lookup();
  Next entry();
  Next hold_window();
  Next skip();
  Next verdict();
  Next success();
  Next gate_head();
  Next gate_inner();
  Next sequence(u32 state);
  Next accept();
  Next refuse();
  Next set_up();
  Next records();
  Next special(u32 target, u32 n, u32 x);
  Pattern pattern(u32 code);
  Pattern seek_pattern(u32 code);
  Next pass() {
    set(t4, 0);
    charge(2);
    flush();
    check(kPassJump);
    return Next::Verdict;
  }
  Next fail() {
    set(t4, 1);
    charge(2);
    flush();
    check(kFailJump);
    return Next::Verdict;
  }
  // The walk goes back to the previous record (a backward branch at `branch`).
  Next previous_record(u32 branch) {
    set(t2, r(t2) - 3);
    charge(2);
    flush();
    check(branch);
    return Next::Record;
  }
  // The common tail after a record: the previous record next, the candidate failing unless the
  // record's verdict in t5 is negative.
  Next tail_of_record() {
    charge(1);
    if (s(t5) >= 0) {
      set(t2, r(t2) - 3);
      return fail();
    }
    return previous_record(kTail + 8);
  }

  u32 jump_target_ = 0;  // a special check address that is none of the known targets
};

// ---- The list walk ---------------------------------------------------------------------------

// List n of the fighter's character: a1 = move_list_table[16 * character + 4 * n].
Next MoveMatch::lookup() {
  const u32 character = load8(fighter() + kRecState);
  set(a0, r(a0) << 2);
  set(a3, kMoveListTable);
  set(t0, kMoveListTable + 16 * character + r(a0));
  set(a1, load32(r(t0), kListLoad));
  charge(8);
  return Next::Entry;
}

// The entry at a1: triggered by a press in v1, or by a release in t9 after hold_frames frames in
// which its buttons were held.
Next MoveMatch::entry() {
  set64(t8, load8(r(a1) + 2, kEntryHead));
  set64(a3, load8(r(a1), kEntryHead + 4));
  set64(s3, load8(r(a1) + 1, kEntryHead + 8));
  charge(5);
  if (r(t8) == 0) {
    and_(t0, a3, v1);
    charge(2);
    return r(t0) != 0 ? Next::Try : skip();
  }
  and_(t0, a3, t9);
  charge(3);
  if (r(t0) == 0) return skip();
  set64(t2, load8(r(a1) + 3, kHoldBytePc));
  charge(2);
  if (r(t2) == 0) return Next::Try;
  return hold_window();
}

// Each of the `frames` entries before the current frame's must hold every button of the mask.
Next MoveMatch::hold_window() {
  set(a0, history_base());
  set(s1, kHistoryRing1);
  set(t1, (ram32(kHistoryIndex) - 8) & 0x3fc);
  charge(10);
  for (;;) {
    const u32 held = held_at(r(t1), kHoldLoad);
    set(t0, held & r(a3));
    charge(4);
    if (r(t0) != r(a3)) return skip();
    set(t2, r(t2) - 1);
    charge(2);
    if (s(t2) < 1) return Next::Try;
    set(t1, (r(t1) - 4) & 0x3fc);
    charge(2);
    flush();
    check(kHoldBranch);
  }
}

// On to the next entry; a last entry (no candidates) ends the list.
Next MoveMatch::skip() {
  set(a3, 4 * r(s3) + 4);
  set(a1, r(a1) + r(a3));
  charge(4);
  if (r(s3) == 0) return Next::NoMatch;
  flush();
  check(kSkipBranch);
  return Next::Entry;
}

// The candidate check's verdict: the entry's next candidate, its next entry, or the success path.
Next MoveMatch::verdict() {
  charge(2);
  if (r(t4) == 0) return Next::Success;
  set(s3, r(s3) - 1);
  set(a1, r(a1) + 4);
  charge(3);
  if (r(s3) != 0) {
    flush();
    check(kNextCandidate);
    return Next::Try;
  }
  set(a1, r(a1) + 4);
  charge(3);
  flush();
  check(kNextCandidate + 16);
  return Next::Entry;
}

// A press goes to the sequence test; a release to the acceptance, or to the gate's head (which
// may store it) when bit 2 of kRecFlags is set.
Next MoveMatch::success() {
  charge(2);
  if (r(t8) == 0) return Next::Inner;
  const u32 flags = load8(fighter() + kRecFlags, kSuccess);
  set64(at, flags & 4);
  charge(3);
  return (flags & 4) == 0 ? Next::Accept : Next::Gate;
}

// ---- The move-sequence gate ------------------------------------------------------------------

// With no sequence open the request is stored in kRecStoredMove and kRecStoredMove2 and refused for now.
Next MoveMatch::gate_head() {
  set64(a1, load8(fighter() + kRecSequenceState, kGateHead));
  set(t8, 1);
  charge(3);
  if (r(a1) != 0) return sequence(r(a1));
  store8(fighter() + kRecStoredMove, static_cast<u8>(r(a2)), kGateHead + 12);
  store8(fighter() + kRecStoredMove2, static_cast<u8>(r(s4)), kGateHead + 20);
  charge(3);
  return Next::NoMatch;
}

// A press that matched: no sequence open means accept.
Next MoveMatch::gate_inner() {
  set64(a1, load8(fighter() + kRecSequenceState, kGateInner));
  charge(3);
  if (r(a1) == 0) return Next::Accept;
  return sequence(r(a1));
}

// The sequence's list of the character decides: polarity 0 lists the moves that may follow,
// polarity 1 those that may not. The one-shot numbers 8, 9, 10 and 14 close the sequence first.
Next MoveMatch::sequence(u32 state) {
  set64(s0, state);
  const u32 number = state & 0x3f;
  set64(a1, number);
  charge(4);
  if (number == 14 || (number >= 8 && number <= 10)) {
    store8(fighter() + kRecSequenceState, 0, kSequenceRow - 8);
    store32(fighter() + kRecButtonMask, 0, kSequenceRow - 4);
    charge(2);
  }
  const u32 character = load8(fighter() + kRecState, kSequenceRow - 12);
  const u32 row = load32(kMoveSequenceTable + 4 * character, kSequenceRow);
  set(a1, load32(row + 4 * number, kSequenceRow + 8));
  charge(8);
  if (static_cast<s32>(state) < 128) {
    for (;;) {
      set64(t2, load8(r(a1), kListByte));
      charge(3);
      if (r(t2) == 0) return Next::Refuse;
      charge(2);
      if (r64(t2) == r64(a2)) return Next::Accept;
      set(a1, r(a1) + 1);
      charge(1);
      flush();
      check(kListBranch);
    }
  }
  for (;;) {
    set64(t2, load8(r(a1), kExcludeByte));
    charge(3);
    if (r64(t2) == r64(a2)) return Next::Refuse;
    charge(2);
    if (r(t2) == 0) return Next::Accept;
    set(a1, r(a1) + 1);
    charge(1);
    flush();
    check(kExcludeBranch);
  }
}

// Accept: the low four bits of kRecLastAccepted take t8; a2 is the move.
Next MoveMatch::accept() {
  const u32 marks = load8(fighter() + kRecLastAccepted, kAccept);
  set(a1, (marks & 0xf0) + r(t8));
  store8(fighter() + kRecLastAccepted, static_cast<u8>(r(a1)), kAccept + 16);
  charge(5);
  return Next::Left;
}

// Refuse: the stored request is forgotten.
Next MoveMatch::refuse() {
  store8(fighter() + kRecStoredMove, 0, kRefuse);
  set(a2, static_cast<u32>(-1));
  charge(3);
  return Next::Left;
}

// ---- The candidate check ---------------------------------------------------------------------

// The list at t2: its end mark found, the trailer's move number and extra byte taken, the
// history read from its newest entry.
Next MoveMatch::set_up() {
  lb(a0, kRecFacing, fp, kCheck);
  move(t3, t2);
  set(s0, s(a0) > 0 ? kFirstTable : kSecondTable);
  charge(6);
  for (;;) {
    set64(at, load8(r(t2), kEndMarkByte));
    set(t2, r(t2) + 3);
    charge(3);
    if (r(at) == kEndMark) break;
    flush();
    check(kEndMarkBranch);
  }
  set(t1, ram32(kHistoryIndex) - 4);
  set(a0, history_base());
  set(s1, kHistoryRing1);
  set(t2, r(t2) - 3);
  set64(a2, load8(r(t2) + 1, kTrailer));
  set64(s4, load8(r(t2) + 2, kTrailer + 4));
  charge(12);
  return records();
}

// The pattern of an ordinary code with the direction table at s0.
MoveMatch::Pattern MoveMatch::pattern(u32 code) {
  charge(4);
  if (code <= 10) {
    charge(3);
    return {0x3c0, load16(r(s0) + 2 * code, kPatternLoad)};
  }
  if (code <= 63) {
    const u32 d = load16(r(s0) + 2 * (code - 10), kPatternLoad + 16);
    charge(4);
    return {d, d};
  }
  charge(2);
  if (code <= 127) return {0x3f, code & 0x3f};
  return {code & 0x3f, code & 0x3f};
}

// The pattern of check 0xe1's operand: every operand from 64 on is an exact button combination.
MoveMatch::Pattern MoveMatch::seek_pattern(u32 code) {
  if (code >= 64) {
    charge(4);
    return {0x3f, code & 0x3f};
  }
  return pattern(code);
}

// The records from the last to the first, each continuing in the history where the later one
// stopped.
Next MoveMatch::records() {
  charge(2);
  if (r(t2) == r(t3)) return pass();
  const u32 code = load8(r(t2) - 3, kRecordHead + 8);
  set64(t4, code);
  set64(t5, load8(r(t2) - 2, kRecordHead + 12));
  charge(4);
  if (code >= 0xe0) {
    const u32 n = r(t5);
    const u32 x = load8(r(t2) - 1, kRecordHead + 16);
    const u32 target = load32(kSpecialTable + 4 * (code - 0xe0), kSpecialJump - 4);
    set(at, target);
    charge(5);
    flush();
    check(kSpecialJump);
    return special(target, n, x);
  }
  const Pattern p = pattern(code);
  set(t0, p.mask);
  set(t4, p.value);
  set64(t6, load8(r(t2) - 1, kPatternLoad + 40));
  charge(2);
  if (r(t6) == kPressSearch) {
    // Press search: a press of the value within the `count` newest entries.
    for (;;) {
      set(t5, r(t5) - 1);
      charge(2);
      if (s(t5) < 0) return fail();
      const u32 pressed = load16(r(a0) + (r(t1) & 0x3fc) + 2, kPressLoad);
      set(t1, r(t1) - 4);
      charge(5);
      if ((pressed & p.value) != 0) return previous_record(kPressBranch + 8);
      flush();
      check(kPressBranch);
    }
  }
  // Held run: the consecutive matching entries, at most max(limit, 1) of them.
  for (;;) {
    const u32 held = held_at(r(t1), kHeldLoad);
    set(t5, r(t5) - 1);
    set(t6, r(t6) - 1);
    charge(6);
    if ((held & p.mask) != p.value) break;
    set(t1, r(t1) - 4);
    charge(2);
    if (s(t6) < 1) break;
    flush();
    check(kHeldBranch);
  }
  return tail_of_record();
}

// The special check at `target` on the operands n and x (the record's second and third bytes).
Next MoveMatch::special(u32 target, u32 n, u32 x) {
  const u32 own = fighter();
  switch (target) {
    case kNearCheck:
    case kFarCheck: {
      const s32 distance = ram_s32(kFighterDistance) >> 8;
      const u32 t = load8(kContactWidths + load8(other() + kRecState, target));
      const u32 near = static_cast<u32>(distance) - t;
      set(t5, target == kNearCheck ? near - n : n - near);
      charge(12);
      return tail_of_record();
    }
    case kSeekCheck: {
      const Pattern p = seek_pattern(x);
      set(t0, p.mask);
      set(t4, p.value);
      set(t5, static_cast<u32>(-static_cast<s32>(n)));
      charge(4);
      for (;;) {
        const u32 held = held_at(r(t1), kSeekCheck + 40);
        charge(4);
        if ((held & p.mask) == p.value) return tail_of_record();
        set(t5, r(t5) + 1);
        set(t1, r(t1) - 4);
        charge(3);
        if (s(t5) >= 0) return fail();
        flush();
        check(kSeekBranch);
      }
    }
    case kCounterCheck:
      set(t5, n - load8(own + kRecEffectCount, target) - 1);
      charge(4);
      return tail_of_record();
    case kLatchCheck: {
      const u32 v = load8(own + kRecComboMark, target);
      charge(4);
      if (v == 3) {
        set(t5, 3);
        charge(1);
        return tail_of_record();
      }
      charge(2);
      if (v == 2 && x == 2) return fail();
      charge(2);
      if (v != 0 && v != 2 && x == 0) return fail();
      // The other fighter's flags, addressed from the own record.
      const u32 other_record = own == kObjectRecords ? own + kObjectRecordSize : own - kObjectRecordSize;
      const u32 other_flags = load8(other_record + kRecFlags);
      u32 y = 0;
      charge(4);
      if ((other_flags & 0x10) != 0) {
        const u32 count = load8(own + kRecCount);
        y = count + load8(own + kRecComboCountdown);
        charge(3);
      }
      set(t5, n - y - 1);
      charge(2);
      return tail_of_record();
    }
    case kOtherLatchCheck: {
      u32 y = 0;
      charge(3);
      if ((load8(own + kRecFlags, target) & 0x10) != 0) {
        const u32 o = other();
        const u32 count = load8(o + kRecCount);
        y = count + load8(o + kRecComboCountdown);
        charge(4);
      }
      set(t5, n - y - 1);
      charge(2);
      return tail_of_record();
    }
    case kParameterCheck:
    case kLastMoveCheck: {
      const u32 v = load8(own + (target == kParameterCheck ? kRecEntryParam2 : kRecLastMove), target);
      charge(3);
      if (v == 0) return fail();
      charge(2);
      if (v == n || v == x) return previous_record(target + 24);
      return fail();
    }
    case kOtherHitCheck:
      set(t5, (load8(other_by_index() + kRecFlags, target) & 1) != 0 ? static_cast<u32>(-1) : 0);
      charge(6);
      return tail_of_record();
    case kGroundedCheck:
      set(t5, load32(other_by_index() + kRecAboveGround, target) - 1);
      charge(5);
      return tail_of_record();
    case kAirborneCheck:
      set(t5, 0 - load32(other_by_index() + kRecAboveGround, target));
      charge(5);
      return tail_of_record();
    case kRoundCheck: {
      // Every access of the round check reports its first pc.
      at_pc(target);
      const u32 o = other();
      set(t5, n);
      charge(4);
      if (n == 0) {
        charge(2);
        if (ram16(kFightHaltWord) != 0) return tail_of_record();
      } else {
        charge(2);
        if (load8(o + kRecState) == 11) return tail_of_record();
        if (n != 3) {
          charge(4);
          if (n == 2 && ram8(kFightFlagByte) == 0 && load8(own + kRecSpawnCount) != 0) return tail_of_record();
          charge(8);
          if (load8(o + kRecKnockOutValue) == 0 || load16(o + kRecSpecialCountdown) < 75 ||
              load8(o + kRecSpecialFlag) == 0) {
            return tail_of_record();
          }
        }
        charge(4);
        if (n != 2 && ram8(kFightFlagByte) != 0) return tail_of_record();
      }
      charge(3);
      if (load8(o + kRecSpawnCount) == 0) return tail_of_record();
      set(t5, load16(o + kRecOwner) - 8193);
      charge(3);
      return tail_of_record();
    }
    case kProjectileCheck: {
      // Every access of the scan reports the check's first pc.
      at_pc(target);
      set(t5, static_cast<u32>(-1));
      charge(4);
      for (u32 k = 2; k < 32; ++k) {
        const u32 object = kObjectRecords + kObjectRecordSize * k;
        charge(4);
        if (load8(object + kRecState) == 18 && load8(object + kRecHoverHeight) != 0 &&
            load8(object + kRecOwner) == r(gp)) {
          set(t5, r(gp));
          charge(6);
          break;
        }
        flush();
        check(kProjectileBranch);
      }
      return tail_of_record();
    }
    default:
      break;
  }
  jump_target_ = target;
  return Next::Jump;
}

kit::Exit MoveMatch::run() {
  Next next = Next::Entry;
  switch (pc()) {
    case 0x88005c08:
      next = lookup();
      break;
    case kNoMatch:
      next = Next::NoMatch;
      break;
    case kTry:
      next = Next::Try;
      break;
    case kVerdict:
      next = Next::Verdict;
      break;
    case kGateHead:
      next = Next::Gate;
      break;
    case kFirstTable:
    case kSecondTable:
      // The table words run as instructions that change nothing.
      charge((kCheck - pc()) / 4);
      next = Next::Check;
      break;
    case kSpecialTable:
      // The table's words as instructions: unaligned-left loads from kuseg above the zero page.
      charge(1);
      lwl(zero, 0x5f64, zero);
      lwl(zero, 0x5ff0, zero, kSpecialTable + 4);
      lwl(zero, 0x606c, zero, kSpecialTable + 8);
      lwl(zero, 0x61e4, zero, kSpecialTable + 12);
      lwl(zero, 0x620c, zero, kSpecialTable + 16);
      lwl(zero, 0x6064, zero, kSpecialTable + 20);
      lwl(zero, 0x61dc, zero, kSpecialTable + 24);
      lwl(zero, 0x6230, zero, kSpecialTable + 28);
      lwl(zero, 0x60e8, zero, kSpecialTable + 32);
      lwl(zero, 0x6104, zero, kSpecialTable + 36);
      lwl(zero, 0x5fac, zero, kSpecialTable + 40);
      lwl(zero, 0x624c, zero, kSpecialTable + 44);
      lwl(zero, 0x6268, zero, kSpecialTable + 48);
      charge(12);
      return tail(func_880062e4);
    default:
      break;
  }
  for (;;) {
    switch (next) {
      case Next::Entry:
        next = entry();
        break;
      case Next::Try:
        set(t2, load32(r(a1) + 4, kCandidateLoad));
        charge(2);
        next = Next::Check;
        break;
      case Next::Check:
        next = set_up();
        break;
      case Next::Record:
        next = records();
        break;
      case Next::Verdict:
        next = verdict();
        break;
      case Next::Success:
        next = success();
        break;
      case Next::Gate:
        next = gate_head();
        break;
      case Next::Inner:
        next = gate_inner();
        break;
      case Next::Accept:
        next = accept();
        break;
      case Next::Refuse:
        next = refuse();
        break;
      case Next::NoMatch:
        set(a2, static_cast<u32>(-1));
        charge(2);
        return ret();
      case Next::Jump:
        return jr(jump_target_, kSpecialJump);
      case Next::Left:
        return ret();
    }
  }
}

}  // namespace

VT_ENTRY(88005c08, MoveMatch)
VT_ENTRY(88005c28, MoveMatch)
VT_ENTRY(88005cc4, MoveMatch)
VT_ENTRY(88005ccc, MoveMatch)
VT_ENTRY(88005cd4, MoveMatch)
VT_ENTRY(88005d10, MoveMatch)
VT_ENTRY(88005de4, MoveMatch)
VT_ENTRY(88005df8, MoveMatch)
VT_ENTRY(880062b0, MoveMatch)

}  // namespace vt::gen
