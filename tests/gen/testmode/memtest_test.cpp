// The memory test and the message screens over a quiet board (every read all ones): the
// generator's steps, one whole RAM test (phase 1's first halfwords, the untouched last halfword,
// phase 2's pattern never seen at a service point and every doubleword given back, the failure
// beyond the 8 MiB RAM), the report screen's one-second wait, the burn-in loop's count and saves
// (stopped from a service callback) and the test-switch notice.
#include "gen/vars/board.h"
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/testmode.h"

namespace testmode_memtest_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

constexpr u32 kStep = 0x8801efd4;
constexpr u32 kPhase1Steps = 163'839 * 2 * 10;

class MemTest : public MenuTest {
 protected:
  MemTest() {
    ctx.io = &quiet;
    schedule(ctx);
  }
  // Service points: `watch` sees each one.
  void service_point(Context& c, u32 pc) override {
    if (watch) watch(c, pc);
  }
  void fire_everywhere() {
    quiet.next = 0;
    schedule(ctx);
  }
  QuietBoard quiet;
  std::function<void(Context&, u32)> watch;
};

TEST_F(MemTest, TheGeneratorStepsTheStateAsTheStoreChecksumDoes) {
  struct Case {
    u64 from, to;
  };
  const Case cases[] = {{0x12343214, 0x4a3b5da9}, {0x4a3b5da9, 0x190c737d8}, {0x190c737d8, 0xbb1e105d},
                        {0xfffffffe12343214ull, 0x4a3b5da9}};  // bits above 32 ignored
  for (const Case& c : cases) {
    set(R::a1, c.from);
    const u64 reads = quiet.switch_reads;
    const Result r = run(func_8801efd4);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg(R::a1), c.to) << std::hex << c.from;
    EXPECT_EQ(quiet.switch_reads, reads + 1);
  }
  set(R::a1, 0x12343214);
  ASSERT_FALSE(run(func_8801efd4).fault);
  EXPECT_EQ(reg(R::k0), 0x4a3b590au);
  EXPECT_EQ(reg(R::k1), 0x091a190au);
  EXPECT_EQ(reg(R::gp), 0x4a3u);
  EXPECT_EQ(reg32(R::at), kBoardRegBase);
}

TEST_F(MemTest, ARunTestsBothRamsGivesMainRamBackAndFailsBeyondIt) {
  stub(func_8801ef80);
  constexpr u64 kOld = 0x0123456789abcdefull;
  poke64(0xa8000000, kOld);
  for (u32 i = 0; i < 64; ++i) poke32(0x88001000 + 4 * i, 0x9e3779b9u * i);
  const std::vector<u8> sample = read_bytes(0x88001000, 256);
  poke16(0x8007fffe, 0x5a5a);
  fire_everywhere();
  u64 steps = 0, phase2_points = 0, pattern_seen = 0;
  std::vector<u16> first_halfwords;
  std::vector<u64> phase2_states;
  watch = [&](Context& c, u32 pc) {
    if (pc == kStep) {
      steps += 1;
      if (steps == 4) first_halfwords = {peek16(0x80030000), peek16(0x80030002), peek16(0x80030004)};
      if (steps > kPhase1Steps && steps <= kPhase1Steps + 3) phase2_states.push_back(c.gpr[R::a1]);
    }
    if (steps > kPhase1Steps) {
      phase2_points += 1;
      pattern_seen += peek64(0xa8000000) != kOld;
    }
  };
  const Result r = run(func_8801ee5c);
  watch = nullptr;
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(first_halfwords, (std::vector<u16>{0x5da9, 0x37d8, 0x105d}));
  EXPECT_EQ(peek16(0x8007fffe), 0x5a5a);
  // Phase 2 from the state phase 1 left; the state before the second doubleword is the first
  // pattern's complement.
  ASSERT_EQ(phase2_states.size(), 3u);
  EXPECT_EQ(phase2_states[0], 0x1f5edd1f2ull);
  EXPECT_EQ(phase2_states[2], 0xd816357870a36249ull);
  EXPECT_GT(phase2_points, 2u * 1024 * 1024);
  EXPECT_EQ(pattern_seen, 0u);
  EXPECT_EQ(peek64(0xa8000000), kOld);
  EXPECT_EQ(read_bytes(0x88001000, 256), sample);
  EXPECT_EQ(peek32(kStack - 8), kCaller);  // the frame's return address, tested and given back
  // The first doubleword beyond the 8 MiB RAM reads all ones: failure.
  EXPECT_EQ(reg(R::v1), 1u);
  ASSERT_EQ(calls_of(func_8801ef80).size(), 1u);
  EXPECT_EQ(calls_of(func_8801ef80)[0].reg(R::a0), kit::sx32(kRamTestFailText));
  EXPECT_EQ(console, Lines{"cursor 17 12"});
}

TEST_F(MemTest, TheReportScreenShowsItsTextOnBothPagesForOneSecond) {
  std::vector<std::string> order;
  stub(func_88020654, [&](Context& c) { order.push_back("clear " + hex(static_cast<u32>(c.gpr[R::v0]))); });
  stub(func_8801e104, [&](Context& c) { order.push_back("both pages " + text_at(static_cast<u32>(c.gpr[R::a0]))); });
  stub(func_880125d4, [&](Context&) { order.push_back("flush"); });
  text(kRamTestPassText, "RAM OK");
  set32(R::a0, kRamTestPassText);
  const Result r = run(func_8801ef80);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(order, (Lines{"clear 80030000", "clear 80058000", "both pages RAM OK", "flush"}));
  EXPECT_EQ(quiet.switch_reads, 25'000'000u);
  EXPECT_GE(r.cycles, 100'000'000u);
  EXPECT_LT(r.cycles, 100'000'000u + 40);
  EXPECT_EQ(reg(R::a0), 0u);
  EXPECT_EQ(reg32(R::at), kBoardRegBase);
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(MemTest, TheBurnInCountsPassedRunsAndSavesEveryFifthRun) {
  // The runs' verdicts, 0 passed.
  const std::vector<u64> verdicts = {0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1};
  std::vector<u32> passes_at_save;
  stub(func_8801ee5c, [&](Context& c) { c.gpr[R::v1] = verdicts[calls_of(func_8801ee5c).size() - 1]; });
  stub(func_88020d30, [&](Context&) { passes_at_save.push_back(peek32(kRamTestPasses)); });
  poke32(kRamTestPasses, 100);
  fire_everywhere();
  // Stopped from the loop's back-edge after twelve runs.
  watch = [&](Context&, u32 pc) {
    if (pc == 0x8801ee1c && calls_of(func_8801ee5c).size() == verdicts.size()) throw LoadStateRequest{};
  };
  EXPECT_THROW(run(func_8801ee18), LoadStateRequest);
  watch = nullptr;
  EXPECT_EQ(calls_of(func_8801ee5c).size(), 12u);
  EXPECT_EQ(passes_at_save, (std::vector<u32>{103, 106}));
  EXPECT_EQ(peek32(kRamTestPasses), 106u);
  EXPECT_EQ(reg32(R::t3), 3u);
}

TEST_F(MemTest, TheTestSwitchNoticeShowsOnlyWhileTheSwitchIsOn) {
  std::vector<std::string> order;
  stub(func_88003e08, [&](Context& c) { order.push_back("sound " + std::to_string(c.gpr[R::a0])); });
  stub(func_88020654, [&](Context& c) { order.push_back("clear " + hex(static_cast<u32>(c.gpr[R::v0]))); });
  stub(func_8801e104, [&](Context& c) { order.push_back("both pages " + hex(static_cast<u32>(c.gpr[R::a0]))); });
  stub(func_880125d4, [&](Context&) { order.push_back("flush"); });
  // Switch off (all ones): only the frame.
  Result r = run(func_8801f1c4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(console.empty());
  EXPECT_EQ(reg(R::a0), 0x8000u);
  EXPECT_EQ(quiet.switch_reads, 1u);
  // Switch on.
  quiet.value = ~u64{0x8000};
  r = run(func_8801f1c4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(order, (Lines{"sound 1402", "clear 80030000", "clear 80058000", "both pages 880360fb", "flush"}));
  EXPECT_EQ(console, (Lines{"cursor 2 10", "colours 1f ffff"}));
  EXPECT_EQ(quiet.switch_reads, 1u + 1 + 5'000'000);
  EXPECT_GE(r.cycles, 20'000'000u);
  EXPECT_EQ(reg(R::a0), 0u);
}

}  // namespace
