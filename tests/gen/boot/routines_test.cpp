// The boot ROM's routines one by one: the initialisation steps alone and inside the reset entry,
// the bit reader against a reference over random streams, the recency lists and the tree walk,
// each with its guest time; and the guest time of a whole boot of the hand-coded image.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <utility>

#include "board/board.h"
#include "gen/functions.h"
#include "gen/vars/board.h"
#include "tests/gen/boot/golden.h"
#include "tests/synthetic/boot_packer.h"
#include "tests/gen/harness/harness.h"

namespace boot_routines_test {

using namespace vt;
using namespace vt::harness;

constexpr u32 kStreamAt = 0x88100000;  // reader tests take their stream from RAM (no ROM cost)

u64 sx(u32 v) { return kit::sx32(v); }

// ---- Initialisation routines alone -------------------------------------------------------------

struct InitCase {
  const char* name;
  GuestFn fn;
  u32 entry;
  u64 cycles;
  std::vector<std::pair<Reg, u64>> regs;  // afterwards
  u32 back_edge;  // pc of the loop's service point, 0 for none
  u32 back_edges;  // how many times it is passed
};

class BootInit : public GuestTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(BootInit, CyclesRegistersAndServicePoints) {
  const InitCase& c = GetParam();
  set32(Reg::ra, 0xbfc01234);
  service_everywhere();
  const Result result = run(c.fn);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, c.cycles);
  for (const auto& [r, value] : c.regs) EXPECT_EQ(reg(r), value) << kGpr[r];
  std::vector<u32> expected = {c.entry};
  for (u32 i = 0; i < c.back_edges; ++i) expected.push_back(c.back_edge);
  EXPECT_EQ(result.service_pcs, expected);
  // The alias switch returns to the kseg0 alias of its return address.
  EXPECT_EQ(result.returned_to, c.fn == gen::func_bfc0046c ? 0x9fc01234u : 0xbfc01234u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BootInit,
    ::testing::Values(
        InitCase{"BoardInit", gen::func_bfc003cc, 0xbfc003cc, 7, {{Reg::gp, sx(gen::kBoardRegBase)}, {Reg::v0, 1}, {Reg::v1, sx(gen::kRegInput0Video)}}, 0, 0},
        InitCase{"CacheInit1", gen::func_bfc003e8, 0xbfc003e8, 3 + 13 * 256 + 2, {{Reg::v0, sx(0x80002000)}, {Reg::v1, sx(0xffffffff)}}, 0xbfc00420, 255},
        InitCase{"CacheInit2", gen::func_bfc00430, 0xbfc00430, 3 + 10 * 256 + 2, {{Reg::v0, sx(0x80002000)}, {Reg::v1, sx(0xffffffff)}}, 0xbfc0045c, 255},
        InitCase{"AliasSwitch", gen::func_bfc0046c, 0xbfc0046c, 5, {{Reg::ra, sx(0x9fc01234)}, {Reg::v1, sx(0xdfffffff)}}, 0, 0},
        InitCase{"VideoClear", gen::func_bfc00480, 0xbfc00480, 2 + 3 * 40960 + 2, {{Reg::a0, sx(0x80080000)}, {Reg::a1, sx(0x80080000)}}, 0xbfc0048c, 40959},
        InitCase{"Reads", gen::func_bfc0049c, 0xbfc0049c, 2 + 4 * 8192 + 2, {{Reg::v0, sx(0x80008000)}, {Reg::v1, 0}}, 0xbfc004ac, 8191},
        InitCase{"Cop0Init", gen::func_bfc004bc, 0xbfc004bc, 5 + 11 * 48 + 44, {{Reg::v0, 0x01000000}, {Reg::v1, sx(0xffffffff)}, {Reg::a0, 0x600ff}}, 0xbfc004f4, 47}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

class BootInitEffects : public GuestTest {};

TEST_F(BootInitEffects, BoardInitWritesBothRegistersAtItsStart) {
  ctx.cycles = 1000;
  const Result result = run(gen::func_bfc003cc);
  const std::vector<Access> expected = {{'w', board_map::kBoardRegBase, 4, 1, 1000}, {'w', board_map::kRegInput0Video, 4, 0, 1000}};
  EXPECT_EQ(result.accesses, expected);
}

TEST_F(BootInitEffects, VideoClearCoversBothFramePagesOnly) {
  for (u32 a = 0x8002fff8; a < 0x80080000; a += 8) poke64(a, ~u64{0});
  run(gen::func_bfc00480);
  EXPECT_EQ(peek64(0x8002fff8), ~u64{0});
  for (u32 a = 0x80030000; a < 0x80080000; a += 8) ASSERT_EQ(peek64(a), 0u) << std::hex << a;
}

TEST_F(BootInitEffects, Cop0InitRestartsCountAndLeavesNoSoftwareInterrupt) {
  ctx.cop0[13] = 0x300;
  const Result result = run(gen::func_bfc004bc);
  ASSERT_FALSE(result.fault);  // the 48 invalid TLB entries are accepted
  EXPECT_EQ(static_cast<u32>(ctx.cop0[12]), 0x34400000u);
  EXPECT_EQ(static_cast<u32>(ctx.cop0[11]), 0xffffffffu);
  EXPECT_EQ(ctx.fcr31, 0x01000000u);
  EXPECT_EQ(static_cast<u32>(mfc0(ctx, 13, 0)) & 0xff00, 0u);
  // Count is written as 0 at the 8th instruction of the last block (cycle 5 + 528 + 8 = 541):
  // at the end, cycle 577, it reads (577 / 2) - (541 / 2).
  EXPECT_EQ(static_cast<u32>(mfc0(ctx, 9, 0)), 288u - 270u);
}

// ---- The reset entry's call sequence ---------------------------------------------------------

// The board with a boot ROM image; it counts the words read through the ROM window, and can make
// every service check fire.
class RomBoard : public VorthBoard {
 public:
  explicit RomBoard(std::vector<u8> rom) : VorthBoard({}, std::move(rom)) {}
  u64 rom_words = 0;
  bool service_always = false;
  u64 event_at = ~u64{0};  // an extra event of the test's own
  u64 read(Context& ctx, u32 address, int size) override {
    if (size < 8 && address >= board_map::kBootRomBase && address - board_map::kBootRomBase < boot_rom.size()) ++rom_words;
    return VorthBoard::read(ctx, address, size);
  }
  u64 next_event(Context& ctx) override {
    return service_always ? 0 : std::min(event_at, VorthBoard::next_event(ctx));
  }
};

class BootSequence : public GuestTest {
 protected:
  std::unique_ptr<RomBoard> rom_board;
  void power_on(std::vector<u8> rom) {
    cold_reset(ctx);
    rom_board = std::make_unique<RomBoard>(std::move(rom));
    ctx.io = rom_board.get();
    rom_board->set_cycles_to_vblank(0);
    schedule(ctx);
  }
};

// A stream of all zeros: the magic check fails at once.
std::vector<u8> empty_rom() { return synthetic::boot_rom_image(synthetic::test_flag_tables(), {}); }

TEST_F(BootSequence, StepsRunInOrderUpToTheReaderStart) {
  power_on(empty_rom());
  stub(gen::func_bfc00d14);
  const Result result = run(gen::func_bfc00000);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0xbfc006f0u);
  ASSERT_EQ(calls_of(gen::func_bfc00d14).size(), 1u);
  const Call& start = calls_of(gen::func_bfc00d14)[0];
  // Reset jump and first call, coprocessor 0, six calls, board, caches, alias, clear, reads, then
  // the unpacker's first two blocks.
  const u64 init = 4 + (5 + 11 * 48 + 44) + 6 * 2 + 7 + (3 + 13 * 256 + 2) + (3 + 10 * 256 + 2) + 5 +
                   (2 + 3 * 40960 + 2) + (2 + 4 * 8192 + 2);
  EXPECT_EQ(start.cycles, init + 3 + 11);
  EXPECT_EQ(start.reg(Reg::a0), sx(0x887fff00));
  EXPECT_EQ(start.reg(Reg::a1), sx(0xbfc00fd0));
  EXPECT_EQ(start.reg(Reg::t3), sx(0x887fff10));
  EXPECT_EQ(start.reg(Reg::t8), sx(0xa0030000));
  EXPECT_EQ(start.reg(Reg::s6), 0u);
  EXPECT_EQ(start.reg(Reg::ra), sx(0xbfc006d4));
  EXPECT_EQ(start.reg(Reg::gp), sx(gen::kBoardRegBase));
  EXPECT_EQ(start.reg(Reg::v1), 0u);  // as the reads left it
}

TEST_F(BootSequence, ServicePointsOfTheInitialisation) {
  power_on(empty_rom());
  rom_board->service_always = true;
  schedule(ctx);
  const Result result = run(gen::func_bfc00000);
  ASSERT_TRUE(result.fault);
  // Run-length form of the service points.
  std::vector<std::pair<u32, u32>> runs;
  for (const u32 pc : result.service_pcs) {
    if (!runs.empty() && runs.back().first == pc) {
      ++runs.back().second;
    } else {
      runs.push_back({pc, 1});
    }
  }
  const std::vector<std::pair<u32, u32>> expected = {
      {0xbfc00000, 1}, {0xbfc00388, 1}, {0xbfc004f4, 47},   {0xbfc00390, 1}, {0xbfc00398, 1},
      {0xbfc00420, 255}, {0xbfc003a0, 1}, {0xbfc0045c, 255}, {0xbfc003a8, 1}, {0xbfc003b0, 1},
      {0xbfc0048c, 40959}, {0xbfc003b8, 1}, {0xbfc004ac, 8191}, {0xbfc00d14, 1}, {0xbfc00d38, 1},
      {0xbfc00d50, 1}};
  EXPECT_EQ(runs, expected);
}

// The return of an inline routine follows ra: a service point at the JAL of the board init (the
// seam sees it before the routine runs) replaces the return address the JAL wrote.
struct ReturnCase {
  const char* name;
  u32 ra;
  GuestFn continuation;
  u32 returned_to;
  u32 next_point;  // the service point after the board init's JAL
};

class BootReturns : public BootSequence, public ::testing::WithParamInterface<ReturnCase> {
 protected:
  void service_point(Context& c, u32 pc) override {
    GuestTest::service_point(c, pc);
    if (pc == 0xbfc00390) {
      c.gpr[31] = kit::sx32(GetParam().ra);
      if (GetParam().next_point == 0) rom_board->event_at = ~u64{0};
    }
  }
};

TEST_P(BootReturns, FollowRa) {
  const ReturnCase& c = GetParam();
  power_on(empty_rom());
  // An event due at the board init's JAL: cycle 4 + 577 + 2.
  rom_board->event_at = 583;
  schedule(ctx);
  const Result result = run(gen::func_bfc00000);
  const auto at = std::find(result.service_pcs.begin(), result.service_pcs.end(), 0xbfc00390u);
  ASSERT_NE(at, result.service_pcs.end());
  if (c.next_point != 0) {
    // A return point in its kseg0 form: on at that step (here past cache init 1).
    ASSERT_TRUE(result.fault);
    ASSERT_NE(at + 1, result.service_pcs.end());
    EXPECT_EQ(at[1], c.next_point);
    return;
  }
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(at + 1, result.service_pcs.end());
  EXPECT_EQ(result.continuation, c.continuation);
  EXPECT_EQ(result.returned_to, c.returned_to);
  // Reset jump and call, coprocessor 0, the board init's call and body.
  EXPECT_EQ(result.cycles, 4u + (5 + 11 * 48 + 44) + 2 + 7);
}

INSTANTIATE_TEST_SUITE_P(
    Inline, BootReturns,
    ::testing::Values(ReturnCase{"Kseg0ReturnPoint", 0x9fc003a0, nullptr, 0, 0xbfc003a0},
                      ReturnCase{"ElsewhereIsATailJump", 0x88000000, gen::func_88000000, 0, 0},
                      ReturnCase{"TheEntrysRaReturns", 0, nullptr, 0, 0}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

// The whole boot of the hand-coded image of the unpacker's tests, instruction by instruction
// from the cost tables, plus 128 cycles for each word read through the ROM window.
TEST_F(BootSequence, GuestTimeOfAWholeBoot) {
  using namespace synthetic;
  using namespace boot_test;
  power_on(boot_rom_image(test_flag_tables(), golden_stream()));
  const Result result = run(gen::func_bfc00000);
  ASSERT_FALSE(result.fault);

  const u64 init = 4 + (5 + 11 * 48 + 44) + 6 * 2 + 7 + (3 + 13 * 256 + 2) + (3 + 10 * 256 + 2) + 5 +
                   (2 + 3 * 40960 + 2) + (2 + 4 * 8192 + 2);
  const u64 read = 13, read_refill = 15, leaf = 8, node = 9, zero_bit = 2;
  // Blocks 3, 11, 2, 2, 3, 2, 3 around the start record (9), the load (4), the magic (16 bits
  // through 0xbfc00d50) and the count (8 bits through 0xbfc00d58).
  const u64 start = 3 + 11 + 9 + 2 + 4 + 2 + (2 + read) + 3 + 2 + (1 + read) + 3;
  // Header: marker, length and load address; the second length read refills.
  const u64 header1 = 2 + (1 + read) + 2 + 2 + (2 + read_refill) + 2 + (2 + read) + 3 + 1 + 2;
  const u64 header2 = 2 + (1 + read) + 2 + 2 + (2 + read) + 2 + (2 + read_refill) + 3 + 2;
  // Trees: the list reset and 24 trees of skip, 16-bit read, position and restart.
  const u64 trees = 2 + 164 + 2 + 24 * (13 + 5 + (2 + read) + 4 + 5);
  const u64 fields_none = 6 + 6 + 6 + 6 + 3 + 3 * 4 + 3;
  const u64 store = 4, assembly = 13, progress = 9;
  const u64 w0 = 8 + (node + zero_bit + node + leaf) + 16 + 4 + fields_none + assembly + progress + store;
  const u64 w1 = 8 + (node + zero_bit + node + zero_bit + leaf) + 16 + 5 + fields_none + assembly + store;
  // addiu: rt and rs through list A (the value at index 2, then at index 31), class 1.
  const u64 w2 = 8 + (node + leaf) + 16 + 4 + (13 + leaf + (225 - 2)) + (16 + leaf + (225 - 31)) + 6 + 6 + 3 +
                 (13 + 2 * leaf + 4 + 4) + 3 + assembly + store;
  const u64 w3 = 8 + leaf + 16 + read + 3 + fields_none + assembly + progress + store;
  const u64 unpack = start + header1 + trees + w0 + w1 + w2 + 3 + header2 + trees + w3 + 3 + 11;
  const u64 finish = 2 + (2 + 4 * 8192 + 2) + 2 + (3 + 10 * 256 + 2) + 2 + 63;
  EXPECT_EQ(result.cycles, init + unpack + finish + 128 * rom_board->rom_words);
  EXPECT_EQ(result.continuation, gen::func_88000000);
}

// ---- Bit reader ----------------------------------------------------------------------------

class BootReader : public GuestTest {
 protected:
  std::vector<u8> bytes;
  std::size_t bit = 0;  // the reference reader's position

  void stream(std::size_t size, u32 seed) {
    std::mt19937 rng(seed);
    bytes.resize(size);
    for (u8& b : bytes) b = static_cast<u8>(rng());
    write_bytes(kStreamAt, bytes);
  }
  u64 reference(u32 n) {
    u64 value = 0;
    for (u32 i = 0; i < n; ++i, ++bit) value |= u64{(bytes[bit / 8] >> (bit % 8)) & 1u} << i;
    return value;
  }
  void start() {
    set32(Reg::v0, kStreamAt);
    EXPECT_EQ(run(gen::func_bfc00dc8).cycles, 5u);
    bit = 0;
  }
};

TEST_F(BootReader, RandomReadsAndSkipsMatchTheBitOrder) {
  for (u32 seed = 1; seed <= 8; ++seed) {
    stream(4096, seed);
    start();
    std::mt19937 rng(seed * 77);
    while (bit < 8 * 4000) {
      if (rng() % 4 == 0) {
        // To the next byte boundary, as the tree block does, then the position.
        const u32 n = static_cast<u32>((8 - bit % 8) % 8);
        set32(Reg::a0, n);
        const u32 before = static_cast<u32>(-reg32(Reg::s2));
        const Result r = run(gen::func_bfc00da0);
        EXPECT_EQ(r.cycles, n > before ? 10u : 5u);
        bit += n;
        EXPECT_EQ(run(gen::func_bfc00ddc).cycles, 4u);
        ASSERT_EQ(reg32(Reg::v0), kStreamAt + bit / 8) << "seed " << seed;
        continue;
      }
      const u32 n = 1 + rng() % 32;
      set32(Reg::a0, n);
      const u32 buffered = static_cast<u32>(-reg32(Reg::s2));
      const Result r = run(gen::func_bfc00d5c);
      EXPECT_EQ(r.cycles, n <= buffered ? 13u : 15u);
      ASSERT_EQ(reg(Reg::v0), reference(n)) << "seed " << seed << " bit " << bit - n << " n " << n;
      ASSERT_LE(reg32(Reg::s2) + 56, 56u);
    }
  }
}

TEST_F(BootReader, FixedWidthEntries) {
  struct Case {
    GuestFn fn;
    u32 n;
    u64 extra;
  };
  for (const Case c : {Case{gen::func_bfc00d48, 32, 2}, Case{gen::func_bfc00d50, 16, 2}, Case{gen::func_bfc00d58, 8, 1}}) {
    stream(64, c.n);
    start();
    const Result r = run(c.fn, Mode::Trampoline);
    EXPECT_EQ(r.cycles, 13 + c.extra);
    EXPECT_EQ(reg(Reg::a0), c.n);
    EXPECT_EQ(reg(Reg::v0), reference(c.n));
  }
  // The 8-bit entry falls into the general one through the continuation.
  stream(64, 3);
  start();
  EXPECT_EQ(run(gen::func_bfc00d58).continuation, gen::func_bfc00d5c);
}

TEST_F(BootReader, StartRecordStoredAndLoaded) {
  stream(64, 9);
  set32(Reg::a0, 0x887fff00);
  set32(Reg::a1, kStreamAt + 3);
  EXPECT_EQ(run(gen::func_bfc00d14).cycles, 9u);
  u64 first = 0;
  for (int i = 7; i >= 0; --i) first = first << 8 | bytes[3 + i];
  EXPECT_EQ(peek64(0x887fff00), first);
  EXPECT_EQ(peek32(0x887fff08), kStreamAt + 10);
  EXPECT_EQ(peek8(0x887fff0c), 0xc8);
  EXPECT_EQ(reg32(Reg::a1), kStreamAt + 3);
  EXPECT_EQ(run(gen::func_bfc00d38).cycles, 4u);
  EXPECT_EQ(reg(Reg::s0), first);
  EXPECT_EQ(reg(Reg::s1), sx(kStreamAt + 10));
  EXPECT_EQ(reg(Reg::s2), sx(static_cast<u32>(-56)));
}

// ---- Recency lists -------------------------------------------------------------------------

class BootLists : public GuestTest {};

TEST_F(BootLists, ResetAndUpdate) {
  set32(Reg::t3, 0x887fff10);
  EXPECT_EQ(run(gen::func_bfc00cb0).cycles, 164u);
  for (u32 i = 0; i < 32; ++i) {
    ASSERT_EQ(peek8(0x887fff10 + i), 31 - i);
    ASSERT_EQ(peek8(0x887fff30 + i), 31 - i);
  }
  // Value 31 - i sits at index i: it moves to index 31, the later ones down by one.
  for (const u32 i : {0u, 7u, 31u}) {
    run(gen::func_bfc00cb0);
    set32(Reg::a1, 0x887fff10);
    set(Reg::a2, 31 - i);
    EXPECT_EQ(run(gen::func_bfc00cd4).cycles, 225 - i) << i;
    std::vector<u8> expected;
    for (u32 k = 0; k < 32; ++k) {
      if (k != i) expected.push_back(static_cast<u8>(31 - k));
    }
    expected.push_back(static_cast<u8>(31 - i));
    EXPECT_EQ(read_bytes(0x887fff10, 32), expected) << i;
    EXPECT_EQ(read_bytes(0x887fff30, 32)[0], 31);  // list B untouched
  }
  // The same register twice in a row: rank 31 the second time.
  run(gen::func_bfc00cb0);
  set32(Reg::a1, 0x887fff10);
  set(Reg::a2, 29);
  run(gen::func_bfc00cd4);
  EXPECT_EQ(peek8(0x887fff10 + 31), 29);
}

// ---- Tree walk -----------------------------------------------------------------------------

struct WalkCase {
  const char* name;
  std::vector<u8> tree;
  u64 bits;  // s0
  u32 buffered;  // -s2
  u32 symbol_offset;  // of the leaf's symbol byte in the tree
  u64 cycles;
  u32 bits_taken;
};

class BootTreeWalk : public GuestTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(BootTreeWalk, ReachesItsLeaf) {
  const WalkCase& c = GetParam();
  const u32 tree_at = 0x88200000;
  write_bytes(tree_at, c.tree);
  // Refill bytes behind s1 for a walk that runs out of buffered bits.
  write_words(kStreamAt, {0x44332211, 0x88776655});
  set(Reg::s0, c.bits);
  set32(Reg::s1, kStreamAt);
  set32(Reg::s2, 0u - c.buffered);
  set32(Reg::v0, tree_at);
  const Result r = run(gen::func_bfc00dec);
  EXPECT_EQ(reg32(Reg::v0), tree_at + c.symbol_offset);
  EXPECT_EQ(r.cycles, c.cycles);
  if (c.bits_taken <= c.buffered) {
    EXPECT_EQ(reg32(Reg::s2), 0u - (c.buffered - c.bits_taken));
    EXPECT_EQ(reg(Reg::s0), c.bits >> c.bits_taken);
  } else {
    // The bit past the buffer came from the byte at s1, which then starts the new buffer.
    EXPECT_EQ(reg32(Reg::s1), kStreamAt + 7);
    EXPECT_EQ(reg32(Reg::s2), 1u - 56u);
    EXPECT_EQ(reg(Reg::s0), 0x8877665544332211u >> 1);
  }
}

// A root whose first child is 0x102 bytes (a two-byte size): an internal node whose first child
// is leaf 9 and whose second child (at 0x80 in it) is a leaf of symbol 0; the root's second
// child is leaf 0x0b.
std::vector<u8> big_first_child() {
  std::vector<u8> t = {0x81, 0x02};
  std::vector<u8> child = {0x7f};  // internal: first child 0x7f bytes, padded with a leaf chain
  child.resize(1 + 0x7f, 0);
  child[1] = 0x00;
  child[2] = 0x09;
  while (child.size() < 0x102 - 2) child.push_back(0);
  child.push_back(0x00);
  child.push_back(0x0a);
  t.insert(t.end(), child.begin(), child.end());
  t.insert(t.end(), {0x00, 0x0b});
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, BootTreeWalk,
    ::testing::Values(
        WalkCase{"Leaf", {0x00, 0x42}, 0x1, 20, 1, 8, 0},
        WalkCase{"FirstChild", {0x02, 0x00, 0x05, 0x02, 0x00, 0x06, 0x00, 0x07}, 0x1, 20, 2, 9 + 8, 1},
        WalkCase{"SecondThenFirst", {0x02, 0x00, 0x05, 0x02, 0x00, 0x06, 0x00, 0x07}, 0x2, 20, 5, 9 + 2 + 9 + 8, 2},
        WalkCase{"SecondTwice", {0x02, 0x00, 0x05, 0x02, 0x00, 0x06, 0x00, 0x07}, 0x0, 20, 7, 9 + 2 + 9 + 2 + 8, 2},
        WalkCase{"TwoByteSizeSecond", big_first_child(), 0x0, 20, 0x102 + 3, 15 + 2 + 8, 1},
        WalkCase{"TwoByteSizeFirst", big_first_child(), 0x3, 20, 4, 15 + 9 + 8, 2},
        // No buffered bit: the one taken is bit 0 of the byte at s1, then the refill.
        WalkCase{"RefillWhileTakingTheBit", {0x02, 0x00, 0x05, 0x00, 0x06}, 0x1, 0, 2, 9 + 5 + 8, 1}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

}  // namespace
