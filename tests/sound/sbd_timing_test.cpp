// The sound board's time keeping: run_until's slicing, the processor timer, the DAC and its
// periods on both serial clocks, and copy_state_from round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sound/sbd.h"
#include "tests/synthetic/adsp_asm.h"

namespace {

using namespace adsp_asm;
using vt::Sbd;

constexpr int kTscale = 0x1b, kTcount = 0x1c, kTperiod = 0x1d;

std::unique_ptr<Sbd> nop_board() { return std::make_unique<Sbd>(roms_with_boot({})); }

// ---------------------------------------------------------------------------------------------
// run_until

TEST(SbdRunUntil, RunsToTheTargetAndNeverBack) {
  auto sbd = nop_board();
  sbd->run_until(0);
  EXPECT_EQ(sbd->dsp_cycle(), 0u);
  sbd->run_until(200'000);  // more than one maximal slice
  EXPECT_EQ(sbd->dsp_cycle(), 200'000u);
  sbd->run_until(150'000);
  EXPECT_EQ(sbd->dsp_cycle(), 200'000u);
}

// ---------------------------------------------------------------------------------------------
// Timer

struct TimerCase {
  const char* name;
  vt::u16 tscale, tperiod, tcount;
  std::vector<u64> expiries;  // cycles after the enable
  u64 horizon;
};

TEST(SbdTimer, ExpiriesFallOnTheirCycles) {
  const TimerCase cases[] = {
      {"scale 1, period 5: fires once", 0, 5, 3, {4}, 1000},
      {"scale 1, period 10: fires once", 0, 10, 0, {1}, 1000},
      {"scale 1, period 11 repeats", 0, 11, 2, {3, 15, 27, 39}, 45},
      {"scale 2, period 10 repeats", 1, 10, 0, {2, 24, 46}, 50},
      {"scale 2, count 9, period 99", 1, 99, 9, {20, 220, 420, 620}, 700},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto sbd = nop_board();
    sbd->run_until(1000);
    // Written while the timer is off: stored, nothing scheduled.
    sbd->data_write(0x3ffb, c.tscale);
    sbd->data_write(0x3ffd, c.tperiod);
    sbd->data_write(0x3ffc, c.tcount);
    EXPECT_FALSE(sbd->timer_armed);
    sbd->timer_fired(true);
    EXPECT_EQ(sbd->timer_start, 1000u);
    for (std::size_t k = 0; k < c.expiries.size(); ++k) {
      sbd->run_until(1000 + c.expiries[k] - 1);
      ASSERT_EQ(sbd->timers_fired, k) << "before expiry " << k;
      EXPECT_FALSE(sbd->core->state.irq_latch[adsp::kTimer]);
      sbd->run_until(1000 + c.expiries[k]);
      ASSERT_EQ(sbd->timers_fired, k + 1) << "at expiry " << k;
      EXPECT_TRUE(sbd->core->state.irq_latch[adsp::kTimer]);  // the pulse latched a request
      EXPECT_FALSE(sbd->core->state.irq_state[adsp::kTimer]);
      sbd->core->state.irq_latch[adsp::kTimer] = false;
    }
    sbd->run_until(1000 + c.horizon);
    EXPECT_EQ(sbd->timers_fired, c.expiries.size());
  }
}

TEST(SbdTimer, CountReadsLiveAndRegisterWritesRestartOnlyOnChange) {
  auto sbd = nop_board();
  sbd->run_until(1000);
  sbd->data_write(0x3ffb, 1);  // scale 2
  sbd->data_write(0x3ffd, 99);
  sbd->data_write(0x3ffc, 9);
  sbd->timer_fired(true);

  sbd->run_until(1007);
  EXPECT_EQ(sbd->data_read(0x3ffc), 6);  // three steps down from 9
  EXPECT_EQ(sbd->control_regs[kTcount], 6);
  sbd->run_until(1025);
  EXPECT_EQ(sbd->data_read(0x3ffc), 97);  // reloaded 99 at the expiry, then two steps
  EXPECT_EQ(sbd->data_read(0x3ffc), 97);
  EXPECT_EQ(sbd->timer_start, 1000u);  // reads change nothing
  EXPECT_EQ(sbd->timer_count, 9u);
  EXPECT_EQ(sbd->next_timer_fire, 1220u);

  sbd->run_until(1050);
  sbd->data_write(0x3ffb, 1);  // same scale
  sbd->data_write(0x3ffd, 99);  // same period
  EXPECT_EQ(sbd->timer_start, 1000u);
  sbd->data_write(0x3ffc, 9);  // a count always restarts
  EXPECT_EQ(sbd->timer_start, 1050u);
  EXPECT_EQ(sbd->next_timer_fire, 1070u);

  sbd->run_until(1100);
  sbd->data_write(0x3ffd, 49);  // freezes the count under the old period, then restarts
  EXPECT_EQ(sbd->timer_count, 84u);
  EXPECT_EQ(sbd->control_regs[kTcount], 84);
  EXPECT_EQ(sbd->timer_period, 49u);
  EXPECT_EQ(sbd->next_timer_fire, 1100u + 2 * 85);

  sbd->run_until(1200);
  sbd->timer_fired(false);  // freezes the count; TCOUNT then reads the stored value
  EXPECT_FALSE(sbd->timer_armed);
  EXPECT_EQ(sbd->timer_count, 34u);
  sbd->run_until(1300);
  EXPECT_EQ(sbd->data_read(0x3ffc), 34);
  EXPECT_EQ(sbd->control_regs[kTscale], 1);
  EXPECT_EQ(sbd->control_regs[kTperiod], 49);
}

TEST(SbdTimer, TrivialTimerRoutineIsNeverScheduled) {
  std::vector<u32> program;
  place(program, 0x0018, {0x0c0030, 0x804828, 0x904828, 0x0c0020, 0x0a001f});
  place(program, 0x0000, {jump(0x0020)});
  place(program, 0x0020, {nop(), jump(0x0020)});
  Sbd sbd(roms_with_boot(program));
  sbd.run_until(100);
  sbd.data_write(0x3ffc, 1000);
  sbd.timer_fired(true);
  EXPECT_TRUE(sbd.timer_ignored);
  EXPECT_FALSE(sbd.timer_armed);
  sbd.run_until(200);
  EXPECT_EQ(sbd.data_read(0x3ffc), 900);  // the count still runs
  sbd.run_until(5000);
  EXPECT_EQ(sbd.timers_fired, 0u);

  sbd.reset_w(false);  // only a board reset forgets the recognition
  EXPECT_FALSE(sbd.timer_ignored);
}

TEST(SbdTimer, DspProgramEnablesTheTimerAndTakesItsInterrupts) {
  std::vector<u32> program;
  place(program, 0x0000, {jump(0x0020)});
  place(program, 0x0018,
        {dm_read(0, rAY0, 0x3830), alu(Y_PLUS_1, 0, 0), dm_write(0x3830, 0, rAR), rti()});
  std::vector<u32> main;
  poke(main, 0x3ffb, 1);
  poke(main, 0x3ffd, 99);
  poke(main, 0x3ffc, 9);
  main.push_back(load3(rIMASK, 0x01));
  main.push_back(ena_timer());  // at 0x0027, executed at cycle 8
  main.push_back(nop());
  main.push_back(jump(0x0028));
  place(program, 0x0020, main);

  Sbd sbd(roms_with_boot(program));
  sbd.run_until(20);
  EXPECT_TRUE(sbd.timer_enabled);
  EXPECT_EQ(sbd.timer_start, 8u);
  sbd.run_until(27);
  EXPECT_EQ(sbd.data_ram[0x30], 0);
  sbd.run_until(40);  // expiry at 28
  EXPECT_EQ(sbd.data_ram[0x30], 1);
  sbd.run_until(1000);  // 228, 428, 628, 828
  EXPECT_EQ(sbd.data_ram[0x30], 5);
}

// ---------------------------------------------------------------------------------------------
// DAC

// Sets up serial port 1's autobuffer on I0/M0/L0 over data RAM from 0x3800 and writes TX1 at
// DSP cycle 11; then loops without IDLE, so time is exact.
std::vector<u32> dac_program(vt::u16 sport_control, vt::u16 sclkdiv, u32 length, u32 step) {
  std::vector<u32> p = {load1(rI0, 0x3800), load1(rL0, length), load1(rM0, step)};
  poke(p, 0x3ff1, sclkdiv);
  poke(p, 0x3ff2, sport_control);
  poke(p, 0x3fff, 0x0800);  // SPORT1 enable
  poke(p, 0x3fef, 0x0002);  // transmit autobuffer, I0, M0
  p.push_back(load3(rTX1, 0));
  p.push_back(nop());
  p.push_back(jump(vt::u32(p.size() - 1)));
  return p;
}
constexpr u64 kTx1Cycle = 11;

vt::s16 pattern(u32 k) { return vt::s16(k * 997 - 20000); }

struct DacCase {
  const char* name;
  vt::u16 sport_control;
  vt::u16 sclkdiv;
  u32 length;
  u64 cycles_per_sample;
};

TEST(SbdDac, PeriodsOnTheExternalAndInternalSerialClock) {
  const DacCase cases[] = {
      {"external clock", 0x0000, 0, 256, 320},
      {"external clock ignores SCLKDIV", 0x0000, 4, 256, 320},
      {"internal clock, SCLKDIV 9", 0x4000, 9, 256, 320},
      {"internal clock, SCLKDIV 4", 0x4000, 4, 64, 160},
      {"internal clock, SCLKDIV 0", 0x4000, 0, 16, 32},
  };
  for (const DacCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sbd sbd(roms_with_boot(dac_program(c.sport_control, c.sclkdiv, c.length, 1)));
    for (u32 k = 0; k < 512; ++k) sbd.data_ram[k] = vt::u16(pattern(k));
    const u64 period = c.cycles_per_sample * c.length / 2;
    const u32 half = c.length / 2;

    sbd.run_until(kTx1Cycle + 1);
    ASSERT_TRUE(sbd.dac_running);
    EXPECT_EQ(sbd.transfer_period, period);
    EXPECT_EQ(sbd.next_transfer, kTx1Cycle + period);
    EXPECT_TRUE(sbd.samples.empty());  // no silence before the first cycle's worth

    sbd.run_until(kTx1Cycle + period - 1);
    EXPECT_TRUE(sbd.samples.empty());
    sbd.run_until(kTx1Cycle + period);
    ASSERT_EQ(sbd.samples.size(), half);
    EXPECT_EQ(sbd.core->state.i[0], 0x3800 + half);
    EXPECT_FALSE(sbd.core->state.irq_latch[adsp::kIrq1]);

    sbd.run_until(kTx1Cycle + 2 * period);  // the second half ends the buffer: IRQ1
    ASSERT_EQ(sbd.samples.size(), c.length);
    EXPECT_EQ(sbd.core->state.i[0], 0x3800u);
    EXPECT_TRUE(sbd.core->state.irq_latch[adsp::kIrq1]);
    EXPECT_TRUE(sbd.core->state.irq_state[adsp::kIrq1]);
    sbd.run_until(kTx1Cycle + 2 * period + 1);  // held for one one-cycle slice
    EXPECT_FALSE(sbd.core->state.irq_state[adsp::kIrq1]);

    sbd.run_until(kTx1Cycle + 4 * period);
    ASSERT_EQ(sbd.samples.size(), 2 * c.length);
    for (u32 k = 0; k < 2 * c.length; ++k) {
      ASSERT_EQ(sbd.samples[k], pattern(k % c.length)) << "sample " << k;
    }
  }
}

// Points the autobuffer at I5 with M6 and L5 from the test side, as the DSP program would.
void setup_i5_m6(Sbd& sbd) {
  sbd.core->write_reg2(1, 0x3907);  // I5: the DAC aligns it to 0x3900
  sbd.core->write_reg2(9, 16);      // L5
  sbd.core->write_reg2(4, 1);       // M4: not selected
  sbd.core->write_reg2(6, 2);       // M6
  sbd.data_write(0x3fff, 0x0800);
  sbd.data_write(0x3fef, (5 << 9) | (2 << 7) | 0x0002);
}

TEST(SbdDac, AutobufferSelectsIndexAndModifyRegisters) {
  auto sbd = nop_board();
  for (u32 k = 0; k < 512; ++k) sbd->data_ram[k] = vt::u16(pattern(k));
  sbd->run_until(1000);
  setup_i5_m6(*sbd);
  sbd->sport_tx(1, 0);
  EXPECT_EQ(sbd->dac_ireg, 5u);
  EXPECT_EQ(sbd->dac_step, 2u);
  EXPECT_EQ(sbd->dac_size, 16u);
  EXPECT_EQ(sbd->dac_base, 0x3900u);
  EXPECT_EQ(sbd->core->state.i[5], 0x3900u);
  EXPECT_EQ(sbd->transfer_period, 320u * 16 / 4);
  ASSERT_EQ(sbd->samples.size(), 3u);  // silence since cycle 0: three whole samples
  sbd->run_until(1000 + 2 * 1280);
  ASSERT_EQ(sbd->samples.size(), 3u + 8);  // 16 words at step 2, four each transfer
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(sbd->samples[3 + k], pattern(0x100 + 2 * k)) << k;
  EXPECT_TRUE(sbd->core->state.irq_latch[adsp::kIrq1]);
  EXPECT_EQ(sbd->core->state.i[5], 0x3900u);
}

// A transfer plays the words of the data map wherever the buffer lies: in data RAM, running from
// its last words into the unmapped ones after it (which read 0), running from the command latch
// into it, and in external RAM (bits 8-23 of its words), with steps of 1 and 3; the first half of
// each buffer.
TEST(SbdDac, TransfersPlayTheWordsOfTheDataMap) {
  struct Case {
    const char* name;
    u32 start, length, step;
  };
  const Case cases[] = {
      {"data RAM", 0x3900, 16, 1},
      {"data RAM's end and the words after it", 0x39f0, 0x300, 1},
      {"data RAM's end and the words after it, step 3", 0x39f0, 0x300, 3},
      {"the command latch, then data RAM", 0x37f0, 64, 1},
      {"external RAM", 0x0100, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sbd = nop_board();
    for (u32 k = 0; k < 512; ++k) sbd->data_ram[k] = vt::u16(pattern(k));
    for (u32 k = 0; k < 2048; ++k) sbd->external_ram[k] = u32(vt::u16(pattern(512 + k))) << 8 | 0x5a;
    sbd->command_latch = 0x1234;
    sbd->run_until(1000);
    sbd->core->write_reg2(1, int(c.start));   // I5
    sbd->core->write_reg2(9, int(c.length));  // L5
    sbd->core->write_reg2(6, int(c.step));    // M6
    sbd->data_write(0x3fff, 0x0800);
    sbd->data_write(0x3fef, (5 << 9) | (2 << 7) | 0x0002);
    sbd->sport_tx(1, 0);
    const u32 words = c.length / (2 * c.step);
    sbd->run_until(1000 + sbd->transfer_period);
    ASSERT_EQ(sbd->samples.size(), 3u + words);  // after three samples of silence
    for (u32 k = 0; k < words; ++k) {
      const u32 a = c.start + k * c.step;
      const vt::s16 word = a >= 0x3a00   ? 0
                           : a >= 0x3800 ? pattern(a - 0x3800)
                           : a >= 0x3400 ? 0x1234
                                         : pattern(512 + (a & 0x7ff));
      ASSERT_EQ(sbd->samples[3 + k], word) << "sample " << k;
    }
  }
}

TEST(SbdDac, SilenceCoversExactlyTheTimeTheDacWasStopped) {
  auto sbd = nop_board();
  sbd->run_until(3'200'000);
  sbd->core->write_reg1(0, 0x3800);  // I0
  sbd->core->write_reg1(8, 8);       // L0
  sbd->core->write_reg1(4, 1);       // M0
  sbd->data_write(0x3fff, 0x0800);
  sbd->data_write(0x3fef, 0x0002);
  sbd->sport_tx(1, 0);
  ASSERT_EQ(sbd->samples.size(), 10'000u);  // from cycle 0, 320 cycles a sample
  for (vt::s16 s : sbd->samples) ASSERT_EQ(s, 0);
  EXPECT_EQ(sbd->next_transfer, 3'200'000u + 1280);

  sbd->run_until(3'200'500);
  sbd->sport_tx(1, 0);  // a running DAC restarts its schedule without silence
  EXPECT_EQ(sbd->samples.size(), 10'000u);
  EXPECT_EQ(sbd->next_transfer, 3'200'500u + 1280);

  sbd->run_until(3'201'000);
  sbd->data_write(0x3fef, 0x0000);  // clearing the transmit autobuffer stops it
  EXPECT_FALSE(sbd->dac_running);
  EXPECT_EQ(sbd->last_output, 3'201'000u);
  sbd->run_until(3'202'700);
  sbd->data_write(0x3fef, 0x0002);
  sbd->sport_tx(1, 0);
  EXPECT_EQ(sbd->samples.size(), 10'005u);  // 1700 cycles: five whole samples

  sbd->data_write(0x3fff, 0x0000);  // so does clearing SPORT1's enable
  EXPECT_FALSE(sbd->dac_running);
}

TEST(SbdDac, ZeroStepLeavesTheScheduleAndTx1WithoutEnablesStops) {
  auto sbd = nop_board();
  sbd->run_until(1000);
  setup_i5_m6(*sbd);
  sbd->sport_tx(1, 0);
  const u64 next = sbd->next_transfer;
  sbd->run_until(1100);
  sbd->core->write_reg2(6, 0);  // M6 := 0
  sbd->sport_tx(1, 0);
  EXPECT_TRUE(sbd->dac_running);
  EXPECT_EQ(sbd->dac_step, 0u);
  EXPECT_EQ(sbd->next_transfer, next);

  sbd->data_write(0x3fff, 0x0a00);  // boot force with SPORT1 enable: the DAC keeps running
  EXPECT_TRUE(sbd->dac_running);
  EXPECT_EQ(sbd->control_regs[0x1f], 0);
  EXPECT_EQ(sbd->core->state.pc, 0u);
  sbd->sport_tx(1, 0);  // the cleared image now lacks SPORT1 enable
  EXPECT_FALSE(sbd->dac_running);
}

// A zero-length buffer (or a step beyond it) gives transfers that move nothing, due every cycle.
// The board must still advance in whole slices. The main loop IDLEs, which ends a slice, and
// then counts, so its count is the number of slices; IRQ1 counts the wraps the DSP saw.
TEST(SbdDac, TransfersThatMoveNothingDoNotStallTheBoard) {
  struct Case {
    const char* name;
    u32 length;
    u32 step;
    bool wraps;  // the index register ends past the buffer: IRQ1 at every transfer
  };
  const Case cases[] = {{"zero length", 0, 1, true}, {"step -1", 8, 0x3fff, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u32> program;
    place(program, 0x0000, {jump(0x0020)});
    place(program, 0x0010, {ena_sec_reg(), dm_read(0, rAY0, 0x3831), alu(Y_PLUS_1, 0, 0),
                            dm_write(0x3831, 0, rAR), dis_sec_reg(), rti()});
    std::vector<u32> main = dac_program(0, 0, c.length, c.step);
    main.resize(main.size() - 2);                  // drop the NOP loop
    main.insert(main.end() - 1, load3(rIMASK, 0x04));  // IRQ1 on, before TX1
    const u32 loop = 0x0020 + u32(main.size());
    for (u32 w : {idle(), dm_read(0, rAY0, 0x3832), alu(Y_PLUS_1, 0, 0), dm_write(0x3832, 0, rAR),
                  jump(loop)}) {
      main.push_back(w);
    }
    place(program, 0x0020, main);
    Sbd sbd(roms_with_boot(program));
    sbd.run_until(2'000'000);
    EXPECT_GE(sbd.dsp_cycle(), 2'000'000u);
    ASSERT_TRUE(sbd.dac_running);
    EXPECT_EQ(sbd.transfer_period, 1u);
    EXPECT_TRUE(sbd.samples.empty());
    const u32 max_slices = 2 * (2'000'000 / 0x10000 + 2);
    EXPECT_LE(sbd.data_ram[0x32], max_slices);
    EXPECT_GE(sbd.data_ram[0x32], 2'000'000 / 0x10000);
    EXPECT_EQ(sbd.data_ram[0x31] > 0, c.wraps);
    EXPECT_LE(sbd.data_ram[0x31], max_slices);
  }
}

// ---------------------------------------------------------------------------------------------
// copy_state_from

// Everything at once: the DAC plays a buffer that the main loop keeps rewriting, the timer
// counts in the secondary bank, and IRQ2 stores the command word.
std::vector<u32> busy_program() {
  std::vector<u32> p;
  place(p, 0x0000, {jump(0x0020)});
  place(p, 0x0004, {dm_read(0, rAX0, 0x3400), dm_write(0x3940, 0, rAX0), rti()});
  place(p, 0x0010, {rti()});
  place(p, 0x0018, {ena_sec_reg(), dm_read(0, rAY0, 0x3930), alu(Y_PLUS_1, 0, 0),
                    dm_write(0x3930, 0, rAR), dis_sec_reg(), rti()});
  std::vector<u32> main = {load1(rI0, 0x3800), load1(rL0, 256), load1(rM0, 1),
                           load1(rI1, 0x3800), load1(rL1, 256), load1(rM1, 1)};
  poke(main, 0x3ffb, 3);
  poke(main, 0x3ffd, 999);
  poke(main, 0x3ffc, 50);
  poke(main, 0x3fff, 0x0800);
  poke(main, 0x3fef, 0x0002);
  main.push_back(load3(rIMASK, 0x21));
  main.push_back(ena_timer());
  main.push_back(load3(rTX1, 0));
  const vt::u32 loop = 0x0020 + vt::u32(main.size());
  main.push_back(alu(Y_PLUS_1, 0, 0));
  main.push_back(move(0, rAY0, 0, rAR));
  main.push_back(dm_write_dag(1, 1, rAR));
  main.push_back(jump(loop));
  place(p, 0x0020, main);
  return p;
}

TEST(SbdCopyState, SaveRunOnRestoreGivesTheSameSamplesAgain) {
  const auto roms = roms_with_boot(busy_program());
  Sbd live(roms);
  live.run_until(100'000);
  live.data_w(0x0042);  // still pending when the state is taken
  ASSERT_FALSE(live.samples.empty());

  Sbd saved(roms);
  saved.samples = {1, 2, 3};
  saved.copy_state_from(live);
  EXPECT_TRUE(saved.samples.empty());  // the source's output is not taken over
  EXPECT_EQ(saved.dsp_cycle(), 100'000u);

  live.samples.clear();
  live.run_until(400'000);
  const std::vector<vt::s16> first = live.samples;
  const std::vector<vt::u16> first_data(live.data_ram, live.data_ram + 512);
  const vt::u32 first_pc = live.core->state.pc;
  ASSERT_GE(first.size(), 800u);
  EXPECT_NE(first.front(), first.back());
  EXPECT_GT(live.data_ram[0x130], 0);     // the timer interrupted
  EXPECT_EQ(live.data_ram[0x140], 0x42);  // the command arrived

  live.copy_state_from(saved);
  EXPECT_TRUE(live.samples.empty());
  EXPECT_EQ(live.dsp_cycle(), 100'000u);
  live.run_until(400'000);
  EXPECT_EQ(live.samples, first);
  EXPECT_EQ(std::vector<vt::u16>(live.data_ram, live.data_ram + 512), first_data);
  EXPECT_EQ(live.core->state.pc, first_pc);

  // The saved board runs the same future by itself.
  saved.run_until(400'000);
  EXPECT_EQ(saved.samples, first);
  EXPECT_EQ(saved.timers_fired, live.timers_fired);
  EXPECT_EQ(saved.next_transfer, live.next_transfer);
}

// The fields of a board's changing state by reference, in declaration order. The binding takes
// exactly as many names as SbdState has fields: a field added there stops this from compiling
// until the test below drives it too.
auto state_fields(const vt::SbdState& s) {
  const auto& [program_ram, external_ram, data_ram, control_regs, rom_bank, latch_flags, command_latch, flag_toggle,
               dac_running, dac_ireg, dac_size, dac_base, dac_step, transfer_period, next_transfer, last_output,
               irq1_release_pending, timer_enabled, timer_ignored, timer_armed, timer_scale, timer_period,
               timer_count, timer_start, timers_fired, next_timer_fire] = s;
  return std::tie(program_ram, external_ram, data_ram, control_regs, rom_bank, latch_flags, command_latch,
                  flag_toggle, dac_running, dac_ireg, dac_size, dac_base, dac_step, transfer_period, next_transfer,
                  last_output, irq1_release_pending, timer_enabled, timer_ignored, timer_armed, timer_scale,
                  timer_period, timer_count, timer_start, timers_fired, next_timer_fire);
}
constexpr const char* kStateFieldNames[] = {
    "program_ram", "external_ram", "data_ram", "control_regs", "rom_bank", "latch_flags", "command_latch",
    "flag_toggle", "dac_running", "dac_ireg", "dac_size", "dac_base", "dac_step", "transfer_period",
    "next_transfer", "last_output", "irq1_release_pending", "timer_enabled", "timer_ignored", "timer_armed",
    "timer_scale", "timer_period", "timer_count", "timer_start", "timers_fired", "next_timer_fire"};
static_assert(std::tuple_size_v<decltype(state_fields(std::declval<const vt::SbdState&>()))> ==
              std::size(kStateFieldNames));

template <typename T>
bool same_value(const T& a, const T& b) {
  if constexpr (std::is_array_v<T>) {
    return std::equal(std::begin(a), std::end(a), std::begin(b));
  } else {
    return a == b;
  }
}

// The names of the fields in which two states agree (`alike`) or differ.
std::vector<std::string> fields_where(const vt::SbdState& a, const vt::SbdState& b, bool alike) {
  std::vector<std::string> names;
  const auto fa = state_fields(a), fb = state_fields(b);
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    ((same_value(std::get<k>(fa), std::get<k>(fb)) == alike ? names.push_back(kStateFieldNames[k]) : void()), ...);
  }(std::make_index_sequence<std::size(kStateFieldNames)>());
  return names;
}

// A copy that left out a field would keep a new board's value there: the source is driven away
// from a new board's state in every field, the copy must then agree with it in all of them, and
// both run on to the same samples and the same state.
TEST(SbdCopyState, EveryFieldOfTheStateIsCopied) {
  const auto roms = roms_with_boot(busy_program());
  const Sbd fresh(roms);
  Sbd live(roms);
  live.run_until(100'000);
  // What the busy program leaves as a new board has it, driven through the board's own paths.
  live.data_w(0x0042);
  live.data_write(0x3000, 5);  // the bank register
  live.program_write(0x03ff, 0x123456);  // program RAM past the program
  live.program_write(0x0800 + 0x7ff, 0xabcdef);  // external RAM
  live.control_r(0x05);  // the flag input toggles at each read
  // The rest, which this program does not reach, set as they are: the DAC on index register 5, a
  // timer whose routine counts as ignorable, and an IRQ1 release due. Both boards run on from it.
  live.dac_ireg = 5;
  live.timer_ignored = true;
  live.irq1_release_pending = true;
  EXPECT_EQ(fields_where(live, fresh, true), std::vector<std::string>{});

  Sbd copy(roms);
  copy.copy_state_from(live);
  EXPECT_EQ(fields_where(copy, live, false), std::vector<std::string>{});
  EXPECT_TRUE(copy.core->state == live.core->state);

  live.samples.clear();
  live.run_until(400'000);
  copy.run_until(400'000);
  ASSERT_FALSE(live.samples.empty());
  EXPECT_EQ(copy.samples, live.samples);
  EXPECT_EQ(fields_where(copy, live, false), std::vector<std::string>{});
  EXPECT_TRUE(copy.core->state == live.core->state);
}

}  // namespace
