// The picture block decoder: single-leaf trees through the real symbol decoder and transform for
// the known sample values; a recorder of the symbol decoder feeding symbol sequences, checked
// against the two-pass transform computed here from the weight table; the calls and the cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "tests/gen/picture/transform_model.h"
#include "gen/vars/picture.h"

namespace picture_block_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::picture;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x88031700;
constexpr u32 kStream = 0x88100000;
constexpr u32 kTrees = 0x88110000;  // the tree pair
constexpr u32 kDcTree = 0x88110010;
constexpr u32 kAcTree = 0x88110020;
constexpr u32 kLeaves = 0x88110101;  // symbol values for the recorder, at odd addresses
constexpr u32 kQuant = 0x88120000;
constexpr u32 kBlock = kPictureBlockBuffer;

s32 t16(s32 x) { return static_cast<s16>(static_cast<u16>(x)); }

class PictureBlock : public GuestTest {
 protected:
  std::array<u8, 64> scan{};
  std::array<u8, 64> quant{};

  PictureBlock() {
    set32(R::sp, kStack);
    set32(R::ra, kCallerRa);
    write_words(kTrees, {kDcTree, kAcTree});
    // A scan order: every position once, in a shuffled order.
    for (u32 k = 0; k < 64; ++k) scan[k] = static_cast<u8>(2 * k + 16 * (k / 8));
    std::shuffle(scan.begin() + 1, scan.end(), std::mt19937(1));
    for (u32 k = 0; k < 64; ++k) poke8(kPictureScanOrder + k, scan[k]);
    for (u32 k = 0; k < 64; ++k) quant[k] = static_cast<u8>(1 + 3 * k % 40);
    for (u32 k = 0; k < 64; ++k) poke8(kQuant + k, quant[k]);
    for (u32 i = 0; i < 512; ++i) poke8(kBlock + 256 + i, 0x5a);  // stale scratch and buffer rows
  }
  void leaf_trees(s16 dc, s16 ac) {
    write_bytes(kDcTree, {0, static_cast<u8>(dc), static_cast<u8>(static_cast<u16>(dc) >> 8)});
    write_bytes(kAcTree, {0, static_cast<u8>(ac), static_cast<u8>(static_cast<u16>(ac) >> 8)});
  }
  // The symbol decoder replaced: each call answers the next value of `symbols`.
  void feed(const std::vector<s16>& symbols) {
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      poke8(kLeaves + 4 * static_cast<u32>(i), static_cast<u8>(symbols[i]));
      poke8(kLeaves + 4 * static_cast<u32>(i) + 1, static_cast<u8>(static_cast<u16>(symbols[i]) >> 8));
    }
    auto next = std::make_shared<u32>(0);
    stub(&func_8803228c, [next](Context& c) {
      c.gpr[R::v0] = kit::sx32(kLeaves + 4 * (*next)++);
      c.gpr[R::a0] = 0;
    });
  }
  Result decode(u32 t3) {
    set32(R::t0, kTrees);
    set32(R::a2, kQuant);
    set32(R::a3, kBlock);
    set(R::t3, t3);
    return run(&func_88031c58);
  }
  s32 sample(u32 row, u32 column) { return static_cast<s16>(peek16(kBlock + 32 * row + 2 * column)); }
  s32 scratch(u32 row, u32 column) { return static_cast<s16>(peek16(kBlock + 256 + 32 * row + 2 * column)); }

  // The samples of the coefficients F: the columns' pass, then the rows', each shifted by 6 and cut to 16 bits.
  static std::array<std::array<s32, 8>, 8> samples_of(const std::array<std::array<s32, 8>, 8>& f) {
    std::array<std::array<s32, 8>, 8> p{}, s{};
    for (int c = 0; c < 8; ++c) {
      std::array<s32, 8> column{};
      for (int r = 0; r < 8; ++r) column[r] = f[r][c];
      for (int i = 0; i < 8; ++i) p[c][i] = t16(transform_output(column, i));
    }
    for (int j = 0; j < 8; ++j) {
      std::array<s32, 8> column{};
      for (int n = 0; n < 8; ++n) column[n] = p[n][j];
      for (int k = 0; k < 8; ++k) s[j][k] = t16(transform_output(column, k));
    }
    return s;
  }
};

TEST_F(PictureBlock, FlatBlocksFromTheDcAlone) {
  struct Case {
    s16 dc;
    u8 quant0;
    u32 t3;
    s32 first_pass, sample;
  };
  for (const Case c : {Case{0, 9, 991, 356, 127}, Case{1, 16, 991, 361, 129}, Case{0, 9, 0, 0, 0}, Case{5, 2, 0, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.dc << " " << c.t3);
    leaf_trees(c.dc, 0);
    poke8(kQuant, c.quant0);
    set32(R::s1, kStream);
    set(R::s2, kit::sx32(static_cast<u32>(-30)));
    const Result result = decode(c.t3);
    ASSERT_FALSE(result.fault);
    for (u32 r = 0; r < 8; ++r) {
      for (u32 k = 0; k < 8; ++k) {
        ASSERT_EQ(sample(r, k), c.sample) << r << " " << k;
        ASSERT_EQ(scratch(r, k), r == 0 ? c.first_pass : 0) << r << " " << k;  // column 0 alone is set
      }
    }
    EXPECT_EQ(reg32(R::a2), kQuant);  // no step taken
    EXPECT_EQ(reg(R::v0), 0u);
    EXPECT_EQ(reg(R::a1), 0u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kCallerRa);
    EXPECT_EQ(static_cast<s32>(reg(R::s2)), -30);  // single leaves take no bit
  }
}

// Symbol sequences: each AC symbol's step moves the scan index, its level times the dequantiser
// entry lands at the scan position; level 0 only advances, step 0 overwrites the current place.
TEST_F(PictureBlock, CoefficientsFollowTheScanOrder) {
  struct Case {
    const char* name;
    std::vector<s16> symbols;  // DC, then AC up to the terminating 0
  };
  const auto ac = [](s32 level, s32 step) { return static_cast<s16>(level * 64 + step); };
  std::vector<s16> many = {-7};
  std::mt19937 random(2);
  for (int i = 0; i < 20; ++i) many.push_back(ac(static_cast<s32>(random() % 64) - 32, 1 + static_cast<s32>(random() % 3)));
  many.push_back(0);
  const Case cases[] = {
      {"dc and two coefficients", {3, ac(5, 1), ac(-2, 4), 0}},
      {"level 0 only advances", {3, ac(0, 7), ac(9, 1), 0}},
      {"step 0 overwrites the dc without t3", {3, ac(-6, 0), 0}},
      {"twenty coefficients", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed(c.symbols);
    const std::size_t calls_before = calls_of(&func_8803228c).size();
    const u32 t3 = 991;
    const Result result = decode(t3);
    ASSERT_FALSE(result.fault);
    std::array<std::array<s32, 8>, 8> f{};
    u32 k = 0;
    f[0][0] = t16(c.symbols[0] * quant[0] + static_cast<s32>(t3));
    for (std::size_t i = 1; c.symbols[i] != 0; ++i) {
      k += static_cast<u32>(c.symbols[i] & 63);
      const u32 at = scan[k];
      f[at / 32][(at % 32) / 2] = t16((c.symbols[i] >> 6) * quant[k]);
    }
    const auto s = samples_of(f);
    for (u32 r = 0; r < 8; ++r) {
      for (u32 col = 0; col < 8; ++col) ASSERT_EQ(sample(r, col), s[r][col]) << r << " " << col;
    }
    EXPECT_EQ(reg32(R::a2), kQuant + k);
    EXPECT_EQ(calls_of(&func_8803228c).size() - calls_before, c.symbols.size());
  }
}

// The calls: the DC tree, then the AC tree for every AC symbol; sixteen transform calls returning
// to 0x88031d44 + 68m; own cycles 315 + 18 per AC symbol; the loop's service check.
TEST_F(PictureBlock, CallsAndCycles) {
  feed({1, 65, 66, 0});
  stub(&func_88032330);
  service_everywhere();
  const Result result = decode(0);
  ASSERT_FALSE(result.fault);
  const auto& symbols = calls_of(&func_8803228c);
  ASSERT_EQ(symbols.size(), 4u);
  EXPECT_EQ(static_cast<u32>(symbols[0].reg(R::v0)), kDcTree);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(static_cast<u32>(symbols[i].reg(R::v0)), kAcTree);
  const auto& transforms = calls_of(&func_88032330);
  ASSERT_EQ(transforms.size(), 16u);
  for (u32 m = 0; m < 16; ++m) EXPECT_EQ(static_cast<u32>(transforms[m].reg(R::ra)), 0x88031d44u + 68 * m);
  EXPECT_EQ(result.cycles, 315u + 18 * 2);
  EXPECT_EQ(std::count(result.service_pcs.begin(), result.service_pcs.end(), 0x88031d14u), 2);
  EXPECT_EQ(result.service_pcs.front(), 0x88031c58u);
}

// The column passes run their transform on host values where no seam replaces it and its entry
// check would not fire; made as calls (the transform replaced by a recorder that runs it), the
// same decode leaves the same registers, samples, cycles, entry records and service points.
class PictureBlockOnHost : public ServiceSweep<PictureBlock> {
 protected:
  std::vector<s16> coefficients() {
    std::vector<s16> symbols = {-5};
    std::mt19937 random(7);
    for (int i = 0; i < 24; ++i) {
      symbols.push_back(static_cast<s16>((static_cast<s32>(random() % 200) - 100) * 64 + 1 + static_cast<s32>(random() % 2)));
    }
    symbols.push_back(0);
    return symbols;
  }
  void calls_made() {
    stub(&func_88032330, [](Context& c) { func_88032330(c); });
  }
  struct Outcome {
    Result result;
    std::vector<u64> gpr;
    HexList<u8> block;
    std::vector<u32> ring;
    u32 entries;
  };
  Outcome decode_at(u32 block, bool made_as_calls) {
    feed(coefficients());
    if (made_as_calls) calls_made();
    set32(R::t0, kTrees);
    set32(R::a2, kQuant);
    set32(R::a3, block);
    set(R::t3, 991);
    const u32 entries_before = ctx.entry_count;
    Outcome o{run(&func_88031c58), {}, {}, {}, 0};
    o.gpr.assign(std::begin(ctx.gpr), std::end(ctx.gpr));
    o.block = read_bytes(block, std::min<u32>(512, 0x88800000 - block));
    o.ring.assign(std::begin(ctx.recent_entries), std::end(ctx.recent_entries));
    o.entries = ctx.entry_count - entries_before;
    return o;
  }
};

TEST_F(PictureBlockOnHost, PassesAsCallsOrOnHostAgree) {
  const std::vector<u8> stale(1024, 0x5a);
  write_bytes(kBlock, stale);
  const Outcome host = decode_at(kBlock, false);
  write_bytes(kBlock, stale);
  ctx.entry_count = 0;
  std::fill(std::begin(ctx.recent_entries), std::end(ctx.recent_entries), 0u);
  const Outcome host_again = decode_at(kBlock, false);
  write_bytes(kBlock, stale);
  ctx.entry_count = 0;
  std::fill(std::begin(ctx.recent_entries), std::end(ctx.recent_entries), 0u);
  const Outcome calls = decode_at(kBlock, true);
  ASSERT_FALSE(host.result.fault);
  ASSERT_FALSE(calls.result.fault);
  EXPECT_EQ(calls_of(&func_88032330).size(), 16u);
  EXPECT_EQ(host.result.cycles, calls.result.cycles);
  EXPECT_EQ(host_again.gpr, calls.gpr);
  EXPECT_EQ(host_again.block, calls.block);
  EXPECT_EQ(host_again.ring, calls.ring);
  EXPECT_EQ(host_again.entries, calls.entries);
  EXPECT_EQ(host.result.returned_to, calls.result.returned_to);
}

// A block whose scratch rows run past the end of the 8 MiB RAM: the passes take their lines, and
// their stores past it reach the board, as when the transform's calls are made.
TEST_F(PictureBlockOnHost, ScratchRowsPastTheRamReachTheBoardAsCalls) {
  const u32 block = 0x88800000 - 320;
  ctx.cycles = 0;
  const Outcome host = decode_at(block, false);
  ctx.cycles = 0;  // the board's log shows the clock: both runs from 0
  const Outcome calls = decode_at(block, true);
  ASSERT_FALSE(host.result.fault);
  ASSERT_FALSE(calls.result.fault);
  ASSERT_FALSE(host.result.accesses.empty());
  EXPECT_EQ(host.result.accesses.front().address, 0x08800000u);  // scratch row 2's first sample
  EXPECT_EQ(host.result.accesses, calls.result.accesses);
  EXPECT_EQ(host.result.cycles, calls.result.cycles);
  EXPECT_EQ(host.gpr, calls.gpr);
  EXPECT_EQ(host.block, calls.block);
}

// Service events anywhere in the decode: the passes before the first one on host values, the
// same checks at the same clocks, the same registers and samples.
TEST_F(PictureBlockOnHost, ServiceEventsInsideThePasses) {
  sweep([&] { return decode_at(kBlock, false).result; }, [&] { return std::vector<u8>(read_bytes(kBlock, 512)); });
}

}  // namespace
