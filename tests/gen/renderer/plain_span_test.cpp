// The plain rows' record decoders, span stages, chunk steps and unrolled chunks as stages: their
// register results, pixels, guest time, service points and faults, left to right and mirrored.
#include <gtest/gtest.h>

#include "gen/functions.h"
#include "tests/gen/renderer/fixture.h"
#include "tests/gen/renderer/plain_model.h"

namespace renderer_plain_span_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;
using namespace vt::harness::renderer::plain;

constexpr u32 kRecord = kSpriteArea + 0x40;
constexpr u32 kRowStart = 0x80030000 + 50 * 640;  // the destination row
constexpr u32 kLeft = kRowStart + 2 * 40, kRight = kRowStart + 2 * 200;  // a1, a2

class PlainSpan : public RendererTest {
 protected:
  PlainSpan() {
    typical_tables();
    std::vector<u16> table;
    for (int i = 0; i < 128; ++i) table.push_back(static_cast<u16>(0x8421 * i + 0x1234));
    colours(table);
    for (int x = 0; x < 320; ++x) set_pixel(0, x, 50, static_cast<u16>(0x7000 + 7 * x));
  }
  auto colour(u8 byte) { return peek16(kColourTable + byte); }

  // A record at kRecord: op, skip, count and the pixel bytes (2, 4, 6, ... wrapping).
  std::vector<u8> record(u8 op, u8 skip, int count) {
    std::vector<u8> bytes{op, skip, static_cast<u8>(count)};
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<u8>((2 + 2 * i) % 256));
    bytes.push_back(0x44);  // the byte after the record: the next record's op byte
    write_bytes(kRecord, bytes);
    return bytes;
  }
  void decoder_registers(u32 v0, u32 s3) {
    set32(Reg::v1, kRecord);
    set32(Reg::v0, v0);
    set32(Reg::a1, kLeft);
    set32(Reg::a2, kRight);
    set32(Reg::a0, kRecord + 0x400);
    set32(Reg::t1, 12);
    set32(Reg::t6, kPixelOpTable);
    set32(Reg::s3, s3);
    set32(Reg::ra, kCallerRa);
  }
};

// ---- Record decoders ----------------------------------------------------------------------------

TEST_F(PlainSpan, UnclippedDecodersInBothDirections) {
  record(0, 3, 5);
  const u32 d = kRowStart + 100;
  struct Case {
    GuestFn fn;
    u32 pc;
    GuestFn next;
    s32 dir;
  };
  for (const Case& c : {Case{&gen::func_88010dc4, 0x88010dc4, &gen::func_88010dec, 1},
                        Case{&gen::func_88011094, 0x88011094, &gen::func_880110bc, -1}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pc);
    decoder_registers(d, c.pc);
    service_everywhere();
    const Result r = run(c.fn);
    EXPECT_EQ(r.cycles, 10u);
    EXPECT_EQ(r.continuation, c.next);
    EXPECT_EQ(r.service_pcs, std::vector<u32>{c.pc});
    EXPECT_EQ(reg32(Reg::v0), d + static_cast<u32>(c.dir * 6));
    EXPECT_EQ(reg32(Reg::s4), d + static_cast<u32>(c.dir * 16));
    EXPECT_EQ(reg32(Reg::s5), kRecord + 8);
    EXPECT_EQ(reg(Reg::s2), 5u);
    EXPECT_EQ(reg(Reg::fp), 10u);
    EXPECT_EQ(ctx.lo, 60u);
    EXPECT_EQ(ctx.hi, 0u);
    EXPECT_EQ(reg(Reg::s1), 0u);
    EXPECT_EQ(reg32(Reg::v1), kRecord);
    ctx.continuation = nullptr;
  }
  // The op byte is loaded sign-extended.
  record(0xb6, 0, 1);
  decoder_registers(d, 0x88010dc4);
  run(&gen::func_88010dc4);
  EXPECT_EQ(reg(Reg::s1), kit::sx32(static_cast<u32>(-74)));
  ctx.continuation = nullptr;
  // A record outside the memory map faults at the first load.
  decoder_registers(d, 0x88011094);
  set32(Reg::v1, 0x00003000);
  const Result r = run(&gen::func_88011094);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->pc, 0x88011094u);
}

struct ClipCase {
  const char* name;
  int start;  // S, bytes from a1 (or from a2 with `from_right`)
  bool from_right;
  int count;
  GuestFn next;
  u64 cycles;
  int drawn;  // s2
  int first;  // v1 moved on by
  int v0, s4;  // bytes from a1 (or a2); kAtRowEnd for s5 = a0
  bool row_ends;
  u32 s1;  // of op 0xb6
};

class PlainClip : public PlainSpan {
 protected:
  // Runs the clipped decoder on a record {0xb6, skip 2, count} that starts at S.
  void check(GuestFn fn, u32 pc, const ClipCase& c) {
    SCOPED_TRACE(c.name);
    const s32 dir = pc == 0x88011004 ? 1 : -1;
    record(0xb6, 2, c.count);
    const u32 base = c.from_right ? kRight : kLeft;
    const u32 s = base + static_cast<u32>(c.start);
    decoder_registers(s - static_cast<u32>(dir * 4), pc);
    service_everywhere();
    const Result r = run(fn);
    EXPECT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, static_cast<u64>(c.cycles));
    EXPECT_EQ(r.continuation, c.next);
    EXPECT_EQ(r.service_pcs, std::vector<u32>{pc});
    if (c.next == &gen::func_88010d20) return;
    EXPECT_EQ(reg32(Reg::s4), base + static_cast<u32>(c.s4));
    if (c.next == &gen::func_88011080) {
      EXPECT_EQ(reg32(Reg::s5), kRecord + static_cast<u32>(c.count));  // without the header
      return;
    }
    EXPECT_EQ(reg32(Reg::v0), base + static_cast<u32>(c.v0));
    EXPECT_EQ(reg(Reg::s2), static_cast<u64>(c.drawn));
    EXPECT_EQ(ctx.lo, static_cast<u64>(12 * c.drawn));
    EXPECT_EQ(reg32(Reg::v1), kRecord + static_cast<u32>(c.first));
    EXPECT_EQ(reg32(Reg::s5), c.row_ends ? kRecord + 0x400 : kRecord + 3 + static_cast<u32>(c.count));
    EXPECT_EQ(reg32(Reg::s1), c.s1);
  }
};

constexpr u32 kOp = 0xffffffb6u;  // op byte 0xb6 as loaded

TEST_F(PlainClip, LeftToRightCutsToTheWindowLeftInclusive) {
  const std::vector<ClipCase> cases = {
      {"inside", 10, false, 5, &gen::func_88010dec, 16, 5, 0, 10, 20, false, kOp},
      {"starting 2 pixels left of a1", -4, false, 5, &gen::func_88010dec, 23, 3, 2, 0, 6, false, 0xb0},
      {"starting at a1", 0, false, 5, &gen::func_88010dec, 18, 5, 0, 0, 10, false, 0xb0},
      {"ending at a1", -10, false, 5, &gen::func_88011080, 17, 0, 0, 0, 0, false, 0},
      {"starting 2 pixels left of a2", -4, true, 5, &gen::func_88010dec, 24, 2, 0, -4, 0, true, 6},
      {"ending at a2", -10, true, 5, &gen::func_88010dec, 18, 5, 0, -10, 0, false, 6},
      {"starting at a2", 0, true, 5, &gen::func_88010d20, 8, 0, 0, 0, 0, false, 0},
      {"of no pixels at a1", 0, false, 0, &gen::func_88010dec, 18, 0, 0, 0, 0, false, 0xb0},
  };
  for (const ClipCase& c : cases) check(&gen::func_88011004, 0x88011004, c);
}

TEST_F(PlainClip, MirroredCutsToTheWindowRightInclusive) {
  const std::vector<ClipCase> cases = {
      {"inside", 20, false, 5, &gen::func_880110bc, 16, 5, 0, 20, 10, false, kOp},
      {"starting at a2", 0, true, 5, &gen::func_880110bc, 22, 5, 0, 0, -10, false, 0xb0},
      {"starting 2 pixels right of a2", 4, true, 5, &gen::func_880110bc, 22, 3, 2, 0, -6, false, 0xb0},
      {"ending at a2", 10, true, 5, &gen::func_88011080, 16, 0, 0, 0, 0, false, 0},
      {"ending 3 pixels left of a1", 4, false, 5, &gen::func_880110bc, 24, 2, 0, 4, 0, true, 6},
      {"ending at a1", 10, false, 5, &gen::func_880110bc, 18, 5, 0, 10, 0, false, 6},
      {"starting at a1", 0, false, 5, &gen::func_880110bc, 24, 0, 0, 0, 0, true, 6},
      {"starting left of a1", -2, false, 5, &gen::func_88010d20, 8, 0, 0, 0, 0, false, 0},
  };
  for (const ClipCase& c : cases) check(&gen::func_880112d4, 0x880112d4, c);
}

TEST_F(PlainSpan, NextRecordOfTheClippedDecoders) {
  service_everywhere();
  set32(Reg::s5, kRecord + 5);
  set32(Reg::s4, kRowStart + 30);
  set32(Reg::a0, kRecord + 8);
  set32(Reg::s3, 0x88011004);
  Result r = run(&gen::func_88011080);
  EXPECT_EQ(r.cycles, 3u);
  EXPECT_EQ(r.continuation, &gen::func_88010d20);
  EXPECT_EQ(reg32(Reg::v1), kRecord + 8);
  ctx.continuation = nullptr;

  set32(Reg::s5, kRecord + 5);
  set32(Reg::a0, kRecord + 20);
  set32(Reg::v0, 0);
  r = run(&gen::func_88011080);
  EXPECT_EQ(r.cycles, 5u);
  EXPECT_EQ(r.continuation, &gen::func_88011004);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88011080, 0x8801108c}));
  EXPECT_EQ(reg32(Reg::v1), kRecord + 8);
  EXPECT_EQ(reg32(Reg::v0), kRowStart + 30);
}

// ---- Span stages and chunks ---------------------------------------------------------------------

// The documented figures that the cycle formula of the model reproduces.
TEST(PlainSpanCycles, FormulaMatchesTheStatedFigures) {
  for (int n = 1; n <= 31; ++n) {
    EXPECT_EQ(span_cycles(n, 0, 0, false), 19u + 3u * static_cast<u64>(n));
    EXPECT_EQ(span_cycles(n, 0, 0, true), 17u + 3u * static_cast<u64>(n));
  }
  EXPECT_EQ(span_cycles(32, 0, 0, false), 112u);
  EXPECT_EQ(span_cycles(32, 0, 0, true), 110u);
  EXPECT_EQ(span_cycles(64, 0, 0, true), 110u + 102u);
  EXPECT_EQ(span_cycles(33, 0, 0, true), 110u + 6u + 3u + 2u);
  EXPECT_EQ(span_cycles(5, 1, 0, true) - span_cycles(5, 0, 0, true), 8u + 5u);
  EXPECT_EQ(span_cycles(5, 0, 2, true) - span_cycles(5, 0, 0, true), 5u + 7u);
}

struct SpanCase {
  int count;
  int lead, trail;
  bool row_ends;
};

class PlainSpanStage : public PlainSpan {
 protected:
  PlainSpanStage() {
    stub(&gen::func_88010d24);
    stub(&gen::func_88011004);
    stub(&gen::func_88011094);
  }
  // The registers that a decoder leaves for a record {lead, trail} of `count` pixels drawn from
  // column 160, then the span stage to its end.
  void check(bool mirrored, const SpanCase& c) {
    SCOPED_TRACE(testing::Message() << (mirrored ? "mirrored " : "") << c.count << " pixels, edges " << c.lead << " "
                                    << c.trail << (c.row_ends ? ", row end" : ""));
    const int dir = mirrored ? -1 : 1;
    const u8 op = static_cast<u8>(0x01 | (c.lead << 1) | (c.trail << 4));
    const std::vector<u8> bytes = record(op, 0, c.count);
    // Rows 49 to 51, as the long records run on into the rows beside this one in memory.
    std::vector<u16> expected(3 * 320);
    for (int x = 0; x < 3 * 320; ++x) expected[static_cast<std::size_t>(x)] = pixel(0, x, 49);
    const int start = 160;
    auto at = [&](int x) -> u16& { return expected[static_cast<std::size_t>(x + 320)]; };
    if (c.lead != 0) at(start - dir) = edge_op(c.lead, colour(bytes[3]), at(start - dir));
    const u16 saved = at(start + dir * c.count);
    for (int i = 0; i < c.count; ++i) at(start + dir * i) = colour(bytes[3 + static_cast<std::size_t>(i)]);
    if (c.trail != 0) at(start + dir * c.count) = edge_op(c.trail, at(start + dir * (c.count - 1)), saved);

    const u32 v0 = kRowStart + 2 * start;
    const u32 s4 = v0 + static_cast<u32>(2 * dir * c.count);
    set32(Reg::v1, kRecord);
    set32(Reg::v0, v0);
    set32(Reg::s4, s4);
    set32(Reg::s5, kRecord + 3 + static_cast<u32>(c.count));
    set32(Reg::a0, c.row_ends ? kRecord + 3 + static_cast<u32>(c.count) : kRecord + 0x400);
    set32(Reg::s1, kit::sx32(static_cast<u32>(static_cast<s32>(static_cast<s8>(op)))));
    ctx.lo = static_cast<u64>(12 * c.count);
    set32(Reg::t6, kPixelOpTable);
    set32(Reg::s7, mirrored ? 0x8801111c : 0x88010e4c);
    set32(Reg::s3, mirrored ? 0x88011094 : 0x88011004);
    set32(Reg::ra, kCallerRa);
    service_everywhere();
    const Result r = run(mirrored ? &gen::func_880110bc : &gen::func_88010dec, Mode::Trampoline);
    ASSERT_FALSE(r.fault.has_value()) << std::hex << r.fault->pc;
    EXPECT_EQ(r.cycles, span_cycles(c.count, c.lead, c.trail, c.row_ends));
    for (int x = -320; x < 640; ++x) ASSERT_EQ(pixel(0, x, 50), at(x)) << "column " << x;

    // Where it went on, and with what.
    const GuestFn next = c.row_ends ? &gen::func_88010d24 : mirrored ? &gen::func_88011094 : &gen::func_88011004;
    ASSERT_FALSE(calls_of(next).empty());
    const Call& call = calls_of(next).back();
    EXPECT_EQ(call.reg(Reg::v1), kit::sx32(kRecord + 3 + static_cast<u32>(c.count)));
    if (!c.row_ends) {
      EXPECT_EQ(call.reg(Reg::v0), kit::sx32(s4));
    }
    EXPECT_EQ(static_cast<u16>(call.reg(Reg::fp)), at(start + dir * c.count));
    if (c.trail == 0) {
      EXPECT_EQ(call.reg(Reg::s6), 0u);
    }
    if (c.trail != 0) {
      EXPECT_EQ(call.reg(Reg::ra), kit::sx32(mirrored ? 0x880112c4u : 0x88010ff4u));
    }
    if (c.lead != 0 && c.trail == 0) {
      EXPECT_EQ(call.reg(Reg::ra), kit::sx32(mirrored ? 0x880110e4u : 0x88010e14u));
    }
    if (c.lead == 0 && c.trail == 0) {
      EXPECT_EQ(call.reg(Reg::ra), kit::sx32(kCallerRa));
    }

    // Service points: the entry, the computed jumps, the loop branch, the operations' entries
    // and the jump through s3.
    const u32 shift = mirrored ? 0x2d0 : 0;
    std::vector<u32> service{0x88010dec + shift};
    if (c.lead != 0) service.push_back(0x88010d78 + (c.lead == 1 ? 0 : c.lead == 2 ? 0x14 : 0x30));
    if (c.count < 32) service.push_back(0x88010e2c + shift);
    for (int rest = c.count - 32; rest > 0; rest -= 32) {
      service.push_back(0x88010fcc + shift);
      if (rest < 32) service.push_back(0x88010e44 + shift);
    }
    if (c.trail != 0) service.push_back(0x88010d78 + (c.trail == 1 ? 0 : c.trail == 2 ? 0x14 : 0x30));
    if (!c.row_ends) service.push_back(0x88010ffc + shift);
    EXPECT_EQ(r.service_pcs, service);
  }
};

TEST_F(PlainSpanStage, EveryChunkKindAndEdgeInBothDirections) {
  const SpanCase cases[] = {
      {0, 0, 0, true},   {0, 1, 2, false}, {1, 0, 0, true},   {1, 3, 3, false}, {5, 0, 0, false}, {5, 1, 0, true},
      {5, 0, 2, true},   {31, 2, 1, false}, {32, 0, 0, true}, {32, 3, 0, false}, {33, 0, 0, true}, {33, 1, 3, false},
      {64, 0, 0, false}, {65, 2, 2, true}, {100, 0, 1, false}, {255, 0, 0, true}, {255, 1, 2, false},
  };
  for (bool mirrored : {false, true}) {
    for (const SpanCase& c : cases) check(mirrored, c);
  }
}

// The unrolled chunks as functions: a whole chunk from their entry, the loop branch leaving for
// the chunk step's own function, and the jump through s3 landing on the clipped decoder when it
// is held.
TEST_F(PlainSpan, ChunkFunctionsLeaveForTheChunkStepAndLandTheDecoder) {
  stub(&gen::func_88010e34);
  stub(&gen::func_88011104);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "left to right");
    record(0, 0, 40);
    set32(Reg::v1, kRecord);
    set32(Reg::v0, kRowStart + 2 * 160);
    set32(Reg::s2, 12 * 8);  // 8 pixels left after this chunk
    service_everywhere();
    const Result r = run(mirrored ? &gen::func_8801111c : &gen::func_88010e4c, Mode::Trampoline);
    EXPECT_EQ(r.cycles, 98u);
    EXPECT_EQ(r.service_pcs, std::vector<u32>{mirrored ? 0x8801111cu : 0x88010e4cu});
    EXPECT_EQ(calls_of(mirrored ? &gen::func_88011104 : &gen::func_88010e34).size(), 1u);
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(pixel(0, 160 + (mirrored ? -i : i), 50), colour(static_cast<u8>(2 + 2 * i))) << i;
    }
  }

  // The record end of 0x8801111c lands on the clipped decoder, which it holds, and continues
  // in the span stage, which it does not hold.
  auto chunk_of_32 = [&](u32 s3) {
    record(0, 0, 32);
    write_bytes(kRecord + 0x200, {0x00, 1, 2, 8, 10});
    set32(Reg::v1, kRecord);
    set32(Reg::v0, kRowStart + 2 * 160);
    set32(Reg::s4, kRowStart + 2 * 128);
    set32(Reg::fp, 0x1111);
    set32(Reg::s5, kRecord + 0x200);
    set32(Reg::a0, kRecord + 0x205);
    set32(Reg::s1, 0);
    set32(Reg::s2, 0);
    set32(Reg::s3, s3);
    set32(Reg::a1, kLeft);
    set32(Reg::a2, kRight);
    set32(Reg::t1, 12);
    set32(Reg::ra, kCallerRa);
    service_everywhere();
    ctx.continuation = nullptr;
    return run(&gen::func_8801111c);
  };
  Result r = chunk_of_32(0x880112d4);
  EXPECT_EQ(r.continuation, &gen::func_880110bc);
  EXPECT_EQ(r.cycles, 98u + 7u + 16u);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801111c, 0x880112cc}));
  EXPECT_EQ(reg(Reg::s2), 2u);
  EXPECT_EQ(reg32(Reg::v0), kRowStart + 2 * 127);
  EXPECT_EQ(pixel(0, 128, 50), 0x1111);

  // Other targets leave through the indirect jump with its pc; the entry's ra returns.
  r = chunk_of_32(0x88011094);
  EXPECT_EQ(r.continuation, &gen::func_88011094);
  EXPECT_EQ(r.cycles, 98u + 7u);
  r = chunk_of_32(kCallerRa);
  EXPECT_EQ(r.continuation, nullptr);
  EXPECT_EQ(r.returned_to, kCallerRa);
  r = chunk_of_32(0x88011096);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x880112ccu);
  EXPECT_EQ(r.fault->address, 0x88011096u);
}

// The span stages hold their chunk steps and bodies: a record of 40 pixels runs inside, with the
// loop branch's service point; the chunk step as a function lands its computed jump inside.
TEST_F(PlainSpan, ChunkStepAsAFunction) {
  stub(&gen::func_88010d24);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "left to right");
    record(0, 0, 40);
    const int dir = mirrored ? -1 : 1;
    // The registers after the first chunk of 40 pixels: 8 left, v0 and v1 at the first chunk.
    set32(Reg::v1, kRecord);
    set32(Reg::v0, kRowStart + 2 * 160);
    set32(Reg::s2, 12 * 8);
    set32(Reg::s4, kRowStart + static_cast<u32>(2 * (160 + dir * 40)));
    set32(Reg::fp, 0x5555);
    set32(Reg::s5, kRecord + 43);
    set32(Reg::a0, kRecord + 43);
    set32(Reg::s1, 0);
    set32(Reg::s7, mirrored ? 0x8801111c : 0x88010e4c);
    service_everywhere();
    const Result r = run(mirrored ? &gen::func_88011104 : &gen::func_88010e34, Mode::Trampoline);
    EXPECT_EQ(r.cycles, 6u + 3u * 8u + 2u + 5u);
    const u32 shift = mirrored ? 0x2d0 : 0;
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88010e34 + shift, 0x88010e44 + shift}));
    for (int i = 32; i < 40; ++i) {
      EXPECT_EQ(pixel(0, 160 + dir * i, 50), colour(static_cast<u8>(2 + 2 * i))) << i;
    }
    EXPECT_EQ(pixel(0, 160 + dir * 40, 50), 0x5555);  // the saved pixel written back
  }
}

// The unrolled chunks' host form against their lines, run both ways: registers, pixels, cycles,
// the entry ring, faults and board accesses alike, for a whole chunk from its entry and the rest
// of one from the chunk step's computed jump in both directions, and for the chunks whose bytes
// the host form leaves to the lines: an odd pixel byte, pixels across the frame RAM's end or over
// their own sources or the colour table, sources past the 8 MiB RAM.
TEST_F(PlainSpan, TheChunksAsTheirLines) {
  struct Case {
    const char* name;
    bool mirrored;
    bool computed;  // entered through the chunk step's computed jump, 8 pixels before its end
    u32 v1, v0;
    u8 odd_at = 0;  // a pixel byte made odd, at this record offset (0 for none)
  };
  const u32 centre = kRowStart + 2 * 160;
  const u32 sram_end = 0x80080000, dram_end = 0x88800000;
  const Case cases[] = {
      {"a whole chunk", false, false, kRecord, centre},
      {"a whole chunk, mirrored", true, false, kRecord, centre},
      {"the rest of a chunk", false, true, kRecord, centre},
      {"the rest of a chunk, mirrored", true, true, kRecord, centre},
      {"an odd pixel byte", false, false, kRecord, centre, 20},
      {"pixels across the frame RAM's end", false, false, kRecord, sram_end - 40},
      {"the rest of a chunk across the frame RAM's end, mirrored", true, true, kRecord, sram_end + 72},
      {"sources past the 8 MiB RAM", false, false, dram_end - 20, centre},
      {"pixels over their own sources", false, false, centre + 20, centre},
      {"pixels over the colour table", true, false, kRecord, kColourTable + 64 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const s32 dir = c.mirrored ? -1 : 1;
    const u32 shift = c.mirrored ? 0x2d0 : 0;
    expect_host_forms_unseen(
        [&] {
          stub(&gen::func_88010e34);
          stub(&gen::func_88011104);
          stub(&gen::func_88010d24);
          std::vector<u8> bytes = record(0, 0, 40);
          if (c.odd_at != 0) bytes[c.odd_at] |= 1;
          bytes.erase(bytes.begin(), bytes.begin() + 3);
          if (c.v1 != kRecord) {
            for (u32 i = 0; i < 40 && c.v1 + 3 + i < dram_end; ++i) poke8(c.v1 + 3 + i, bytes[i]);
          } else {
            write_bytes(kRecord + 3, bytes);
          }
          set32(Reg::v1, c.v1);
          set32(Reg::v0, c.v0);
          set32(Reg::s2, 12 * 8);  // 8 pixels left after this chunk
          set32(Reg::s4, c.v0 + static_cast<u32>(2 * dir * 40));
          set32(Reg::fp, 0x5555);
          set32(Reg::s5, c.v1 + 43);
          set32(Reg::a0, c.v1 + 43);
          set32(Reg::s1, 0);
          set32(Reg::s7, 0x88010e4c + shift);
          set32(Reg::t9, 0x1234);
          set32(Reg::s6, 0x4321);
        },
        c.computed ? (c.mirrored ? &gen::func_88011104 : &gen::func_88010e34)
                   : (c.mirrored ? &gen::func_8801111c : &gen::func_88010e4c),
        Mode::Trampoline);
  }
}

TEST_F(PlainSpan, SpanFaultsAtTheirPcs) {
  struct Case {
    const char* name;
    bool mirrored;
    u8 op;
    u32 v0_offset;  // added to an even destination
    u8 first_byte;
    u32 pixel_op;  // pixel_op_table word 1
    Fault kind;
    u32 pc;
    u32 address;
  };
  const u32 v0 = kRowStart + 2 * 160;
  const Case cases[] = {
      {"odd pixel byte", false, 0, 0, 7, 0x88010d78, Fault::AddressLoad, 0x88010fc8, 7},
      {"odd pixel byte, mirrored", true, 0, 0, 7, 0x88010d78, Fault::AddressLoad, 0x88011298, 7},
      {"odd leading colour byte", true, 2, 0, 9, 0x88010d78, Fault::AddressLoad, 0x880110e0, 9},
      {"odd destination with a leading edge", true, 2, 1, 2, 0x88010d78, Fault::AddressLoad, 0x880110d4, v0 + 3},
      {"odd destination", true, 0, 1, 2, 0x88010d78, Fault::AddressLoad, 0x880110f4, v0 + 1 - 2},
      {"no operation there", false, 2, 0, 2, 0x88010d7a, Fault::Unsupported, 0x88010e0c, 0x88010d7a},
      {"no trailing operation there", true, 0x10, 0, 2, 0x88010d7a, Fault::Unsupported, 0x880112bc, 0x88010d7a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pixel_ops(c.pixel_op, 0x88010d8c, 0x88010da8);
    write_bytes(kRecord, {c.op, 0, 1, c.first_byte, 0});
    const s32 dir = c.mirrored ? -1 : 1;
    set32(Reg::v1, kRecord);
    set32(Reg::v0, v0 + c.v0_offset);
    set32(Reg::s4, v0 + c.v0_offset + static_cast<u32>(2 * dir));
    set32(Reg::s5, kRecord + 4);
    set32(Reg::a0, kRecord + 4);
    set32(Reg::s1, c.op);
    ctx.lo = 12;
    set32(Reg::t6, kPixelOpTable);
    set32(Reg::s7, c.mirrored ? 0x8801111c : 0x88010e4c);
    const Result r = run(c.mirrored ? &gen::func_880110bc : &gen::func_88010dec, Mode::Trampoline);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
    EXPECT_EQ(r.fault->address, c.address);
    ctx.continuation = nullptr;
  }
}

}  // namespace
