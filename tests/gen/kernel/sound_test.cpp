// The sound-command routines: drop rules, the bytes and their pacing on the sound registers (a
// recording board, the real board without a sound board, and with one running a small DSP
// program that keeps every command word), the reset path of a board that never answers, the
// sync word, and the per-fighter and per-character variants.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "board/registers.h"
#include "gen/functions.h"
#include "sound/sbd.h"
#include "tests/gen/harness/harness.h"
#include "tests/synthetic/adsp_asm.h"

namespace kernel_sound_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kCaller = 0x88001234;
constexpr u32 kControl = board_map::kRegSoundControl;
constexpr u32 kData = board_map::kRegSoundData;
constexpr u32 kReset = board_map::kRegInput1SoundReset;

// Guest time of a send that the board takes at once: drop tests 3 + 4 + 4, interrupts off and
// the poll's set-up 9; high byte: poll 5, 10 + 1399 delay, 7 + 199 delay, 2; low byte: poll 5,
// 9 + 199 delay, 9 + 1399 delay, 7 + 199 delay; interrupts on 4, return 2.
constexpr u64 kSendCycles = 3 + 4 + 4 + 9 + 5 + (10 + 4197) + (7 + 597) + 2 + 5 + (9 + 597) + (9 + 4197) +
                            (7 + 597) + 4 + 2;

class SoundCommands : public GuestTest {
 protected:
  SoundCommands() {
    board.read_value = 0xffffffff;  // the board takes every byte at once
    set32(R::ra, kCaller);
  }

  // The writes to the sound registers, in order.
  static std::vector<Access> writes(const Result& r) {
    std::vector<Access> out;
    for (const Access& a : r.accesses) {
      if (a.kind == 'w') out.push_back(a);
    }
    return out;
  }
  static std::vector<u64> bytes(const Result& r, u32 address) {
    std::vector<u64> out;
    for (const Access& a : writes(r)) {
      if (a.address == address) out.push_back(a.value);
    }
    return out;
  }
};

TEST_F(SoundCommands, SendsTheLowSixteenBitsHighByteFirstWithTheirDelays) {
  ctx.cop0[kit::Status] = 0x8000;  // interrupts off on entry
  set32(R::a0, 0xabcd1234);
  const Result r = run(func_88003e08);
  EXPECT_EQ(r.cycles, kSendCycles);
  const std::vector<Access> w = writes(r);
  ASSERT_EQ(w.size(), 6u);
  const std::vector<std::pair<u32, u64>> expected = {{kData, 0x12}, {kControl, 1}, {kControl, 3},
                                                     {kData, 0x34}, {kControl, 1}, {kControl, 3}};
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].address, expected[i].first) << i;
    EXPECT_EQ(w[i].value, expected[i].second) << i;
    EXPECT_EQ(w[i].size, 1) << i;
  }
  // Strobe 1 to strobe 3: the rest of the write's block and the 1399-pass delay.
  EXPECT_EQ(w[2].cycles - w[1].cycles, 10u + 4197);
  EXPECT_EQ(w[5].cycles - w[4].cycles, 9u + 4197);
  // The low byte waits its poll and a 199-pass delay more than the high byte.
  EXPECT_EQ(w[3].cycles - w[2].cycles, (7u + 597) + 2 + 5 + (9 + 597));
  EXPECT_EQ(ctx.cop0[kit::Status] & 1, 1u);  // interrupts on, whatever they were
  EXPECT_EQ(reg32(R::a0), 0xabcd1234u);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(SoundCommands, DropRules) {
  struct Case {
    const char* name;
    GuestFn entry;
    u32 command;
    u8 block_timer, disable, holdoff;
    bool sent;
    u64 cycles_if_dropped;
  };
  const Case cases[] = {
      {"4000 while the block timer runs", func_88003e08, 4000, 1, 0, 0, false, 3 + 4 + 2},
      {"3999 while the block timer runs", func_88003e08, 3999, 1, 0, 0, true, 0},
      {"4000 without the id test", func_88003e24, 4000, 1, 0, 0, true, 0},
      {"negative ids are below 4000", func_88003e08, 0xffffffff, 1, 0, 0, true, 0},
      {"sound disabled", func_88003e08, 5, 0, 1, 0, false, 3 + 4 + 2},
      {"sound disabled, no id test", func_88003e24, 5, 0, 1, 0, false, 4 + 2},
      {"reset hold-off", func_88003e08, 5, 0, 0, 30, false, 3 + 4 + 4 + 2},
  };
  for (const Case& c : cases) {
    poke8(0x8808622b, c.block_timer);
    poke8(0x8808f5e2, c.disable);
    poke8(0x88086244, c.holdoff);
    ctx.cop0[kit::Status] = 0;
    set32(R::a0, c.command);
    const Result r = run(c.entry);
    EXPECT_EQ(!writes(r).empty(), c.sent) << c.name;
    EXPECT_EQ(ctx.cop0[kit::Status] & 1, c.sent ? 1u : 0u) << c.name;
    if (!c.sent) {
      EXPECT_EQ(r.cycles, c.cycles_if_dropped) << c.name;
    }
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
  }
}

// A sound register that never reports ready; it counts the polls and logs the writes (a log of
// 1,500,000 polls would cost more than the routine).
class DeafBoard : public IoHandler {
 public:
  u64 polls = 0;
  std::vector<Access> writes;
  u64 read(Context&, u32 address, int) override {
    polls += address == kControl;
    return 0xfd;
  }
  void write(Context& ctx, u32 address, int size, u64 value) override {
    writes.push_back({'w', address, size, value, ctx.cycles});
  }
  u32 interrupt_lines(Context&) override { return 0; }
  u64 next_event(Context&) override { return ~u64{0}; }
  void update(Context&) override {}
};

TEST_F(SoundCommands, ABoardThatNeverAnswersIsResetAndHeldOff) {
  DeafBoard deaf;
  ctx.io = &deaf;
  set32(R::a0, 0x0102);
  const Result r = run(func_88003e08);
  EXPECT_EQ(deaf.polls, 1'500'000u);
  const std::vector<Access>& w = deaf.writes;
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], (Access{'w', kReset, 1, 0, w[0].cycles}));
  EXPECT_EQ(w[1], (Access{'w', kReset, 1, 1, w[1].cycles}));
  EXPECT_EQ(w[2], (Access{'w', kData, 1, 1, w[2].cycles}));  // no strobe
  EXPECT_EQ(w[1].cycles - w[0].cycles, 6u + 3 * 9999);
  EXPECT_EQ(w[2].cycles - w[1].cycles, 8u + 3 * 1'999'999);
  EXPECT_EQ(peek8(0x88086244), 30u);
  EXPECT_EQ(reg32(R::a0), 1u);
  EXPECT_EQ(ctx.cop0[kit::Status] & 1, 1u);
  // Set-up, 1,500,000 polls of 7, the reset path, interrupts on and the return.
  EXPECT_EQ(r.cycles, 3u + 4 + 4 + 9 + 1'500'000u * 7 + 4 + (6 + 29'997) + (8 + 5'999'997) + 7 + 4 + 2);

  // The next sends are dropped until the hold-off has been counted down.
  ctx.io = &board;
  const Result next = run(func_88003e08);
  EXPECT_TRUE(writes(next).empty());
  EXPECT_EQ(next.cycles, 3u + 4 + 4 + 2);
}

TEST_F(SoundCommands, ServicePointsAreThePollLoopsAndTheDelaySubroutine) {
  service_everywhere();
  board.reply(kControl, 0xfffffffd);  // the first poll finds the board busy
  set32(R::a0, 0x1234);
  const Result r = run(func_88003e08);
  // Entry, one poll back-edge, then for each delay its call and all but its last pass.
  ASSERT_GE(r.service_pcs.size(), 3u);
  EXPECT_EQ(r.service_pcs[0], 0x88003e08u);
  EXPECT_EQ(r.service_pcs[1], 0x88003e7cu);
  EXPECT_EQ(r.service_pcs[2], 0x88003e9cu);
  EXPECT_EQ(r.service_pcs.size(), 1u + 1 + 5 + (1398 + 198 + 198 + 1398 + 198));
}

TEST_F(SoundCommands, SyncWordAloneOrWithAValue) {
  for (const u32 value : {0u, 0x1234u, 0xffff0000u}) {
    set32(R::a0, value);
    set32(R::ra, kCaller);
    const Result r = run(func_88003fb8, Mode::Trampoline);
    std::vector<u64> expected = {0x55, 0xaa};
    if ((value & 0xffff) != 0) expected.insert(expected.end(), {0x12, 0x34});
    EXPECT_EQ(bytes(r, kData), expected) << value;
    // Hold-off test 4, 1, interrupts off 4, the first word 5; per word the poll's set-up 2, the
    // two bytes as in a send (the low byte's write 10), shift and test 3; 2, interrupts on 4 and
    // the return 2 through the send routine's tail.
    const u64 word = 2 + 5 + (10 + 4197) + (7 + 597) + 2 + 5 + (9 + 597) + (10 + 4197) + (7 + 597) + 3;
    EXPECT_EQ(r.cycles, 4 + 1 + 4 + 5 + word * expected.size() / 2 + 2 + 4 + 2) << value;
    EXPECT_EQ(reg32(R::a0), 0u);
    EXPECT_EQ(ctx.cop0[kit::Status] & 1, 1u);
    EXPECT_EQ(r.returned_to, kCaller);
  }
  // Dropped only by the reset hold-off, through the return entry.
  poke8(0x8808f5e2, 1);
  set32(R::a0, 0);
  EXPECT_EQ(bytes(run(func_88003fb8, Mode::Trampoline), kData).size(), 2u);
  poke8(0x88086244, 3);
  const Result dropped = run(func_88003fb8);
  EXPECT_EQ(dropped.continuation, &func_88003f5c);
  EXPECT_TRUE(dropped.accesses.empty());
}

TEST_F(SoundCommands, FighterSoundsOfPlayerTwoAreTheIdPlus2000) {
  for (const u32 record : {0x8808bc00u, 0x8808bd00u}) {
    set32(R::fp, record);
    set32(R::a0, 120);
    const Result r = run(func_88003dc0);
    EXPECT_EQ(r.continuation, &func_88003e08);
    EXPECT_EQ(reg32(R::a0), record == 0x8808bc00u ? 120u : 2120u);
  }
}

class CharacterSounds : public SoundCommands {
 protected:
  CharacterSounds() {
    // Character 2's list: group 7 {10, 11, 12}, group 9 with no sounds, group 5 {40}, end.
    poke32(0x88033d70 + 4 * 2, 0x88050000);
    write_bytes(0x88050000, {7, 0, 3, 0, 10, 0, 11, 0, 12, 0, 9, 0, 0, 0, 5, 0, 1, 0, 40, 0, 0, 0});
    stub(func_88005bdc, [](Context& c) { c.gpr[R::a2] = 0x80000005u; });
  }
  Result play(u32 group, u32 player) {
    set32(R::a0, group);
    set32(R::v1, 2);
    set32(R::a1, player);
    set32(R::ra, kCaller);
    ctx.continuation = nullptr;  // left by an earlier run alone
    return run(func_88003d7c);
  }
};

TEST_F(CharacterSounds, PicksTheGroupsSoundByTheRandomNumber) {
  const Result r = play(7, 0);
  EXPECT_EQ(r.continuation, &func_88003e08);
  EXPECT_EQ(r.cycles, 2u + 5 + 3 + 3 + 8);  // the first group matches
  EXPECT_EQ(reg32(R::a0), 11u);  // 0x80000005 mod 3 = 1
  EXPECT_EQ(ctx.hi, 1u);
  EXPECT_EQ(reg32(R::ra), kCaller);  // kept in a0 across the random call
  ASSERT_EQ(calls_of(func_88005bdc).size(), 1u);
  const Result p2 = play(5, 1);
  EXPECT_EQ(reg32(R::a0), 2040u);
  EXPECT_EQ(p2.cycles, 2u + 5 + 2 * (3 + 2 + 5) + 3 + 3 + 8 + 1);  // two groups stepped over
  EXPECT_EQ(p2.continuation, &func_88003e08);
}

TEST_F(CharacterSounds, AnUnlistedGroupOrGroupZeroPlaysNothing) {
  for (const u32 group : {6u, 0u}) {
    const Result r = play(group, 0);
    EXPECT_EQ(r.continuation, nullptr) << group;
    EXPECT_EQ(r.returned_to, kCaller);
  }
  EXPECT_TRUE(calls_of(func_88005bdc).empty());
}

TEST_F(CharacterSounds, AGroupWithoutSoundsUsesHiAsItStands) {
  ctx.hi = 2;
  const Result r = play(9, 0);
  EXPECT_EQ(ctx.hi, 2u);
  EXPECT_EQ(reg32(R::a0), static_cast<u32>(peek16(0x88050000 + 10 + 4 + 2 * 2)));
  EXPECT_EQ(r.continuation, &func_88003e08);
}

// ---- The real board ------------------------------------------------------------------------

std::vector<adsp_asm::u32> keep_commands_program() {
  using namespace adsp_asm;
  std::vector<u32> p;
  place(p, 0x0000, {jump(0x0020)});
  place(p, 0x0004, {dm_read(0, rAX0, 0x3400), jump(0x0040)});  // IRQ2: take the word
  place(p, 0x0020, {load1(rI1, 0x3800), load1(rM1, 1), load1(rL1, 0), load3(rIMASK, 0x20), idle(), jump(0x0024)});
  place(p, 0x0040, {dm_write_dag(1, 1, rAX0), rti()});  // keep it at the next data word
  return p;
}

class SoundOnTheBoard : public GuestTest {
 protected:
  VorthBoard real{{}, {}};
  SoundOnTheBoard() {
    ctx.io = &real;
    schedule(ctx);
    set32(R::ra, kCaller);
  }
};

TEST_F(SoundOnTheBoard, WithoutASoundBoardTheLatchesHoldTheLastByte) {
  set32(R::a0, 0x0234);
  const Result r = run(func_88003e08);
  EXPECT_EQ(r.cycles, kSendCycles);
  EXPECT_EQ(real.sound_data & 0xff, 0x34u);
  EXPECT_EQ(real.sound_control & 0xff, 3u);
}

TEST_F(SoundOnTheBoard, ASoundBoardReceivesEveryByteAsACommandWord) {
  Sbd sbd(adsp_asm::roms_with_boot(keep_commands_program()));
  real.sound_board = &sbd;
  // The restart's release of the reset, then time for the DSP to boot.
  real.write(ctx, kReset, 1, 1);
  ctx.cycles += 200'000;
  set32(R::a0, 0x55aa);
  const Result sync = run(func_88003e08);
  set32(R::a0, 0xc03f);
  const Result r = run(func_88003e08);
  EXPECT_FALSE(sync.fault);
  EXPECT_FALSE(r.fault);
  sbd.run_until(ctx.cycles / 10 + 1000);
  EXPECT_EQ(sbd.data_ram[0], 0x55u);
  EXPECT_EQ(sbd.data_ram[1], 0xaau);
  EXPECT_EQ(sbd.data_ram[2], 0xc0u);
  EXPECT_EQ(sbd.data_ram[3], 0x3fu);
  EXPECT_EQ(peek8(0x88086244), 0u);  // no reset path
  EXPECT_EQ(real.sound_reset & 1, 1u);
}

}  // namespace
