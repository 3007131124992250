// Picture streams end to end through the real reader, trees, block decoder, transform and
// macroblocks: hand-built streams (a header, six single-leaf trees, frames of coded and blank
// macroblocks written bit by bit), the stops on a bad format or magic, both channels' placement
// and frames that follow each other at any bit.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/picture/both_ways.h"
#include "tests/synthetic/pictures.h"
#include "gen/vars/picture.h"

namespace picture_streams_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x8802cd80;
constexpr u32 kStream = 0x88200001;  // any alignment
constexpr u32 kPage = 0x80030000;
constexpr u16 kCoded = synthetic::kStreamCodedColour;
constexpr u32 kFramesLeftA = 0x88040f40;
constexpr u32 kFramesLeftB = 0x88040f48;

using Bits = synthetic::StreamBits;

// A frame's decode takes both ways, the host forms refused and allowed (run_both_ways); the
// opening has none.
class PictureStreams : public picture::BothWays<GuestTest> {
 protected:
  PictureStreams() {
    set32(R::sp, kStack);
    set32(R::ra, kCallerRa);
    for (u32 i = 0; i < 240 * 640; i += 8) poke64(kPage + i, 0x5555555555555555u);
  }
  Bits header(u32 format, u32 frames) { return synthetic::picture_stream_header(format, frames); }
  static constexpr u32 kFirstFrame = 5 + 6 * 5;
  void load(const Bits& bits) { write_bytes(kStream, bits.data()); }
  Result open(bool b) {
    set32(R::a1, kStream);
    return run(b ? &func_8803131c : &func_88031170);
  }
  Result next(bool b, u32 k0) {
    set32(R::k0, k0);
    return run_both_ways(b ? &func_880313fc : &func_88031250);
  }
  // The pixel of the macroblock at (column, row) of the frame, as channel A places it from k0.
  auto at(u32 k0, u32 x, u32 y) { return peek16(k0 + 640 * y + 2 * x); }
};

TEST_F(PictureStreams, OpenReadsTheHeaderAndTables) {
  for (const bool b : {false, true}) {
    SCOPED_TRACE(b);
    Bits bits = header(3, 7);
    load(bits);
    const Result result = open(b);
    ASSERT_FALSE(result.fault);
    const u32 trees = b ? kPictureCodeTreesB : kPictureCodeTreesA;
    for (u32 t = 0; t < 6; ++t) EXPECT_EQ(peek32(trees + 4 * t), kStream + 7 + 5 * t) << t;
    EXPECT_EQ(peek32(b ? kFramesLeftB : kFramesLeftA), 7u);
    EXPECT_EQ(reg(R::v0), 7u);
    EXPECT_EQ(reg(R::t2), 7u);
    EXPECT_EQ(reg32(R::a0), b ? kPictureReaderB : kPictureReaderA);
    EXPECT_EQ(reg(R::a1), 3u);
    EXPECT_EQ(reg32(R::a2), trees + 20);
    EXPECT_EQ(reg(R::a3), 3u);
    EXPECT_EQ(reg(R::t0), 256u);
    EXPECT_EQ(reg32(R::t1), b ? 0x88041470u : 0x880413f0u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kCallerRa);
    // The reader stands on the first frame, parked in the channel's block.
    const u32 reader = b ? kPictureReaderB : kPictureReaderA;
    EXPECT_EQ(peek32(reader + 8), kStream + kFirstFrame + 7);
    EXPECT_EQ(static_cast<s8>(peek8(reader + 12)), -56);
  }
}

TEST_F(PictureStreams, BadFormatAndMagicStopWithTheTrap) {
  for (const bool b : {false, true}) {
    SCOPED_TRACE(b);
    const u32 frames_left = b ? kFramesLeftB : kFramesLeftA;
    const u32 trees = b ? kPictureCodeTreesB : kPictureCodeTreesA;
    poke32(frames_left, 99);
    poke32(trees, 0x1234);
    Bits bad = header(2, 1);
    load(bad);
    const Result format = open(b);
    ASSERT_TRUE(format.fault);
    EXPECT_EQ(format.fault->kind, Fault::Syscall);
    EXPECT_EQ(format.fault->pc, b ? 0x88031350u : 0x880311a4u);
    EXPECT_EQ(format.fault->address, 0u);
    const u32 reader = b ? kPictureReaderB : kPictureReaderA;
    EXPECT_EQ(peek64(reader), read_le<u64>(bad.data().data()));
    EXPECT_EQ(peek32(reader + 8), kStream + 7);
    EXPECT_EQ(peek32(frames_left), 99u);
    EXPECT_EQ(peek32(trees), 0x1234u);

    Bits bits = header(3, 2);
    bits.put(0x56494d30, 32);  // one bit off
    load(bits);
    ASSERT_FALSE(open(b).fault);
    set32(R::sp, kStack);
    const Result magic = next(b, kPage);
    ASSERT_TRUE(magic.fault);
    EXPECT_EQ(magic.fault->kind, Fault::Syscall);
    EXPECT_EQ(magic.fault->pc, b ? 0x88031444u : 0x88031298u);
    EXPECT_EQ(peek32(frames_left), 1u);  // lowered before the check
    set32(R::sp, kStack);
  }
}

// Width and height of 1: one macroblock, a 16 by 16 area; k0 16 rows on.
TEST_F(PictureStreams, OneMacroblockFrame) {
  Bits bits = header(3, 1);
  synthetic::picture_stream_frame(bits, 1, 1, [](u32) { return true; });
  load(bits);
  ASSERT_FALSE(open(false).fault);
  const u32 k0 = kPage + 640 * 8 + 32;
  const Result result = next(false, k0);
  ASSERT_FALSE(result.fault);
  for (u32 y = 0; y < 18; ++y) {
    for (u32 x = 0; x < 18; ++x) {
      const bool inside = y < 16 && x < 16;
      ASSERT_EQ(peek16(k0 + 640 * y + 2 * x), inside ? kCoded : 0x5555) << x << " " << y;
    }
  }
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(reg32(R::k0), k0 + 10240);
  EXPECT_EQ(reg(R::k1), 1u);
  EXPECT_EQ(reg(R::gp), 0u);
  EXPECT_EQ(reg(R::fp), 0u);
  EXPECT_EQ(reg32(R::t0), kPictureCodeTreesA);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), kCallerRa);
}

// 320 by 240 on channel A: 20 by 15 macroblocks, coded and blank in a pattern, k0 a page on.
TEST_F(PictureStreams, FullPageOnChannelA) {
  const auto coded = [](u32 i) { return (i * 7) % 3 != 0; };
  Bits bits = header(3, 1);
  synthetic::picture_stream_frame(bits, 320, 240, coded);
  load(bits);
  ASSERT_FALSE(open(false).fault);
  const Result result = next(false, kPage);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(reg32(R::k0), kPage + 153600);
  EXPECT_EQ(reg(R::k1), 20u);
  for (u32 i = 0; i < 300; ++i) {
    const u32 x = 16 * (i % 20);
    const u32 y = 16 * (i / 20);
    ASSERT_EQ(at(kPage, x, y), coded(i) ? kCoded : 0) << i;
    ASSERT_EQ(at(kPage, x + 15, y + 15), coded(i) ? kCoded : 0) << i;
  }
}

// Width 160 on channel B with k0 in the middle of the page's first row: the right half, each
// macroblock row drawn from the right edge leftwards.
TEST_F(PictureStreams, HalfWidthOnChannelBIsMirrored) {
  const auto coded = [](u32 i) { return i % 4 == 1 || i == 12; };
  Bits bits = header(3, 1);
  synthetic::picture_stream_frame(bits, 160, 48, coded);
  load(bits);
  ASSERT_FALSE(open(true).fault);
  const u32 k0 = kPage + 320;
  const Result result = next(true, k0);
  ASSERT_FALSE(result.fault);
  for (u32 i = 0; i < 30; ++i) {
    const u32 right = 319 - 16 * (i % 10);  // the macroblock's rightmost pixel column
    const u32 y = 16 * (i / 10);
    ASSERT_EQ(at(kPage, right, y), coded(i) ? kCoded : 0) << i;
    ASSERT_EQ(at(kPage, right - 15, y + 15), coded(i) ? kCoded : 0) << i;
  }
  for (u32 y = 0; y < 48; ++y) ASSERT_EQ(at(kPage, 159, y), 0x5555) << y;
  EXPECT_EQ(reg32(R::k0), k0 + 320 + 3 * (10880 - 640));
}

// Frames follow each other at bit granularity; after the last one the entry returns 0 at once.
TEST_F(PictureStreams, FramesBackToBackThenNone) {
  Bits bits = header(3, 2);
  synthetic::picture_stream_frame(bits, 16, 32, [](u32 i) { return i == 0; });  // 58 bits: the next frame starts mid-byte
  const u32 second = static_cast<u32>(bits.bit_count());
  synthetic::picture_stream_frame(bits, 32, 16, [](u32 i) { return i == 1; });
  load(bits);
  ASSERT_NE(second % 8, 0u);
  ASSERT_FALSE(open(false).fault);
  const Result first = next(false, kPage);
  ASSERT_FALSE(first.fault);
  EXPECT_EQ(reg(R::v0), 1u);
  EXPECT_EQ(at(kPage, 0, 0), kCoded);
  EXPECT_EQ(at(kPage, 0, 16), 0);
  const Result last = next(false, kPage + 640 * 100);
  ASSERT_FALSE(last.fault);
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(at(kPage, 0, 100), 0);
  EXPECT_EQ(at(kPage, 16, 100), kCoded);
  EXPECT_EQ(peek32(kFramesLeftA), 0u);
  // None left: v0 = 0 and every other register as it was.
  set32(R::k0, kPage + 640 * 200);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  set(R::v0, 0x77);
  const Result none = run(&func_88031250);
  ASSERT_FALSE(none.fault);
  EXPECT_EQ(none.cycles, 10u);
  before[R::v0] = 0;
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(at(kPage, 0, 200), 0x5555);
}

}  // namespace
