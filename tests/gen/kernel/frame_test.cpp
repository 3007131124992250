// The frame loop of a fight: page choice and input history at the loop top, the distance and
// freeze steps, the order of the frame's calls (drawn and catch-up), the camera and projection
// of the frame body in the 2-D modes, mode 5 and mode 6, the frame end, the shake step and the
// per-frame update. Every callee outside these routines is a recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "board/registers.h"
#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"

namespace kernel_frame_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// The tests talk to the guest through fixed addresses: they write these words before a run and
// read them back after it, so a routine that keeps a value in a host variable without storing it
// fails here. kStack is the stack pointer that the loop top loads, whatever sp held before.
constexpr u32 kStack = 0x88087258;
constexpr u32 kDrawPageBit = 0x88086200;
constexpr u32 kDrawPage = 0x88040dc8;
constexpr u32 kFrameStart = 0x88089f08;
constexpr u32 kGameMode = 0x88086238;
// Records lie 256 bytes apart, so record n is at kRecord0 + 256 * n. The tests use byte +0 as the
// sign that a record is projected, +4, +8 and +12 as x, depth and height, and +104, +108 and +112
// as the screen position and scale written back.
constexpr u32 kRecord0 = 0x8808bc00;
constexpr u32 kRecord1 = 0x8808bd00;
constexpr u32 kSelect = 0x880341f0;
constexpr u32 kCameraX = 0x880861c0;
constexpr u32 kCameraHeight = 0x880861c4;
constexpr u32 kCameraDepth = 0x880861c8;
constexpr u32 kViewDistance = 0x880861cc;
constexpr u32 kViewAngle = 0x880861d4;
constexpr u32 kPointCount = 0x880861f0;
constexpr u32 kScrollTarget = 0x880884ec;
constexpr u32 kCameraXOffset = 0x88088568;
// A table of words indexed by game mode, so the limit of mode 3 is at +12. A limit is compared
// with the midpoint of the fighters shifted right by 8.
constexpr u32 kScrollLimits = 0x8800e450;
constexpr u32 kDisplayFlag = 0x8808622c;
constexpr u32 kFrameCounter = 0x8808726c;
constexpr u32 kDistanceResult = 0x88087b54;
constexpr u32 kFighterDistance = 0x880861f4;
constexpr u32 kDirectionX = 0x88087b4c;
constexpr u32 kDirectionY = 0x88087b50;

// Searches the function table from the start, since a host function pointer does not carry its
// guest address. A function that is not in the table gives 0, which would then show up as 0 in
// `order`.
u32 pc_of(GuestFn fn) {
  for (std::size_t i = 0; i < kFunctionTableSize; ++i) {
    if (kFunctionTable[i].fn == fn) return kFunctionTable[i].guest_pc;
  }
  return 0;
}

// Guest floats are written and compared as raw words, so an expected value must match bit for bit,
// sign of zero included.
u32 bits(float value) { return std::bit_cast<u32>(value); }

// Fixture for running one guest routine with its callees replaced. `order` shows the sequence
// across different callees, while calls_of keeps the registers of each call of one callee. Both go
// on growing over several runs in a test, so tests that loop clear `order` and look at the last
// calls or at the change in size.
class FrameLoop : public GuestTest {
 protected:
  std::vector<u32> order;  // guest pcs of the recorders, in call order

  // Recorders that log their call order (and run `effect`).
  void record(GuestFn fn, std::function<void(Context&)> effect = {}) {
    // The stub keeps its own copy of `effect`, since it runs long after record has returned.
    // Recording a function a second time replaces the first recorder, which is how tests add an
    // effect after prepare_body without logging the call twice.
    stub(fn, [this, fn, effect](Context& c) {
      order.push_back(pc_of(fn));
      if (effect) effect(c);
    });
  }
  void record_all(std::initializer_list<GuestFn> fns) {
    for (GuestFn fn : fns) record(fn);
  }

  // A frame body run of game mode `mode`: every callee a recorder, records 0 and 1 projected,
  // the vertical blank up, and a frame start long enough ago for no catch-up step.
  void prepare_body(u8 mode) {
    // The freeze step func_88000964, the input step func_880008b8 and the update func_88001434 are
    // replaced here too, although they have tests of their own. A frame body test therefore sees
    // that they are called, but none of their effects on memory.
    record_all({func_88000964, func_8800d4cc, func_88019f44, func_8800d390, func_88005880, func_8800d064,
                func_88008cbc, func_8800ce30, func_8800ce90, func_880017e4, func_88001434, func_880008b8,
                func_8800c020, func_88002038});
    poke8(kGameMode, mode);
    poke8(kRecord0, 1);
    poke8(kRecord1, 1);
    poke8(kSelect + 1, 1);
    // The factor that turns record coordinates into view points. At 1.0 the points equal the
    // coordinates, and tests of the projection set another one.
    poke32(0x880354f8, bits(1.0f));
    // The largest positive limit, so the midpoint is not cut off at the top unless a test sets a
    // lower limit.
    poke32(kScrollLimits + 4 * mode, 0x7fffffff);
    poke32(0x88087298, 0x10000);
    // 0x400 is bit 10 of Cause, the line the frame end polls. With it already up, the poll ends at
    // its first read.
    board.lines = 0x400;
    // The elapsed time is an unsigned difference, so a start of 0xffc00000 lies 0x400000 ticks
    // before Count 0. That is above the catch-up limit of 0xcf000 for the small Counts the tests
    // start from.
    poke32(kFrameStart, 0u - 0x400000);
    set32(R::sp, kStack - 16);
    // A finished frame leaves the loop top here, so it is cleared before a further run in the same
    // test.
    ctx.continuation = nullptr;
  }
};

// ---- Loop top and input step --------------------------------------------------------------

TEST_F(FrameLoop, LoopTopShowsOnePageWhileTheOtherIsDrawnAndReloadsTheStack) {
  // The video register must be the first device access, so the page shown changes before anything
  // else happens. The callees are recorders, and the last one is called with ra already pointing
  // at the frame body, which is where the run continues.
  struct Case {
    u8 bit;
    u8 video;
    u32 page;
  };
  // The low bit of the page byte picks the page to draw: even gives 0x80030000, odd gives
  // 0x80058000. The video value is the byte with its low bit flipped, shifted left by 2, so the
  // other page is shown: 2 becomes 3 and then 12, and 3 becomes 2 and then 8.
  const Case cases[] = {{0, 4, 0x80030000}, {1, 0, 0x80058000}, {2, 12, 0x80030000}, {3, 8, 0x80058000}};
  record_all({func_88008234, func_8801a1e8, func_88002038});
  for (const Case& c : cases) {
    poke8(kDrawPageBit, c.bit);
    // A stack pointer far from kStack, so that the check below can tell a reload from a value that
    // was merely kept.
    set32(R::sp, 0x88001000);
    ctx.continuation = nullptr;
    ctx.cycles = 5000;
    const Result r = run(func_880007e8);
    ASSERT_FALSE(r.fault) << std::hex << r.fault->pc << " " << r.fault->address << " " << int(r.fault->kind);
    EXPECT_EQ(r.continuation, &func_880009a4) << "bit " << int(c.bit);
    ASSERT_FALSE(r.accesses.empty());
    EXPECT_EQ(r.accesses[0].kind, 'w');
    EXPECT_EQ(r.accesses[0].address, board_map::kRegInput0Video);
    EXPECT_EQ(r.accesses[0].size, 1);
    EXPECT_EQ(r.accesses[0].value, c.video) << "bit " << int(c.bit);
    EXPECT_EQ(peek32(kDrawPage), c.page) << "bit " << int(c.bit);
    // Count as the routine's first instruction reads it.
    EXPECT_EQ(peek32(kFrameStart), 5001u / 2);
    const Call& machine = calls_of(func_88002038).back();
    EXPECT_EQ(static_cast<u32>(machine.reg(R::ra)), 0x880009a4u);
    EXPECT_EQ(static_cast<u32>(machine.reg(R::sp)), kStack);
    EXPECT_EQ(static_cast<u32>(machine.reg(R::v1)), 5001u / 2);
  }
}

// The guest loop has no end, so the update stub stops it with a fault on its 400th call. An equal
// host depth at each call shows that going from frame to frame is not a nested host call. The 400
// are updates, not frames, because a catch-up step calls the same routine.
TEST_F(FrameLoop, FramesFollowOneAnotherWithoutGrowingTheHostStack) {
  prepare_body(0);
  record_all({func_88008234, func_8801a1e8});
  std::vector<u32> depths;
  stub(func_88001434, [&depths](Context& c) {
    depths.push_back(c.depth);
    if (depths.size() == 400) raise_fault(c, Fault::Break, 0x88001434, 0);
  });
  EXPECT_THROW(run_guest(ctx, func_880007e8), GuestFault);
  ASSERT_EQ(depths.size(), 400u);
  EXPECT_EQ(std::count(depths.begin(), depths.end(), depths[0]), 400);
  // The depth must be back at 0 even though the run was left by an exception.
  EXPECT_EQ(ctx.depth, 0u);
  // Reached with host frames below it, the loop top asks the run to unwind to its root.
  ctx.depth = 3;
  ctx.root_depth = 0;
  const Result r = run(func_880007e8);
  EXPECT_EQ(r.stack_reset, std::optional<GuestFn>{&func_880007e8});
  // Put back by hand, because the depth of 3 was set by the test and not by a call that would undo
  // it.
  ctx.depth = 0;
}

// The index at 0x88087ae8 is a byte offset that grows by 4 and wraps at 1024, giving 256 words per
// ring. The wrap matters: ring 2 starts right behind ring 1 and ends right where the index is
// stored, so a write at offset 1024 would hit the first entry of ring 2 and the index itself.
TEST_F(FrameLoop, InputStepAppendsBothPlayersToTheHistoryRingsAndWraps) {
  record_all({func_88008234, func_8801a1e8});
  struct Case {
    u32 index;
    u32 next;
  };
  for (const Case c : {Case{0, 4}, Case{512, 516}, Case{1020, 0}}) {
    // The input words depend on the index, so an entry left over from an earlier case cannot pass
    // for the new one.
    poke32(0x88087280, 0x00100021 + c.index);
    poke32(0x88087284, 0x00020040 + c.index);
    poke32(0x88087ae8, c.index);
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
    set32(R::v1, 0x5555);
    const Result r = run(func_880008b8);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(0x880872e8 + c.index), 0x00100021 + c.index);
    EXPECT_EQ(peek32(0x880876e8 + c.index), 0x00020040 + c.index);
    EXPECT_EQ(peek32(0x88087ae8), c.next);
    EXPECT_EQ(r.returned_to, 0x88001234u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::v1), 0x5555u);
  }
  // Entry 1020 of ring 1 is the word just below ring 2.
  EXPECT_EQ(peek32(0x880876e4), 0x00100021u + 1020);
}

// A nonzero byte at 0x8808f5f3 or 0x8808f5f7 makes player 1 or player 2 computer-driven; 1 and 2
// both count. The return addresses tell the two call sites apart, and the player number is passed
// in v1 as 0 or 1.
TEST_F(FrameLoop, ComputerOpponentRunsForPlayerOneThenPlayerTwoBeforeTheHistoryIsWritten) {
  record(func_88008234);
  record(func_8801a1e8);
  record(func_8800ebac, [](Context& c) {
    // The opponent writes the player's input word, and clobbers v1.
    const u32 player = static_cast<u32>(c.gpr[R::v1]);
    // Offset 0x87280 is guest address 0x88087280, the input word of player 1, with player 2 four
    // bytes on. Finding these values in the rings later proves that the history is written after
    // the opponent has run.
    write_le<u32>(c.dram.data() + 0x87280 + 4 * player, 0xc0de0000 + player);
    // Spoiling v1 shows that the routine sets the player number afresh for the second call, and
    // that it gives its caller back the v1 it came with.
    c.gpr[R::v1] = 0x77;
  });
  poke8(0x8808f5f3, 1);
  poke8(0x8808f5f7, 2);
  poke32(0x88087ae8, 8);
  set32(R::sp, kStack);
  set32(R::ra, 0x88001234);
  set32(R::v1, 0x9999);
  const Result r = run(func_880008b8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(order, (std::vector<u32>{0x88008234, 0x8801a1e8, 0x8800ebac, 0x8800ebac}));
  const auto& opponent = calls_of(func_8800ebac);
  ASSERT_EQ(opponent.size(), 2u);
  EXPECT_EQ(opponent[0].reg(R::v1), 0u);
  EXPECT_EQ(static_cast<u32>(opponent[0].reg(R::ra)), 0x88000900u);
  EXPECT_EQ(opponent[1].reg(R::v1), 1u);
  EXPECT_EQ(static_cast<u32>(opponent[1].reg(R::ra)), 0x88000918u);
  EXPECT_EQ(peek32(0x880872e8 + 8), 0xc0de0000u);
  EXPECT_EQ(peek32(0x880876e8 + 8), 0xc0de0001u);
  EXPECT_EQ(reg32(R::v1), 0x9999u);
  EXPECT_EQ(reg32(R::sp), kStack);

  // Only player 2 computer-driven.
  order.clear();
  poke8(0x8808f5f3, 0);
  run(func_880008b8);
  EXPECT_EQ(order, (std::vector<u32>{0x88008234, 0x8801a1e8, 0x8800ebac}));
  EXPECT_EQ(calls_of(func_8800ebac).back().reg(R::v1), 1u);
}

// The callee returns the distance in f0 and the direction in f1 and f2, and a distance of 0 means
// too close. The result word is then still stored as 0, while the fighter distance and direction
// keep their old values, so later steps do not work with a direction that has no meaning. With
// 1500 all four words are replaced.
TEST_F(FrameLoop, DistanceStepKeepsTheOldDistanceAndDirectionWhenTheFightersAreTooClose) {
  u32 distance = 0;
  stub(func_8801a1e8, [&distance](Context& c) {
    c.fpr[0] = distance;
    c.fpr[1] = 0xfffffff0;
    c.fpr[2] = 0x25;
  });
  write_words(kRecord0 + 4, {100, 200});
  write_words(kRecord1 + 4, {0xfffffc00, 300});
  poke32(kFighterDistance, 0x1111);
  write_words(kDirectionX, {0x2222, 0x3333});
  poke32(kDistanceResult, 0x4444);
  set32(R::sp, kStack);
  set32(R::ra, 0x88001234);
  run(func_88000854);
  const Call& call = calls_of(func_8801a1e8).back();
  EXPECT_EQ(call.reg(R::v0), 100u);
  EXPECT_EQ(call.reg(R::v1), 200u);
  // The position is loaded with its sign, so the word 0xfffffc00 (-1024) fills the whole 64-bit
  // register.
  EXPECT_EQ(call.reg(R::a0), 0xfffffffffffffc00u);
  EXPECT_EQ(call.reg(R::a1), 300u);
  EXPECT_EQ(peek32(kDistanceResult), 0u);
  EXPECT_EQ(peek32(kFighterDistance), 0x1111u);
  EXPECT_EQ(peek32(kDirectionX), 0x2222u);
  EXPECT_EQ(peek32(kDirectionY), 0x3333u);
  EXPECT_EQ(reg32(R::sp), kStack);

  distance = 1500;
  run(func_88000854);
  EXPECT_EQ(peek32(kDistanceResult), 1500u);
  EXPECT_EQ(peek32(kFighterDistance), 1500u);
  EXPECT_EQ(peek32(kDirectionX), 0xfffffff0u);
  EXPECT_EQ(peek32(kDirectionY), 0x25u);
}

// A nonzero request replaces the running counter, even a larger or smaller one, and the same call
// already counts it down: request 7 over counter 2 leaves 6. A counter of 0 stays at 0 instead of
// wrapping to 255. The request is cleared so that it is loaded once, and t0 comes back unchanged.
TEST_F(FrameLoop, FreezeCountdownLoadsARequestAndCountsDown) {
  struct Case {
    u8 request;
    u8 counter;
    u8 counter_after;
  };
  const Case cases[] = {{3, 0, 2}, {0, 5, 4}, {0, 0, 0}, {7, 2, 6}, {1, 0, 0}};
  for (const Case& c : cases) {
    poke8(0x88087aed, c.request);
    poke8(0x88087aec, c.counter);
    set32(R::ra, 0x88001234);
    set(R::t0, 0x1234);
    const Result r = run(func_88000964);
    EXPECT_EQ(peek8(0x88087aec), c.counter_after) << int(c.request) << ", " << int(c.counter);
    EXPECT_EQ(peek8(0x88087aed), 0);
    EXPECT_EQ(r.returned_to, 0x88001234u);
    EXPECT_EQ(reg(R::t0), 0x1234u);
  }
}

// ---- Order of a frame ---------------------------------------------------------------------

TEST_F(FrameLoop, DrawnFrameCallsTheOtherModulesInOrderAndContinuesAtTheLoopTop) {
  prepare_body(0);
  std::vector<u8> flag_at_update;
  // The flag is sampled during the call, because that is when the update reads it. It was set to 1
  // beforehand, so a 0 here shows that the frame body clears it first.
  record(func_88001434, [&](Context& c) { flag_at_update.push_back(test::guest_read<u8>(c, kDisplayFlag)); });
  u16 count_in_transform = 0;
  // The point count is read inside the transform, since the frame body lends it the number of
  // record and effect points and afterwards puts the old count back: 2 during the call, 45 after
  // it.
  record(func_88019f44, [&](Context& c) { count_in_transform = read_le<u16>(c.dram.data() + 0x861f0); });
  poke16(kPointCount, 45);
  poke8(kDrawPageBit, 1);
  poke8(kDisplayFlag, 1);
  poke8(0x88088523, 0x5a);
  const Result r = run(func_880009a4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(order, (std::vector<u32>{0x88000964, 0x8800d4cc, 0x88019f44, 0x8800d390, 0x8800d064, 0x88008cbc,
                                     0x8800ce30, 0x8800ce90, 0x880017e4, 0x88001434}));
  EXPECT_EQ(r.continuation, &func_880007e8);
  EXPECT_EQ(flag_at_update, (std::vector<u8>{0}));
  const Call& transform = calls_of(func_88019f44).back();
  EXPECT_EQ(static_cast<u32>(transform.reg(R::a0)), 0x88084c00u);
  EXPECT_EQ(static_cast<u32>(transform.reg(R::a1)), 0x880856e0u);
  EXPECT_EQ(static_cast<u32>(transform.reg(R::a2)), 0x880861c0u);
  EXPECT_EQ(count_in_transform, 2);  // the two fighters
  EXPECT_EQ(peek16(kPointCount), 45);
  EXPECT_EQ(static_cast<u32>(calls_of(func_8800d4cc).back().reg(R::ra)), 0x880010f8u);
  EXPECT_EQ(static_cast<u32>(transform.reg(R::ra)), 0x88001124u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_8800d064).back().reg(R::ra)), 0x880012b0u);
  // The background gets 0x80058000, the page that belongs to page byte 1, while the byte reads 0
  // after the run. The toggle concerns the next frame and must not move the drawing of this one.
  const Call& background = calls_of(func_8800ce30).back();
  EXPECT_EQ(static_cast<u32>(background.reg(R::v0)), 0x80058000u);
  EXPECT_EQ(static_cast<u32>(background.reg(R::v1)), 0x80058000u);
  // The page toggle and the flash flag of the match flow.
  EXPECT_EQ(peek8(kDrawPageBit), 0);
  EXPECT_EQ(peek8(0x8808623d), 0x5a);
}

// A frame that finishes early runs a second, undrawn game step before it returns to the loop top.
// Its calls are not a copy of the first step: it reads input first, and func_88008cbc comes before
// func_8800d064 instead of after it. The page byte still flips once, from 2 to 3, since one
// picture was drawn.
TEST_F(FrameLoop, ShortFrameAddsACatchUpStepWithTheDisplayFlagSet) {
  prepare_body(6);
  std::vector<u8> flag_at_update;
  record(func_88001434, [&](Context& c) { flag_at_update.push_back(test::guest_read<u8>(c, kDisplayFlag)); });
  poke8(kDrawPageBit, 2);
  ctx.cycles = 10'000;
  poke32(kFrameStart, 5000);  // a few thousand ticks ago
  const Result r = run(func_880009a4);
  ASSERT_FALSE(r.fault);
  // Mode 6: no display pass from the frame body; then the catch-up step.
  EXPECT_EQ(order, (std::vector<u32>{0x88000964, 0x8800d4cc, 0x88019f44, 0x8800d390, 0x8800d064, 0x88008cbc,
                                     0x8800ce30, 0x8800ce90, 0x88001434, 0x880008b8, 0x8800c020, 0x88002038,
                                     0x88000964, 0x88008cbc, 0x8800d064, 0x88001434}));
  // The flag of 1 in the second update makes func_88001434 leave out its last two calls, as its
  // own test shows.
  EXPECT_EQ(flag_at_update, (std::vector<u8>{0, 1}));
  EXPECT_EQ(static_cast<u32>(calls_of(func_8800d064).back().reg(R::ra)), 0x880013f0u);
  EXPECT_EQ(r.continuation, &func_880007e8);
  EXPECT_EQ(peek8(kDrawPageBit), 3);
  // The delay loop alone is 89,999 steps of three instructions.
  EXPECT_GT(calls_of(func_880008b8).back().cycles, calls_of(func_88001434).front().cycles + 269'997);
}

// The limit is strict: 0xcf000 elapsed ticks give no extra step and 0xcefff give one. To hit it
// exactly, a first run with a long elapsed time learns the Count at which the body reads the
// clock, and the later runs set the frame start back from that value.
TEST_F(FrameLoop, CatchUpStepRunsBelowExactly0xcf000CountTicks) {
  prepare_body(5);
  ctx.cycles = 10'000'000;
  // The time of the drawn update is left in t1; a probe run finds the Count of the read.
  poke32(kFrameStart, 0);
  run(func_880009a4);
  ASSERT_TRUE(calls_of(func_880008b8).empty());
  const u32 count_at_read = reg32(R::t1);
  for (const u32 elapsed : {0xcf000u, 0xcefffu}) {
    // Same starting cycle and page byte in both runs, so that the path to the clock read costs the
    // same and count_at_read still holds.
    ctx.cycles = 10'000'000;
    poke32(kFrameStart, count_at_read - elapsed);
    poke8(kDrawPageBit, 0);
    ctx.continuation = nullptr;
    const std::size_t before = calls_of(func_880008b8).size();
    run(func_880009a4);
    // The call log is not reset between runs, so the change in its size is what counts.
    EXPECT_EQ(calls_of(func_880008b8).size() - before, elapsed == 0xcefff ? 1u : 0u) << std::hex << elapsed;
  }
}

// The count of exactly four shows that the loop reads Cause again on each turn and stops at the
// first read with the bit set.
TEST_F(FrameLoop, FrameEndPollsCauseUntilTheVerticalBlankLineIsUp) {
  // A board whose vertical-blank line comes up at the fourth read of Cause.
  struct LateBlank : RecordingBoard {
    int reads = 0;
    u32 interrupt_lines(Context&) override { return ++reads >= 4 ? 0x400 : 0; }
  } late;
  prepare_body(0);
  ctx.io = &late;
  const Result r = run(func_880009a4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(late.reads, 4);
  EXPECT_EQ(r.continuation, &func_880007e8);
  ctx.io = &board;
}

// The harness may jump over turns of a polling loop that cannot change anything. The frame is run
// both ways from the same start, and the jump must not alter the result, the call order or the
// moment the loop ends.
TEST_F(FrameLoop, FrameEndPollGivesTheSameRunSpinningOrSkipping) {
  // A board whose vertical-blank line rises at a given cycle, with an event every 100,000 cycles.
  struct RisingLine : RecordingBoard {
    u64 rise = 0;
    u32 interrupt_lines(Context& c) override { return c.cycles >= rise ? 0x400 : 0; }
    // Tells how long the line keeps its present level: until the rise, and after it for good. A
    // jump may not go past that cycle, or it would miss the edge.
    u64 lines_steady_until(Context&, u64 cycle) override { return cycle < rise ? rise : ~u64{0}; }
  } rising;
  rising.every = 100'000;
  constexpr u64 kStart = 10'000'000;
  // A rise at the start needs no waiting, the five neighbouring cycles from 3000 to 3004 meet the
  // polling loop at different points of its turn, and the last value makes the wait run across
  // several board events.
  for (const u64 rise : {kStart, kStart + 3000, kStart + 3001, kStart + 3002, kStart + 3003, kStart + 3004,
                         kStart + 350'017}) {
    SCOPED_TRACE(rise);
    std::vector<u32> first_order;
    int way = 0;
    const Result r = expect_idle_turns_unseen(
        [&] {
          // The setup runs before each way, so at the second call `order` still holds the calls of
          // the first one, which are saved before being cleared.
          if (way++ > 0) first_order = order;
          order.clear();
          ctx = Context{};
          prepare_body(0);
          ctx.io = &rising;
          rising.rise = rise;
          rising.next = kStart + 50'000;
          ctx.cycles = kStart;
          schedule(ctx);
        },
        func_880009a4);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(first_order, order);
    EXPECT_EQ(r.continuation, &func_880007e8);
    EXPECT_GE(ctx.cycles, rise);
  }
  ctx.io = &board;
}

// ---- Frame end: right edge ----------------------------------------------------------------

TEST_F(FrameLoop, RightEdgeOfTheDrawnPageIsClearedExceptInModesFiveAndSix) {
  for (const u8 mode : {0, 5, 6, 12}) {
    prepare_body(mode);
    poke8(kDrawPageBit, 1);
    for (u32 offset = 0; offset < 153600; offset += 8) poke64(0x80058000 + offset, ~u64{0});
    poke64(0x80030000 + 632, ~u64{0});
    const Result r = run(func_880009a4);
    ASSERT_FALSE(r.fault) << std::hex << r.fault->pc << " " << r.fault->address;
    const bool cleared = mode != 5 && mode != 6;
    for (const u32 row : {0u, 1u, 239u}) {
      const u32 line = 0x80058000 + 640 * row;
      for (u32 pixel = 313; pixel < 320; ++pixel) {
        EXPECT_EQ(peek16(line + 2 * pixel), cleared ? 0 : 0xffff) << "mode " << int(mode) << " row " << row;
      }
      EXPECT_EQ(peek16(line + 2 * 312), 0xffff);
    }
    EXPECT_EQ(peek64(0x80030000 + 632), ~u64{0});  // the page shown is left alone
  }
}

// ---- Camera and projection ---------------------------------------------------------------

TEST_F(FrameLoop, TwoDimensionalCameraKeepsTheTargetInItsRangeAndStepsTowardsIt) {
  struct Case {
    s32 x0, x1;
    u32 limit;
    s32 camera;
    u32 target;
    s32 camera_after;
  };
  const Case cases[] = {
      // The midpoint -0x400 is kept at 0; the camera follows by at most 1024 a frame.
      {-0x1000, 0x0800, 0x1000, 0x5000, 0, 0x5000 - 1024},
      {0x20000, 0x20000, 0x1000, 0x20000 - 100000, 0x20000, 0x20000 - 100000 + 1024},
      // A midpoint whose >> 8 reaches the limit is replaced by the limit << 8.
      {0x30000, 0x30100, 0x300, 0x30000, 0x30000, 0x30000},
      {0x50000, 0x50000, 0x300, 0x30000, 0x30000, 0x30000},
      {0x2ff00, 0x2ff00, 0x300, 0x2ff00, 0x2ff00, 0x2ff00},
      {0x2000, 0x2040, 0x300, 0x2000, 0x2020, 0x2004},
  };
  for (const Case& c : cases) {
    prepare_body(3);
    poke32(kScrollLimits + 12, c.limit);
    // The depths 0x100 and 0x301 add up to 0x401, whose half is rounded down to the expected
    // camera depth of 0x200.
    write_words(kRecord0 + 4, {static_cast<u32>(c.x0), 0x100});
    write_words(kRecord1 + 4, {static_cast<u32>(c.x1), 0x301});
    poke32(kCameraX, static_cast<u32>(c.camera));
    poke32(kCameraXOffset, 0);
    poke32(kFighterDistance, 0x20000);
    const Result r = run(func_880009a4);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kScrollTarget), c.target) << std::hex << c.x0 << " " << c.x1;
    EXPECT_EQ(static_cast<s32>(peek32(kCameraX)), c.camera_after) << std::hex << c.x0 << " " << c.x1;
    EXPECT_EQ(peek32(kViewDistance), 0xe400u);
    EXPECT_EQ(peek32(kViewAngle), 0xe40u);
    EXPECT_EQ(peek32(kCameraDepth), 0x200u);
    EXPECT_EQ(peek32(kCameraHeight), 0x35400u);
  }
}

// Pointers to the shake lists are 4 bytes each, so list 2 is at +8. Its first byte 0xfd is signed,
// -3, and is shifted left by 8 before it is added to the height, which lowers the camera by 0x300.
TEST_F(FrameLoop, CameraHeightCarriesTheShakeOffset) {
  prepare_body(0);
  poke8(0x880884e8, 2);  // shake list 2
  poke32(0x88034660 + 8, 0x88100000);
  write_bytes(0x88100000, {0xfd, 0x05, 0, 0});
  run(func_880009a4);
  EXPECT_EQ(peek32(kCameraHeight), 0x35400u - 0x300);
}

// The view distance moves by an eighth of the way to its target. The way from 228,870 down to
// 0xe400 is 170,502, which is held to 25,000 first, so the step is 3125 and the new distance
// 225,745.
TEST_F(FrameLoop, ModeFiveZoomsOutSmoothlyAndCentresTheCameraAtTheLargestZoom) {
  prepare_body(5);
  poke32(kViewDistance, 228870);
  poke32(kCameraX, 0x40000);
  const Result r = run(func_880009a4);
  ASSERT_FALSE(r.fault);
  // Target 0xe400 from 228,870: the first step is -25000 >> 3.
  const s32 zoom = 228870 - 3125;
  EXPECT_EQ(peek32(kViewDistance), static_cast<u32>(zoom));
  EXPECT_EQ(peek32(kViewAngle), static_cast<u32>(zoom >> 4));
  // The camera may leave the centre only as far as the view distance permits. At 225,745 the range
  // is 154000 - 151897 = 2103, so the camera is pulled in from 0x40000 at once; at 228,870 the
  // range would be 0.
  const s32 range = 154000 - static_cast<s32>(s64{154000} * zoom / 228870);
  EXPECT_EQ(static_cast<s32>(peek32(kCameraX)), range);
  // Mode 5 keeps the midpoint unclamped.
  EXPECT_EQ(peek32(kScrollTarget), 0u);
}

// The fighter with the larger reach decides: 2 * 50000 + 0x3000 = 112,288. With the midpoint at
// 0x30000 the new offset is 13,091. The way up to the zoom target, 53,920, is not held to 25,000
// as the way down is, so the view distance grows by 6740 to 65,108.
TEST_F(FrameLoop, ModeFiveOffsetsTheCameraByTheFightersHeights) {
  prepare_body(5);
  write_words(kRecord0 + 4, {0x40000});
  write_words(kRecord1 + 4, {0x20000});
  poke32(kRecord0 + 152, 50000);
  poke32(kRecord1 + 16, 1000);  // reach 2 * 4000 + 0x3000 on fighter 2 is smaller
  poke32(kViewDistance, 0xe400);
  poke32(kCameraX, 0);
  poke32(kCameraXOffset, 500);
  write_words(kRecord0 + 160, {0x1000});
  write_words(kRecord1 + 160, {0x3000});
  run(func_880009a4);
  const s64 reach = 2 * 50000 + 0x3000;
  const s64 offset = (0x30000 * (reach - 75000) / 140000) >> 2;
  EXPECT_EQ(static_cast<s32>(peek32(kCameraXOffset)), offset);
  // The reach widens the zoom target: 0xe400 + ((reach - 0xe400) >> 3).
  const s32 zoom = static_cast<s32>(0xe400 + ((reach - 0xe400) >> 3));
  EXPECT_EQ(static_cast<s32>(peek32(kViewDistance)), zoom);
  // Height from the mean of the +160 words; the camera x steps by at most 2048.
  EXPECT_EQ(peek32(kCameraHeight), 0x2000u + 0x35400);
  const s32 step = std::min<s32>((0x30000 - 500) >> 3, 2048);
  const s32 range = 154000 - static_cast<s32>(s64{154000} * zoom / 228870);
  // The stored camera x already has the offset taken off, so the old offset of 500 is added back
  // before the step and the new one subtracted after it: 500 + 2048 - 13091 = -10543. Stepping
  // from the stored value instead would let the offset pile up frame by frame.
  EXPECT_EQ(static_cast<s32>(peek32(kCameraX)), std::min<s32>(500 + step - static_cast<s32>(offset), range));
}

// In mode 6 the six camera words, the scroll target and the x offset must come through the frame
// unchanged. The points are lifted by the float at 0x8808dfdc instead of the fixed 3.0: height 20
// * 0.5 + 10 = 20, while depth is 40 * 0.5 = 20 with no lift.
TEST_F(FrameLoop, ModeSixLeavesTheCameraToTheSceneAndLiftsPointsByTheSceneHeight) {
  prepare_body(6);
  const u32 camera[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  for (u32 i = 0; i < 6; ++i) poke32(kCameraX + 4 * i, camera[i]);
  poke32(kScrollTarget, 0x77);
  poke32(kCameraXOffset, 0x88);
  poke32(0x880354f8, bits(0.5f));
  poke32(0x8808dfdc, bits(10.0f));
  write_words(kRecord0 + 4, {100, 40, 20});
  const Result r = run(func_880009a4);
  ASSERT_FALSE(r.fault);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(peek32(kCameraX + 4 * i), camera[i]);
  EXPECT_EQ(peek32(kScrollTarget), 0x77u);
  EXPECT_EQ(peek32(kCameraXOffset), 0x88u);
  EXPECT_EQ(peek32(0x88084c00), bits(50.0f));
  EXPECT_EQ(peek32(0x88084c04), bits(20.0f));
  EXPECT_EQ(peek32(0x88084c08), bits(20.0f));
  EXPECT_TRUE(calls_of(func_880017e4).empty());
}

// Points are packed without gaps: records 0, 1 and 7 take the first three places of 12 bytes, and
// the live effects follow from 0x88084c24, an address that is also stored at 0x8808a608. The
// transform must see a count of 5, three records and two effects.
TEST_F(FrameLoop, ProjectionBuildsRecordAndEffectPointsAndWritesScreenPositionsBack) {
  prepare_body(0);
  poke32(0x880354f8, bits(0.25f));
  poke8(kSelect + 9, 4);
  poke8(kRecord0 + 256 * 7, 9);  // record 7 projected
  write_words(kRecord0 + 256 * 7 + 4, {400, 80, 40});
  // Records hold x, depth, height, but points are built as x, height, depth. With the factor 0.25,
  // {8, 16, 4} becomes 2.0, 4 * 0.25 + 3 = 4.0 and 16 * 0.25 = 4.0.
  write_words(kRecord0 + 4, {8, 16, 4});
  // Effects 3 and 150 live; effect 3 was projected before.
  poke8(0x8808a620 + 28 * 3, 0x81);
  write_words(0x8808a620 + 28 * 3 + 4, {0xfffffff8, 12, 20});
  poke8(0x8808a620 + 28 * 150, 2);
  // The view transform's screen points for the three records.
  record(func_88019f44, [](Context& c) {
    const u32 points[][3] = {{0x100, 0x200, 3000u << 9}, {0x300, 0x400, 5000u << 9}, {0x500, 0x600, 6000u << 9}};
    for (u32 i = 0; i < 3; ++i) {
      for (u32 j = 0; j < 3; ++j) write_le<u32>(c.dram.data() + 0x856e0 + 12 * i + 4 * j, points[i][j]);
    }
    EXPECT_EQ(read_le<u16>(c.dram.data() + 0x861f0), 5);
  });
  poke8(kRecord1 + 1, 1);
  const Result r = run(func_880009a4);
  ASSERT_FALSE(r.fault);
  // Record 0: {x, height, depth} * k, height + 3.0; record 7 third; then the effects.
  EXPECT_EQ(peek32(0x88084c00), bits(2.0f));
  EXPECT_EQ(peek32(0x88084c04), bits(4.0f));
  EXPECT_EQ(peek32(0x88084c08), bits(4.0f));
  EXPECT_EQ(peek32(0x88084c18), bits(100.0f));
  EXPECT_EQ(peek32(0x88084c1c), bits(13.0f));
  EXPECT_EQ(peek32(0x88084c20), bits(20.0f));
  EXPECT_EQ(peek32(0x8808a608), 0x88084c24u);
  EXPECT_EQ(peek32(0x88084c24), bits(-2.0f));
  EXPECT_EQ(peek32(0x88084c28), bits(8.0f));
  EXPECT_EQ(peek32(0x88084c2c), bits(3.0f));
  EXPECT_EQ(peek8(0x8808a620 + 28 * 3), 0x81);
  // Bit 7 marks an effect as projected and leaves the low bits alone, so 2 becomes 0x82 and an
  // effect already at 0x81 stays as it is.
  EXPECT_EQ(peek8(0x8808a620 + 28 * 150), 0x82);
  // Write-back: record 1 has byte +1 set, so its scale is 1.0.
  EXPECT_EQ(peek32(kRecord0 + 104), 0x100u);
  EXPECT_EQ(peek32(kRecord0 + 108), 0x200u);
  EXPECT_EQ(peek32(kRecord0 + 112), 3000u);
  EXPECT_EQ(peek32(kRecord1 + 104), 0x300u);
  EXPECT_EQ(peek32(kRecord1 + 112), 4096u);
  EXPECT_EQ(peek32(kRecord0 + 256 * 7 + 104), 0x500u);
  EXPECT_EQ(peek32(kRecord0 + 256 * 7 + 112), 6000u);
}

// Scales have 12 fraction bits, so 4096 is 1.0, and the transform delivers them shifted left by 9.
// With the flag set, mode 0 stores 1.0 whatever the scale was; mode 5 merely caps fighters, so
// 5000 becomes 4096 but 3000 stays, and record 7 is not capped; mode 6 keeps the scale.
TEST_F(FrameLoop, ScaleRulesOfTheWriteBackByModeRecordAndFlag) {
  struct Case {
    u8 mode;
    u32 record;
    u8 flag;
    u32 scale;
    u32 stored;
  };
  const Case cases[] = {
      {0, 0, 1, 2000, 4096}, {0, 0, 0, 2000, 2000}, {0, 7, 1, 8000, 4096}, {5, 0, 1, 5000, 4096},
      {5, 1, 0, 5000, 5000}, {5, 0, 1, 3000, 3000}, {5, 7, 1, 5000, 5000}, {6, 0, 1, 5000, 5000},
  };
  for (const Case& c : cases) {
    prepare_body(c.mode);
    // Both fighters are switched off first, so the record under test is the sole one projected and
    // its point is the first, whose scale word the recorder fills in.
    poke8(kRecord0, 0);
    poke8(kRecord1, 0);
    poke8(kRecord0 + 256 * c.record, 1);
    poke8(kRecord0 + 256 * c.record + 1, c.flag);
    record(func_88019f44, [&c](Context& ctx) { write_le<u32>(ctx.dram.data() + 0x856e8, c.scale << 9); });
    run(func_880009a4);
    EXPECT_EQ(peek32(kRecord0 + 256 * c.record + 112), c.stored)
        << "mode " << int(c.mode) << " record " << c.record << " flag " << int(c.flag);
    poke8(kRecord0 + 256 * c.record, 0);
  }
}

// A counter of 4 gives two frames to one side and two to the other, then stays at 0. Each shift is
// added to a freshly written x, so the second frame shows 0x20000 again and not 0x40000.
TEST_F(FrameLoop, FightersShakeCounterShiftsThemTwoFramesEachWay) {
  prepare_body(0);
  poke8(kRecord1 + 248, 4);
  std::vector<s32> shifts;
  for (int frame = 0; frame < 6; ++frame) {
    ctx.continuation = nullptr;
    run(func_880009a4);
    shifts.push_back(static_cast<s32>(peek32(kRecord1 + 104)));
  }
  EXPECT_EQ(shifts, (std::vector<s32>{0x20000, 0x20000, -0x20000, -0x20000, 0, 0}));
  EXPECT_EQ(peek8(kRecord1 + 248), 0);
}

// The sides are compared before and after the write-back: fighter 1 goes from -0x1000 to 0x1000
// while fighter 2 stays at 0. The stored direction is negated because the distance step kept the
// old one when they were too close. With a nonzero distance result, crossing alone changes
// nothing.
TEST_F(FrameLoop, FightersThatCrossWhileTooCloseTurnAndTheirDirectionIsNegated) {
  for (const bool close : {true, false}) {
    prepare_body(0);
    order.clear();
    poke32(kDistanceResult, close ? 0 : 1000);
    write_words(kDirectionX, {5, 0xfffffffd});
    poke32(kRecord0 + 104, 0xfffff000);  // fighter 1 left of fighter 2 before the write-back
    poke32(kRecord1 + 104, 0);
    record(func_88019f44, [](Context& c) { write_le<u32>(c.dram.data() + 0x856e0, 0x1000); });
    run(func_880009a4);
    const auto& turns = calls_of(func_88005880);
    if (close) {
      ASSERT_EQ(turns.size(), 2u);
      EXPECT_EQ(static_cast<u32>(turns[0].reg(R::fp)), kRecord0);
      EXPECT_EQ(static_cast<u32>(turns[1].reg(R::fp)), kRecord1);
      EXPECT_EQ(peek32(kDirectionX), 0xfffffffbu);
      EXPECT_EQ(peek32(kDirectionY), 3u);
      EXPECT_EQ(std::count(order.begin(), order.end(), 0x88005880u), 2);
    } else {
      EXPECT_EQ(turns.size(), 2u);  // none added
      EXPECT_EQ(peek32(kDirectionX), 5u);
    }
  }
}

// ---- Shake step ---------------------------------------------------------------------------

TEST_F(FrameLoop, ShakeListAdvancesOnMultiplesOfFourAndEndsAtTwoZeros) {
  poke8(0x880884e8, 3);
  poke32(0x88034660 + 12, 0x88100000);
  write_bytes(0x88100000, {3, 0xfd, 0, 0});
  std::vector<s32> values;
  for (u32 frame = 1; frame <= 10; ++frame) {
    poke32(kFrameCounter, frame);
    set32(R::ra, 0x88016900);
    const Result r = run(func_88000cdc);
    EXPECT_EQ(r.returned_to, 0x88016900u);
    values.push_back(static_cast<s32>(reg(R::t1)));
    EXPECT_EQ(peek8(0x880884eb), static_cast<u8>(values.back()));
  }
  // Frames 1..4 give 3 (the index moves at 4), 5..8 give -3, 9 ends the list.
  EXPECT_EQ(values, (std::vector<s32>{3, 3, 3, 3, -3, -3, -3, -3, 0, 0}));
  EXPECT_EQ(peek32(0x880884e8), 0u);
}

// ---- Per-frame update ---------------------------------------------------------------------

TEST_F(FrameLoop, PerFrameUpdateCallsItsModulesInOrderWithTheirRegisters) {
  record_all({func_88001ffc, func_8800c33c, func_8800b63c, func_8800b33c, func_8800b35c, func_8800b918,
              func_8800d040, func_8800c16c, func_880125d4});
  poke8(kRecord0 + 187, 0x21);
  poke8(kRecord1 + 187, 0x42);
  struct Case {
    u8 scene;
    u8 display;
    std::vector<u32> calls;
  };
  const Case cases[] = {
      {1, 0, {0x88001ffc, 0x8800c33c, 0x8800b63c, 0x8800b33c, 0x8800b35c, 0x8800b918, 0x8800b918, 0x8800d040,
              0x8800c16c, 0x880125d4}},
      {0, 0, {0x8800b63c, 0x8800b33c, 0x8800b35c, 0x8800b918, 0x8800b918, 0x8800d040, 0x8800c16c, 0x880125d4}},
      {0, 1, {0x8800b63c, 0x8800b33c, 0x8800b35c, 0x8800b918, 0x8800b918, 0x8800d040}},
  };
  for (const Case& c : cases) {
    order.clear();
    poke8(0x88086228, c.scene);
    poke8(kDisplayFlag, c.display);
    set32(R::sp, kStack);
    set32(R::ra, 0x88001314);
    set32(R::v1, 0xabcd);
    const Result r = run(func_88001434);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(order, c.calls);
    EXPECT_EQ(r.returned_to, 0x88001314u);
    EXPECT_EQ(reg32(R::v1), 0xabcdu);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  EXPECT_EQ(calls_of(func_88001ffc).back().reg(R::gp), 74u);
  const Call& shadow1 = calls_of(func_8800b33c).back();
  EXPECT_EQ(static_cast<u32>(shadow1.reg(R::fp)), kRecord0);
  EXPECT_EQ(shadow1.reg(R::a1), 0x05480000u);
  EXPECT_EQ(shadow1.reg(R::a2), 4u);
  EXPECT_EQ(shadow1.reg(R::gp), 0x21u);
  const Call& shadow2 = calls_of(func_8800b35c).back();
  EXPECT_EQ(static_cast<u32>(shadow2.reg(R::fp)), kRecord1);
  EXPECT_EQ(shadow2.reg(R::a1), 0x0ec80000u);
  EXPECT_EQ(shadow2.reg(R::gp), 0x42u);
  const auto& indicators = calls_of(func_8800b918);
  // The routine calls func_8800b918 twice per update and the log spans three updates, so the last
  // two entries are the pair of the final run.
  EXPECT_EQ(static_cast<u32>(indicators[indicators.size() - 2].reg(R::v1)), 0x88089f1cu);
  EXPECT_EQ(indicators[indicators.size() - 2].reg(R::s7), 6400u);
  EXPECT_EQ(static_cast<u32>(indicators.back().reg(R::v1)), 0x88089f1eu);
  EXPECT_EQ(indicators.back().reg(R::s7), 0xb100u);
}

// The timer stops at 0 instead of wrapping to 255, while the frame counter is meant to wrap from
// 0xffffffff to 0. The new counter is also left in v0. The two scene routines have no recorder
// here, so the byte at 0x88086228 must stay 0.
TEST_F(FrameLoop, PerFrameUpdateCountsTheSoundBlockTimerAndTheFrameCounter) {
  record_all({func_8800b63c, func_8800b33c, func_8800b35c, func_8800b918, func_8800d040, func_8800c16c,
              func_880125d4});
  struct Case {
    u8 timer;
    u8 timer_after;
    u32 counter;
    u32 counter_after;
  };
  for (const Case c : {Case{1, 0, 0xffffffff, 0}, Case{0, 0, 7, 8}, Case{200, 199, 0x7fffffff, 0x80000000}}) {
    poke8(0x8808622b, c.timer);
    poke32(kFrameCounter, c.counter);
    set32(R::sp, kStack);
    run(func_88001434);
    EXPECT_EQ(peek8(0x8808622b), c.timer_after);
    EXPECT_EQ(peek32(kFrameCounter), c.counter_after);
    EXPECT_EQ(reg32(R::v0), c.counter_after);
  }
}

}  // namespace
