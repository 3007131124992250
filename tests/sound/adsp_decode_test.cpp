// Instruction decoding and every instruction group: the decode table, register transfers,
// memory transfers as the bus sees them, multifunction ordering and words of no meaning.
#include "sound/adsp_decode.h"

#include <random>

#include "tests/sound/adsp_harness.h"

namespace adsp_test {
namespace {

// The groups by top byte, written out from the instruction set's table of groups.
Handler expected_handler(int top) {
  if (top <= 0x01 || top == 0x08) return op_nop;
  // The bounds are tested from the top down, so each line needs only its lower one: 0x6a fails the
  // test for 0x70 and passes the one for 0x68, which gives op_compute_dm1_write. Moving a line
  // above one with a higher bound would swallow that group.
  if (top >= 0xc0) return op_dual_read;
  if (top >= 0xb0) return op_dm2_write_imm;
  if (top >= 0xa0) return op_dm1_write_imm;
  if (top >= 0x90) return op_dm_write_direct;
  if (top >= 0x80) return op_dm_read_direct;
  if (top >= 0x78) return op_compute_dm2_write;
  if (top >= 0x70) return op_compute_dm2_read;
  if (top >= 0x68) return op_compute_dm1_write;
  if (top >= 0x60) return op_compute_dm1_read;
  if (top >= 0x58) return op_compute_pm_write;
  if (top >= 0x50) return op_compute_pm_read;
  if (top >= 0x40) return op_load_dreg;
  if (top >= 0x3c) return op_load_reg3;
  if (top >= 0x38) return op_load_reg2;
  if (top >= 0x34) return op_load_reg1;
  if (top >= 0x30) return op_load_reg0;
  if (top >= 0x28) return op_compute_move;
  if (top >= 0x20) return op_cond_compute;
  if (top >= 0x1c) return op_call;
  if (top >= 0x18) return op_jump;
  if (top >= 0x14) return op_do;
  const Handler kLow[0x14] = {op_nop,           op_nop,      op_idle_flags, op_flag_in_jump,
                              op_stack_control, op_sat_mr,   op_divs,       op_divq,
                              op_nop,           op_modify,   op_return,     op_jump_indirect,
                              op_mode_control,  op_move,     op_cond_shift, op_shift_imm,
                              op_shift_move,    op_shift_pm, op_shift_dm1,  op_shift_dm2};
  // Only 0x02-0x07 and 0x09-0x13 get this far, so the index stays inside the 0x14 entries. The
  // entries for 0x00, 0x01 and 0x08 just keep the positions aligned with the top byte.
  return kLow[top];
}

// Walks all 256 top bytes, so a group boundary that is off by one in the table fails at exactly
// the byte concerned, which is printed in hex. Each byte must also have a name, the groups without
// an operation included.
TEST(AdspDecode, TableMatchesTheGroups) {
  for (int top = 0; top < 256; ++top) {
    EXPECT_EQ(kDecode.handler[top], expected_handler(top)) << std::hex << "group " << top;
    EXPECT_NE(kDecode.name[top], nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Sequencer-side groups.

TEST(AdspGroups, FlagOutModify) {
  Machine m;
  // Toggle FLAG_OUT, set FL0 (clear + toggle), clear FL1, toggle FL2.
  m.s().flag_out = kFl1;
  // Each output has two bits, FLAG_OUT the lowest pair and FL2 the highest: 01 toggles, 10 clears,
  // 11 sets. Starting from FL1 alone, this leaves the other three on.
  m.run_program({flags(0b01'10'11'01)}, 1);
  EXPECT_EQ(m.s().flag_out, kFlagOut | kFl0 | kFl2);
  m.s().pc = 0;
  m.run_program({flags(0b01'01'01'01)}, 1);
  // All four toggle, so the three that were on go off and FL1 comes back.
  EXPECT_EQ(m.s().flag_out, kFl1);
  m.s().pc = 0;
  m.run_program({flags(0b01'01'01'01, EQ)}, 1);  // AZ clear: nothing
  EXPECT_EQ(m.s().flag_out, kFl1);
}

// The same target is tried with both senses of the condition. Since FLAG_IN reads 0, the jump on a
// set flag falls through to address 1 and the one on a clear flag is taken.
TEST(AdspGroups, FlagInputJumpAndCall) {
  Machine m;
  m.run_program({flag_in_jump(0x2345, /*if_flag_in=*/true, false)}, 1);
  EXPECT_EQ(m.s().pc, 1u) << "FLAG_IN reads 0";
  m.s().pc = 0;
  m.run_program({flag_in_jump(0x2345, false, false)}, 1);
  EXPECT_EQ(m.s().pc, 0x2345u);
  EXPECT_EQ(m.s().pc_count, 0u);
  m.s().pc = 0;
  m.run_program({flag_in_jump(0x1abc, false, true)}, 1);
  EXPECT_EQ(m.s().pc, 0x1abcu);
  // A call from address 0 pushes the address of the word after it, 1. The plain jump above left
  // pc_count at 0.
  EXPECT_EQ(m.s().pc_stack[0], 1u);
}

TEST(AdspGroups, IndirectJumpAndCall) {
  Machine m;
  // Group 2 numbers its registers from I4, so number 1 is I5, whereas jump_i and call_i take the
  // full register number.
  m.core.write_reg2(1, 0x0123);  // I5
  m.core.write_reg2(2, 0x0456);  // I6
  m.s().astat = kAZ;
  // AZ is set, so NE fails and the PC just moves on to 1; EQ with the same register then jumps.
  m.run_program({jump_i(5, NE)}, 1);
  EXPECT_EQ(m.s().pc, 1u);
  m.s().pc = 0;
  m.run_program({jump_i(5, EQ)}, 1);
  EXPECT_EQ(m.s().pc, 0x123u);
  EXPECT_EQ(m.s().pc_count, 0u);
  m.s().pc = 0;
  m.run_program({call_i(6)}, 1);
  EXPECT_EQ(m.s().pc, 0x456u);
  EXPECT_EQ(m.s().pc_stack[0], 1u);
}

TEST(AdspGroups, ReturnFromInterruptRestoresStatus) {
  Machine m;
  m.s().astat = 0x11;
  m.s().imask = 0x05;
  m.core.stat_stack_push();
  m.core.pc_push(0x77);
  // Clearing both after the push proves that the values checked below come from the status stack
  // and did not simply stay in place.
  m.s().astat = 0;
  m.s().imask = 0;
  m.run_program({rti()}, 1);
  EXPECT_EQ(m.s().pc, 0x77u);
  EXPECT_EQ(m.s().astat, 0x11u);
  EXPECT_EQ(m.s().imask, 0x05u);
  // RTS leaves the status stack alone.
  m.core.stat_stack_push();
  m.core.pc_push(0x10);
  m.s().pc = 0;
  m.run_program({rts()}, 1);
  // RTI has already popped the first entry, so the one left is the entry pushed for RTS. A pop by
  // RTS would make this 0.
  EXPECT_EQ(m.s().status_count, 1u);
}

TEST(AdspGroups, ModifyAddressRegister) {
  Machine m;
  m.core.write_reg1(2, 0x100);   // I2
  // M registers are signed 14-bit values: 0x3ffe - 0x4000 = -2.
  m.core.write_reg1(7, 0x3ffe);  // M3 = -2
  m.core.write_reg2(3, 0x200);   // I7
  m.core.write_reg2(5, 0x10);    // M5
  m.run_program({modify(2, 3), modify(7, 5)}, 2);
  EXPECT_EQ(m.s().i[2], 0xfeu);
  EXPECT_EQ(m.s().i[7], 0x210u);
}

TEST(AdspGroups, CircularBuffer) {
  Machine m;
  m.core.write_reg1(8, 5);      // L0 = 5
  m.core.write_reg1(0, 0x103);  // I0
  // A buffer of 5 words needs 3 address bits, so its base is the index with the low 3 bits
  // cleared: 0x103 becomes 0x100. The buffer is then 0x100-0x104.
  EXPECT_EQ(m.s().buffer_base[0], 0x100u);
  m.core.write_reg1(4, 2);       // M0 = 2
  m.core.write_reg1(5, 0x3fff);  // M1 = -1
  m.run_program({modify(0, 0)}, 1);
  // 0x103 + 2 = 0x105 is the first address past the buffer, so the length is taken off once: 0x105
  // - 5 = 0x100.
  EXPECT_EQ(m.s().i[0], 0x100u) << "0x105 wraps to the start";
  m.s().pc = 0;
  m.run_program({modify(0, 1)}, 1);
  // 0x100 - 1 = 0x0ff lies below the base, so the length is added: 0x0ff + 5 = 0x104.
  EXPECT_EQ(m.s().i[0], 0x104u) << "0x0ff wraps to the end";
  // Length 0 never wraps; the address space wraps at 14 bits.
  m.core.write_reg1(9, 0);       // L1 = 0
  m.core.write_reg1(1, 0x3fff);  // I1
  m.core.write_reg1(6, 3);       // M2 = 3
  m.s().pc = 0;
  m.run_program({modify(1, 2)}, 1);
  // 0x3fff + 3 = 0x4002, which keeps its low 14 bits: 2.
  EXPECT_EQ(m.s().i[1], 2u);
  // set_ireg moves the buffer base with the register.
  m.core.set_ireg(0, 0x4213);
  // 0x4213 loses bit 14. L0 is still 5, so the new base again drops the low 3 bits of the index,
  // 0x213 to 0x210.
  EXPECT_EQ(m.s().i[0], 0x0213u);
  EXPECT_EQ(m.s().buffer_base[0], 0x0210u);
}

TEST(AdspGroups, BitReversedDag1Addresses) {
  Machine m;
  m.core.write_reg1(0, 1);  // I0
  m.core.write_reg1(4, 1);  // M0
  m.core.write_reg2(0, 1);  // I4
  m.core.write_reg2(4, 1);  // M4
  // Reversal is over 14 bits, so bit 0 trades places with bit 13: index 1 reads 0x2000 and index 2
  // reads 0x1000. The word at 0x0001 is there for DAG2, which must use its index unreversed.
  m.bus.dm[0x2000] = 0xaaaa;
  m.bus.dm[0x1000] = 0xbbbb;
  m.bus.dm[0x0001] = 0xcccc;
  m.run_program({ena_bit_rev(), compute_dm(mac_fields(0, 0, 0), false, rAX0, 0, 0),
                 compute_dm(mac_fields(0, 0, 0), false, rAX1, 0, 0),
                 compute_dm(mac_fields(0, 0, 0), false, rAY0, 4, 4)},
                4);
  EXPECT_EQ(m.r().r[AX0], 0xaaaa);
  EXPECT_EQ(m.r().r[AX1], 0xbbbb) << "I0 = 2 advanced normally and reads 0x1000";
  EXPECT_EQ(m.r().r[AY0], 0xcccc) << "DAG2 is never reversed";
  // The register itself is never reversed; two reads with M0 = 1 take it from 1 to 3.
  EXPECT_EQ(m.s().i[0], 3u);
}

// ---------------------------------------------------------------------------------------------
// Register loads and moves.

TEST(AdspGroups, LoadGroup0Register) {
  Machine m;
  // The order matters for MR: loading MR1 fills MR2 with MR1's sign, so MR2 must come second to
  // keep its own value, 0x80 sign-extended from 8 bits.
  m.run_program({load0_imm14(rAX0, -2), load0_imm14(rAY1, 0x1fff), load0(rSE, 0x01ff),
                 load0(rMR1, 0x8000), load0(rMR2, 0x0080), load0(rSR1, 0xbeef)},
                6);
  EXPECT_EQ(m.r().r[AX0], 0xfffe);
  EXPECT_EQ(m.r().r[AY1], 0x1fff);
  EXPECT_EQ(m.r().r[SE], 0xffff) << "SE keeps 8 bits, sign-extended";
  EXPECT_EQ(m.r().r[MR2], 0xff80) << "MR1 set MR2 to its sign, then MR2 was loaded";
  EXPECT_EQ(m.r().r[MR1], 0x8000);
  EXPECT_EQ(m.r().r[SR1], 0xbeef);
  m.s().pc = 0;
  m.run_program({load0(rMR1, 0x7000)}, 1);
  // MR2 still held 0xff80 from the first program; the positive MR1 overwrites it with 0.
  EXPECT_EQ(m.r().r[MR2], 0);
}

TEST(AdspGroups, LoadDagRegisters) {
  Machine m;
  m.run_program({load1(0, 0x3123), load1(5, 0x2000), load1(11, 0x0040), load1(13, 0x0055),
                 load2(3, 0x1111), load2(6, 0x1fff), load2(8, 0x0010)},
                7);
  EXPECT_EQ(m.s().i[0], 0x3123u);
  // 0x2000 is the sign bit of a 14-bit value, so it becomes 0x2000 - 0x4000. 0x1fff, loaded into
  // M6 below, is the largest value that stays positive.
  EXPECT_EQ(m.s().m[1], -0x2000);
  EXPECT_EQ(m.s().l[3], 0x40u);
  // A length of 0x40 needs 6 address bits, so the mask that yields the buffer's base clears the
  // low 6 of 14.
  EXPECT_EQ(m.s().length_mask[3], 0x3fc0u);
  EXPECT_EQ(m.s().l[1], 0u) << "numbers 12-15 ignore writes";
  EXPECT_EQ(m.s().i[7], 0x1111u);
  EXPECT_EQ(m.s().m[6], 0x1fff);
  EXPECT_EQ(m.s().l[4], 0x10u);
  EXPECT_EQ(m.core.read_reg1(15), 0x40u) << "numbers 12-15 read L0-L3";
  EXPECT_EQ(m.core.read_reg2(12), 0x10u);
  EXPECT_EQ(m.core.read_reg1(5), u32(-0x2000));
}

TEST(AdspGroups, LoadGroup3Registers) {
  Machine m;
  m.s().cntr = 0x21;
  m.run_program({load3(rASTAT, 0x3fff), load3(rCNTR, 0x2005), load3(rSB, 0x0013),
                 load3(rPX, 0x1234), load3(rICNTL, 0x3fff), load3(rSSTAT, 0), load3(rTX1, 0x2abc)},
                7);
  EXPECT_EQ(m.s().astat, 0xffu);
  EXPECT_EQ(m.s().cntr, 0x2005u);
  EXPECT_EQ(m.s().cntr_stack[0], 0x21u);
  // SB keeps 5 bits, sign-extended: 0x13 is 19, and 19 - 32 = -13.
  EXPECT_EQ(s16(m.r().r[SB]), -13);
  EXPECT_EQ(m.s().px, 0x34u);
  EXPECT_EQ(m.s().icntl, 0x1fu);
  // With all four stacks empty SSTAT reads 0x55. The CNTR load pushed the old 0x21, which clears
  // the count stack's empty bit, 0x04; the load of 0 into SSTAT itself changes nothing.
  EXPECT_EQ(m.s().sstat, 0x51u) << "SSTAT is read-only";
  // Of the seven loads only the one to TX1 reaches the bus. Its 0x2abc has bit 13 set and so goes
  // out as 0xeabc.
  ASSERT_EQ(m.bus.log.size(), 1u);
  // The immediate is sign-extended from 14 bits; the transmit register gets the 16-bit value.
  EXPECT_EQ(m.bus.log[0], (Event{Event::SportTx, 1, 0xeabc, 6}));
}

TEST(AdspGroups, RegisterMovesBetweenGroups) {
  Machine m;
  m.s().astat = 0x5a;
  m.core.write_reg1(2, 0x1234);  // I2
  m.r().r[SE] = 0xfffd;          // -3
  m.r().r[SR0] = 0x8001;
  // The arguments are destination group and number, then source group and number: move(2, 9, 1, 2)
  // is L5 = I2, and move(1, 7, 0, rSE) is M3 = SE.
  m.run_program({move(0, rAX0, 3, rASTAT), move(2, 9, 1, 2), move(1, 7, 0, rSE),
                 move(0, rMR1, 0, rSR0), move(3, rTX0, 3, rRX1), move(0, rAY0, 3, rRX0),
                 move(0, rAY1, 3, rIFC), move(3, rCNTR, 0, rAX0)},
                8);
  EXPECT_EQ(m.r().r[AX0], 0x5a);
  EXPECT_EQ(m.s().l[5], 0x1234u);
  // 0x1234 needs 13 address bits, so only bit 13 of the base remains.
  EXPECT_EQ(m.s().length_mask[5], 0x2000u);
  EXPECT_EQ(m.s().m[3], -3);
  EXPECT_EQ(m.r().r[MR1], 0x8001);
  EXPECT_EQ(m.r().r[MR2], 0xffff) << "moves follow the write rules";
  EXPECT_EQ(m.r().r[AY0], 0x1111);
  EXPECT_EQ(m.r().r[AY1], 0) << "IFC reads 0";
  EXPECT_EQ(m.s().cntr, 0x5au);
  // One word moves RX1 to TX0, so the receive must come before the transmit that sends its value,
  // and both events carry the same number, 4.
  const std::vector<Event> expected = {{Event::SportRx, 1, 0x2222, 4},
                                       {Event::SportTx, 0, 0x2222, 4},
                                       {Event::SportRx, 0, 0x1111, 5}};
  EXPECT_EQ(m.bus.log, expected);
}

// ---------------------------------------------------------------------------------------------
// Memory transfers.

TEST(AdspGroups, DirectDataMemoryTransfers) {
  Machine m;
  m.bus.dm[0x0100] = 0x8123;
  m.bus.dm[0x0101] = 0x0042;
  m.bus.dm[0x0102] = 0xfff0;
  m.s().cntr = 0x99;
  m.run_program({dm_read(0, rMR1, 0x100), dm_read(1, 4, 0x102), dm_read(3, rIMASK, 0x101),
                 dm_write(0x200, 0, rMR2), dm_write(0x201, 3, rCNTR), dm_write(0x202, 2, 12),
                 dm_write(0x203, 3, rPCSTACK)},
                7);
  EXPECT_EQ(m.r().r[MR1], 0x8123);
  EXPECT_EQ(m.r().r[MR2], 0xffff);
  EXPECT_EQ(m.s().m[0], -16);
  // IMASK keeps 6 bits, so 0x0042 loses bit 6 and leaves 0x02.
  EXPECT_EQ(m.s().imask, 0x02u);
  EXPECT_EQ(m.bus.dm[0x200], 0xffff);
  EXPECT_EQ(m.bus.dm[0x201], 0x99);
  EXPECT_EQ(m.bus.dm[0x202], 0) << "L4 through number 12";
  EXPECT_EQ(m.bus.dm[0x203], 0) << "an empty PC stack pops entry 0";
  // Reading PCSTACK pops, but with nothing on the stack the count stays at zero and the empty bit
  // stays set.
  EXPECT_TRUE(m.s().sstat & kPcEmpty);
}

TEST(AdspGroups, ImmediateDataMemoryWrites) {
  Machine m;
  m.core.write_reg1(1, 0x10);    // I1
  m.core.write_reg1(6, 1);       // M2
  m.core.write_reg2(2, 0x20);    // I6
  m.core.write_reg2(7, 0x3fff);  // M7 = -1
  m.run_program(
      {dm_write_imm(1, 2, 0xabcd), dm_write_imm(1, 2, 0x1234), dm_write_imm(6, 7, 0xffff)}, 3);
  // The address goes out before the modifier is added: I1 writes to 0x10 and then 0x11 and ends at
  // 0x12, one past the last write.
  const std::vector<Event> expected = {{Event::DataWrite, 0x10, 0xabcd, 0},
                                       {Event::DataWrite, 0x11, 0x1234, 1},
                                       {Event::DataWrite, 0x20, 0xffff, 2}};
  EXPECT_EQ(m.bus.log, expected);
  EXPECT_EQ(m.s().i[1], 0x12u);
  EXPECT_EQ(m.s().i[6], 0x1fu);
}

TEST(AdspGroups, ProgramMemoryTransfersCarryPx) {
  Machine m;
  m.core.write_reg2(0, 0x300);  // I4
  m.core.write_reg2(4, 1);      // M4
  m.bus.pm[0x300] = 0x89abcd;
  m.run_program({compute_pm(mac_fields(0, 0, 0), false, rAY0, 0, 0),
                 compute_pm(mac_fields(0, 0, 0), true, rAY0, 0, 0), load3(rPX, 0x12),
                 compute_pm(mac_fields(0, 0, 0), true, rSE, 0, 0)},
                4);
  // A 24-bit program word splits into its upper 16 bits for the register and its low 8 for PX:
  // 0x89ab and 0xcd. The write in the second word joins them again, so 0x301 gets an exact copy.
  EXPECT_EQ(m.r().r[AY0], 0x89ab);
  EXPECT_EQ(m.bus.pm[0x301], 0x89abcdu);
  // The low byte is the 0x12 loaded into PX just before, not the 0xcd left by the read.
  EXPECT_EQ(m.bus.pm[0x302], 0x000012u) << "SE is 0";
  EXPECT_EQ(m.s().i[4], 0x303u);
}

TEST(AdspGroups, MultifunctionReadsComeAfterTheOperation) {
  Machine m;
  m.r().r[AX0] = 3;
  m.r().r[AY0] = 4;
  m.core.write_reg1(0, 0x40);  // I0
  m.bus.dm[0x40] = 100;
  m.run_program({compute_dm(alu_fields(X_PLUS_Y, 0, 0), false, rAX0, 0, 0)}, 1);
  EXPECT_EQ(m.r().r[AR], 7) << "the operation saw the old AX0";
  EXPECT_EQ(m.r().r[AX0], 100);
}

TEST(AdspGroups, MultifunctionWritesComeBeforeTheOperation) {
  Machine m;
  m.r().r[AR] = 0x1111;
  m.r().r[AX0] = 3;
  m.r().r[AY0] = 4;
  m.core.write_reg2(1, 0x50);  // I5
  // AR is both the register stored and the result of the addition, so the stored value shows which
  // came first.
  m.run_program({compute_dm(alu_fields(X_PLUS_Y, 0, 0), true, rAR, 5, 4)}, 1);
  EXPECT_EQ(m.bus.dm[0x50], 0x1111) << "the old AR was stored";
  EXPECT_EQ(m.r().r[AR], 7);
  // The same with the MAC result to MF.
  m.r().r[MX0] = 0x4000;
  m.r().r[MY0] = 0x4000;
  m.s().pc = 0;
  m.run_program({compute_dm(mac_fields(4, 0, 0, /*mf=*/true), true, rMR0, 5, 4)}, 1);
  // Both operands are 0.5 as signed fractions, and 0.5 * 0.5 = 0.25 is 0x2000.
  EXPECT_EQ(m.r().r[MF], 0x2000);
}

TEST(AdspGroups, RegisterMoveAfterAluReadsTheOldValue) {
  Machine m;
  m.r().r[AR] = 0x0055;
  m.r().r[AX0] = 1;
  m.r().r[AY0] = 2;
  // The move takes AR before the sum 1 + 2 replaces it, so AX0 gets 0x55. The shift with a move in
  // the next test works the other way round.
  m.run_program({compute_move(alu_fields(X_PLUS_Y, 0, 0), rAX0, rAR)}, 1);
  EXPECT_EQ(m.r().r[AR], 3);
  EXPECT_EQ(m.r().r[AX0], 0x55);
}

TEST(AdspGroups, ShiftWithRegisterMoveReadsTheNewValue) {
  Machine m;
  m.r().r[SR0] = 5;
  m.r().r[SI] = 0x0123;
  m.r().r[SE] = 4;
  m.run_program({shift_move(LSH_LO, 0, rAX0, rSR0)}, 1);
  // 0x0123 shifted up by 4 is 0x1230. The move copies this new SR0 rather than the 5 it held
  // before.
  EXPECT_EQ(m.r().r[SR0], 0x1230);
  EXPECT_EQ(m.r().r[AX0], 0x1230);
}

TEST(AdspGroups, ShiftWithMemoryTransfers) {
  Machine m;
  m.r().r[SI] = 0x00f0;
  m.r().r[SE] = -4;
  m.core.write_reg1(0, 0x10);  // I0
  m.core.write_reg2(0, 0x20);  // I4
  m.core.write_reg2(1, 0x30);  // I5
  m.bus.dm[0x10] = 0x7777;
  m.bus.pm[0x20] = 0x123456;
  // Each word shifts the SI that the word before loaded. SR0 goes 0x000f from 0x00f0, 0x0777 from
  // 0x7777, then 0x0123 from 0x1234 twice. Reads load SI after the shift, and writes store SR0
  // before it. The PM read leaves 0x56 in PX, which the last write puts in the low byte.
  m.run_program({shift_mem(0x12, LSH_LO, 0, false, rSI, 0, 0),   // SR = SI >> 4, SI = DM(I0)
                 shift_mem(0x11, LSH_LO, 0, false, rSI, 0, 0),   // SR = SI >> 4, SI = PM(I4)
                 shift_mem(0x13, LSH_LO, 0, true, rSR0, 1, 0),   // DM(I5) = SR0, SR = SI >> 4
                 shift_mem(0x11, LSH_LO, 0, true, rSR0, 0, 0)},  // PM(I4) = SR0, SR = SI >> 4
                4);
  EXPECT_EQ(m.r().r[SI], 0x1234);
  EXPECT_EQ(m.bus.dm[0x30], 0x0777) << "the shift of the DM word, stored before the next shift";
  EXPECT_EQ(m.r().r[SR0], 0x0123);
  EXPECT_EQ(m.bus.pm[0x20], 0x012356u) << "SR0 of the third word, with PX from the PM read";
  const std::vector<Event> expected = {{Event::DataRead, 0x10, 0x7777, 0},
                                       {Event::ProgramRead, 0x20, 0x123456, 1},
                                       {Event::DataWrite, 0x30, 0x0777, 2},
                                       {Event::ProgramWrite, 0x20, 0x012356, 3}};
  EXPECT_EQ(m.bus.log, expected);
}

TEST(AdspGroups, ConditionalShiftAndCompute) {
  Machine m;
  m.r().r[SI] = 1;
  m.r().r[SE] = 3;
  m.r().r[AY0] = 9;
  m.s().astat = kAC;
  // AC is set, so the three NOT_AC words are skipped and only the last runs: 1 << 3 = 8. Had the
  // ALU word run, AR would be 9 and the flags would have changed.
  m.run_program({shift(LSH_LO, 0, NOT_AC), alu(PASS_Y, 0, 0, NOT_AC), mac(4, 0, 0, NOT_AC),
                 shift(LSH_LO, 0, ACc)},
                4);
  EXPECT_EQ(m.r().r[AR], 0);
  EXPECT_EQ(m.r().r[SR0], 8);
  EXPECT_EQ(m.s().astat, kAC);
}

TEST(AdspGroups, DualReadOrderAndDestinations) {
  Machine m;
  m.r().r[AX0] = 2;
  m.r().r[AY0] = 3;
  m.core.write_reg1(1, 0x40);    // I1
  m.core.write_reg1(7, 2);       // M3
  m.core.write_reg2(2, 0x80);    // I6
  m.core.write_reg2(5, 0x3fff);  // M5 = -1
  m.bus.dm[0x40] = 0x1111;
  m.bus.pm[0x80] = 0x2222ab;
  // After the operation come the data side, AX0 from DM(I1, M3), and the program side, AY0 from
  // PM(I6, M5). Destination codes 0 to 3 pick AX0, AX1, MX0, MX1 on the data side and AY0, AY1,
  // MY0, MY1 on the program side.
  m.run_program({dual_read(alu_fields(X_PLUS_Y, 0, 0), 0, 1, 3, 0, 6, 5)}, 1);
  EXPECT_EQ(m.r().r[AR], 5) << "the operation uses the old AX0 and AY0";
  EXPECT_EQ(m.r().r[AX0], 0x1111);
  EXPECT_EQ(m.r().r[AY0], 0x2222);
  EXPECT_EQ(m.s().px, 0xabu);
  EXPECT_EQ(m.s().i[1], 0x42u);
  EXPECT_EQ(m.s().i[6], 0x7fu);
  const std::vector<Event> expected = {{Event::DataRead, 0x40, 0x1111, 0},
                                       {Event::ProgramRead, 0x80, 0x2222ab, 0}};
  EXPECT_EQ(m.bus.log, expected);
  // The MAC form to MR, and the other destinations.
  m.r().r[MX0] = 0x4000;
  m.r().r[MY0] = 0x4000;
  // The second word reads where the first left its indexes: I1 at 0x40 + 2 and I6 at 0x80 - 1.
  m.bus.dm[0x42] = 0x3333;
  m.bus.pm[0x7f] = 0x4444cd;
  m.s().pc = 0;
  m.run_program({dual_read(mac_fields(4, 0, 0), 3, 1, 3, 3, 6, 5)}, 1);
  EXPECT_EQ(m.r().r[MR1], 0x2000);
  EXPECT_EQ(m.r().r[MX1], 0x3333);
  EXPECT_EQ(m.r().r[MY1], 0x4444);
  EXPECT_EQ(m.s().px, 0xcdu);
}

// ---------------------------------------------------------------------------------------------
// Boot pages and words without meaning.

TEST(AdspBoot, LoadBootDataConvertsWholeBlocks) {
  std::vector<u8> page(4096);
  for (std::size_t k = 0; k < page.size(); ++k) page[k] = u8(k * 7 + 1);
  // The filler has bits above the 24 of a program word, so no converted word can equal it and an
  // untouched entry is certain to show.
  std::vector<u32> words(1024, 0xdeadbeef);
  page[3] = 0;
  // Byte 3 of the page gives the length in blocks of 8 words, less one, so 0 still loads 8 words.
  EXPECT_EQ(Adsp2105::load_boot_data(page.data(), words.data()), 8);
  // Each word takes four bytes, the first three from the highest down; the fourth is left out,
  // which is why byte 3 is free to hold the length.
  EXPECT_EQ(words[0], u32(page[0]) << 16 | u32(page[1]) << 8 | page[2]);
  EXPECT_EQ(words[7], u32(page[28]) << 16 | u32(page[29]) << 8 | page[30]);
  EXPECT_EQ(words[8], 0xdeadbeefu) << "only the counted words are written";
  page[3] = 200;
  // (200 + 1) * 8 = 1608 words would run past the 1024 that the page's 4096 bytes hold, so the
  // count stops at 1024.
  EXPECT_EQ(Adsp2105::load_boot_data(page.data(), words.data()), 1024);
  EXPECT_EQ(words[1023], u32(page[4092]) << 16 | u32(page[4093]) << 8 | page[4094]);
}

TEST(AdspBoot, NoOperationGroupsChangeNothingButPc) {
  for (u32 word : {0x000000u, 0x01ffffu, 0x08abcdu, 0x20000fu /* MAC function 0 */}) {
    // A new machine for each word keeps the PC starting at 0, and keeps a change made by one word
    // from being blamed on the next.
    Machine m;
    m.r().r[MR0] = 5;
    m.s().astat = 0x42;
    m.run_program({word}, 1);
    EXPECT_EQ(m.s().pc, 1u);
    EXPECT_EQ(m.r().r[MR0], 5);
    EXPECT_EQ(m.s().astat, 0x42u);
    EXPECT_TRUE(m.bus.log.empty());
  }
}

// A bus that checks that every address the core gives stays within the 14-bit spaces it
// decodes, and feeds random words as program memory.
class CheckingBus : public Bus {
 public:
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng{12345};
  u32 bad = 0;
  u16 data_read(u32 a) override {
    // Adds 1 for an address above 14 bits and 0 otherwise, so one check at the end of a test
    // covers all the accesses counted.
    bad += a > 0x3fff;
    return u16(rng());
  }
  void data_write(u32 a, u16) override { bad += a > 0x3fff; }
  // The address is ignored and each read gives a new random word, so even a jump back to the same
  // address can fetch a different instruction.
  u32 program_read(u32) override { return rng() & 0xffffff; }
  void program_write(u32 a, u32) override { bad += a > 0x3fff; }
  void sport_tx(int port, u32) override { bad += port != 0 && port != 1; }
  u32 sport_rx(int port) override {
    bad += port != 0 && port != 1;
    return rng();
  }
  void timer_fired(bool) override {}
};

// Random programs with random interrupt traffic: every word executes, no address leaves the
// 14-bit spaces (the sanitizer build checks the core's own tables and stacks).
TEST(AdspRobustness, RandomProgramsStayInBounds) {
  CheckingBus bus;
  Adsp2105 core(bus);
  core.reset();
  std::mt19937 rng(99);
  u64 expected_cycles = 0;
  for (int slice = 0; slice < 20000; ++slice) {
    core.set_input(int(rng() % 6), rng() & 1);
    const int length = 1 + int(rng() % 64);
    const int used = core.run(length);
    // A slice may end one cycle late, so the cycles are summed from what run returns and not from
    // the length asked for.
    EXPECT_TRUE(used == length || used == length + 1);
    expected_cycles += u64(used);
    // The limits are the depths of the stacks, and a full stack is allowed. Random calls, loops
    // and returns push and pop without pairing, so overflow and underflow both have to leave the
    // counts in range.
    ASSERT_LE(core.state.pc_count, 16u);
    ASSERT_LE(core.state.loop_count, 4u);
    ASSERT_LE(core.state.cntr_count, 4u);
    ASSERT_LE(core.state.status_count, 4u);
    ASSERT_LE(core.state.astat, 0xffu);
    for (int n = 0; n < 8; ++n) ASSERT_LE(core.state.i[n], 0x3fffu);
    if (slice % 1000 == 999) core.reset();
  }
  EXPECT_EQ(bus.bad, 0u);
  // The last slice, 19999, ends with a reset, so this holds only if reset leaves total_cycles
  // running.
  EXPECT_EQ(core.state.total_cycles, expected_cycles);
}

// Every top byte with many low parts, each executed from a fresh position.
TEST(AdspRobustness, EveryGroupExecutes) {
  std::mt19937 rng(7);
  struct OneWord : CheckingBus {
    u32 word = 0;
    // Returns the same word at any address, so the group under test is executed wherever the
    // previous word left the PC.
    u32 program_read(u32 a) override {
      (void)a;
      return word;
    }
  } one;
  // The core is reset once and then carries its state through all 256 * 2000 words, so later
  // groups meet registers, modes and stacks that earlier words left behind.
  Adsp2105 c(one);
  c.reset();
  for (u32 top = 0; top < 256; ++top)
    for (int k = 0; k < 2000; ++k) {
      one.word = top << 16 | (rng() & 0xffff);
      c.run(1);
    }
  EXPECT_EQ(one.bad, 0u);
}

}  // namespace
}  // namespace adsp_test
