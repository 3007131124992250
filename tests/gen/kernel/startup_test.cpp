// Start-up and restart: the power-on entry's clears, TLB and floating-point set-up and its calls,
// the colour blocks read from a synthetic disk, the restart's clears and board writes, thousands
// of restarts from a nested call chain with a bounded host stack, the start-up commands, the TLB
// entry write and the colour block selection.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "board/registers.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/kernel/support.h"

namespace kernel_startup_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using kernel_test::run_from_root;

constexpr u32 kStackTop = 0x88087258;

class Startup : public GuestTest {
 protected:
  void fill(u32 address, u32 size, u8 value) {
    for (u32 i = 0; i < size; ++i) poke8(address + i, value);
  }
  bool all(u32 address, u32 size, u8 value) {
    for (u32 i = 0; i < size; ++i) {
      if (peek8(address + i) != value) {
        ADD_FAILURE() << std::hex << "byte " << address + i << " is " << int{peek8(address + i)};
        return false;
      }
    }
    return true;
  }
};

TEST_F(Startup, PowerOnClearsSetsUpTheProcessorAndCallsInOrder) {
  for (const GuestFn fn : {&func_8802d8d0, &func_88008234, &func_88010798, &func_8802d940}) stub(fn);
  fill(0x88084bf8, 0xb400 + 16, 0xaa);
  ctx.cop0[kit::Status] = 0x10000000;
  const Result r = run(func_88000000);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.continuation, &func_88000294);
  EXPECT_TRUE(all(0x88084c00, 0xb400, 0));
  EXPECT_TRUE(all(0x88084bf8, 8, 0xaa));
  EXPECT_TRUE(all(0x88090000, 8, 0xaa));
  // The TLB's last write: entry 1, virtual page 0 onto physical 0x08090000, odd page invalid.
  EXPECT_EQ(ctx.cop0[kit::Index], 1u);
  EXPECT_EQ(ctx.cop0[kit::EntryHi], 0u);
  EXPECT_EQ(ctx.cop0[kit::EntryLo0], 0x20241fu);
  EXPECT_EQ(ctx.cop0[kit::EntryLo1], 1u);
  EXPECT_EQ(ctx.cop0[kit::PageMask], 0u);
  EXPECT_EQ(ctx.cop0[kit::Wired], 0u);
  EXPECT_EQ(ctx.fcr31, 0x01000000u);
  EXPECT_EQ(ctx.cop0[kit::Status], 0x34000000u);
  EXPECT_EQ(reg32(R::sp), kStackTop);
  // Own cycles: 5; 10 + 3 per further store of 5,760; 4 + 11 per TLB entry of 47; 9, and the
  // TLB write's 23; 3 + 3; 3; 2; 2; 5.
  EXPECT_EQ(r.cycles, 5u + (10 + 3 * 5759) + (4 + 11 * 47) + 9 + 23 + 3 + 3 + 3 + 2 + 2 + 5);
  // Calls: IDE initialisation, input poll, the empty routine, IDE initialisation, the read.
  const auto& init = calls_of(func_8802d8d0);
  ASSERT_EQ(init.size(), 2u);
  ASSERT_EQ(calls_of(func_88008234).size(), 1u);
  ASSERT_EQ(calls_of(func_88010798).size(), 1u);
  ASSERT_EQ(calls_of(func_8802d940).size(), 1u);
  const Call& poll = calls_of(func_88008234)[0];
  const Call& empty = calls_of(func_88010798)[0];
  const Call& read = calls_of(func_8802d940)[0];
  EXPECT_LT(init[0].cycles, poll.cycles);
  EXPECT_LT(poll.cycles, empty.cycles);
  EXPECT_LT(empty.cycles, init[1].cycles);
  EXPECT_LT(init[1].cycles, read.cycles);
  EXPECT_EQ(init[0].reg(R::sp), 0xffffffff88087258u);
  EXPECT_EQ(poll.reg(R::sp), 0xffffffff88087258u);
  EXPECT_EQ(read.reg(R::a1), 2730u);
  EXPECT_EQ(read.reg(R::a2), 266u);
  EXPECT_EQ(read.reg(R::t0), 0xffffffff88090100u);
}

TEST_F(Startup, PowerOnReadsTheColourBlocksFromTheDisk) {
  std::vector<u8> image((2730 + 266 + 1) * 512);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 7 + i / 512);
  VorthBoard disk(image, {});
  ctx.io = &disk;
  schedule(ctx);
  stub(func_88008234);
  stub(func_88010798);
  fill(0x880b1500, 8, 0xcc);
  const Result r = run(func_88000000);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(disk.ide.sectors_per_track, 40u);
  EXPECT_EQ(disk.ide.heads, 14u);
  const std::vector<u8> blocks = read_bytes(0x88090100, 266 * 512);
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), image.begin() + 2730 * 512));
  EXPECT_TRUE(all(0x880b1500, 8, 0xcc));
  EXPECT_EQ(r.continuation, &func_88000294);
}

TEST_F(Startup, RestartClearsTheGameStateAndWritesTheBoard) {
  service_everywhere();
  fill(0x88087268, 0x8808dc30 - 0x88087268, 0xff);
  poke8(0x88086204, 0x5a);
  for (const u32 word : {0x88086234u, 0x88086240u, 0x8808625cu, 0x88088578u}) poke32(word, 0x12345678);
  const Result r = run(func_88000294);
  EXPECT_FALSE(r.fault);
  EXPECT_FALSE(r.stack_reset);
  EXPECT_EQ(r.continuation, &func_8802aa24);
  EXPECT_TRUE(all(0x88087268, 4, 0xff));
  for (u32 a = 0x8808726c; a < 0x8808dc24; ++a) {
    const u8 expected = a == 0x8808bc00 || a == 0x8808bd00 || a == 0x8808bd8c ? 1 : a == 0x8808bc8c ? 11 : 0;
    ASSERT_EQ(peek8(a), expected) << std::hex << a;
  }
  for (u32 a = 0x8808dc24; a < 0x8808dc30; ++a) EXPECT_EQ(peek8(a), a == 0x8808dc29 ? 0x5a : 0xff) << std::hex << a;
  for (const u32 word : {0x88086234u, 0x88086240u, 0x8808625cu, 0x88088578u}) EXPECT_EQ(peek32(word), 0u);
  EXPECT_EQ(reg32(R::sp), kStackTop);
  EXPECT_EQ(ctx.cop0[kit::Config], 3u);
  // Page 0 shown before anything else; the sound board released after the clears.
  ASSERT_EQ(r.accesses.size(), 2u);
  EXPECT_EQ(r.accesses[0], (Access{'w', board_map::kRegInput0Video, 1, 0, 0}));
  EXPECT_EQ(r.accesses[1], (Access{'w', board_map::kRegInput1SoundReset, 1, 1, 16 + 3 * 6766}));
  // 19 for the first word, 3 per further word of 6,766, 29 to the jump.
  EXPECT_EQ(r.cycles, 19u + 3 * 6765 + 29);
  ASSERT_EQ(r.service_pcs.size(), 1u + 6765);
  EXPECT_EQ(r.service_pcs.front(), 0x88000294u);
  EXPECT_EQ(r.service_pcs.back(), 0x880002d8u);
}

// ---- Restarts from deep inside calls ------------------------------------------------------
// The shell (a recorder) starts a "fight": chain_top calls chain_mid, which calls chain_leaf,
// which marks the frame counter and jumps to the restart entry, three frames deep.

void t_chain_top(Context& ctx);
void t_chain_mid(Context& ctx);
void t_chain_leaf(Context& ctx);

#define TEST_ENTRY(fn, pc, routine) \
  void fn(Context& ctx) { ::vt::kit::enter<routine>(ctx, pc, &fn); }

VT_ROUTINE(chain_top, 0x80003000, 0x80003010) {
  VT_BEGIN
  VT_JAL(80003000, t_chain_mid, nop())
  VT_JR_RA(80003008, nop())
  VT_END
}
TEST_ENTRY(t_chain_top, 0x80003000, chain_top)

VT_ROUTINE(chain_mid, 0x80003100, 0x80003110) {
  VT_BEGIN
  VT_JAL(80003100, t_chain_leaf, nop())
  VT_JR_RA(80003108, nop())
  VT_END
}
TEST_ENTRY(t_chain_mid, 0x80003100, chain_mid)

VT_ROUTINE(chain_leaf, 0x80003200, 0x80003210) {
  VT_BEGIN
  VT_I(80003200) addiu(v0, zero, 0x77);
  VT_I(80003204) sw(v0, 0x8808726c);
  VT_J(80003208, nop(), VT_TAIL(func_88000294))
  VT_END
}
TEST_ENTRY(t_chain_leaf, 0x80003200, chain_leaf)

TEST_F(Startup, ThousandsOfRestartsFromThreeFramesDeepKeepTheHostStackBounded) {
  // 8,000 restarts of three frames each would pass the nesting limit of 20,000 if the frames of
  // the abandoned calls stayed on the host stack.
  constexpr int kRestarts = 8000;
  int shell_runs = 0;
  u32 deepest = 0;
  bool cleared = true;
  stub(func_8802aa24, [&](Context& c) {
    ++shell_runs;
    deepest = std::max(deepest, c.depth);
    cleared = cleared && read_le<u32>(c.dram.data() + 0x8726c) == 0;
    if (shell_runs <= kRestarts) c.continuation = &t_chain_top;
  });
  EXPECT_NO_THROW(run_from_root(ctx, func_88000294));
  EXPECT_EQ(shell_runs, kRestarts + 1);
  EXPECT_EQ(deepest, 0u);  // the shell always runs at the root
  EXPECT_TRUE(cleared);
  EXPECT_EQ(ctx.depth, 0u);
  EXPECT_EQ(reg32(R::sp), kStackTop);
}

TEST_F(Startup, StartupCommandsThenTheFightSetUp) {
  stub(func_88003e08);
  poke32(0x88086208, 9);
  poke32(0x8808620c, 9);
  poke32(0x8808f5f4, 9);
  const Result r = run(func_88000354);
  const auto& sends = calls_of(func_88003e08);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].reg(R::a0), 0x55aau);
  EXPECT_EQ(sends[0].reg(R::ra), 0xffffffff8800035cu);
  EXPECT_EQ(sends[1].reg(R::a0), 0xc03fu);
  EXPECT_EQ(peek32(0x88086208), 0u);
  EXPECT_EQ(peek32(0x8808620c), 0u);
  EXPECT_EQ(peek32(0x8808f5f0), 6u);
  EXPECT_EQ(peek32(0x8808f5f4), 0u);
  EXPECT_EQ(r.continuation, &func_88000398);
  EXPECT_EQ(r.cycles, 2u + 2 + 13);
}

TEST_F(Startup, TlbEntryWriteOfThePageZeroMapping) {
  set(R::v0, 1);
  set(R::v1, 0x08090000);
  set(R::a0, 0);
  set(R::a1, 0x1fff);
  set(R::a2, 31);
  set(R::a3, 1);
  set(R::t0, 12);
  set32(R::ra, 0x88001234);
  const Result r = run(func_8800b2e0);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(ctx.cop0[kit::PageMask], 0u);
  EXPECT_EQ(ctx.cop0[kit::EntryHi], 0u);
  EXPECT_EQ(reg(R::v1), 0u);  // the PageMask value
  EXPECT_EQ(reg(R::a0), 0u);  // the EntryHi value
  EXPECT_EQ(r.cycles, 23u);
  // Any other mapping is refused by the runtime at the TLBWI.
  set(R::a1, 0x2000);
  set(R::v1, 0x08090000);
  set(R::a0, 0);
  const Result refused = run(func_8800b2e0);
  ASSERT_TRUE(refused.fault);
  EXPECT_EQ(refused.fault->kind, Fault::BadAddress);
  EXPECT_EQ(refused.fault->pc, 0x8800b328u);
  EXPECT_EQ(refused.fault->address, 0x2000u);
}

TEST_F(Startup, ColourBlockSelectionCopiesTheBlockIntoTheZeroPage) {
  for (u32 i = 0; i < 75 * 256; ++i) poke8(0x88090100 + i, static_cast<u8>(i * 13 + i / 256));
  for (const u32 block : {0u, 74u, 74u}) {
    set(R::gp, block);
    set(R::s7, 0);
    set32(R::ra, 0x88001234);
    const Result r = run(func_88001ffc);
    EXPECT_FALSE(r.fault);
    const u32 source = 0x88090100 + 256 * block;
    EXPECT_EQ(read_bytes(0x88090000, 256), read_bytes(source, 256)) << block;
    EXPECT_EQ(peek32(0x880359c8), source);
    EXPECT_EQ(reg32(R::gp), 256 * block);
    EXPECT_EQ(reg32(R::a0), source + 256);
    EXPECT_EQ(reg32(R::v1), 0x88090100u);
    EXPECT_EQ(reg(R::t4), 0u);
    EXPECT_EQ(reg(R::s7), peek64(source + 248));
    EXPECT_EQ(reg32(R::at), 0x88030000u);
  }
}

}  // namespace
