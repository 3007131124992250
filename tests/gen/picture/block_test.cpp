// The picture block decoder: single-leaf trees through the real symbol decoder and transform for
// the known sample values; a recorder of the symbol decoder feeding symbol sequences, checked
// against the two-pass transform computed here from the weight table; the calls and the cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "tests/gen/picture/both_ways.h"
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

// The tests' decodes take both ways, the host forms refused and allowed (run_both_ways).
class PictureBlock : public picture::BothWays<GuestTest> {
 protected:
  std::array<u8, 64> scan{};
  std::array<u8, 64> quant{};
  std::shared_ptr<u32> fed_ = std::make_shared<u32>(0);  // the symbols answered so far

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
    *fed_ = 0;
    stub(&func_8803228c, [next = fed_](Context& c) {
      c.gpr[R::v0] = kit::sx32(kLeaves + 4 * (*next)++);
      c.gpr[R::a0] = 0;
    });
  }
  // The block at kBlock decoded both ways, each from the first symbol fed.
  Result decode(u32 t3) {
    set32(R::t0, kTrees);
    set32(R::a2, kQuant);
    set32(R::a3, kBlock);
    set(R::t3, t3);
    return run_both_ways(&func_88031c58, Mode::Alone, [&] { *fed_ = 0; });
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
    EXPECT_EQ(calls_of(&func_8803228c).size() - calls_before, 2 * c.symbols.size());  // each way
  }
}

// The calls: the DC tree, then the AC tree for every AC symbol; sixteen transform calls returning
// to 0x88031d44 + 68m; own cycles 315 + 18 per AC symbol; the loop's service check. Each way
// makes the same calls.
TEST_F(PictureBlock, CallsAndCycles) {
  feed({1, 65, 66, 0});
  stub(&func_88032330);
  service_everywhere();
  const Result result = decode(0);
  ASSERT_FALSE(result.fault);
  const auto& symbols = calls_of(&func_8803228c);
  ASSERT_EQ(symbols.size(), 2 * 4u);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    EXPECT_EQ(static_cast<u32>(symbols[i].reg(R::v0)), i % 4 == 0 ? kDcTree : kAcTree) << i;
  }
  const auto& transforms = calls_of(&func_88032330);
  ASSERT_EQ(transforms.size(), 2 * 16u);
  for (u32 m = 0; m < transforms.size(); ++m) {
    EXPECT_EQ(static_cast<u32>(transforms[m].reg(R::ra)), 0x88031d44u + 68 * (m % 16)) << m;
  }
  EXPECT_EQ(result.cycles, 315u + 18 * 2);
  EXPECT_EQ(std::count(result.service_pcs.begin(), result.service_pcs.end(), 0x88031d14u), 2);
  EXPECT_EQ(result.service_pcs.front(), 0x88031c58u);
}

// The column passes run their transform on host values where no seam replaces it and its entry
// check would not fire; with host forms refused they make its calls. Both ways, the same decode
// leaves the same registers, samples, cycles, entry records, board accesses and service points.
class PictureBlockOnHost : public ServiceSweep<PictureBlock> {
 protected:
  // A DC symbol and `count` AC symbols of levels in [-range, range) and steps 1 to `step`, then
  // the terminating 0.
  static std::vector<s16> coefficients(u32 seed = 7, u32 count = 24, s32 range = 100, u32 step = 2) {
    std::vector<s16> symbols = {-5};
    std::mt19937 random(seed);
    for (u32 i = 0; i < count; ++i) {
      const s32 level = static_cast<s32>(random() % static_cast<u32>(2 * range)) - range;
      symbols.push_back(static_cast<s16>(level * 64 + 1 + static_cast<s32>(random() % step)));
    }
    symbols.push_back(0);
    return symbols;
  }
  // A decode of `symbols` into the block at `block`, DC predictor 991.
  void set_up(u32 block, const std::vector<s16>& symbols = coefficients()) {
    feed(symbols);
    set32(R::sp, kStack);  // a fault leaves the frame behind
    set32(R::t0, kTrees);
    set32(R::a2, kQuant);
    set32(R::a3, block);
    set(R::t3, 991);
  }
  Result decode_both_ways() {
    return run_both_ways(&func_88031c58, Mode::Alone, [&] { *fed_ = 0; });
  }
  // The coefficients that `symbols` place, as the model has them.
  std::array<std::array<s32, 8>, 8> placed(const std::vector<s16>& symbols) const {
    std::array<std::array<s32, 8>, 8> f{};
    f[0][0] = t16(symbols[0] * quant[0] + 991);
    u32 k = 0;
    for (std::size_t i = 1; symbols[i] != 0; ++i) {
      k += static_cast<u32>(symbols[i] & 63);
      f[scan[k] / 32][(scan[k] % 32) / 2] = t16((symbols[i] >> 6) * quant[k]);
    }
    return f;
  }
  // Whether some output of the columns' pass over `f` lies outside 16 bits.
  static bool first_pass_wraps(const std::array<std::array<s32, 8>, 8>& f) {
    for (int c = 0; c < 8; ++c) {
      std::array<s32, 8> column{};
      for (int r = 0; r < 8; ++r) column[r] = f[r][c];
      for (int i = 0; i < 8; ++i) {
        if (transform_output(column, i) != t16(transform_output(column, i))) return true;
      }
    }
    return false;
  }
};

// Blocks of every kind of input: sparse ones (zero inputs, whose transform stages are skipped, in
// varied places of both passes), coefficients over the whole 16 bits and first-pass outputs that
// the scratch stores cut to 16 bits; the entry ring part full before, so its records wrap.
TEST_F(PictureBlockOnHost, PassesOnHostOrAsLinesAgree) {
  const auto all_at = [](s16 level) {
    std::vector<s16> symbols(64, static_cast<s16>(level * 64 + 1));  // the DC symbol, 63 AC ones
    symbols[0] = -5;
    symbols.push_back(0);
    return symbols;
  };
  struct Case {
    const char* name;
    std::vector<s16> symbols;
    u8 quant_low, quant_span;  // dequantiser entries quant_low + (k * 37) % quant_span
    bool wraps;                // some first-pass output lies outside 16 bits
    u32 entries_before;
  };
  const Case cases[] = {
      {"sparse, small levels", coefficients(), 1, 40, false, 0},
      {"a few far apart", coefficients(3, 5, 200, 12), 1, 40, false, 61},
      {"every other position", coefficients(5, 31, 300, 2), 1, 40, false, 7},
      {"one AC coefficient", {-5, static_cast<s16>(-9 * 64 + 9), 0}, 1, 40, false, 50},
      {"dense, whole 16 bits", coefficients(9, 63, 512, 1), 128, 128, true, 63},
      {"dense, whole 16 bits, other levels", coefficients(13, 63, 512, 1), 100, 156, true, 20},
      {"every coefficient 32767", all_at(151), 217, 1, true, 33},
      {"every coefficient -32768", all_at(-512), 64, 1, true, 0},
  };
  const std::vector<u8> stale(1024, 0x5a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 k = 0; k < 64; ++k) quant[k] = static_cast<u8>(c.quant_low + (k * 37) % c.quant_span);
    for (u32 k = 0; k < 64; ++k) poke8(kQuant + k, quant[k]);
    write_bytes(kBlock, stale);
    for (u32 k = 0; k < 64; ++k) ctx.recent_entries[k] = 0x100 + k;
    ctx.entry_count = c.entries_before;
    set_up(kBlock, c.symbols);
    const Result result = decode_both_ways();
    ASSERT_FALSE(result.fault);
    ASSERT_EQ(first_pass_wraps(placed(c.symbols)), c.wraps);
    const auto s = samples_of(placed(c.symbols));
    for (u32 r = 0; r < 8; ++r) {
      for (u32 col = 0; col < 8; ++col) ASSERT_EQ(sample(r, col), s[r][col]) << r << " " << col;
    }
  }
}

// Blocks whose scratch rows or own rows run past the end of the 8 MiB RAM, or whose a3 is not
// 8-aligned: the clears and the passes take their lines, their stores past the RAM reach the
// board and a misaligned SD faults, as when host forms are refused.
TEST_F(PictureBlockOnHost, BlocksPastTheRamOrMisalignedAsLines) {
  struct Case {
    const char* name;
    u32 block;
    u32 first_access;  // the first board access's address, 0 for none
    u32 fault_pc;      // 0 for none
  };
  const Case cases[] = {
      {"scratch rows past the RAM", 0x88800000 - 320, 0x08800000, 0},  // scratch row 2's first sample
      {"the block's rows past the RAM", 0x88800000 - 200, 0x08800000, 0},  // the SD at 200
      {"a3 4-aligned", kBlock + 4, 0, 0x88031c6c},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.cycles = 0;  // the board's log shows the clock
    set_up(c.block);
    const Result result = decode_both_ways();
    ASSERT_EQ(result.fault.has_value(), c.fault_pc != 0);
    if (c.fault_pc != 0) {
      EXPECT_EQ(result.fault->pc, c.fault_pc);
      EXPECT_EQ(result.fault->address, c.block);
    } else {
      ASSERT_FALSE(result.accesses.empty());
      EXPECT_EQ(result.accesses.front().address, c.first_access);
    }
  }
}

// Service events anywhere in the decode: the passes before the first one on host values, the
// same checks at the same clocks, the same registers and samples.
TEST_F(PictureBlockOnHost, ServiceEventsInsideThePasses) {
  for (const auto& symbols : {coefficients(), coefficients(9, 63, 512, 1)}) {
    sweep(
        [&] {
          set_up(kBlock, symbols);
          return run(&func_88031c58);
        },
        GuestBytes{kBlock, 512});
  }
}

// Blocks decoded through the real symbol decode from code trees with short and long offsets: its
// walks on host values leave what its lines leave (host forms refused), block after block, under
// service events anywhere and with the stream running past the end of the RAM.
class PictureBlockSymbols : public ServiceSweep<PictureBlock> {
 protected:
  struct Leaf {
    s16 value;
    std::vector<u8> path;  // the stream bits that reach it, first bit first
  };
  // A tree of `depth` levels at most, its leaves' values from `value`: a node's bit 1 leads to
  // the subtree right after it, bit 0 to the one its offset further on.
  static std::vector<u8> tree(u32 depth, std::mt19937& random, const std::function<s16()>& value,
                              std::vector<Leaf>& leaves, std::vector<u8> path = {}) {
    if (depth == 0 || (path.size() > 3 && random() % 4 == 0)) {
      const s16 v = value();
      leaves.push_back({v, path});
      return {0, static_cast<u8>(v), static_cast<u8>(static_cast<u16>(v) >> 8)};
    }
    path.push_back(1);
    const std::vector<u8> one = tree(depth - 1, random, value, leaves, path);
    path.back() = 0;
    const std::vector<u8> zero = tree(depth - 1, random, value, leaves, path);
    const u32 offset = static_cast<u32>(one.size());
    std::vector<u8> node;
    if (offset < 128) {
      node = {static_cast<u8>(offset)};
    } else {
      node = {static_cast<u8>(0x80 | offset >> 8), static_cast<u8>(offset)};
    }
    node.insert(node.end(), one.begin(), one.end());
    node.insert(node.end(), zero.begin(), zero.end());
    return node;
  }

  std::vector<Leaf> dc_leaves, ac_leaves, ac_ends;
  std::vector<u8> bits;

  // The DC and AC trees (nine levels, long offsets near the root) and a stream of `blocks`
  // blocks' codes, each a DC symbol and `coefficients` AC symbols of step 1 or 2, then the 0.
  void code(u32 blocks, u32 coefficients) {
    std::mt19937 random(11);
    dc_leaves.clear();
    ac_leaves.clear();
    ac_ends.clear();
    const std::vector<u8> dc = tree(9, random, [&] { return static_cast<s16>(static_cast<s32>(random() % 400) - 200); }, dc_leaves);
    const std::vector<u8> ac = tree(9, random, [&] {
      if (random() % 8 == 0) return s16{0};
      return static_cast<s16>((static_cast<s32>(random() % 100) - 50) * 64 + 1 + static_cast<s32>(random() % 2));
    }, ac_leaves);
    for (const Leaf& leaf : ac_leaves) {
      if (leaf.value == 0) ac_ends.push_back(leaf);
    }
    std::erase_if(ac_leaves, [](const Leaf& leaf) { return leaf.value == 0; });
    ASSERT_GT(dc.size(), 600u);
    ASSERT_GE(dc[0], 0x80);  // a long offset at the root
    ASSERT_FALSE(ac_ends.empty());
    write_bytes(kDcTree, dc);
    write_bytes(kDcTree + static_cast<u32>(dc.size()), ac);
    write_words(kTrees, {kDcTree, kDcTree + static_cast<u32>(dc.size())});
    bits.clear();
    const auto put = [&](const Leaf& leaf) { bits.insert(bits.end(), leaf.path.begin(), leaf.path.end()); };
    for (u32 b = 0; b < blocks; ++b) {
      put(dc_leaves[random() % dc_leaves.size()]);
      for (u32 k = 0; k < coefficients; ++k) put(ac_leaves[random() % ac_leaves.size()]);
      put(ac_ends[random() % ac_ends.size()]);
    }
  }
  // The stream at `stream` (cut at the end of the RAM), the reader's registers at its first bit.
  void place_stream(u32 stream) {
    std::vector<u8> bytes((bits.size() + 7) / 8 + 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) bytes[i / 8] |= static_cast<u8>(bits[i] << (i % 8));
    bytes.resize(std::min<u32>(static_cast<u32>(bytes.size()), 0x88800000 - stream));
    write_bytes(stream, bytes);
    set(R::s0, peek64(stream));
    set32(R::s1, stream + 7);
    set(R::s2, kit::sx32(static_cast<u32>(-56)));
  }
  void block_registers() {
    set32(R::t0, kTrees);
    set32(R::a2, kQuant);
    set32(R::a3, kBlock);
    set(R::t3, 991);
  }
  // `blocks` blocks one after the other from the stream at `stream`, each both ways, up to a
  // fault: the runs' cycles, service points and board accesses, and the fault.
  Result decode_blocks(u32 blocks, u32 stream) {
    write_bytes(kBlock, std::vector<u8>(512, 0x5a));
    set32(R::sp, kStack);
    place_stream(stream);
    ctx.entry_count = 0;
    std::fill(std::begin(ctx.recent_entries), std::end(ctx.recent_entries), 0u);
    Result all{};
    for (u32 b = 0; b < blocks && !all.fault; ++b) {
      SCOPED_TRACE(b);
      block_registers();
      const Result r = run_both_ways(&func_88031c58);
      all.cycles += r.cycles;
      all.service_pcs.insert(all.service_pcs.end(), r.service_pcs.begin(), r.service_pcs.end());
      all.accesses.insert(all.accesses.end(), r.accesses.begin(), r.accesses.end());
      all.fault = r.fault;
    }
    return all;
  }
};

TEST_F(PictureBlockSymbols, WalksOnHostOrAsLinesAgree) {
  for (const u32 coefficients : {0u, 3u, 20u}) {
    SCOPED_TRACE(coefficients);
    code(6, coefficients);
    const Result result = decode_blocks(6, kStream);
    EXPECT_FALSE(result.fault);
  }
}

// The refills' stream bytes past the end of the 8 MiB RAM: those walks take their lines, and their
// loads reach the board as with host forms refused.
TEST_F(PictureBlockSymbols, StreamPastTheRamAsLines) {
  code(4, 12);
  const u32 stream = 0x88800000 - static_cast<u32>(bits.size() / 8) + 24;
  ctx.cycles = 0;  // the board's log shows the clock
  const Result result = decode_blocks(4, stream);
  EXPECT_FALSE(result.accesses.empty());
}

TEST_F(PictureBlockSymbols, ServiceEventsInsideTheWalks) {
  code(1, 10);
  sweep(
      [&] {
        place_stream(kStream);
        block_registers();
        return run(&func_88031c58);
      },
      GuestBytes{kBlock, 512});
}

}  // namespace
