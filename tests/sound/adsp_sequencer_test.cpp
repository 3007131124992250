// The program sequencer: slices and their lengths, DO loops, calls and returns, stacks,
// conditions, interrupts with their priority, IDLE, reset and the state copy.
#include "tests/sound/adsp_harness.h"

namespace adsp_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Slices.

TEST(AdspSlice, StraightLineProgramRunsOneInstructionPerCycle) {
  Machine m;
  // The program is twice as long as the slice, so the cycle budget ends the run and not the end of
  // the code. AF starts at 0 and counts the instructions executed.
  std::vector<u32> program(200, alu(Y_PLUS_1, 0, 2 /*AF*/, TRUE, /*af=*/true));  // AF += 1
  EXPECT_EQ(m.run_program(program, 100), 100);
  EXPECT_EQ(m.r().r[AF], 100);
  EXPECT_EQ(m.s().pc, 100u);
  EXPECT_EQ(m.core.state.total_cycles, 100u);
  EXPECT_EQ(m.core.dsp_cycle(), 100u);
  EXPECT_FALSE(m.core.running);
}

// The two loads and the IDLE are three instructions, yet run(100) returns 101: IDLE uses up the
// rest of the slice and one cycle more, and total_cycles takes the same figure.
TEST(AdspSlice, IdleEndsTheSliceOneCycleBeyondItsLength) {
  Machine m;
  const std::vector<u32> program = {load0(rAX0, 1), load0(rAX1, 2), idle(), load0(rAY0, 3)};
  EXPECT_EQ(m.run_program(program, 100), 101);
  EXPECT_EQ(m.core.state.total_cycles, 101u);
  EXPECT_EQ(m.s().pc, 3u) << "the next slice continues behind the IDLE";
  EXPECT_EQ(m.r().r[AY0], 0);
  EXPECT_EQ(m.core.run(1), 1);
  EXPECT_EQ(m.r().r[AY0], 3);
}

// While reset is held, time still passes: the whole slice is reported and added to total_cycles,
// but neither pc nor the registers move.
TEST(AdspSlice, HeldCoreConsumesCyclesWithoutExecuting) {
  Machine m;
  m.bus.pm[0] = load0(rAX0, 5);
  m.core.set_reset(true);
  EXPECT_EQ(m.core.run(100), 100);
  EXPECT_EQ(m.core.state.total_cycles, 100u);
  EXPECT_EQ(m.r().r[AX0], 0);
  EXPECT_EQ(m.s().pc, 0u);
  // Releasing resets the core; releasing again does nothing.
  m.s().pc = 7;
  // pc was set to 7 as a marker. Releasing a held line runs the reset and brings it to 0; the
  // second release finds the line already free, so the marker survives.
  m.core.set_reset(false);
  EXPECT_EQ(m.s().pc, 0u);
  m.s().pc = 7;
  m.core.set_reset(false);
  EXPECT_EQ(m.s().pc, 7u);
  EXPECT_EQ(m.core.run(0), 0) << "an empty slice runs nothing";
  EXPECT_EQ(m.s().pc, 7u);
}

// A taken direct jump to its own address ends the slice as IDLE does, with 51 cycles for a budget
// of 50. Unlike IDLE it leaves pc on itself, so every later slice ends there again until something
// else moves pc.
TEST(AdspSlice, DirectJumpToItselfEndsTheSlice) {
  Machine m;
  const std::vector<u32> program = {load0(rAX0, 1), jump(1)};
  EXPECT_EQ(m.run_program(program, 50), 51);
  EXPECT_EQ(m.s().pc, 1u);
  EXPECT_EQ(m.core.run(50), 51) << "it resumes at itself";
  // Not taken, it is an ordinary instruction.
  Machine n;
  // AZ is clear on a fresh machine, so EQ fails and the jump falls through: three instructions
  // take three cycles, with no extra one.
  EXPECT_EQ(n.run_program({jump(0, EQ), nop(), nop()}, 3), 3);
}

// These jumps also stay at address 0, but without the early end: they execute again and again
// until the budget is spent, so the result is exactly 50 and not 51.
TEST(AdspSlice, IndirectAndFlagInputJumpsToThemselvesRunOutTheSlice) {
  Machine m;
  m.core.write_reg2(0, 0);  // I4 = 0
  EXPECT_EQ(m.run_program({jump_i(4)}, 50), 50);
  EXPECT_EQ(m.s().pc, 0u);
  Machine n;
  EXPECT_EQ(n.run_program({flag_in_jump(0, false, false)}, 50), 50);
  EXPECT_EQ(n.s().pc, 0u);
}

// end_slice() lets the current instruction finish and stops before the next. The write at address
// 4 is the fifth instruction, so run returns 5, with neither the unused 95 cycles nor the extra
// one of IDLE.
TEST(AdspSlice, EndedFromInsideAnInstructionCountsExactlyTheInstructionsRun) {
  Machine m;
  m.bus.on_data_write = [](RecordingBus& bus, u32, u16) { bus.core->end_slice(); };
  std::vector<u32> program(10, nop());
  program[4] = dm_write_imm(0, 0, 0x55);
  EXPECT_EQ(m.run_program(program, 100), 5);
  EXPECT_EQ(m.s().pc, 5u);
  ASSERT_EQ(m.bus.log.size(), 1u);
  EXPECT_EQ(m.bus.log[0].cycle, 4u) << "dsp_cycle counts the instructions before this one";
}

// The reset must take effect between two instructions of the same slice. Otherwise execution would
// go on at 0x11, and the load at address 0 would not run.
TEST(AdspSlice, ResetFromInsideAnInstructionGoesOnAtZeroInTheSameSlice) {
  Machine m;
  // A data write that holds and releases the reset line, as the boot-force bit does.
  m.bus.on_data_write = [](RecordingBus& bus, u32, u16) {
    bus.core->set_reset(true);
    bus.core->set_reset(false);
  };
  m.s().pc = 0x10;
  m.bus.pm[0x10] = dm_write_imm(0, 0, 1);
  m.bus.pm[0] = load0(rAX0, 0x77);
  m.bus.pm[1] = idle();
  // The slice covers the write at 0x10, the load at 0 and the IDLE at 1, which ends it one cycle
  // over its length: 10 + 1 = 11.
  EXPECT_EQ(m.core.run(10), 11);
  EXPECT_EQ(m.r().r[AX0], 0x77);
  EXPECT_EQ(m.s().pc, 2u);
}

// Holding the line stops execution after the write at address 1, so pc stays at 2 and the load
// there does not run. The remaining cycles are still counted, which keeps the DSP time at 10 after
// a slice of 10.
TEST(AdspSlice, HeldFromInsideAnInstructionStopsAndLetsTheSlicePass) {
  Machine m;
  m.bus.on_data_write = [](RecordingBus& bus, u32, u16) { bus.core->set_reset(true); };
  m.bus.load(0, {nop(), dm_write_imm(0, 0, 1), load0(rAX0, 1)});
  EXPECT_EQ(m.core.run(10), 10);
  EXPECT_EQ(m.s().pc, 2u);
  EXPECT_EQ(m.r().r[AX0], 0);
  EXPECT_EQ(m.core.dsp_cycle(), 10u);
}

// ---------------------------------------------------------------------------------------------
// Loops.

TEST(AdspLoop, CounterLoopRunsCntrTimesAndPopsItsStacks) {
  Machine m;
  // A recognisable old count: the load of CNTR pushes it, so finding it again after the loop
  // proves that expiry popped the counter stack.
  m.s().cntr = 0x123;
  m.core.write_reg1(4, 1);  // M0 = 1
  const std::vector<u32> program = {
      load3(rCNTR, 3),                  // 0: pushes CNTR 0x123
      do_until(3, NOT_CE),              // 1: DO 3 UNTIL CE
      alu(Y_PLUS_1, 0, 2, TRUE, true),  // 2: AF = AF + 1
      modify(0, 0),                     // 3: I0 += M0
      idle(),                           // 4
  };
  // Each test at address 3 decrements CNTR first: 3 to 2 and 2 to 1 repeat the body, and the third
  // test expires. AF and I0 therefore both end at 3.
  m.run_program(program, 100);
  EXPECT_EQ(m.r().r[AF], 3);
  EXPECT_EQ(m.s().i[0], 3u);
  EXPECT_EQ(m.s().pc, 5u);
  EXPECT_EQ(m.s().cntr, 0x123u) << "the counter stack was popped at expiry";
  EXPECT_EQ(m.s().cntr_count, 0u);
  EXPECT_EQ(m.s().loop_count, 0u);
  EXPECT_EQ(m.s().pc_count, 0u);
  EXPECT_EQ(m.s().loop_end, kNoLoop);
  // 0x55 is the value that reset leaves in SSTAT, so nothing is left on a stack and no overflow
  // was recorded.
  EXPECT_EQ(m.s().sstat, 0x55u);
}

// Address 4 is both the first and the last instruction of the inner loop. Loading CNTR at address
// 2 pushes the outer count, and the inner expiry pops it back just before the outer test at
// address 5 needs it. The inner body runs 3 * 4 = 12 times.
TEST(AdspLoop, NestedLoopsAndASingleInstructionBody) {
  Machine m;
  m.core.write_reg1(4, 1);  // M0 = 1
  const std::vector<u32> program = {
      load3(rCNTR, 3),                  // 0
      do_until(5, NOT_CE),              // 1: outer loop 2-5
      load3(rCNTR, 4),                  // 2
      do_until(4, NOT_CE),              // 3: inner loop of one instruction
      alu(Y_PLUS_1, 0, 2, TRUE, true),  // 4: AF += 1
      modify(0, 0),                     // 5: I0 += M0
      idle(),                           // 6
  };
  m.run_program(program, 1000);
  EXPECT_EQ(m.r().r[AF], 12);
  EXPECT_EQ(m.s().i[0], 3u);
  EXPECT_EQ(m.s().pc, 7u);
  EXPECT_EQ(m.s().sstat, 0x55u);
}

TEST(AdspLoop, ConditionLoopRunsWhileItsConditionHolds) {
  // DO UNTIL with code NE: the body repeats while AZ is clear, as the condition table reads.
  Machine m;
  // From 5, the fifth pass brings AF to 0 and sets AZ. The sixth pass finds NE false at address 2,
  // which ends the loop, but the decrement there still executes and leaves 0xffff.
  m.r().r[AF] = 5;
  const std::vector<u32> program = {
      do_until(2, NE),                   // 0
      nop(),                             // 1
      alu(Y_MINUS_1, 0, 2, TRUE, true),  // 2: AF = AF - 1
      idle(),                            // 3
  };
  m.run_program(program, 1000);
  // The test at the end address comes before the instruction executes: it sees the ASTAT of
  // the previous pass, so the body runs once more after AF reached 0.
  EXPECT_EQ(m.r().r[AF], 0xffff);
  EXPECT_EQ(m.s().pc, 4u);
  EXPECT_EQ(m.s().loop_count, 0u);
}

TEST(AdspLoop, ForeverLoopEndsByPopAndJump) {
  Machine m;
  // Four passes bring AF to 0, and the EQ jump at address 3 then leaves the loop. Jumping out pops
  // nothing, so the program itself has to drop the loop entry and the PC entry that DO pushed;
  // without that SSTAT would not return to 0x55.
  m.r().r[AF] = 4;
  const std::vector<u32> program = {
      nop(),                             // 0
      do_until(4, TRUE),                 // 1: DO 4 UNTIL FOREVER
      alu(Y_MINUS_1, 0, 2, TRUE, true),  // 2: AF = AF - 1
      jump(6, EQ),                       // 3
      nop(),                             // 4
      idle(),                            // 5 (not reached)
      pop_loop(),                        // 6
      pop_pc(),                          // 7
      idle(),                            // 8
  };
  m.run_program(program, 1000);
  EXPECT_EQ(m.s().pc, 9u);
  EXPECT_EQ(m.r().r[AF], 0);
  EXPECT_EQ(m.s().loop_end, kNoLoop);
  EXPECT_EQ(m.s().sstat, 0x55u);
}

// The end-of-loop test comes before the call executes, so pc already holds the right continuation
// when the call pushes it: address 2 while the loop goes on, address 4 after the last pass.
TEST(AdspLoop, CallAsLastInstructionReturnsToLoopStart) {
  Machine m;
  const std::vector<u32> program = {
      load3(rCNTR, 3),                  // 0
      do_until(3, NOT_CE),              // 1
      alu(Y_PLUS_1, 0, 2, TRUE, true),  // 2: AF += 1
      call(0x20),                       // 3: last instruction of the loop
      idle(),                           // 4
  };
  m.core.write_reg1(4, 1);  // M0 = 1
  m.bus.load(0, program);
  m.bus.load(0x20, {modify(0, 0), rts()});  // I0 counts the calls
  EXPECT_EQ(m.core.run(100), 101);
  EXPECT_EQ(m.r().r[AF], 3);
  EXPECT_EQ(m.s().i[0], 3u);
  EXPECT_EQ(m.s().pc, 5u);
  EXPECT_EQ(m.s().pc_count, 0u);
}

TEST(AdspLoop, CounterDecrementFromZeroWrapsAndContinues) {
  Machine m;
  m.s().cntr = 0;
  // Testing NOT CE decrements CNTR in a plain jump too, not just at the end of a loop. The counter
  // has 14 bits, so 0 - 1 gives 0x3fff.
  m.run_program({jump(5, NOT_CE)}, 1);
  EXPECT_EQ(m.s().cntr, 0x3fffu);
  EXPECT_EQ(m.s().pc, 5u) << "0x3fff is above 0: NOT CE holds";
  // From 1 the counter expires: the condition fails and the counter stack is popped.
  Machine n;
  n.s().cntr = 9;
  n.core.write_reg3(rCNTR, 1);  // pushes 9
  n.run_program({jump(5, NOT_CE)}, 1);
  EXPECT_EQ(n.s().pc, 1u);
  EXPECT_EQ(n.s().cntr, 9u);
}

TEST(AdspLoop, FullLoopStackDropsTheLoopButStillPushesPc) {
  Machine m;
  std::vector<u32> program;
  // The loop ends lie far beyond the five instructions run, so no end test happens and only the
  // pushes matter.
  for (u32 k = 0; k < 5; ++k) program.push_back(do_until(0x100 + k, TRUE));
  m.run_program(program, 5);
  // The loop stack holds four entries. The fifth DO leaves loop_end at 0x103 instead of 0x104, yet
  // pushes its PC, so the two stacks are no longer level.
  EXPECT_EQ(m.s().loop_count, 4u);
  EXPECT_EQ(m.s().loop_end, 0x103u);
  EXPECT_EQ(m.s().pc_count, 5u);
  EXPECT_EQ(m.s().sstat & (kLoopOverflow | kLoopEmpty), kLoopOverflow);
  // Pops walk back through the entries below.
  m.core.loop_pop();
  EXPECT_EQ(m.s().loop_end, 0x102u);
  // Three of these pops empty the stack. The fourth finds it empty and must leave the count at 0
  // rather than wrap.
  for (int k = 0; k < 4; ++k) m.core.loop_pop();
  EXPECT_EQ(m.s().loop_end, kNoLoop);
  EXPECT_EQ(m.s().loop_count, 0u);
  EXPECT_TRUE(m.s().sstat & kLoopEmpty);
}

// ---------------------------------------------------------------------------------------------
// Calls, returns and stacks.

TEST(AdspStacks, PcStackOverflowAndUnderflow) {
  Machine m;
  std::vector<u32> program;
  // The call at address k goes to k + 1, which is also its return address, so the 17 calls run in
  // a row and entry k holds k + 1.
  for (u32 k = 0; k < 17; ++k) program.push_back(call(k + 1));
  m.run_program(program, 17);
  // The seventeenth return address finds all 16 entries in use and is dropped; the older entries
  // stay as they were.
  EXPECT_EQ(m.s().pc_count, 16u);
  EXPECT_EQ(m.s().sstat & (kPcOverflow | kPcEmpty), kPcOverflow);
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(m.s().pc_stack[k], k + 1);
  // Sixteen returns unwind it; the seventeenth yields entry 0.
  m.s().pc = 0x40;
  m.bus.load(0x40, std::vector<u32>(1, rts()));
  for (u32 k = 16; k >= 1; --k) {
    // The same RTS word serves every return, so pc has to be put back on it each time. With k
    // entries left, the top one is entry k - 1, which holds k.
    m.s().pc = 0x40;
    m.core.run(1);
    EXPECT_EQ(m.s().pc, k);
  }
  EXPECT_TRUE(m.s().sstat & kPcEmpty);
  m.s().pc = 0x40;
  m.core.run(1);
  EXPECT_EQ(m.s().pc, 1u) << "an empty pop yields entry 0";
  EXPECT_EQ(m.s().pc_count, 0u);
}

// With AZ set, the NE call falls through and the EQ call at address 1 enters 0x10. There the NE
// return is passed over, AX0 is loaded and the EQ return goes back to 2, where the IDLE leaves pc
// at 3.
TEST(AdspStacks, ConditionalCallsAndReturns) {
  Machine m;
  m.s().astat = kAZ;
  const std::vector<u32> program = {call(0x10, NE), call(0x10, EQ), idle()};
  m.bus.load(0, program);
  m.bus.load(0x10, {rts(NE), load0(rAX0, 9), rts(EQ)});
  m.core.run(10);
  EXPECT_EQ(m.r().r[AX0], 9);
  EXPECT_EQ(m.s().pc, 3u);
}

TEST(AdspStacks, StackControlInstruction) {
  Machine m;
  m.core.pc_push(0x11);
  m.core.pc_push(0x22);
  m.core.loop_push(0x100 << 4 | 15);
  m.s().cntr = 5;
  // cntr_push() stores the value it is given, not the current count, so the pop replaces 5 with
  // 0x33.
  m.core.cntr_push(0x33);
  m.s().astat = 0x12;
  m.s().mstat = 0x00;
  m.run_program({stack_control(0x1c)}, 1);  // pop PC, loop and counter stacks
  EXPECT_EQ(m.s().pc_count, 1u);
  EXPECT_EQ(m.s().loop_count, 0u);
  EXPECT_EQ(m.s().cntr, 0x33u);
  // PUSH STS then POP STS restore MSTAT, IMASK and ASTAT.
  m.s().pc = 0;
  // Between push and pop the program changes ASTAT and selects the secondary bank. Restoring MSTAT
  // must therefore also swap the register banks back, not just set the bits.
  m.bus.load(0, {push_sts(), load3(rASTAT, 0x44), ena_sec_reg(), pop_sts()});
  m.r().r[AX0] = 0xaaaa;
  m.core.run(4);
  EXPECT_EQ(m.s().astat, 0x12u);
  EXPECT_EQ(m.s().mstat, 0u);
  EXPECT_EQ(m.r().r[AX0], 0xaaaa) << "the primary bank is back";
  EXPECT_TRUE(m.s().sstat & kStatusEmpty);
}

TEST(AdspStacks, StatusAndCounterOverflow) {
  Machine m;
  for (int k = 0; k < 5; ++k) m.core.stat_stack_push();
  EXPECT_EQ(m.s().status_count, 4u);
  EXPECT_TRUE(m.s().sstat & kStatusOverflow);
  // Each write to CNTR pushes the count it replaces. The fifth push finds four entries and is
  // dropped, but CNTR still takes the new value 5.
  for (int k = 0; k < 5; ++k) m.core.write_reg3(rCNTR, k + 1);
  EXPECT_EQ(m.s().cntr_count, 4u);
  EXPECT_TRUE(m.s().sstat & kCntrOverflow);
  EXPECT_EQ(m.s().cntr, 5u);
  // OWRCNTR replaces the count without a push, and cuts 0x7fff to 14 bits.
  m.core.write_reg3(rOWRCNTR, 0x7fff);
  EXPECT_EQ(m.s().cntr, 0x3fffu);
  EXPECT_EQ(m.s().cntr_count, 4u);
}

TEST(AdspStacks, PcStackThroughRegisterGroup3) {
  Machine m;
  // The value is cut to 14 bits: 0x7abc becomes 0x3abc. The count is checked after the write and
  // the read together, and the pair leaves the stack empty.
  m.core.write_reg3(rPCSTACK, 0x7abc);
  EXPECT_EQ(m.s().pc_stack[0], 0x3abcu);
  EXPECT_EQ(m.core.read_reg3(rPCSTACK), 0x3abcu);
  EXPECT_EQ(m.s().pc_count, 0u);
}

// ---------------------------------------------------------------------------------------------
// Conditions.

TEST(AdspConditions, EveryCodeAgainstAstat) {
  struct Case {
    u32 cond;
    u32 astat;
    bool taken;
  };
  // The signed conditions compare AN with AV, since an overflow inverts the sign of the result.
  // With both set the true result is positive, so GT and GE hold while LT and LE fail. NEG and POS
  // read AS instead, which is why NEG with only AN set is not taken.
  const Case kCases[] = {
      {EQ, kAZ, true},      {EQ, 0, false},         {NE, 0, true},          {NE, kAZ, false},
      {GT, 0, true},        {GT, kAZ, false},       {GT, kAN, false},       {GT, kAN | kAV, true},
      {LE, kAN, true},      {LE, kAZ, true},        {LE, kAV | kAN, false}, {LT, kAN, true},
      {LT, kAV, true},      {LT, kAN | kAV, false}, {GE, kAN | kAV, true},  {GE, kAN, false},
      {AVc, kAV, true},     {AVc, 0, false},        {NOT_AV, 0, true},      {ACc, kAC, true},
      {NOT_AC, kAC, false}, {NEG, kAS, true},       {NEG, kAN, false},      {POS, kAS, false},
      {MVc, kMV, true},     {NOT_MV, kMV, false},   {TRUE, 0, true},        {TRUE, 0xff, true},
  };
  for (const Case& c : kCases) {
    // A new machine for each case starts at address 0, so a jump that is not taken always ends at
    // 1.
    Machine m;
    m.s().astat = c.astat;
    m.run_program({jump(0x30, c.cond)}, 1);
    EXPECT_EQ(m.s().pc, c.taken ? 0x30u : 1u) << "cond " << c.cond << " astat " << c.astat;
  }
}

// ---------------------------------------------------------------------------------------------
// Interrupts.

// The handler at each vector records its line in AF's bits and returns.
void install_vectors(Machine& m) {
  // The vectors are four words apart and each handler uses three. AF is shared by all of them, so
  // it counts handler runs whichever vector was entered.
  for (u32 v = 4; v <= 0x18; v += 4) {
    m.bus.pm[v] = load0(rAX1, v);
    m.bus.pm[v + 1] = compute_move(alu_fields(Y_PLUS_1, 0, 2, true), rAY1, rAX1);  // AF += 1
    m.bus.pm[v + 2] = rti();
  }
}

TEST(AdspInterrupts, Irq2LevelSensitiveIsTakenAgainWhileHigh) {
  Machine m;
  install_vectors(m);
  m.bus.pm[0] = load3(rIMASK, 0x20);
  for (u32 a = 1; a < 4; ++a) m.bus.pm[a] = jump(a);
  m.core.run(1);
  m.core.set_input(kIrq2, true);
  // A handler is three instructions and entering it costs no cycle, so six cycles hold two full
  // runs. The second RTI has already entered the handler a third time, which is why pc is at 4.
  m.core.run(6);  // taken at the slice start; RTI restores IMASK and re-enters at once
  EXPECT_EQ(m.r().r[AF], 2);
  EXPECT_EQ(m.s().pc, 4u);
  // Lowering the line does not undo the third entry. That handler still completes, giving AF = 3,
  // and its RTI then finds no request.
  m.core.set_input(kIrq2, false);
  m.core.run(10);
  EXPECT_EQ(m.r().r[AF], 3);
  EXPECT_EQ(m.s().pc, 1u) << "back waiting at the jump";
  m.core.run(10);
  EXPECT_EQ(m.r().r[AF], 3) << "a low line requests nothing";
}

TEST(AdspInterrupts, Irq2EdgeSensitiveIsTakenOncePerEdge) {
  Machine m;
  install_vectors(m);
  // This ICNTL bit makes IRQ2 edge-sensitive: a rise sets a latch and entry clears it, so a line
  // that stays high causes one entry only.
  m.s().icntl = 0x04;
  m.bus.pm[0] = load3(rIMASK, 0x20);
  m.bus.pm[1] = jump(1);
  m.core.run(1);
  m.core.set_input(kIrq2, true);
  m.core.run(10);
  m.core.run(10);
  EXPECT_EQ(m.r().r[AF], 1);
  m.core.set_input(kIrq2, true);  // still high: no new edge
  m.core.run(10);
  EXPECT_EQ(m.r().r[AF], 1);
  m.core.set_input(kIrq2, false);
  m.core.set_input(kIrq2, true);
  m.core.run(10);
  EXPECT_EQ(m.r().r[AF], 2);
}

TEST(AdspInterrupts, EntryPushesAndMasks) {
  Machine m;
  m.s().icntl = 0x02;  // IRQ1 edge-sensitive, no nesting
  m.s().imask = 0x3f;
  m.s().astat = 0x81;
  m.s().pc = 0x123;
  m.core.set_input(kIrq1, true);
  // Calling check_irqs() directly performs the entry without executing an instruction, so pc is
  // exactly the vector and the saved state can be compared unchanged.
  m.core.check_irqs();
  EXPECT_EQ(m.s().pc, 0x10u);
  // Without nesting, entry masks everything. The old IMASK survives only on the status stack, from
  // which RTI restores it.
  EXPECT_EQ(m.s().imask, 0u);
  EXPECT_EQ(m.s().pc_stack[0], 0x123u);
  EXPECT_EQ(m.s().status_stack[0].imask, 0x3f);
  EXPECT_EQ(m.s().status_stack[0].astat, 0x81);
  EXPECT_FALSE(m.s().irq_latch[kIrq1]);
  // With nesting, the source and all below it are masked.
  Machine n;
  // 0x12 is the edge bit of IRQ1, 0x02, plus the nesting bit, 0x10. IRQ1 has mask bit 0x04, so
  // entry clears 0x04, 0x02 and 0x01, and 0x3f becomes 0x38.
  n.s().icntl = 0x12;
  n.s().imask = 0x3f;
  n.core.set_input(kIrq1, true);
  n.core.check_irqs();
  EXPECT_EQ(n.s().imask, 0x38u);
}

TEST(AdspInterrupts, PriorityOrder) {
  // All six requested: each check enters the highest remaining one when its mask bit is set.
  const u32 kVectors[6] = {0x04, 0x08, 0x0c, 0x10, 0x14, 0x18};
  // Both tables are ordered by priority, highest first, and are not indexed by input line number.
  const u32 kMaskBits[6] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  for (int first = 0; first < 6; ++first) {
    Machine m;
    m.s().icntl = 0x07;
    // IMASK is 0 after reset, so the requests only collect in the latches until the mask is set
    // below.
    for (int line = 0; line < 6; ++line) m.core.set_input(line, true);
    u32 mask = 0;
    // The mask enables this source and all lower ones. For first = 2 it is 0x08 + 0x04 + 0x02 +
    // 0x01 = 0x0f, and the entry must be at 0x0c.
    for (int k = first; k < 6; ++k) mask |= kMaskBits[k];
    m.s().imask = mask;
    m.core.check_irqs();
    EXPECT_EQ(m.s().pc, kVectors[first]) << "highest enabled " << first;
  }
}

TEST(AdspInterrupts, NestedHigherPriorityInterruptsALowerOne) {
  Machine m;
  install_vectors(m);
  m.s().icntl = 0x17;  // all edge-sensitive, nesting
  m.bus.pm[0] = load3(rIMASK, 0x3f);
  m.bus.pm[1] = jump(1);
  m.core.run(1);
  m.core.set_input(kTimer, true);
  m.core.run(1);  // enters the timer, runs its first instruction
  EXPECT_EQ(m.s().pc, 0x19u);
  // The timer has the lowest priority, so nesting clears only its own bit, 0x01, and IRQ2 can
  // still interrupt its handler.
  EXPECT_EQ(m.s().imask, 0x3eu);
  m.core.set_input(kIrq2, true);
  m.core.run(1);  // IRQ2 nests
  EXPECT_EQ(m.s().pc, 0x05u);
  EXPECT_EQ(m.s().pc_count, 2u);
  // IRQ2's handler returns to 0x19, the timer's handler finishes and returns to the jump at 1.
  // Each RTI restores the IMASK saved by its own entry, ending at 0x3f.
  m.core.run(20);
  EXPECT_EQ(m.s().pc, 1u);
  EXPECT_EQ(m.s().imask, 0x3fu);
  EXPECT_EQ(m.r().r[AF], 2);
}

TEST(AdspInterrupts, ImaskWriteEntersALatchedRequestAtOnce) {
  Machine m;
  // A short pulse is enough: the timer request stays latched after the line is low again.
  m.core.set_input(kTimer, true);
  m.core.set_input(kTimer, false);
  m.bus.pm[0] = load3(rIMASK, 0x7f);
  m.bus.pm[1] = load0(rAX0, 1);
  m.bus.pm[0x18] = load0(rAX1, 2);
  // The write to IMASK checks for interrupts itself, without waiting for the next slice. pc is
  // already 1 by then, so 1 is pushed, the load at address 1 is not run, and the second cycle
  // executes the word at 0x18.
  m.core.run(2);
  EXPECT_EQ(m.r().r[AX0], 0);
  EXPECT_EQ(m.r().r[AX1], 2);
  EXPECT_EQ(m.s().pc_stack[0], 1u);
  EXPECT_EQ(m.s().imask, 0u);
}

TEST(AdspInterrupts, IfcForcesAndClearsButHasNoTimerBit) {
  Machine m;
  // With everything masked, the check that follows an IFC write enters nothing, so the latches
  // show just what the write did.
  m.s().imask = 0;
  m.core.write_reg3(rIFC, 0x0f80);  // force lines 0, 1, 3, 4 and 2
  for (int line : {0, 1, 2, 3, 4}) EXPECT_TRUE(m.s().irq_latch[line]) << line;
  EXPECT_FALSE(m.s().irq_latch[kTimer]);
  m.core.write_reg3(rIFC, 0x003e);  // clear them
  for (int line : {0, 1, 2, 3, 4}) EXPECT_FALSE(m.s().irq_latch[line]) << line;
  m.core.set_input(kTimer, true);
  m.core.write_reg3(rIFC, 0xffff & ~0x0f80);  // every clear bit and the unused ones
  EXPECT_TRUE(m.s().irq_latch[kTimer]) << "no IFC bit clears the timer request";
  EXPECT_EQ(m.s().ifc, 0xf07fu);
  m.core.write_reg3(rIFC, 0x0040);
  EXPECT_TRUE(m.s().irq_latch[kTimer]);
  // A forced request is entered by the check that follows the write.
  m.s().imask = 0x10;
  m.s().pc = 0x200;
  m.core.write_reg3(rIFC, 0x0400);  // force SPORT0 transmit (line 4)
  EXPECT_EQ(m.s().pc, 0x08u);
}

TEST(AdspInterrupts, LinesRaisedDuringASliceWaitForTheNextCheck) {
  Machine m;
  m.s().imask = 0x20;
  m.s().icntl = 0x04;
  m.bus.on_data_write = [](RecordingBus& bus, u32, u16) { bus.core->set_input(kIrq2, true); };
  // The first word raises IRQ2 from inside the slice. Unlike a write to IMASK, set_input() causes
  // no check, so the three NOPs still run and pc reaches 0x24.
  m.bus.load(0x20, {dm_write_imm(0, 0, 1), nop(), nop(), nop()});
  m.s().pc = 0x20;
  m.core.run(4);
  EXPECT_EQ(m.s().pc, 0x24u);
  m.core.run(1);
  EXPECT_EQ(m.s().pc, 5u) << "entered at the slice start, then ran the vector's word";
  EXPECT_EQ(m.s().pc_stack[0], 0x24u);
}

TEST(AdspInterrupts, TakenInsideACounterLoopLeavesTheLoopIntact) {
  Machine m;
  install_vectors(m);
  m.s().icntl = 0x04;
  m.core.write_reg1(4, 1);  // M0 = 1
  m.bus.load(0x40, {load3(rIMASK, 0x20), load3(rCNTR, 5), do_until(0x44, NOT_CE), nop(),
                    modify(0, 0), idle()});
  m.s().pc = 0x40;
  // Six cycles run the two loads, the DO, one whole pass and the NOP of the next, so pc is at
  // 0x44, the last address of the loop. The interrupt comes before that address is tested; a test
  // lost or made twice would change the count of five in I0.
  m.core.run(6);  // into the second pass of the loop
  m.core.set_input(kIrq2, true);
  m.core.run(100);
  EXPECT_EQ(m.r().r[AF], 1) << "the handler ran once";
  EXPECT_EQ(m.s().i[0], 5u) << "the body ran five times";
  EXPECT_EQ(m.s().pc, 0x46u);
  EXPECT_EQ(m.s().sstat, 0x55u);
}

// IDLE leaves pc behind itself, so the interrupt pushes 2 and RTI goes on with the load there. The
// IDLE at address 1 is not executed again; the one at 3 ends the slice.
TEST(AdspInterrupts, IdleResumesAfterTheInterruptReturns) {
  Machine m;
  install_vectors(m);
  m.s().icntl = 0x04;
  m.bus.load(0, {load3(rIMASK, 0x20), idle(), load0(rAX0, 0x42), idle()});
  EXPECT_EQ(m.core.run(10), 11);
  EXPECT_EQ(m.s().pc, 2u);
  m.core.set_input(kIrq2, true);
  m.core.run(10);
  EXPECT_EQ(m.r().r[AF], 1);
  EXPECT_EQ(m.r().r[AX0], 0x42);
  EXPECT_EQ(m.s().pc, 4u);
}

// ---------------------------------------------------------------------------------------------
// Reset, status registers and the state copy.

TEST(AdspReset, ValuesAndWhatItKeeps) {
  Machine m;
  m.s().cntr = 0x155;
  m.s().astat = 0x3c;
  m.s().icntl = 0x11;
  m.r().r[AX0] = 0x1234;
  m.s().m[2] = -3;
  m.s().l[1] = 0x5005;  // out of range on purpose: reset cuts it to 14 bits
  // Selecting the secondary bank swaps the register files, so the next write to AX0 goes to the
  // other bank and 0x1234 is kept in alt_registers.
  m.core.set_mstat(kSecondaryBank | kTimerEnable);
  m.r().r[AX0] = 0x9999;
  m.core.pc_push(5);
  m.core.loop_push(0x100 << 4);
  m.s().imask = 0x3f;
  m.s().flag_out = 0xf;
  m.core.set_input(kIrq2, true);
  // Enabling the timer above was reported to the bus. Clearing the log leaves the report made by
  // reset, timer off, as the only event.
  m.bus.log.clear();
  m.core.reset();
  EXPECT_EQ(m.s().sstat, 0x55u);
  EXPECT_EQ(m.s().mstat, 0u);
  EXPECT_EQ(m.r().r[AX0], 0x1234) << "the primary bank is selected again";
  EXPECT_EQ(m.s().alt_registers.r[AX0], 0x9999);
  ASSERT_EQ(m.bus.log.size(), 1u);
  EXPECT_EQ(m.bus.log[0].kind, Event::Timer);
  EXPECT_EQ(m.bus.log[0].value, 0u);
  EXPECT_EQ(m.s().cntr, 0x155u);
  EXPECT_EQ(m.s().astat, 0x3cu);
  EXPECT_EQ(m.s().icntl, 0x11u);
  EXPECT_EQ(m.s().m[2], -3);
  EXPECT_EQ(m.s().l[1], 0x1005u);
  // The mask is rebuilt from the cut length: 0x1005 rounds up to the power of two 0x2000, whose
  // low 13 bits are cleared from 0x3fff.
  EXPECT_EQ(m.s().length_mask[1], 0x2000u);
  EXPECT_EQ(m.s().imask, 0u);
  EXPECT_EQ(m.s().pc_count + m.s().loop_count, 0u);
  EXPECT_EQ(m.s().loop_end, kNoLoop);
  EXPECT_EQ(m.s().flag_out, 0);
  EXPECT_FALSE(m.s().irq_latch[kIrq2]);
  EXPECT_FALSE(m.s().irq_state[kIrq2]);
}

TEST(AdspReset, ConstructionZeroesAndBuildsTables) {
  RecordingBus bus;
  Adsp2105 core(bus);
  // Construction alone leaves SSTAT at 0; the empty flags, 0x55, appear only after reset().
  EXPECT_EQ(core.state.sstat, 0u);
  EXPECT_EQ(core.chip_kind, 3);
  // Each mask clears the low bits below the smallest power of two that is not less than the
  // length: 3 rounds up to 4 and gives 0x3ffc, 5 and 8 both give 0x3ff8. 8193 rounds up to 0x4000,
  // which leaves no bit of a 14-bit address.
  EXPECT_EQ(core.length_masks[0], 0x3fff);
  EXPECT_EQ(core.length_masks[1], 0x3fff);
  EXPECT_EQ(core.length_masks[2], 0x3ffe);
  EXPECT_EQ(core.length_masks[3], 0x3ffc);
  EXPECT_EQ(core.length_masks[5], 0x3ff8);
  EXPECT_EQ(core.length_masks[8], 0x3ff8);
  EXPECT_EQ(core.length_masks[4097], 0x2000);
  EXPECT_EQ(core.length_masks[8192], 0x2000);
  EXPECT_EQ(core.length_masks[8193], 0);
  // The reversal covers 14 bits, so bit 0 changes places with bit 13.
  EXPECT_EQ(core.bit_reverse[1], 0x2000);
  EXPECT_EQ(core.bit_reverse[0x2000], 1);
  EXPECT_EQ(core.bit_reverse[0x0003], 0x3000);
  EXPECT_TRUE(bus.log.empty());
}

TEST(AdspStatus, BankSwapAndTimerReports) {
  Machine m;
  m.r().r[AX0] = 1;
  m.r().r[SR1] = 2;
  m.run_program({ena_sec_reg(), load0(rAX0, 0x55), ena_timer(), dis_sec_reg(), dis_timer()}, 5);
  EXPECT_EQ(m.r().r[AX0], 1);
  EXPECT_EQ(m.r().r[SR1], 2);
  EXPECT_EQ(m.s().alt_registers.r[AX0], 0x55);
  ASSERT_EQ(m.bus.log.size(), 2u);
  // The timer is enabled by the third instruction and disabled by the fifth. The bus sees the
  // count of instructions completed before each, so the cycles are 2 and 4.
  EXPECT_EQ(m.bus.log[0], (Event{Event::Timer, 0, 1, 2}));
  EXPECT_EQ(m.bus.log[1], (Event{Event::Timer, 0, 0, 4}));
  // MSTAT written as a register follows the same rule.
  m.core.write_reg3(rMSTAT, 0xff);
  // MSTAT keeps seven bits, so 0xff becomes 0x7f. That includes the secondary bank bit, so the
  // write swaps banks and 0x55 is visible again.
  EXPECT_EQ(m.s().mstat, 0x7fu);
  EXPECT_EQ(m.s().astat_keep, 0xf4u);
  EXPECT_EQ(m.r().r[AX0], 0x55);
}

TEST(AdspStatus, ModeControlSetsEachBit) {
  struct Case {
    u32 word;
    u32 mstat;
  };
  const Case kCases[] = {{mode(0x0c), kGoMode},        {mode(0x3000), kIntegerMode},
                         {mode(0xc000), kTimerEnable}, {mode(0x30), kSecondaryBank},
                         {mode(0xc0), kBitReverse},    {mode(0x300), kAvLatch},
                         {mode(0xc00), kArSaturate},   {mode(0xfffc), 0x7f}};
  for (const Case& c : kCases) {
    Machine m;
    m.run_program({c.word}, 1);
    EXPECT_EQ(m.s().mstat, c.mstat) << std::hex << c.word;
    m.s().pc = 0;
    // Each mode has a pair of bits, the upper to enable the change and the lower for the new
    // value. Clearing 0x5554 turns 0x0c into 0x08, which means change this mode to 0. The machine
    // is reused so that there is a set bit to clear.
    m.run_program({c.word & ~0x5554u}, 1);  // the same enables with value bits clear
    EXPECT_EQ(m.s().mstat, 0u) << std::hex << c.word;
  }
}

TEST(AdspState, CopyTakesEverythingButTheBusAndSlice) {
  Machine a, b;
  // The five instructions leave something to copy in both banks, the counter stack and the PC
  // stack; the call at address 4 pushes 5.
  a.run_program(
      {load0(rAX0, 0x1234), ena_sec_reg(), load0(rAX0, 0x4321), load3(rCNTR, 7), call(0x10)}, 5);
  a.core.set_input(kIrq1, true);
  b.core.copy_state_from(a.core);
  EXPECT_EQ(b.s().mstat, kSecondaryBank);
  EXPECT_EQ(b.r().r[AX0], 0x4321);
  EXPECT_EQ(b.s().alt_registers.r[AX0], 0x1234);
  EXPECT_EQ(b.s().cntr, 7u);
  EXPECT_EQ(b.s().cntr_count, 1u);
  EXPECT_EQ(b.s().pc, 0x10u);
  EXPECT_EQ(b.s().pc_stack[0], 5u);
  EXPECT_TRUE(b.s().irq_latch[kIrq1]);
  EXPECT_EQ(b.s().total_cycles, 5u);
  EXPECT_EQ(&b.core.bus, static_cast<Bus*>(&b.bus));
  EXPECT_TRUE(b.bus.log.empty()) << "copying reports nothing to the bus";
  // The copied core continues at 0x10 from its own bus's memory. IMASK is 0, so the copied IRQ1
  // request is not entered.
  b.core.run(1);
  EXPECT_EQ(b.s().pc, 0x11u);
}

}  // namespace
}  // namespace adsp_test
