// After a game: the choice between the one- and two-player panel loops, the audit updates of a
// two-player game (with its pairing statistics) and of a one-player fight, a player's list of
// the counters the record store's front end accepts, and the hand-over of a player's status
// value to the front end.
#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

constexpr u32 kCellBytes = 8;
constexpr u32 kRowBytes = 88;
constexpr u32 kListNumbers = 16;

constexpr u32 choice_of(u32 block) { return block + kPlayerChoice; }

s32 favoured(kit::Cpu& cpu) { return cpu.ram_s32(kMatchResultWords); }

void add32(kit::Cpu& cpu, u32 address, u32 amount) { cpu.store32(address, cpu.load32(address) + amount); }
void add16(kit::Cpu& cpu, u32 address, u32 amount) {
  cpu.store16(address, static_cast<u16>(cpu.load16(address) + amount));
}

// The play time since the selection into the common time word and into `second`.
void add_play_time(kit::Cpu& cpu, u32 second) {
  const u32 time = cpu.ram32(kSecondsCounter);
  add32(cpu, kAuditPlayTime, time);
  add32(cpu, second, time);
  cpu.charge(8);
}

// The audit_table cell of the choices at `row_block` (row) and `column_block` (column); the
// choices are not checked, as the selection keeps them in range.
u32 cell_of(kit::Cpu& cpu, u32 row_block, u32 column_block) {
  const u32 row = static_cast<u32>(cpu.load_s16(choice_of(row_block)));
  const u32 column = static_cast<u32>(cpu.load_s16(choice_of(column_block)));
  cpu.charge(8);
  return kAuditTable + kRowBytes * row + kCellBytes * column;
}

// The audit save, then the frame released and the return.
kit::Exit save_and_return(kit::Cpu& cpu, u32 return_pc) {
  cpu.charge(2);
  if (!cpu.call(func_88020d30, return_pc)) return cpu.in_turn();
  return cpu.pop_frame_and_return(8, {ra}, return_pc);
}

}  // namespace

// Panel loop choice: the favoured player's selection is the one shown; two taking part (the two
// shell_player_joined words adding up to 2) go to the two-player loop, else the one-player loop, which pops the
// frame pushed here.
VT_ROUTINE(panel_loop_choice, 0x8802badc, 0x8802bb44) {
  push_frame(8, {ra});
  const u32 shown = favoured(*this) == 1 ? kPlayerShellBlocks : kPlayer2ShellBlock;
  set(a0, static_cast<u32>(load_s16(choice_of(shown))));
  ram16(kSelectionNumber, static_cast<u16>(r(a0)));
  charge(7);
  const u32 sum = static_cast<u32>(ram_s16(kPlayerShellBlocks + kShellPlayerJoined)) +
                  static_cast<u32>(ram_s16(kPlayer2ShellBlock + kShellPlayerJoined));
  charge(7);
  if (sum == 2) return tail(func_88027cf4);
  charge(1);
  return tail(func_88027628);
}
VT_ENTRY(8802badc, panel_loop_choice)

// Two-player audits: the play time, the game count (and the free-play count), and the pairing
// cells of both orders of the two choices, the favoured side's first; then the save.
VT_ROUTINE(pairing_audit, 0x8802c2e0, 0x8802c40c) {
  push_frame(8, {ra});
  add_play_time(*this, kAuditTwoPlayerTime);
  add32(*this, kAuditTwoPlayerGames, 1);
  charge(5);
  if (ram32(kFreePlay) != 0) {
    add32(*this, kAuditFreePlayCount, 1);
    charge(3);
  }
  const s32 winner = favoured(*this);
  const bool swapped = winner != 1;
  const u32 first = swapped ? kPlayer2ShellBlock : kPlayerShellBlocks;
  const u32 second = swapped ? kPlayerShellBlocks : kPlayer2ShellBlock;
  charge(4);
  const u32 cell = cell_of(*this, first, second);
  add16(*this, cell + 4, 1);
  add16(*this, cell + 6, winner != 0 ? 1 : 0);
  const u32 mirror = cell_of(*this, second, first);
  add16(*this, mirror + 4, 1);
  charge(12);
  return save_and_return(*this, 0x8802c3f8);
}
VT_ENTRY(8802c2e0, pairing_audit)

// One-player audits: the play time, the fight in the cell (the player's choice, the opponent's),
// a win there too, else a loss counted (and in free play once more); then the save, whose v0
// comes back.
VT_ROUTINE(fight_audit, 0x8802c40c, 0x8802c580) {
  push_frame(8, {ra});
  add_play_time(*this, kAuditOnePlayerTime);
  const bool first = ram_s16(kFightPlayerSide) == 1;
  const s32 player = first ? 1 : 2;
  charge(4);
  const u32 cell = first ? cell_of(*this, kPlayerShellBlocks, kPlayer2ShellBlock)
                         : cell_of(*this, kPlayer2ShellBlock, kPlayerShellBlocks);
  add16(*this, cell + 0, 1);
  charge(5);
  if (favoured(*this) == player) {
    add16(*this, cell + 2, 1);
    charge(3);
  } else {
    if (ram32(kFreePlay) != 0) {
      add32(*this, kAuditFreePlayCount, 1);
      charge(3);
    }
    add32(*this, kAuditOnePlayerGames, 1);
    charge(6);
  }
  return save_and_return(*this, 0x8802c56c);
}
VT_ENTRY(8802c40c, fight_audit)

// Player k1's list at gp of the counters the front end gives rows for: the favoured player is
// asked 1 and 5 to 16, the other 1 to 16 with 3 and 4 never listed. The list pointer (s1), count
// (s2), number (s3) and favoured flag (s4) live in registers the call keeps.
VT_ROUTINE(player_list, 0x88026240, 0x88026358) {
  push_frame(8, {ra});
  set(s1, r(gp) + 4);
  set(s2, 0);
  set(s3, 1);
  set(s4, r(k1) + 1 == ram32(kMatchResultWords) ? 1 : 0);
  charge(8);
  for (;;) {
    move(a0, k1);
    move(a1, s3);
    charge(3);
    if (!call(func_8802621c, 0x88026284)) return in_turn();
    const u32 n = r(s3);
    const bool listed = r64(v0) != 0 && (r(s4) != 0 || (n != 3 && n != 4));
    charge(6);
    if (listed) {
      store16(r(s1), static_cast<u16>(n), 0x88026284);
      store16(r(s1) + 2, 0);
      set(s1, r(s1) + 4);
      set(s2, r(s2) + 1);
      charge(4);
    }
    // The favoured player skips from 1 to 5.
    set(s3, r(s4) != 0 && n == 1 ? 5 : n + 1);
    charge(4);
    if (r(s3) > kListNumbers) break;
    check(0x88026260);
  }
  store32(r(gp), r(s2), 0x88026330);
  charge(1);
  return pop_frame_and_return(8, {ra});
}
VT_ENTRY(88026240, player_list)

// Player k1's status value (the word at the address in entry_slot_pointer) handed to the front
// end's slot pair, inside the 8-byte frame with the 16-byte argument area.
VT_ROUTINE(status_value_handover, 0x880261c0, 0x880261f4) {
  push_frame(8, {ra});
  set(sp, r(sp) - 16);
  set(a1, load32(ram32(kEntrySlotPointer)));
  move(a0, k1);
  charge(7);
  if (!call(func_8803074c, 0x880261e0)) return in_turn();
  set(sp, r(sp) + 16);
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x880261e0);
}
VT_ENTRY(880261c0, status_value_handover)

}  // namespace vt::gen
