// The shell's calls into the record store's front end: stubs that each push an 8-byte frame with
// ra, reserve a 16-byte argument area, call one front-end routine and return what it leaves
// (every register they do not set passes through in both directions); the match-result
// transfer and the choice codes built on the same frame; the letter-entry record initialiser;
// and the pass-through entry in front of the status line.
#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

constexpr u32 kArgumentArea = 16;

// The stub's frame, at its entry: ra in 8 bytes, then the argument area.
void stub_enter(kit::Cpu& cpu) {
  cpu.push_frame(8, {ra});
  cpu.set(sp, cpu.r(sp) - kArgumentArea);
  cpu.charge(1);
}

// Both released, then the return; the last lines of a stub from `pc` on.
kit::Exit stub_leave(kit::Cpu& cpu, u32 pc) {
  cpu.set(sp, cpu.r(sp) + kArgumentArea);
  cpu.charge(2);
  return cpu.pop_frame_and_return(8, {ra}, pc);
}

// The call of `callee` from inside the frame, then the way out.
kit::Exit stub_call(kit::Cpu& cpu, GuestFn callee, u32 return_pc) {
  cpu.charge(2);
  if (!cpu.call(callee, return_pc)) return cpu.in_turn();
  return stub_leave(cpu, return_pc);
}

// A call of `callee` inside a routine's 8-byte frame, with the argument area around it.
bool framed_call(kit::Cpu& cpu, GuestFn callee, u32 return_pc) {
  cpu.set(sp, cpu.r(sp) - kArgumentArea);
  cpu.charge(3);
  if (!cpu.call(callee, return_pc)) return false;
  cpu.set(sp, cpu.r(sp) + kArgumentArea);
  cpu.charge(1);
  return true;
}

constexpr u32 result_word(u32 n) { return kMatchResultWords + 4 * n; }

}  // namespace

// ---- Call stubs ---------------------------------------------------------------------------

// Opens the record store for update on store_arena.
VT_ROUTINE(store_open_update, 0x88025f6c, 0x88025f94) {
  stub_enter(*this);
  set(a0, kStoreArena);
  charge(1);
  return stub_call(*this, func_8802eaa0, 0x88025f84);
}
VT_ENTRY(88025f6c, store_open_update)

// Commits the open record store; v0 is the new store copy.
VT_ROUTINE(store_commit, 0x88025f94, 0x88025fb8) {
  stub_enter(*this);
  return stub_call(*this, func_8802eb14, 0x88025fa8);
}
VT_ENTRY(88025f94, store_commit)

// The record store's start-up pass on store_arena.
VT_ROUTINE(store_startup_pass, 0x88025fb8, 0x88025fe0) {
  stub_enter(*this);
  set(a0, kStoreArena);
  charge(1);
  return stub_call(*this, func_8802e4b0, 0x88025fd0);
}
VT_ENTRY(88025fb8, store_startup_pass)

// Both copies of the record store written from store_arena.
VT_ROUTINE(store_write_copies, 0x88025e9c, 0x88025ec4) {
  stub_enter(*this);
  set(a0, kStoreArena);
  charge(1);
  return stub_call(*this, func_8802ec88, 0x88025eb4);
}
VT_ENTRY(88025e9c, store_write_copies)

// The session counters reset, with the caller's a0.
VT_ROUTINE(session_counters_reset, 0x88026030, 0x88026054) {
  stub_enter(*this);
  return stub_call(*this, func_88030140, 0x88026044);
}
VT_ENTRY(88026030, session_counters_reset)

VT_ROUTINE(front_end_empty_call, 0x88026054, 0x88026078) {
  stub_enter(*this);
  return stub_call(*this, func_8803019c, 0x88026068);
}
VT_ENTRY(88026054, front_end_empty_call)

// The empty front-end routine's two instructions stand inline: the frame and nothing else. They
// are the stub's own, at its pcs, so the guest never reaches the routine's entry (0x880303f8) here.
VT_ROUTINE(front_end_empty_inline, 0x88026078, 0x880260d4) {
  stub_enter(*this);
  charge(2);
  return stub_leave(*this, 0x88026090);
}
VT_ENTRY(88026078, front_end_empty_inline)

// The session-counter step with the caller's a0 (player) and a1 (counter); its v0 comes back.
VT_ROUTINE(session_counter_step, 0x8802621c, 0x88026240) {
  stub_enter(*this);
  return stub_call(*this, func_88030400, 0x88026230);
}
VT_ENTRY(8802621c, session_counter_step)

// Session-counter reset of player k1 (0 or 1).
VT_ROUTINE(session_counter_reset, 0x880261f4, 0x8802621c) {
  stub_enter(*this);
  move(a0, k1);
  charge(1);
  return stub_call(*this, func_880301bc, 0x88026208);
}
VT_ENTRY(880261f4, session_counter_reset)

// The session values of player k1 written into the record store.
VT_ROUTINE(session_values_write, 0x88026358, 0x88026380) {
  stub_enter(*this);
  move(a0, k1);
  charge(1);
  return stub_call(*this, func_8803076c, 0x8802636c);
}
VT_ENTRY(88026358, session_values_write)

// The session counters of player k1 written into the record store.
VT_ROUTINE(session_counters_write, 0x88026380, 0x880263a8) {
  stub_enter(*this);
  move(a0, k1);
  charge(1);
  return stub_call(*this, func_88030958, 0x88026394);
}
VT_ENTRY(88026380, session_counters_write)

// ---- Routines with logic ------------------------------------------------------------------

// Match-result transfer: the fight's result words handed to the front end one setter each (the
// setter of the second rank key inline, its stores at this routine's pcs, so the guest never
// reaches the setter's entry 0x880303a4 here), the bonus count only when there is one; words 1
// and 2 cleared afterwards.
VT_ROUTINE(match_result_transfer, 0x880263a8, 0x88026470) {
  push_frame(8, {ra});
  set(a0, ram32(result_word(0)));
  charge(2);
  if (!framed_call(*this, func_8803022c, 0x880263c0)) return in_turn();
  set(a0, ram32(result_word(1)));
  charge(2);
  if (!framed_call(*this, func_88030354, 0x880263d8)) return in_turn();
  set(a0, ram32(result_word(2)));
  charge(2);
  if (!framed_call(*this, func_8803036c, 0x880263f0)) return in_turn();
  set(a0, ram32(result_word(3)));
  set(a1, ram32(result_word(5)));
  charge(4);
  if (!framed_call(*this, func_88030384, 0x8802640c)) return in_turn();
  set(a0, ram32(result_word(4)));
  set(a1, ram32(result_word(6)));
  ram8(kPlayerRankKey + 1, static_cast<u8>(r(a0)));
  ram32(kKeyedValue + 4, r(a1));
  charge(8);
  set(a0, ram32(result_word(7)));
  charge(3);
  if (r(a0) != 0) {
    if (!framed_call(*this, func_88030294, 0x88026444)) return in_turn();
  }
  set(a0, ram32(result_word(8)));
  charge(2);
  if (!framed_call(*this, func_880303c4, 0x8802645c)) return in_turn();
  ram32(result_word(1), 0);
  ram32(result_word(2), 0);
  charge(4);
  return pop_frame_and_return(8, {ra}, 0x8802645c);
}
VT_ENTRY(880263a8, match_result_transfer)

// Choice codes: each player's choice through the code table of joined players or the one of
// the others, as the front end's player tags.
VT_ROUTINE(choice_codes, 0x88027c0c, 0x88027c9c) {
  push_frame(8, {ra});
  const GuestFn setters[2] = {func_880301a4, func_880301b0};
  const u32 returns[2] = {0x88027c48, 0x88027c88};
  for (u32 player = 0; player < 2; ++player) {
    const u32 block = shell::block_of(player);
    const bool joined = load_s16(block + kShellPlayerJoined) == 1;
    const u32 table = joined ? kChoiceCodeTable : kChoiceCodeTable + 11;
    const s32 choice = load_s16(block + kPlayerChoice);
    set(a0, load8(table + static_cast<u32>(choice)));
    charge(joined ? 8 : 9);
    if (!framed_call(*this, setters[player], returns[player])) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x88027c88);
}
VT_ENTRY(88027c0c, choice_codes)

// Letter-entry record at v1 for input word register a0 and panel x a1; leaves a1 = 3.
VT_ROUTINE(letter_entry_init, 0x88027be0, 0x88027c0c) {
  const u32 record = r(v1);
  store32(record + kNameEntryXBase, r(a1), 0x88027be0);
  set(a1, 6);
  store32(record + kNameEntryColumn, r(a1));
  store32(record + kNameEntryDelay, 0);
  store32(record + kNameEntryCount, 0);
  store32(record + kNameEntryName, 0);
  store32(record + kNameEntryInputPtr, r(a0));
  store32(record + kNameEntryArmed, 0);
  set(a1, 3);
  store32(record + kNameEntryRow, r(a1));
  charge(11);
  return ret();
}
VT_ENTRY(88027be0, letter_entry_init)

// Two instructions without effect in front of the status line, which follows.
VT_ROUTINE(status_line_lead_in, 0x88023314, 0x8802331c) {
  charge(2);
  return tail(func_8802331c);
}
VT_ENTRY(88023314, status_line_lead_in)

}  // namespace vt::gen
