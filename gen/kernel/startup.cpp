// The game's start-up: the power-on entry prepares the stack, the disk, the zero-initialised
// data, the TLB (one mapping: guest virtual page 0 onto physical 0x08090000), the floating-point
// unit and the colour blocks, and falls into the restart entry, which resets the current game,
// releases the sound board and jumps to the game shell. The shell jumps back to the restart
// entry whenever the game restarts; that entry reloads the guest stack and never returns.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"

namespace vt::gen {

// Power-on entry, reached once per boot from the boot ROM's final jump; all registers are 0.
VT_ROUTINE(power_on, 0x88000000, 0x88000294) {
  // Stack, then the drive's geometry.
  set(sp, kGameStackTop);
  charge(5);
  if (!call(func_8802d8d0, 0x88000014)) return in_turn();

  // Zero the zero-initialised data, one doubleword a pass.
  charge(7);
  set(v0, kZeroedData);
  set(v1, kZeroedDataLast);
  for (u32 address = kZeroedData;; address += 8) {
    store64(address, 0, 0x88000030);
    set(v0, address + 8);
    charge(3);
    flush();
    if (address == kZeroedDataLast) break;
    check(0x88000034);
  }

  // 47 invalid TLB entries, all with the same EntryHi, from index 46 down.
  mtc0(zero, kit::Wired);
  set(v1, 0x008000ff);
  charge(4);
  at_pc(0x88000068);
  for (u32 index = 47; index-- != 0;) {
    set(v0, index);
    mtc0(v0, kit::Index);
    mtc0(zero, kit::EntryLo0);
    mtc0(zero, kit::EntryLo1);
    mtc0(zero, kit::PageMask);
    mtc0(v1, kit::EntryHi);
    tlbwi();
    charge(11);
    flush();
    if (index != 0) check(0x88000070);
  }

  // TLB entry 1: virtual 0x0000..0x0fff to physical 0x08090000, cacheable, dirty, valid,
  // global; the odd page invalid; 4 KiB pages.
  set(v0, 1);
  set(v1, 0x08090000);
  set(a0, 0);
  set(a1, 0);
  set(a2, 31);
  set(a3, 1);
  set(t0, 12);
  charge(9);
  if (!call(func_8800b2e0, 0x8800009c)) return in_turn();

  // FCSR := 0x01000000; Status gets coprocessor 1 usable and FR.
  set(at, 0x01000000);
  ctc1(at, 31);
  charge(3);
  charge(1);
  mfc0(v0, kit::Status);
  set(v0, r(v0) | 0x24000000);
  charge(2);
  mtc0(v0, kit::Status);

  // The input table holds the current state before the first frame.
  set(sp, kGameStackTop);
  charge(3);
  if (!call(func_88008234, 0x880000b8)) return in_turn();
  charge(2);
  if (!call(func_88010798, 0x880000c0)) return in_turn();
  charge(2);
  if (!call(func_8802d8d0, 0x880000c8)) return in_turn();

  // The colour blocks: 266 sectors from sector 2730 to kColourBlocks; the status is not tested.
  set(a1, kColourBlocksLba);
  set(a2, kColourBlocksSectors);
  set(t0, kColourBlocks);
  charge(5);
  if (!call(func_8802d940, 0x880000dc)) return in_turn();
  return tail(func_88000294);
}
VT_ENTRY(88000000, power_on)

// Restart entry: frame page 0 shown, the guest stack reloaded, the current game's state cleared
// (the words from kFrameCounter up to the word at kDipFlags: the frame counter, the input table,
// all object records), the two fighters' records marked, the sound board released from reset;
// then the game shell.
VT_ROUTINE(restart, 0x88000294, 0x88000354) {
  io_store(kRegInput0Video, 1, 0);
  set(sp, kGameStackTop);
  set(v0, 3);
  mtc0(v0, kit::Config);
  charge(16);
  // One word a pass; the last is the word at kDipFlags.
  for (u32 address = kFrameCounter;; address += 4) {
    store32(address, 0, 0x880002d4);
    set(v0, address + 4);
    charge(3);
    flush();
    if (address == kDipFlags) break;
    check(0x880002d8);
  }
  // Records 0 and 1 in play, with their colour tables.
  ram8(kObjectRecords + kRecState, 1);
  ram8(kObjectRecords + kRecColourTable, 11);
  ram8(kObjectRecord1 + kRecState, 1);
  ram8(kObjectRecord1 + kRecColourTable, 1);
  io_store(kRegInput1SoundReset, 1, 1);
  ram32(kArenaOutFlag, 0);
  ram32(kChainMode, 0);
  ram32(kShellMoveFlag, 0);
  ram8(kDipFlags + 9, ram8(kMatchResultWords));
  ram32(kFocusFighterAddress, 0);
  set(v0, 1);
  charge(29);
  return tail(func_8802aa24);
}
VT_ENTRY(88000294, restart)

// Start-up commands of the sound board, then the per-fight set-up. Reached only through the
// function table.
VT_ROUTINE(startup_commands, 0x88000354, 0x88000398) {
  set(a0, 0x55aa);
  charge(2);
  if (!call(func_88003e08, 0x8800035c)) return in_turn();
  set(a0, 0xc03f);
  charge(2);
  if (!call(func_88003e08, 0x88000364)) return in_turn();
  ram32(kMatchResultWords + 4, 0);
  ram32(kMatchResultWords + 8, 0);
  set(v0, 6);
  ram32(kPlayer1Control, 6);
  ram32(kPlayer2Control, 0);
  charge(13);
  return tail(func_88000398);
}
VT_ENTRY(88000354, startup_commands)

// Write one TLB entry: v0 index, v1 and a0 the physical addresses of the even and odd page, a1
// the virtual address, a2 and a3 the EntryLo flag bits, t0 the page size as a bit count.
VT_ROUTINE(write_tlb_entry, 0x8800b2e0, 0x8800b33c) {
  VT_BEGIN
  VT_I(8800b2e0) mtc0(v0, kit::Index);
  VT_I(8800b2e4) srl(v1, v1, 12);
  VT_I(8800b2e8) sll(v1, v1, 6);
  VT_I(8800b2ec) addu(v1, v1, a2);
  VT_I(8800b2f0) mtc0(v1, kit::EntryLo0);
  VT_I(8800b2f4) srl(a0, a0, 12);
  VT_I(8800b2f8) sll(a0, a0, 6);
  VT_I(8800b2fc) addu(a0, a0, a3);
  VT_I(8800b300) mtc0(a0, kit::EntryLo1);
  VT_I(8800b304) addiu(at, zero, -0x2000);
  VT_I(8800b308) and_(a0, a1, at);
  VT_I(8800b30c) mtc0(a0, kit::EntryHi);
  VT_I(8800b310) addiu(v1, zero, 1);
  VT_I(8800b314) sllv(v1, v1, t0);
  VT_I(8800b318) addiu(v1, v1, -1);
  VT_I(8800b31c) srl(v1, v1, 12);
  VT_I(8800b320) mtc0(v1, kit::PageMask);
  VT_I(8800b324) nop();
  VT_I(8800b328) tlbwi();
  VT_I(8800b32c) nop();
  VT_I(8800b330) nop();
  VT_JR_RA(8800b334, nop())
  VT_END
}
VT_ENTRY(8800b2e0, write_tlb_entry)

}  // namespace vt::gen
