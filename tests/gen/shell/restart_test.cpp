// The routines that end or steer a shell loop: the test-switch and restart checks with a board
// that answers the switch word, the periodic audit save with a recorder for the save, the start
// of a demonstration fight from a pair table in guest memory, and the end of a completed ladder.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/kernel/support.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_restart_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x8802b300;
constexpr u32 kRunningTime = kAudits + 0x34;

class ShellRestart : public GuestTest {
 protected:
  void SetUp() override {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
};

TEST_F(ShellRestart, TestSwitchCheckRecordsThePressAndRestartsWhileARequestIsSet) {
  struct Case {
    u32 switches;
    u32 request;
    u32 request_after;
    bool restart;
    u32 a0;
  };
  // Bit 15 of the switch word is 0 while the switch is pressed. A press stores 1 over the request
  // already there, so 0x80000000 becomes 1. Without a press a request of 5 stays 5 and still
  // restarts. a0 comes back as the switch word masked with 0x8000.
  const Case cases[] = {
      {0xffffffff, 0, 0, false, 0x8000}, {0xffff7fff, 0, 1, true, 0},     {0x00007fff, 0, 1, true, 0},
      {0x00008000, 0, 0, false, 0x8000}, {0xffffffff, 5, 5, true, 0x8000}, {0xffff7fff, 0x80000000, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "switches " << c.switches << " request " << c.request);
    ctx.continuation = nullptr;
    poke32(kTestModeRequest, c.request);
    board.reply(kRegDipSwitches, c.switches);
    const Result r = run(func_8802c580);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kTestModeRequest), c.request_after);
    EXPECT_EQ(reg(R::a0), c.a0);
    EXPECT_EQ(reg(R::v1), kit::sx32(c.request_after));
    EXPECT_EQ(r.continuation, c.restart ? &func_88000294 : nullptr);
    // A restart leaves through the continuation and not through ra, so the return address is
    // compared just for the cases without one.
    if (!c.restart) { EXPECT_EQ(r.returned_to, kCaller); }
    ASSERT_EQ(r.accesses.size(), 1u);
    EXPECT_EQ(r.accesses[0].address, board_map::kRegDipSwitches);
    EXPECT_EQ(r.accesses[0].size, 4);
  }
}

TEST_F(ShellRestart, RestartCheckRestartsOnTheRequest) {
  // 0xffffffff shows that the check is for nonzero and not for 1 or a positive number.
  for (const u32 request : {0u, 1u, 0xffffffffu}) {
    ctx.continuation = nullptr;
    poke32(kSoundStatusFlag, request);
    const Result r = run(func_8802c5c0);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg(R::v1), kit::sx32(request));
    EXPECT_EQ(r.continuation, request != 0 ? &func_88000294 : nullptr);
    if (request == 0) { EXPECT_EQ(r.returned_to, kCaller); }
    EXPECT_TRUE(r.accesses.empty());
  }
}

// A shell loop's frame: it calls the restart check and returns.
VT_ROUTINE(shell_loop, 0x80003400, 0x80003410) {
  // Each jump is followed by its delay slot, a nop here, so the two jumps fill the 16 bytes from
  // 0x80003400 to 0x80003410 and the call comes back at 0x80003408.
  VT_BEGIN
  VT_JAL(80003400, func_8802c5c0, nop())
  VT_JR_RA(80003408, nop())
  VT_END
}
void t_shell_loop(Context& ctx) { kit::enter<shell_loop>(ctx, 0x80003400, &t_shell_loop); }

TEST_F(ShellRestart, ARestartFromALoopsCheckAbandonsTheLoop) {
  // The restart entry is reached with the loop's host frame below it; it runs afresh at the root,
  // and the restarted shell (a recorder) runs the loop again.
  std::vector<u32> depths;
  stub(func_8802aa24, [&](Context& c) {
    // The depth is taken relative to the root. If a restart nested inside the loop's frame, the
    // figure would grow from pass to pass; three zeros show that the host stack was unwound each
    // time.
    depths.push_back(c.depth - c.root_depth);
    // The recorder asks for the loop again on its first two calls. The third sets no continuation,
    // which lets the run end.
    if (depths.size() < 3) c.continuation = &t_shell_loop;
  });
  poke32(kSoundStatusFlag, 1);
  kernel_test::run_from_root(ctx, t_shell_loop);
  EXPECT_EQ(depths, (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(ctx.depth, ctx.root_depth);
}

TEST_F(ShellRestart, PeriodicAuditSaveFiresEveryThreeHundredSinceTheMark) {
  struct Case {
    u32 counter;
    u32 mark;
    bool save;
  };
  // The difference is taken in 32 bits and read as signed, and 300 or more saves. 0x7fffff00 -
  // 0x80000100 wraps to -512 and does not save; the reverse gives 512 and does.
  const Case cases[] = {{1299, 1000, false}, {1300, 1000, true}, {1301, 1000, true}, {100, 1000, false},
                        {0x7fffff00, 0x80000100, false}, {0, 0x80000000, false},  // negative differences
                        {0x80000100, 0x7fffff00, true},  // across the sign: a difference of 512
                        {300, 0, true}, {5000, 0, true}};  // the first call after power-on
  stub(func_88020d30);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "counter " << c.counter << " mark " << c.mark);
    const std::size_t saves = calls_of(func_88020d30).size();
    poke32(kRunningTime, c.counter);
    poke32(kAuditSaveMark, c.mark);
    set32(R::ra, kCaller);
    const Result r = run(func_8802c5e0);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(calls_of(func_88020d30).size() - saves, c.save ? 1u : 0u);
    // The new mark is the counter itself and not the old mark plus 300, so a save at 1301 puts the
    // next one at 1601.
    EXPECT_EQ(peek32(kAuditSaveMark), c.save ? c.counter : c.mark);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::ra), kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  // The mark is stored before the save runs.
  stub(func_88020d30, [this](Context&) { EXPECT_EQ(peek32(kAuditSaveMark), 2000u); });
  poke32(kRunningTime, 2000);
  poke32(kAuditSaveMark, 0);
  run(func_8802c5e0);
}

TEST_F(ShellRestart, DemonstrationStartUsesTheNextPairAndStartsAComputerFight) {
  constexpr u32 kPairs = kDemoPairTable + 1;
  const auto start = [this](u8 count, u8 index) {
    poke8(kDemoPairTable, count);
    // Three pairs of signed bytes follow the count: (3, 7), (-3, 12) and (5, -128). 3 becomes
    // 0x10000003, while -3 is 0xfffffffd and already has the ORed bit set.
    write_bytes(kPairs, {3, 7, 0xfd, 12, 5, 0x80});
    poke8(kDemoPairIndex, index);
    for (const u32 word : {kLadderPosition, kDemoFightTimer, kPlayer1Control, kPlayer2Control}) {
      // These words start with a value the routine is not expected to store, so one it fails to
      // write is noticed. kSoundDisable and kRandomModeOnly start at 0 for the same reason, as
      // they must end at 1.
      poke32(word, 0xeeeeeeee);
    }
    for (const u32 byte : {kShellPictureLoaded, kPlayerFightFlag}) poke8(byte, 0xee);
    poke8(kSoundDisable, 0);
    poke8(kRandomModeOnly, 0);
    ctx.continuation = nullptr;
    return run(func_8802ba30);
  };
  struct Case {
    u8 count, index;
    u32 p1, p2;
    u8 next;
  };
  // The index goes up by one and returns to 0 on reaching the count: with count 3, index 2 gives
  // 0. A count of 0 still starts a fight with pair 0 and leaves the index at 0.
  const Case cases[] = {
      {3, 0, 0x10000003, 0x10000007, 1},
      {3, 1, 0xfffffffd, 0x1000000c, 2},  // a negative id is sign-extended before the OR
      {3, 2, 0x10000005, 0xffffff80, 0},
      {1, 0, 0x10000003, 0x10000007, 0},
      {0, 0, 0x10000003, 0x10000007, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << int{c.count} << " index " << int{c.index});
    const Result r = start(c.count, c.index);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.continuation, &func_88000398);
    EXPECT_EQ(peek32(kPlayer1Control), c.p1);
    EXPECT_EQ(peek32(kPlayer2Control), c.p2);
    EXPECT_EQ(peek8(kDemoPairIndex), c.next);
    EXPECT_EQ(peek32(kLadderPosition), 9u);
    EXPECT_EQ(peek32(kDemoFightTimer), 1200u);
    EXPECT_EQ(peek8(kShellPictureLoaded), 0);
    EXPECT_EQ(peek8(kPlayerFightFlag), 0);
    EXPECT_EQ(peek8(kSoundDisable), 1);
    EXPECT_EQ(peek8(kRandomModeOnly), 1);
  }
  // Successive demonstrations with count 3: pairs 0, 1, 2, 0.
  poke8(kDemoPairIndex, 0);
  std::vector<u32> firsts;
  for (int i = 0; i < 4; ++i) {
    // start() writes the index itself, so the value left by the fight before is passed back in to
    // continue the sequence.
    start(3, peek8(kDemoPairIndex));
    firsts.push_back(peek32(kPlayer1Control));
  }
  EXPECT_EQ(firsts, (std::vector<u32>{0x10000003, 0xfffffffd, 0x10000005, 0x10000003}));
}

TEST_F(ShellRestart, LadderCompletionCountsSavesClearsAndRestarts) {
  poke32(kAudits + 0x50, 4);
  // One more takes this counter to 0 in 32 bits; it does not stop at the top.
  poke32(kAudits + 0x0c, 0xffffffff);
  for (const u32 block : {kPlayerShellBlocks, kPlayer2ShellBlock}) poke16(block + kShellPlayerJoined, 1);
  for (const u32 word : {kLadderPosition, kShellPictureOff, kAfterFightChoice}) poke32(word, 0x11111111);
  poke16(kSelectRequest, 1);
  poke8(kPlayerFightFlag, 1);
  poke8(kPanelOpeningFlag, 1);
  // The neighbouring byte must keep its 0x66, so the flag has to be cleared with a one-byte store.
  poke8(kPanelOpeningFlag + 1, 0x66);
  stub(func_88020d30, [this](Context&) {
    // The audits are counted before they are saved.
    EXPECT_EQ(peek32(kAudits + 0x50), 5u);
    EXPECT_EQ(peek32(kAudits + 0x0c), 0u);
  });
  const Result r = run(func_8802be1c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(calls_of(func_88020d30).size(), 1u);
  EXPECT_EQ(r.continuation, &func_88000294);
  for (const u32 block : {kPlayerShellBlocks, kPlayer2ShellBlock}) EXPECT_EQ(peek16(block + kShellPlayerJoined), 0);
  for (const u32 word : {kLadderPosition, kShellPictureOff, kAfterFightChoice}) EXPECT_EQ(peek32(word), 0u);
  EXPECT_EQ(peek16(kSelectRequest), 0);
  EXPECT_EQ(peek8(kPlayerFightFlag), 0);
  EXPECT_EQ(peek8(kPanelOpeningFlag), 0);
  EXPECT_EQ(peek8(kPanelOpeningFlag + 1), 0x66);
}

}  // namespace
