// The interrupt installer and the timer interrupt handler. The handler is entered through the
// runtime's interrupt entry (vt::service with the timer due), one tick at a time, on a small
// cabinet board whose input words and sound status the tests set and which logs the meter
// output; coin, credit and meter sequences come from the input words.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gen/functions.h"
#include "gen/vars/board.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"
#include "gen/vars/testmode.h"

namespace kernel_interrupt_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kInterruptedPc = 0x88001000;
constexpr u32 kInterruptedSp = 0x88086f00;

// Handler data.
constexpr u32 kTick = 0x8808f4d1;
constexpr u32 kSeconds = 0x8808f3d8;
constexpr u32 kAudits = 0x8803a1b8;
constexpr u32 kSettings = 0x8803a150;
constexpr u32 kHoldoff = 0x88086244;
constexpr u32 kCoinInputs = 0x8803c4c0;
constexpr u32 kCredits = 0x8808f3e8;
constexpr u32 kUnitsLeft = 0x8808f3ec;
constexpr u32 kBonusUnits = 0x8808f4c8;
constexpr u32 kCreditUnits = 0x8808f4cc;
constexpr u32 kCoinSoundRequest = 0x8808f4b8;
constexpr u32 kCoinEventByte = 0x8808f3f0;
constexpr u32 kMeterCounts = 0x8808f4c0;
constexpr u32 kTestModeRequest = 0x88039af0;
constexpr u32 kSoundStatusFlag = 0x8808f3f4;

// Configuration words of the coin records: units, pulses and event counters.
constexpr u32 kUnitsWord = 0x88100000;
constexpr u32 kPulsesWord = 0x88100004;
constexpr u32 kEventCounter = 0x88100010;  // + 4 per record
constexpr u32 kIdleInput = 0x88100040;     // an input word that never shows a coin
constexpr u32 kCoinMask = 0x00010000;

// The board as the handler sees it: three input words, the sound status, the meter output.
class Cabinet : public IoHandler {
 public:
  u32 input0 = 0xffffffff;
  u32 input2 = 0xffffffff;
  u32 sound_status = 0xffffffff;
  u32 lines = 0;
  int tick = 0;
  std::vector<std::pair<int, u32>> meter;  // (tick, value written)

  u64 read(Context&, u32 address, int size) override {
    u32 word = 0xffffffff;
    switch (address & ~3u) {
      case board_map::kRegInput0Video: word = input0; break;
      case board_map::kRegInput1SoundReset: word = input2; break;
      case board_map::kRegSoundControl: word = sound_status; break;
      default: break;
    }
    const u32 shifted = word >> (8 * (address & 3));
    return size >= 4 ? shifted : shifted & ((1u << (8 * size)) - 1);
  }
  void write(Context&, u32 address, int, u64 value) override {
    if (address == board_map::kRegMeterOutput) meter.emplace_back(tick, static_cast<u32>(value));
  }
  u32 interrupt_lines(Context&) override { return lines; }
  u64 next_event(Context&) override { return ~u64{0}; }
  void update(Context&) override {}
};

class InterruptHandler : public GuestTest {
 protected:
  Cabinet cabinet;

  InterruptHandler() {
    ctx.io = &cabinet;
    ctx.cop0[kit::Status] = 0x8001;  // the timer enabled, as the installer leaves it
    ctx.cop0[kit::Compare] = 1000;
    schedule(ctx);
    set32(R::sp, kInterruptedSp);
    stub(func_88003e08);
    for (u32 i = 0; i < 5; ++i) {
      const u32 record = kCoinInputs + 32 * i;
      poke32(record + 12, i == 0 ? kRegInput0Video : kIdleInput);
      poke32(record + 16, kUnitsWord);
      poke32(record + 20, kPulsesWord);
      poke32(record + 24, kEventCounter + 4 * i);
      poke32(record + 28, kCoinMask);
    }
    poke32(kIdleInput, 0xffffffff);
    poke32(kUnitsWord, 1);
    poke32(kPulsesWord, 3);
    setting(3, 9);   // maximum credits
    setting(8, 2);   // units per credit
    setting(20, 1);  // units before conversion
  }

  void setting(u32 word, u32 value) { poke32(kSettings + 4 * word, value); }
  auto audit(u32 word) { return peek32(kAudits + 4 * word); }

  // One timer interrupt: time moves past Compare and the runtime's service point takes it.
  void tick() {
    cabinet.tick += 1;
    ctx.cycles += 2 * 833'333 + 20'000;
    service(ctx, kInterruptedPc);
  }
  // `n` ticks with the coin switch (input word 0, bit 16) pressed or not.
  void coin(bool pressed, int n) {
    cabinet.input0 = pressed ? ~kCoinMask : 0xffffffff;
    for (int i = 0; i < n; ++i) tick();
  }
  auto events() { return peek32(kEventCounter); }
};

TEST_F(InterruptHandler, ATickThroughTheRuntimeRearmsTheTimerAndRestoresTheInterruptedState) {
  for (const int r : {R::at, R::v0, R::v1, R::a0, R::a1, R::ra}) set32(static_cast<Reg>(r), 0x80000000u + r);
  ctx.hi = 0x1111;
  ctx.lo = 0x2222;
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  tick();
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(ctx.hi, 0x1111u);
  EXPECT_EQ(ctx.lo, 0x2222u);
  EXPECT_EQ(ctx.cop0[kit::Status], 0x8001u);  // EXL cleared by the ERET
  EXPECT_EQ(static_cast<u32>(ctx.cop0[kit::EPC]), kInterruptedPc);
  EXPECT_EQ(ctx.cop0[kit::Cause] & 0x8000, 0u);  // the Compare write cleared the tick
  // Compare is 833,333 counts after Count as the handler read it, well ahead of now.
  const u32 ahead = static_cast<u32>(ctx.cop0[kit::Compare]) - count_now(ctx);
  EXPECT_GT(ahead, 800'000u);
  EXPECT_LE(ahead, 833'333u);
  EXPECT_EQ(peek8(kTick), 1u);
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(InterruptHandler, TicksCountToSixtyThenASecond) {
  poke8(kHoldoff, 30);
  for (int i = 1; i <= 61; ++i) {
    tick();
    EXPECT_EQ(peek8(kTick), static_cast<u32>(i % 60)) << i;
    EXPECT_EQ(peek32(kSeconds), i >= 60 ? 1u : 0u) << i;
    EXPECT_EQ(peek8(kHoldoff), static_cast<u32>(std::max(30 - i, 0))) << i;
  }
  EXPECT_EQ(audit(13), 1u);
}

TEST_F(InterruptHandler, ABlankLineAloneGoesToTheBootRomsHandlerAndFaults) {
  // With the blank's mask bit enabled and no timer due, the handler hands the event on; the
  // reload of the stack pointer from 0xffffe000 is a bad address in this system.
  ctx.cop0[kit::Status] = 0x8401;
  cabinet.lines = 0x400;
  try {
    service(ctx, kInterruptedPc);
    ADD_FAILURE() << "no fault";
  } catch (const GuestFault& fault) {
    EXPECT_EQ(fault.kind, Fault::BadAddress);
    EXPECT_EQ(fault.address, 0xffffe000u);
  }
  ctx.depth = 0;
}

TEST_F(InterruptHandler, ATimerTickWithTheBlankLineUpIsAnOrdinaryTick) {
  ctx.cop0[kit::Status] = 0x8401;
  cabinet.lines = 0x400;
  tick();
  EXPECT_EQ(peek8(kTick), 1u);
  EXPECT_EQ(reg32(R::sp), kInterruptedSp);
}

TEST_F(InterruptHandler, CoinPulsesOfOneToElevenTicksCountOneEventAtTheFourthIdleTick) {
  for (const int held : {1, 5, 11, 12, 20}) {
    poke32(kEventCounter, 0);
    coin(false, 6);
    coin(true, 1);
    EXPECT_EQ(peek32(kCoinInputs + 0), 1u) << "armed at once, held " << held;
    coin(true, held - 1);
    coin(false, 3);
    EXPECT_EQ(events(), 0u) << held;
    coin(false, 1);
    EXPECT_EQ(events(), held <= 11 ? 1u : 0u) << held;
    coin(false, 4);
    EXPECT_EQ(events(), held <= 11 ? 1u : 0u) << held;
    EXPECT_EQ(peek32(kCoinInputs + 0), 0u);
    EXPECT_EQ(peek32(kCoinInputs + 4), 0u);
  }
}

TEST_F(InterruptHandler, TwoUnitsBuyACreditAndTheRestIsKept) {
  for (const u32 expected_credits : {0u, 1u, 1u}) {
    coin(false, 4);
    coin(true, 2);
    coin(false, 4);
    EXPECT_EQ(peek32(kCredits), expected_credits);
  }
  EXPECT_EQ(events(), 3u);
  EXPECT_EQ(peek32(kCreditUnits), 1u);
  EXPECT_EQ(peek32(kUnitsLeft), 1u);
  EXPECT_EQ(peek32(kBonusUnits), 3u);
  EXPECT_EQ(audit(0), 1u);
  EXPECT_EQ(audit(2), 1u);
  EXPECT_EQ(peek16(kMeterCounts) + 0u, 3u - 2u);  // one pulse a coin; two given out meanwhile
}

TEST_F(InterruptHandler, WithoutUnitsPerCreditACoinStillCountsButBuysNothing) {
  setting(8, 0);
  setting(7, 1);  // the meter gets the pulses word
  cabinet.input2 = 0x7fff;  // bit 15 clear: the coin sound waits
  coin(false, 4);
  coin(true, 1);
  coin(false, 4);
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(peek32(kCoinSoundRequest), 1u);
  EXPECT_EQ(peek32(kCredits), 0u);
  EXPECT_EQ(peek32(kCreditUnits), 0u);
  EXPECT_EQ(peek32(kBonusUnits), 0u);
  EXPECT_EQ(peek16(kMeterCounts) + 0u, 3u - 1u);  // three pulses, the first started at once
  EXPECT_TRUE(calls_of(func_88003e08).empty());
}

TEST_F(InterruptHandler, CreditsStopAtTheMaximumAndAServiceCreditIsRefusedThere) {
  setting(8, 1);
  poke32(kCredits, 8);
  coin(false, 4);
  coin(true, 1);
  coin(false, 4);
  EXPECT_EQ(peek32(kCredits), 9u);
  coin(true, 1);
  coin(false, 4);
  EXPECT_EQ(peek32(kCredits), 9u);  // clamped to settings word 3
  // The service-credit switch (input word 2, bit 13, active low) at the maximum.
  cabinet.input2 = 0xffffdfff;
  tick();
  EXPECT_EQ(peek32(kCredits), 9u);
  EXPECT_EQ(audit(1), 0u);
}

TEST_F(InterruptHandler, AServiceCreditAndTheCoinSound) {
  tick();  // sample the switch released
  cabinet.input2 = 0xffffdfff;
  tick();
  EXPECT_EQ(peek32(kCredits), 1u);
  EXPECT_EQ(audit(1), 1u);
  EXPECT_EQ(audit(2), 1u);
  ASSERT_EQ(calls_of(func_88003e08).size(), 1u);
  EXPECT_EQ(calls_of(func_88003e08)[0].reg(R::a0), 3453u);
  EXPECT_EQ(peek32(kCoinSoundRequest), 0u);
  EXPECT_EQ(peek8(kCoinEventByte), 1u);
  tick();  // still held: no new press
  EXPECT_EQ(peek32(kCredits), 1u);
}

TEST_F(InterruptHandler, TestSwitchAndSoundStatusAreReadOnlyWithInputTwoBit15Set) {
  cabinet.input0 = 0xffffefff;  // test switch pressed
  cabinet.sound_status = 0xfffffff7;
  cabinet.input2 = 0xffff7fff;
  tick();
  EXPECT_EQ(peek32(kTestModeRequest), 0u);
  EXPECT_EQ(peek32(kSoundStatusFlag), 0u);
  cabinet.input2 = 0xffffffff;
  tick();
  EXPECT_EQ(peek32(kTestModeRequest), 1u);
  EXPECT_EQ(peek32(kSoundStatusFlag), 1u);
  poke32(kSoundStatusFlag, 0);
  cabinet.sound_status = 0xfffffffb;  // bit 2 this time
  tick();
  EXPECT_EQ(peek32(kSoundStatusFlag), 1u);
}

TEST_F(InterruptHandler, MeterPulsesHoldEightTicksReleaseEightAndNeverOverlap) {
  poke16(kMeterCounts, 2);
  poke16(kMeterCounts + 2, 1);
  for (int i = 0; i < 52; ++i) tick();
  // Meter 1 from tick 1, meter 2 the tick meter 1's timer runs out (17), meter 1 again when
  // meter 2's has (34); each pulse's timer writes 0 on its last nine ticks.
  std::vector<std::pair<int, u32>> expected;
  for (const auto& [start, value] : {std::pair{1, 1u}, {17, 2u}, {34, 1u}}) {
    expected.emplace_back(start, value);
    for (int t = start + 8; t <= start + 16; ++t) expected.emplace_back(t, 0);
  }
  std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
  EXPECT_EQ(cabinet.meter, expected);
  EXPECT_EQ(peek16(kMeterCounts), 0u);
  EXPECT_EQ(peek16(kMeterCounts + 2), 0u);
}

// ---- Installation ------------------------------------------------------------------------

constexpr u32 kStubWords[] = {0xffbd01f0, 0x3c1d8802, 0x37bd66c8, 0x03a00008, 0x00000000,
                              0x3c01bfc0, 0x34210200, 0x00200008, 0x00000000, 0x3c01bfc0,
                              0x34210280, 0x00200008, 0x00000000, 0x3c01bfc0, 0x34210300,
                              0x00200008, 0x00000000};

class InterruptInstaller : public GuestTest {
 protected:
  InterruptInstaller() {
    for (u32 i = 0; i < 17; ++i) poke32(0x88026684 + 4 * i, kStubWords[i]);
    stub(func_8801ed58);
    set32(R::sp, 0x88087258);
    set32(R::ra, 0x88001234);
    ctx.cop0[kit::Status] = 0x00400000 | 0x24000000;
  }
};

TEST_F(InterruptInstaller, CopiesTheStubsArmsTheTimerAndClearsTheHandlersData) {
  for (const u32 a : {0x8808f4b8u, 0x8808f4bcu, 0x8808f4c0u, 0x8808f4c4u, 0x8808f4c8u, 0x8808f4ccu,
                      0x8808f3e8u, 0x8808f3ecu})
    poke32(a, 0xffffffff);
  poke8(0x8808f3f0, 0xff);
  poke8(0x8808f4d0, 0xff);
  for (u32 i = 0; i < 5; ++i) {
    for (u32 k = 0; k < 4; ++k) poke32(kCoinInputs + 32 * i + 4 * k, 0x77);
  }
  ctx.cop0[kit::Cause] = 0x8000;  // a timer interrupt pending from before
  const Result r = run(func_88026470);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, 0x88001234u);
  EXPECT_EQ(reg32(R::sp), 0x88087258u);
  EXPECT_EQ(ctx.cop0[kit::Status], 0x24008001u);
  EXPECT_EQ(ctx.cop0[kit::Cause] & 0x8000, 0u);
  const u32 ahead = static_cast<u32>(ctx.cop0[kit::Compare]) - count_now(ctx);
  EXPECT_GT(ahead, 499'000u);
  EXPECT_LE(ahead, 500'000u);
  // Stubs in whole doublewords: the first (20 bytes) with the first word of the second.
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(peek32(0xa0000180 + 4 * i), kStubWords[i]) << i;
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(peek32(0xa0000000 + 4 * i), kStubWords[5 + i]);
    EXPECT_EQ(peek32(0xa0000080 + 4 * i), kStubWords[9 + i]);
    EXPECT_EQ(peek32(0xa0000100 + 4 * i), kStubWords[13 + i]);
  }
  for (const u32 a : {0x8808f4b8u, 0x8808f4bcu, 0x8808f4c0u, 0x8808f4c8u, 0x8808f4ccu, 0x8808f3e8u,
                      0x8808f3ecu})
    EXPECT_EQ(peek32(a), 0u) << std::hex << a;
  EXPECT_EQ(peek16(0x8808f4c4), 0u);       // both meter timers
  EXPECT_EQ(peek16(0x8808f4c6), 0xffffu);  // and nothing past them
  EXPECT_EQ(peek8(0x8808f3f0), 0u);
  EXPECT_EQ(peek8(0x8808f4d0), 0u);
  for (u32 i = 0; i < 5; ++i) {
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(peek32(kCoinInputs + 32 * i + 4 * k), 0u);
    EXPECT_EQ(peek32(kCoinInputs + 32 * i + 12), 0x77u);  // the configuration stays
  }
  EXPECT_EQ(calls_of(func_8801ed58).size(), 1u);
}

TEST_F(InterruptInstaller, TheCopyWithReadBackAsAnEntryOfItsOwn) {
  write_words(0x88100000, {1, 2, 3, 4, 5});
  set32(R::v1, 0x88100000);
  set32(R::a0, 0x88200000);
  set32(R::a1, 0x88100014);
  const Result r = run(func_880265f8);
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(peek64(0x88200000), 0x0000000200000001u);
  EXPECT_EQ(peek64(0x88200010), peek64(0x88100010));  // three whole doublewords
  EXPECT_EQ(reg32(R::v1), 0x88100018u);
  EXPECT_EQ(r.returned_to, 0x88001234u);
}

// A RAM that does not read back: the low 512 KiB left to the board, which answers 0.
class FailingInstaller : public InterruptInstaller {
 protected:
  int spins = 0;
  FailingInstaller() {
    ctx.sram.clear();
    ctx.sram.shrink_to_fit();
    for (const GuestFn fn : {&func_8802c9b8, &func_880133b0, &func_88013360, &func_88012cc4, &func_880125d4})
      stub(fn);
    service_everywhere();
  }
  // The endless loop of the message screen is left by a fault after a few turns.
  void service_point(Context& c, u32 pc) override {
    GuestTest::service_point(c, pc);
    if (pc == 0x8802667c && ++spins == 3) throw GuestFault{Fault::Unsupported, pc, 0};
  }
};

TEST_F(FailingInstaller, TwentyOneFailedAttemptsShowTheMessageAndStop) {
  const Result r = run(func_88026470);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->pc, 0x8802667cu);
  std::size_t first_stub_writes = 0;
  for (const Access& a : r.accesses) first_stub_writes += a.kind == 'w' && a.address == 0x180 && a.size == 8;
  EXPECT_EQ(first_stub_writes, 21u);  // each attempt fails at the first doubleword
  EXPECT_EQ(r.accesses.back(), (Access{'w', board_map::kRegInput0Video, 4, 0, r.accesses.back().cycles}));
  EXPECT_EQ(peek32(0x88040dc8), 0x80030000u);
  ASSERT_EQ(calls_of(func_880133b0).size(), 1u);
  EXPECT_EQ(calls_of(func_880133b0)[0].reg(R::a1), 12u);
  ASSERT_EQ(calls_of(func_88013360).size(), 1u);
  EXPECT_EQ(calls_of(func_88013360)[0].reg(R::a0), 0x7fffu);
  EXPECT_EQ(calls_of(func_88013360)[0].reg(R::a1), 0x001fu);
  ASSERT_EQ(calls_of(func_88012cc4).size(), 1u);
  EXPECT_EQ(calls_of(func_88012cc4)[0].reg(R::a0), 0xffffffff8803c493u);
  EXPECT_EQ(calls_of(func_880125d4).size(), 1u);
  EXPECT_EQ(calls_of(func_8801ed58).size(), 0u);
  EXPECT_EQ(ctx.cop0[kit::Status] & 0x8001, 0x8001u);  // interrupts stay enabled
}

// ---- Vector stubs ------------------------------------------------------------------------

class VectorStubs : public GuestTest {
 protected:
  static constexpr u64 kSp = 0xffffffff88086f00;
  static constexpr u64 kSlotBefore = 0x1122334455667788;
  VectorStubs() {
    set(R::sp, kSp);
    poke64(0x1f0, kSlotBefore);
    service_everywhere();
  }
};

TEST_F(VectorStubs, TheGeneralExceptionStubSavesSpAndJumpsToTheHandler) {
  stub(func_880266c8);
  const Result r = run(func_88026684, Mode::Trampoline);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.cycles, 5u);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88026684, 0x88026690}));
  EXPECT_EQ(peek64(0x1f0), kSp);  // the page-0 word the handler reloads sp from
  ASSERT_EQ(calls_of(func_880266c8).size(), 1u);
  EXPECT_EQ(calls_of(func_880266c8)[0].reg(R::sp), 0xffffffff880266c8u);
}

// The other three leave for the boot ROM's handlers, which have no translation: the jump faults
// there. Each runs only its own stub, the first one's store and sp included.
TEST_F(VectorStubs, TheOtherStubsJumpToTheBootRomHandlers) {
  struct Case {
    GuestFn entry;
    u32 jr_pc;
    u32 target;
  };
  for (const Case& c : {Case{func_88026698, 0x880266a0, 0xbfc00200}, Case{func_880266a8, 0x880266b0, 0xbfc00280},
                        Case{func_880266b8, 0x880266c0, 0xbfc00300}}) {
    const Result r = run(c.entry);
    ASSERT_TRUE(r.fault) << std::hex << c.jr_pc;
    EXPECT_EQ(r.fault->kind, Fault::Unsupported);
    EXPECT_EQ(r.fault->pc, c.jr_pc);
    EXPECT_EQ(r.fault->address, c.target);
    EXPECT_EQ(r.cycles, 4u);
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{c.jr_pc - 8, c.jr_pc}));
    EXPECT_EQ(reg(R::at), kit::sx32(c.target));
    EXPECT_EQ(reg(R::sp), kSp);
    EXPECT_EQ(peek64(0x1f0), kSlotBefore);
    EXPECT_EQ(ctx.depth, 0u);
  }
}

}  // namespace
