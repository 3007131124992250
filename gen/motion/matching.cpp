// Move matching: the walk of a fighter's move list against the frame's button event, the check of
// a candidate's input records against the fighter's input history, and the move-sequence gate
// that accepts, refuses or stores the move that matched.
//
// The guest routine is 0x88005c08..0x880062af: the list walk, the gate (0x88005d10), the two
// direction_tables (0x88005de4, 0x88005df8), the candidate check (0x88005e0c) and the
// special_check_table (0x880062b0). It is written once, as the blocks of MoveMatch below keyed by
// the pc at which each begins; each entry's function runs them on the kit's block runner from the
// entry's own block, and so holds the code reachable from there:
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
#include <iterator>
#include <utility>

#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

// The blocks, by the pc at which each begins.
constexpr u32 kLookup = 0x88005c08;  // the list of the fighter's character
constexpr u32 kEntryHead = 0x88005c28;  // the entries: trigger, hold window, skip to the next
constexpr u32 kNoMatch = 0x88005cc4;  // the return with a2 = -1
constexpr u32 kTry = 0x88005ccc;  // the jump to the check with the candidate word
constexpr u32 kVerdict = 0x88005cd4;  // the next candidate, the next entry, or the success path
constexpr u32 kSuccess = 0x88005d00;  // a press or release that matched, on to the gate
constexpr u32 kGateHead = 0x88005d10;  // the gate that may store the request
constexpr u32 kGateInner = 0x88005d2c;  // the gate without the store
constexpr u32 kAccept = 0x88005da4;
constexpr u32 kRefuse = 0x88005dbc;
constexpr u32 kFirstTable = 0x88005de4;  // direction table words, run as instructions
constexpr u32 kSecondTable = 0x88005df8;
constexpr u32 kCheck = 0x88005e0c;  // the candidate check's set-up
constexpr u32 kRecordHead = 0x88005e54;  // the records, from the last to the first
constexpr u32 kNearCheck = 0x88005f64;  // the special checks, the targets of the special jump
constexpr u32 kFarCheck = 0x88005fac;
constexpr u32 kSeekCheck = 0x88005ff0;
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
constexpr u32 kSpecialTable = 0x880062b0;  // the special check table's words, run as instructions

// Service and fault points inside the blocks.
constexpr u32 kListLoad = 0x88005c24;
constexpr u32 kHoldBytePc = 0x88005c48;
constexpr u32 kHoldLoad = 0x88005c90;
constexpr u32 kHoldBranch = 0x88005ca4;
constexpr u32 kSkipBranch = 0x88005cbc;
constexpr u32 kCandidateLoad = 0x88005cd0;
constexpr u32 kNextCandidate = 0x88005ce0;
constexpr u32 kNextEntry = 0x88005cf0;
constexpr u32 kSequenceRow = 0x88005d48;
constexpr u32 kListByte = 0x88005d64;
constexpr u32 kListBranch = 0x88005d74;
constexpr u32 kExcludeByte = 0x88005d84;
constexpr u32 kExcludeBranch = 0x88005d9c;
constexpr u32 kEndMarkByte = 0x88005e24;
constexpr u32 kEndMarkBranch = 0x88005e2c;
constexpr u32 kTrailer = 0x88005e44;
constexpr u32 kPatternLoad = 0x88005e90;
constexpr u32 kPressLoad = 0x88005ed8;
constexpr u32 kPressBranch = 0x88005ee8;
constexpr u32 kHeldLoad = 0x88005f08;
constexpr u32 kHeldBranch = 0x88005f24;
constexpr u32 kTail = 0x88005f2c;
constexpr u32 kPassJump = 0x88005f3c;
constexpr u32 kFailJump = 0x88005f48;
constexpr u32 kSpecialJump = 0x88005f5c;
constexpr u32 kSeekBranch = 0x88006040;
constexpr u32 kProjectileBranch = 0x880062a0;
constexpr u32 kDirectionTableWords = 5;  // words of one direction table
constexpr u32 kEndMark = 0xff;
constexpr u32 kPressSearch = 255;

// The special check of each record code from 0xe0 on, as the special check table holds them.
constexpr u32 kSpecialChecks[] = {
    kNearCheck,     kSeekCheck,     kLatchCheck,      kParameterCheck, kOtherHitCheck,
    kCounterCheck,  kLastMoveCheck, kGroundedCheck,   kOtherLatchCheck, kRoundCheck,
    kFarCheck,      kAirborneCheck, kProjectileCheck};

constexpr bool is_special_check(u32 pc) {
  for (u32 check : kSpecialChecks) {
    if (pc == check) return true;
  }
  return false;
}

struct MoveMatch final : kit::Routine<0x88005c08, 0x880062e4> {
  using Routine::Routine;
  VT_INLINE kit::Exit run() { return run_blocks<MoveMatch, kBlocks>(pc()); }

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

  // The blocks. They and their parts are defined VT_INLINE: the runner's one instance then holds
  // them all, and a transfer from one to another stays a jump inside it.
  Transfer lookup();
  Transfer entry();
  Transfer no_match();
  Transfer try_candidate();
  Transfer verdict();
  Transfer success();
  Transfer gate_head();
  Transfer gate_inner();
  Transfer accept();
  Transfer refuse();
  Transfer first_table();
  Transfer second_table();
  Transfer set_up();
  Transfer records();
  Transfer near_check() { return distance_check(kNearCheck); }
  Transfer far_check() { return distance_check(kFarCheck); }
  Transfer seek_check();
  Transfer counter_check();
  Transfer latch_check();
  Transfer other_latch_check();
  Transfer round_check();
  Transfer last_move_check() { return byte_check(kLastMoveCheck, kRecLastMove); }
  Transfer parameter_check() { return byte_check(kParameterCheck, kRecEntryParam2); }
  Transfer other_hit_check();
  Transfer grounded_check();
  Transfer airborne_check();
  Transfer projectile_check();
  Transfer special_table();

  // Steps that several blocks share.
  bool triggered();
  bool held_through_window();
  Transfer sequence(u32 state);
  u32 ordinary_record(u32 code);
  Transfer special_jump(u32 code);
  Transfer distance_check(u32 target);
  Transfer combo_check(u32 flags, u32 record, u32 cycles);
  Transfer byte_check(u32 target, u32 field);
  Pattern pattern(u32 code);
  Pattern seek_pattern(u32 code);
  // The candidate passes or fails: on to the verdict (a jump back from kPassJump or kFailJump).
  Transfer pass() {
    set(t4, 0);
    charge(2);
    return {kVerdict, kPassJump};
  }
  Transfer fail() {
    set(t4, 1);
    charge(2);
    return {kVerdict, kFailJump};
  }
  // The walk goes back to the previous record (a backward branch at `branch`).
  Transfer previous_record(u32 branch) {
    set(t2, r(t2) - 3);
    charge(2);
    return {kRecordHead, branch};
  }
  // The common tail after a record: t2 moved to the previous record, which comes next unless the
  // record's verdict in t5 is not negative (the candidate fails).
  bool tail_passes() {
    charge(1);
    set(t2, r(t2) - 3);
    return s(t5) < 0;
  }
  Transfer tail_of_record() {
    if (!tail_passes()) return fail();
    charge(2);
    return {kRecordHead, kTail + 8};
  }
  // The special check table's words as instructions: LWL zero, <the word's low half>(zero).
  template <std::size_t... K>
  void special_table_words(std::index_sequence<K...>) {
    (lwl(zero, kit::Simm16(static_cast<s32>(kSpecialChecks[K] & 0xffff)), zero,
         kSpecialTable + 4 * K),
     ...);
  }

  static constexpr kit::Block<MoveMatch> kBlocks[] = {
      {kLookup, &MoveMatch::lookup, "lookup"},
      {kEntryHead, &MoveMatch::entry, "entry"},
      {kNoMatch, &MoveMatch::no_match, "no match"},
      {kTry, &MoveMatch::try_candidate, "try"},
      {kVerdict, &MoveMatch::verdict, "verdict"},
      {kSuccess, &MoveMatch::success, "success"},
      {kGateHead, &MoveMatch::gate_head, "gate head"},
      {kGateInner, &MoveMatch::gate_inner, "gate inner"},
      {kAccept, &MoveMatch::accept, "accept"},
      {kRefuse, &MoveMatch::refuse, "refuse"},
      {kFirstTable, &MoveMatch::first_table, "first table"},
      {kSecondTable, &MoveMatch::second_table, "second table"},
      {kCheck, &MoveMatch::set_up, "check"},
      {kRecordHead, &MoveMatch::records, "record"},
      {kNearCheck, &MoveMatch::near_check, "near"},
      {kFarCheck, &MoveMatch::far_check, "far"},
      {kSeekCheck, &MoveMatch::seek_check, "seek"},
      {kCounterCheck, &MoveMatch::counter_check, "counter"},
      {kLatchCheck, &MoveMatch::latch_check, "latch"},
      {kOtherLatchCheck, &MoveMatch::other_latch_check, "other latch"},
      {kRoundCheck, &MoveMatch::round_check, "round"},
      {kLastMoveCheck, &MoveMatch::last_move_check, "last move"},
      {kParameterCheck, &MoveMatch::parameter_check, "parameter"},
      {kOtherHitCheck, &MoveMatch::other_hit_check, "other hit"},
      {kGroundedCheck, &MoveMatch::grounded_check, "grounded"},
      {kAirborneCheck, &MoveMatch::airborne_check, "airborne"},
      {kProjectileCheck, &MoveMatch::projectile_check, "projectile"},
      {kSpecialTable, &MoveMatch::special_table, "special table"},
  };

  u32 limit_ = 0;  // the third byte of a special record, for its check
};

// ---- The list walk ---------------------------------------------------------------------------

// List n of the fighter's character: a1 = move_list_table[16 * character + 4 * n].
VT_INLINE kit::Transfer MoveMatch::lookup() {
  const u32 character = load8(fighter() + kRecState, kLookup);
  set(a0, r(a0) << 2);
  set(a3, kMoveListTable);
  set(t0, kMoveListTable + 16 * character + r(a0));
  set(a1, load32(r(t0), kListLoad));
  charge(8);
  return {kEntryHead};
}

// The MoveListEntry records from a1 on (u8 button_mask, candidate_count, trigger, hold_frames,
// then candidate_count candidate words), until one triggers; on to the next one (the skip's
// branch back to this block) after one that does not, and a last entry (candidate_count 0) ends
// the list.
VT_INLINE kit::Transfer MoveMatch::entry() {
  while (!triggered()) {
    set(a3, 4 * r(s3) + 4);
    set(a1, r(a1) + r(a3));
    charge(4);
    if (r(s3) == 0) return {kNoMatch};
    flush();
    check(kSkipBranch);
  }
  return {kTry};
}

// The entry at a1 triggers by a press in v1, or by a release in t9 after hold_frames frames in
// which its buttons were held.
VT_INLINE bool MoveMatch::triggered() {
  set64(t8, load8(r(a1) + 2, kEntryHead));
  set64(a3, load8(r(a1), kEntryHead + 4));
  set64(s3, load8(r(a1) + 1, kEntryHead + 8));
  charge(5);
  if (r(t8) == 0) {
    and_(t0, a3, v1);
    charge(2);
    return r(t0) != 0;
  }
  and_(t0, a3, t9);
  charge(3);
  if (r(t0) == 0) return false;
  set64(t2, load8(r(a1) + 3, kHoldBytePc));
  charge(2);
  return r(t2) == 0 || held_through_window();
}

// Each of the `frames` entries before the current frame's holds every button of the mask.
VT_INLINE bool MoveMatch::held_through_window() {
  set(a0, history_base());
  set(s1, kHistoryRing1);
  set(t1, (ram32(kHistoryIndex) - 8) & 0x3fc);
  charge(10);
  for (;;) {
    const u32 held = held_at(r(t1), kHoldLoad);
    set(t0, held & r(a3));
    charge(4);
    if (r(t0) != r(a3)) return false;
    set(t2, r(t2) - 1);
    charge(2);
    if (s(t2) < 1) return true;
    set(t1, (r(t1) - 4) & 0x3fc);
    charge(2);
    flush();
    check(kHoldBranch);
  }
}

VT_INLINE kit::Transfer MoveMatch::no_match() {
  set(a2, static_cast<u32>(-1));
  charge(2);
  return ret();
}

VT_INLINE kit::Transfer MoveMatch::try_candidate() {
  set(t2, load32(r(a1) + 4, kCandidateLoad));
  charge(2);
  return {kCheck};
}

// The candidate check's verdict: the entry's next candidate, its next entry, or the success path.
VT_INLINE kit::Transfer MoveMatch::verdict() {
  charge(2);
  if (r(t4) == 0) return {kSuccess};
  set(s3, r(s3) - 1);
  set(a1, r(a1) + 4);
  charge(3);
  if (r(s3) != 0) return {kTry, kNextCandidate};
  set(a1, r(a1) + 4);
  charge(3);
  return {kEntryHead, kNextEntry};
}

// A press goes to the sequence test; a release to the acceptance, or to the gate's head (which
// may store it) when bit 2 of kRecFlags is set.
VT_INLINE kit::Transfer MoveMatch::success() {
  charge(2);
  if (r(t8) == 0) return {kGateInner};
  const u32 flags = load8(fighter() + kRecFlags, kSuccess);
  set64(at, flags & 4);
  charge(3);
  return (flags & 4) == 0 ? Transfer{kAccept} : Transfer{kGateHead};
}

// ---- The move-sequence gate ------------------------------------------------------------------

// With no sequence open the request is stored in kRecStoredMove and kRecStoredMove2 and refused
// for now, by the no-match return that this function holds (its jump there makes no check).
VT_INLINE kit::Transfer MoveMatch::gate_head() {
  set64(a1, load8(fighter() + kRecSequenceState, kGateHead));
  set(t8, 1);
  charge(3);
  if (r(a1) != 0) return sequence(r(a1));
  store8(fighter() + kRecStoredMove, static_cast<u8>(r(a2)), kGateHead + 12);
  store8(fighter() + kRecStoredMove2, static_cast<u8>(r(s4)), kGateHead + 20);
  charge(3);
  return {kNoMatch};
}

// A press that matched: no sequence open means accept.
VT_INLINE kit::Transfer MoveMatch::gate_inner() {
  set64(a1, load8(fighter() + kRecSequenceState, kGateInner));
  charge(3);
  if (r(a1) == 0) return {kAccept};
  return sequence(r(a1));
}

// The sequence's list of the character decides: polarity 0 lists the moves that may follow,
// polarity 1 those that may not. The one-shot numbers 8, 9, 10 and 14 close the sequence first.
VT_INLINE kit::Transfer MoveMatch::sequence(u32 state) {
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
      if (r(t2) == 0) return {kRefuse};
      charge(2);
      if (r64(t2) == r64(a2)) return {kAccept};
      set(a1, r(a1) + 1);
      charge(1);
      flush();
      check(kListBranch);
    }
  }
  for (;;) {
    set64(t2, load8(r(a1), kExcludeByte));
    charge(3);
    if (r64(t2) == r64(a2)) return {kRefuse};
    charge(2);
    if (r(t2) == 0) return {kAccept};
    set(a1, r(a1) + 1);
    charge(1);
    flush();
    check(kExcludeBranch);
  }
}

// Accept: the low four bits of kRecLastAccepted take t8; a2 is the move.
VT_INLINE kit::Transfer MoveMatch::accept() {
  const u32 marks = load8(fighter() + kRecLastAccepted, kAccept);
  set(a1, (marks & 0xf0) + r(t8));
  store8(fighter() + kRecLastAccepted, static_cast<u8>(r(a1)), kAccept + 16);
  charge(5);
  return ret();
}

// Refuse: the stored request is forgotten.
VT_INLINE kit::Transfer MoveMatch::refuse() {
  store8(fighter() + kRecStoredMove, 0, kRefuse);
  set(a2, static_cast<u32>(-1));
  charge(3);
  return ret();
}

// ---- The candidate check ---------------------------------------------------------------------

// The direction tables' words run as instructions that change nothing: the first runs on into
// the second, the second into the check.
VT_INLINE kit::Transfer MoveMatch::first_table() {
  charge(kDirectionTableWords);
  return {kSecondTable};
}

VT_INLINE kit::Transfer MoveMatch::second_table() {
  charge(kDirectionTableWords);
  return {kCheck};
}

// The list at t2: its end mark found, the trailer's move number and extra byte taken, the
// history read from its newest entry.
VT_INLINE kit::Transfer MoveMatch::set_up() {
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
  return {kRecordHead};
}

// The pattern of an ordinary code with the direction table at s0.
VT_INLINE MoveMatch::Pattern MoveMatch::pattern(u32 code) {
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
VT_INLINE MoveMatch::Pattern MoveMatch::seek_pattern(u32 code) {
  if (code >= 64) {
    charge(4);
    return {0x3f, code & 0x3f};
  }
  return pattern(code);
}

// The records (three-byte CandidateRecord) from the last to the first, each continuing in the
// history where the later one stopped: an ordinary record that passes goes back to this block's
// head for the previous one. A special record jumps through the special check table with its
// count in t5.
VT_INLINE kit::Transfer MoveMatch::records() {
  for (;;) {
    charge(2);
    if (r(t2) == r(t3)) return pass();
    const u32 code = load8(r(t2) - 3, kRecordHead + 8);
    set64(t4, code);
    set64(t5, load8(r(t2) - 2, kRecordHead + 12));
    charge(4);
    if (code >= 0xe0) return special_jump(code);
    const u32 branch = ordinary_record(code);
    if (branch == 0) return fail();
    charge(2);
    flush();
    check(branch);
  }
}

// The record of an ordinary code against the history: the pc of the branch back to the previous
// record (t2 moved to it) when it passes, 0 when the candidate fails.
VT_INLINE u32 MoveMatch::ordinary_record(u32 code) {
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
      if (s(t5) < 0) return 0;
      const u32 pressed = load16(r(a0) + (r(t1) & 0x3fc) + 2, kPressLoad);
      set(t1, r(t1) - 4);
      charge(5);
      if ((pressed & p.value) != 0) {
        set(t2, r(t2) - 3);
        return kPressBranch + 8;
      }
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
  return tail_passes() ? kTail + 8 : 0;
}

// The special jump: the table word of the code is the target.
VT_INLINE kit::Transfer MoveMatch::special_jump(u32 code) {
  limit_ = load8(r(t2) - 1, kRecordHead + 16);
  const u32 target = load32(kSpecialTable + 4 * (code - 0xe0), kSpecialJump - 4);
  set(at, target);
  charge(5);
  if (!is_special_check(target)) {
    // The jump runs only the thirteen checks here: any other target, a block of this routine
    // included, takes the indirect tail path after the jump's check.
    flush();
    check(kSpecialJump);
    return jr(target, kSpecialJump);
  }
  return Transfer::register_jump(target, kSpecialJump);
}

// ---- The special checks: n is the record's count (in t5), x its third byte ----------------------

// Near and far: the distance less the other fighter's contact width, against n.
VT_INLINE kit::Transfer MoveMatch::distance_check(u32 target) {
  const u32 n = r(t5);
  const s32 distance = ram_s32(kFighterDistance) >> 8;
  const u32 t = load8(kContactWidths + load8(other() + kRecState, target));
  const u32 near = static_cast<u32>(distance) - t;
  set(t5, target == kNearCheck ? near - n : n - near);
  charge(12);
  return tail_of_record();
}

// One of the n newest entries from the history position matches x, which the next record then
// starts with.
VT_INLINE kit::Transfer MoveMatch::seek_check() {
  const u32 n = r(t5);
  const Pattern p = seek_pattern(limit_);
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

VT_INLINE kit::Transfer MoveMatch::counter_check() {
  set(t5, r(t5) - load8(fighter() + kRecEffectCount, kCounterCheck) - 1);
  charge(4);
  return tail_of_record();
}

VT_INLINE kit::Transfer MoveMatch::latch_check() {
  const u32 x = limit_;
  const u32 own = fighter();
  const u32 v = load8(own + kRecComboMark, kLatchCheck);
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
  charge(4);
  return combo_check(other_flags, own, 3);
}

VT_INLINE kit::Transfer MoveMatch::other_latch_check() {
  charge(3);
  return combo_check(load8(fighter() + kRecFlags, kOtherLatchCheck), other(), 4);
}

// t5 = n - y - 1, y being the sum of kRecCount and kRecComboCountdown of `record` (its cycles
// `cycles`) when bit 4 of `flags` is set, else 0.
VT_INLINE kit::Transfer MoveMatch::combo_check(u32 flags, u32 record, u32 cycles) {
  const u32 n = r(t5);
  u32 y = 0;
  if ((flags & 0x10) != 0) {
    const u32 count = load8(record + kRecCount);
    y = count + load8(record + kRecComboCountdown);
    charge(cycles);
  }
  set(t5, n - y - 1);
  charge(2);
  return tail_of_record();
}

// Every access of the round check reports its first pc.
VT_INLINE kit::Transfer MoveMatch::round_check() {
  const u32 n = r(t5);
  const u32 own = fighter();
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
      if (n == 2 && ram8(kFightFlagByte) == 0 && load8(own + kRecSecondBar) != 0) return tail_of_record();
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
  if (load8(o + kRecSecondBar) == 0) return tail_of_record();
  set(t5, load16(o + kRecVitality) - 8193);
  charge(3);
  return tail_of_record();
}

// A byte of the own record that is not 0 and equals n or x passes.
VT_INLINE kit::Transfer MoveMatch::byte_check(u32 target, u32 field) {
  const u32 n = r(t5), x = limit_;
  const u32 v = load8(fighter() + field, target);
  charge(3);
  if (v == 0) return fail();
  charge(2);
  if (v == n || v == x) return previous_record(target + 24);
  return fail();
}

VT_INLINE kit::Transfer MoveMatch::other_hit_check() {
  set(t5, (load8(other_by_index() + kRecFlags, kOtherHitCheck) & 1) != 0 ? static_cast<u32>(-1) : 0);
  charge(6);
  return tail_of_record();
}

VT_INLINE kit::Transfer MoveMatch::grounded_check() {
  set(t5, load32(other_by_index() + kRecAboveGround, kGroundedCheck) - 1);
  charge(5);
  return tail_of_record();
}

VT_INLINE kit::Transfer MoveMatch::airborne_check() {
  set(t5, 0 - load32(other_by_index() + kRecAboveGround, kAirborneCheck));
  charge(5);
  return tail_of_record();
}

// The fighter's own projectile among records 2..31; every access of the scan reports the check's
// first pc.
VT_INLINE kit::Transfer MoveMatch::projectile_check() {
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

// The table's words as instructions: unaligned-left loads from kuseg above the zero page.
VT_INLINE kit::Transfer MoveMatch::special_table() {
  charge(1);
  special_table_words(std::make_index_sequence<std::size(kSpecialChecks)>{});
  charge(12);
  return tail(func_880062e4);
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
