// The game's hard-disk driver: hand-written routines that program the IDE task file, poll for
// readiness, data requests and the disk interrupt (Cause bit 11, without taking interrupts), and
// move sectors as 16-bit words. The drive is addressed by cylinder, head and sector with a
// geometry of 40 sectors per track and 14 heads, which the initialisation programs into it.
//
// Register conventions are the driver's own: a1 first sector, a2 sector count, t0 data address,
// a3 sectors of the current command, t1 a sum of status bit 2 per sector, a0 the address at
// which a wait that times out continues (with v0 = 0x100), v0 the result (status & 0x21).
#include "gen/guest.h"

namespace vt::gen {

// ---- Waits -----------------------------------------------------------------------------------
// Each wait counts passes down in at; the pass that finds at at 0 gives up through the shared
// exit, which continues at the address in a0 with v0 = 0x100.

// Wait until the drive is ready: alternate status & 0xc0 = 0x40 (not busy, ready).
VT_ROUTINE(ide_wait_ready, 0x8802dbe4, 0x8802dc40) {
  VT_BEGIN
  VT_I(8802dbe4) lui(v1, 0xb000);
  VT_I(8802dbe8) lui(at, 0x005f);
  // One pass: status, the switch word (ignored), the limit, the awaited state.
  VT_L(8802dbec) lw(v0, 0x170, v1);
  VT_I(8802dbf0) lw(zero, 0xa0, v1);
  VT_I(8802dbf4) andi(v0, v0, 0xc0);
  VT_BRANCH(8802dbf8, beq(at, zero), addiu(v0, v0, -0x40), VT_GOTO(8802dc38))
  VT_BRANCH(8802dc00, bne(v0, zero), addiu(at, at, -1), VT_GOTO(8802dbec))
  VT_JR_RA(8802dc08, lw(v0, 0x170, v1))
  // Timed out: continue at a0.
  VT_LABEL(8802dc38)
  VT_JR(8802dc38, a0, addiu(v0, zero, 0x100))
  VT_END
}
VT_ENTRY(8802dbe4, ide_wait_ready)

// Wait for a data request: alternate status & 0x88 = 0x08 (not busy, data requested).
VT_ROUTINE(ide_wait_data, 0x8802dc10, 0x8802dc40) {
  VT_BEGIN
  VT_I(8802dc10) lui(at, 0x000f);
  // One pass: status, the switch word (ignored), the limit, the awaited state.
  VT_L(8802dc14) lw(v0, 0x170, v1);
  VT_I(8802dc18) lw(zero, 0xa0, v1);
  VT_I(8802dc1c) andi(v0, v0, 0x88);
  VT_BRANCH(8802dc20, beq(at, zero), addiu(v0, v0, -0x08), VT_GOTO(8802dc38))
  VT_BRANCH(8802dc28, bne(v0, zero), addiu(at, at, -1), VT_GOTO(8802dc14))
  VT_JR_RA(8802dc30, lw(v0, 0x170, v1))
  // Timed out: continue at a0.
  VT_LABEL(8802dc38)
  VT_JR(8802dc38, a0, addiu(v0, zero, 0x100))
  VT_END
}
VT_ENTRY(8802dc10, ide_wait_data)

// Wait for the disk interrupt (Cause bit 11); the status read on the way out clears it.
VT_ROUTINE(ide_wait_interrupt, 0x8802dbc0, 0x8802dc40) {
  VT_BEGIN
  VT_I(8802dbc0) lui(at, 0x0246);
  // One pass: the switch word (ignored), Cause, the limit, the awaited bit.
  VT_L(8802dbc4) lw(zero, 0xa0, v1);
  VT_I(8802dbc8) mfc0(v0, kit::Cause);
  VT_BRANCH(8802dbcc, beq(at, zero), andi(v0, v0, 0x800), VT_GOTO(8802dc38))
  VT_BRANCH(8802dbd4, beq(v0, zero), addiu(at, at, -1), VT_GOTO(8802dbc4))
  VT_JR_RA(8802dbdc, lw(v0, 0x138, v1))
  // Timed out: continue at a0.
  VT_LABEL(8802dc38)
  VT_JR(8802dc38, a0, addiu(v0, zero, 0x100))
  VT_END
}
VT_ENTRY(8802dbc0, ide_wait_interrupt)

// ---- Sector words --------------------------------------------------------------------------

// Take one sector from the data register into t0 (256 words, stored as read).
VT_ROUTINE(ide_take_sector, 0x8802dc40, 0x8802dc70) {
  VT_BEGIN
  VT_I(8802dc40) lw(zero, 0xa0, v1);
  VT_I(8802dc44) addiu(at, t0, 512);
  // One word.
  VT_L(8802dc48) lui(v1, 0xb000);
  VT_I(8802dc4c) lh(v1, 0x100, v1);
  VT_I(8802dc50) addiu(t0, t0, 2);
  VT_BRANCH(8802dc54, bne(t0, at), sh(v1, -2, t0), VT_GOTO(8802dc48))
  VT_JR_RA(8802dc5c, lui(v1, 0xb000))
  VT_END
}
VT_ENTRY(8802dc40, ide_take_sector)

// Compare one sector from the data register with the words at t0; a difference prints the
// driver's message and stops the game.
VT_ROUTINE(ide_compare_sector, 0x8802db10, 0x8802db58) {
  VT_BEGIN
  VT_I(8802db10) lw(zero, 0xa0, v1);
  VT_I(8802db14) addiu(at, t0, 512);
  // One word: the drive's and the memory's.
  VT_L(8802db18) lui(v1, 0xb000);
  VT_I(8802db1c) lh(v1, 0x100, v1);
  VT_I(8802db20) lh(t2, 0, t0);
  VT_BRANCH(8802db24, beq(v1, t2), nop(), VT_GOTO(8802db40))
  // A difference: the message, then the stop on error.
  VT_I(8802db2c) lui(a0, 0x8804);
  VT_JAL(8802db30, func_88012cc4, addiu(a0, a0, 0x0e70))
  VT_I(8802db38) nop();
  VT_I(8802db3c) syscall_();
  // The next word.
  VT_L(8802db40) addiu(t0, t0, 2);
  VT_BRANCH(8802db44, bne(t0, at), nop(), VT_GOTO(8802db18))
  VT_JR_RA(8802db4c, lui(v1, 0xb000))
  VT_END
}
VT_ENTRY(8802db10, ide_compare_sector)

// ---- Task file -----------------------------------------------------------------------------

// Program sector count (a3), sector number, cylinder and head of sector a1, with a settling
// delay after each of the first two registers. Leaves the head in v0.
VT_ROUTINE(ide_program_task_file, 0x8802db58, 0x8802dbc0) {
  VT_BEGIN
  VT_I(8802db58) andi(v0, a3, 0xff);
  VT_I(8802db5c) sw(v0, 0x110, v1);
  VT_I(8802db60) addiu(v0, zero, 1000);
  // Delay: 1,001 passes.
  VT_LABEL(8802db64)
  VT_BRANCH(8802db64, bgtz(v0), addiu(v0, v0, -1), VT_GOTO(8802db64))
  // Sector number: a1 mod 40, plus 1.
  VT_I(8802db6c) addiu(at, zero, 40);
  VT_I(8802db70) div(a1, at);
  VT_I(8802db74) mfhi(v0);
  VT_I(8802db78) addiu(v0, v0, 1);
  VT_I(8802db7c) sw(v0, 0x118, v1);
  VT_I(8802db80) addiu(v0, zero, 1000);
  // Delay: 1,001 passes.
  VT_LABEL(8802db84)
  VT_BRANCH(8802db84, bgtz(v0), addiu(v0, v0, -1), VT_GOTO(8802db84))
  // Cylinder (a1 / 40 / 14) and head (a1 / 40 mod 14).
  VT_I(8802db8c) mflo(v0);
  VT_I(8802db90) addiu(at, zero, 14);
  VT_I(8802db94) div(v0, at);
  VT_I(8802db98) nop();
  VT_I(8802db9c) nop();
  VT_I(8802dba0) mflo(v0);
  VT_I(8802dba4) andi(at, v0, 0xff);
  VT_I(8802dba8) sw(at, 0x120, v1);
  VT_I(8802dbac) srl(v0, v0, 8);
  VT_I(8802dbb0) sw(v0, 0x128, v1);
  VT_I(8802dbb4) mfhi(v0);
  VT_JR_RA(8802dbb8, sw(v0, 0x130, v1))
  VT_END
}
VT_ENTRY(8802db58, ide_program_task_file)

// ---- Drive commands ------------------------------------------------------------------------

// Initialise the drive: 40 sectors per track and 14 heads (INITIALIZE DEVICE PARAMETERS). A wait
// that times out continues right after itself, so the routine always runs to its end.
VT_ROUTINE(ide_init, 0x8802d8d0, 0x8802d90c) {
  VT_BEGIN
  VT_I(8802d8d0) move(a1, ra);
  VT_JAL(8802d8d4, func_8802dbe4, move(a0, ra))
  VT_I(8802d8dc) addiu(v0, zero, 8);
  VT_I(8802d8e0) sw(v0, 0x170, v1);
  VT_I(8802d8e4) addiu(v0, zero, 40);
  VT_I(8802d8e8) sw(v0, 0x110, v1);
  VT_I(8802d8ec) addiu(v0, zero, 13);
  VT_I(8802d8f0) sw(v0, 0x130, v1);
  VT_I(8802d8f4) addiu(v0, zero, 0x91);
  VT_I(8802d8f8) sw(v0, 0x138, v1);
  VT_JAL(8802d8fc, func_8802dbc0, move(a0, ra))
  VT_JR(8802d904, a1, andi(v0, v0, 0x21))
  VT_END
}
VT_ENTRY(8802d8d0, ide_init)

// Drive command 0xf9 with sector count 50; a timeout returns to the caller with 0x100.
VT_ROUTINE(ide_command_f9, 0x8802d90c, 0x8802d934) {
  VT_BEGIN
  VT_I(8802d90c) move(a0, ra);
  VT_JAL(8802d910, func_8802dbe4, nop())
  VT_I(8802d918) addiu(v0, zero, 50);
  VT_I(8802d91c) sw(v0, 0x110, v1);
  VT_I(8802d920) addiu(v0, zero, 0xf9);
  VT_JAL(8802d924, func_8802dbc0, sw(v0, 0x138, v1))
  VT_JR(8802d92c, a0, andi(v0, v0, 0x21))
  VT_END
}
VT_ENTRY(8802d90c, ide_command_f9)

// Read a2 sectors from sector a1 to t0: a2 mod 256 sectors first (when not 0), then commands of
// 256. The entry at 0x8802d934 takes its arguments in a0 (sector), a1 (count), a2 (address).
VT_ROUTINE(ide_read, 0x8802d934, 0x8802d990) {
  VT_BEGIN
  VT_I(8802d934) move(t0, a2);
  VT_I(8802d938) move(a2, a1);
  VT_I(8802d93c) move(a1, a0);
  VT_I(8802d940) andi(a3, a2, 0xff);
  VT_BRANCH(8802d944, beq(a3, zero), move(a0, ra), VT_GOTO(8802d980))
  // One command: ready, task file, READ SECTORS.
  VT_LABEL(8802d94c)
  VT_JAL(8802d94c, func_8802dbe4, subu(a2, a2, a3))
  VT_JAL(8802d954, func_8802db58, nop())
  VT_I(8802d95c) addiu(v0, zero, 0x20);
  VT_I(8802d960) sw(v0, 0x138, v1);
  // One sector: its interrupt, then its words.
  VT_LABEL(8802d964)
  VT_JAL(8802d964, func_8802dbc0, addiu(a3, a3, -1))
  VT_I(8802d96c) andi(at, v0, 4);
  VT_JAL(8802d970, func_8802dc40, addu(t1, t1, at))
  VT_BRANCH(8802d978, bgtz(a3), addi(a1, a1, 1), VT_GOTO(8802d964))
  // More to read: the next command is for 256 sectors.
  VT_LABEL(8802d980)
  VT_BRANCH(8802d980, bgtz(a2), addiu(a3, zero, 256), VT_GOTO(8802d94c))
  VT_JR(8802d988, a0, andi(v0, v0, 0x21))
  VT_END
}
VT_ENTRY(8802d934, ide_read)
VT_ENTRY(8802d940, ide_read)

// Write a2 sectors from t0 to sector a1, built like the read. Only commands that lie wholly in
// sectors 0 to 19 pass the guard; any other stops the game before the command is sent.
VT_ROUTINE(ide_write, 0x8802d9a0, 0x8802da38) {
  VT_BEGIN
  VT_I(8802d9a0) andi(a3, a2, 0xff);
  VT_BRANCH(8802d9a4, beq(a3, zero), move(a0, ra), VT_GOTO(8802da28))
  // One command: ready, task file, the guard, WRITE SECTORS.
  VT_LABEL(8802d9ac)
  VT_JAL(8802d9ac, func_8802dbe4, subu(a2, a2, a3))
  VT_JAL(8802d9b4, func_8802db58, nop())
  VT_BRANCH(8802d9bc, bltz(a1), nop(), VT_GOTO(8802d9dc))
  VT_BRANCH(8802d9c4, bltz(a3), nop(), VT_GOTO(8802d9dc))
  VT_I(8802d9cc) add(at, a1, a3);
  VT_I(8802d9d0) slti(at, at, 20);
  VT_BRANCH(8802d9d4, bne(at, zero), nop(), VT_GOTO(8802d9e0))
  // Outside the writable sectors: the stop on error.
  VT_L(8802d9dc) syscall_();
  VT_L(8802d9e0) addiu(v0, zero, 0x30);
  VT_I(8802d9e4) sw(v0, 0x138, v1);
  // One sector: the data request, its words, its interrupt.
  VT_LABEL(8802d9e8)
  VT_JAL(8802d9e8, func_8802dc10, addiu(a3, a3, -1))
  VT_I(8802d9f0) addiu(at, t0, 512);
  VT_L(8802d9f4) lh(v0, 0, t0);
  VT_I(8802d9f8) addiu(t0, t0, 2);
  VT_BRANCH(8802d9fc, bne(t0, at), sh(v0, 0x100, v1), VT_GOTO(8802d9f4))
  VT_JAL(8802da04, func_8802dbc0, addi(a1, a1, 1))
  VT_BRANCH(8802da0c, bgtz(a3), nop(), VT_GOTO(8802d9e8))
  // After the command's last sector: a delay of 1,000,000 passes.
  VT_I(8802da14) lui(at, 0x000f);
  VT_I(8802da18) ori(at, at, 0x4240);
  VT_L(8802da1c) addiu(at, at, -1);
  VT_BRANCH(8802da20, bne(at, zero), nop(), VT_GOTO(8802da1c))
  // More to write: the next command is for 256 sectors.
  VT_LABEL(8802da28)
  VT_BRANCH(8802da28, bgtz(a2), addiu(a3, zero, 256), VT_GOTO(8802d9ac))
  VT_JR(8802da30, a0, andi(v0, v0, 0x21))
  VT_END
}
VT_ENTRY(8802d9a0, ide_write)

// Read back a2 sectors from sector a1 and compare them with t0, built like the read. It leaves
// a0 as the write before it did, so a wait that gives up continues there.
VT_ROUTINE(ide_verify, 0x8802daac, 0x8802db10) {
  VT_BEGIN
  VT_I(8802daac) addiu(sp, sp, -16);
  VT_I(8802dab0) sd(ra, 0, sp);
  VT_I(8802dab4) andi(a3, a2, 0xff);
  VT_BRANCH(8802dab8, beq(a3, zero), sd(t2, 8, sp), VT_GOTO(8802daf4))
  // One command: ready, task file, READ SECTORS.
  VT_LABEL(8802dac0)
  VT_JAL(8802dac0, func_8802dbe4, subu(a2, a2, a3))
  VT_JAL(8802dac8, func_8802db58, nop())
  VT_I(8802dad0) addiu(v0, zero, 0x20);
  VT_I(8802dad4) sw(v0, 0x138, v1);
  // One sector: its interrupt, then the comparison.
  VT_LABEL(8802dad8)
  VT_JAL(8802dad8, func_8802dbc0, addiu(a3, a3, -1))
  VT_I(8802dae0) andi(at, v0, 4);
  VT_JAL(8802dae4, func_8802db10, addu(t1, t1, at))
  VT_BRANCH(8802daec, bgtz(a3), addi(a1, a1, 1), VT_GOTO(8802dad8))
  // More to compare: the next command is for 256 sectors.
  VT_LABEL(8802daf4)
  VT_BRANCH(8802daf4, bgtz(a2), addiu(a3, zero, 256), VT_GOTO(8802dac0))
  VT_I(8802dafc) ld(ra, 0, sp);
  VT_I(8802db00) ld(t2, 8, sp);
  VT_I(8802db04) andi(v0, v0, 0x21);
  VT_JR_RA(8802db08, addiu(sp, sp, 16))
  VT_END
}
VT_ENTRY(8802daac, ide_verify)

// Write a2 sectors from t0 to sector a1 twice, then read them back and compare. The entry at
// 0x8802d990 takes its arguments in a0 (sector), a1 (count), a2 (address).
VT_ROUTINE(ide_write_verify, 0x8802d990, 0x8802daac) {
  VT_BEGIN
  VT_I(8802d990) move(t0, a2);
  VT_I(8802d994) move(a2, a1);
  VT_J(8802d998, move(a1, a0), VT_GOTO(8802da38))
  // Keep ra, then the arguments of both writes.
  VT_L(8802da38) addiu(sp, sp, -8);
  VT_I(8802da3c) sd(ra, 0, sp);
  VT_I(8802da40) addiu(sp, sp, -32);
  VT_I(8802da44) sd(ra, 0, sp);
  VT_I(8802da48) sd(a1, 8, sp);
  VT_I(8802da4c) sd(a2, 16, sp);
  VT_I(8802da50) sd(t0, 24, sp);
  VT_JAL(8802da54, func_8802d9a0, nop())
  VT_I(8802da5c) ld(ra, 0, sp);
  VT_I(8802da60) ld(a1, 8, sp);
  VT_I(8802da64) ld(a2, 16, sp);
  VT_I(8802da68) ld(t0, 24, sp);
  VT_I(8802da6c) sd(ra, 0, sp);
  VT_I(8802da70) sd(a1, 8, sp);
  VT_I(8802da74) sd(a2, 16, sp);
  VT_I(8802da78) sd(t0, 24, sp);
  VT_JAL(8802da7c, func_8802d9a0, nop())
  VT_I(8802da84) ld(ra, 0, sp);
  VT_I(8802da88) ld(a1, 8, sp);
  VT_I(8802da8c) ld(a2, 16, sp);
  VT_I(8802da90) ld(t0, 24, sp);
  VT_I(8802da94) addiu(sp, sp, 32);
  VT_JAL(8802da98, func_8802daac, nop())
  VT_I(8802daa0) ld(ra, 0, sp);
  VT_JR_RA(8802daa4, addiu(sp, sp, 8))
  VT_END
}
VT_ENTRY(8802d990, ide_write_verify)
VT_ENTRY(8802da38, ide_write_verify)

}  // namespace vt::gen
