// The renderer's stubs, draw-mode handlers, common exit and pixel operations, and the entry's
// set-up and mode dispatch with synthetic tables and images in guest RAM.
#include <gtest/gtest.h>

#include "gen/functions.h"
#include "gen/renderer/code.h"
#include "tests/gen/renderer/fixture.h"

namespace renderer_entry_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

class RendererCode : public RendererTest {};

// ---- Code table -------------------------------------------------------------------------------

TEST_F(RendererCode, TableNamesEveryRendererEntryOnceWithRangesStartingAtTheEntry) {
  u32 previous = 0;
  for (const auto& e : gen::renderer::kEntries) {
    EXPECT_GT(e.entry, previous) << std::hex << e.entry;
    EXPECT_LT(e.entry, e.end) << std::hex << e.entry;
    EXPECT_LE(e.end, 0x880124a0u) << std::hex << e.entry;
    EXPECT_NE(lookup_function(e.entry), nullptr) << std::hex << e.entry;
    previous = e.entry;
  }
  // And every entry of the module's guest range is in the table.
  for (std::size_t i = 0; i < kFunctionTableSize; ++i) {
    const u32 pc = kFunctionTable[i].guest_pc;
    if (pc >= 0x88010798 && pc < 0x880124a0) {
      EXPECT_TRUE(gen::renderer::is_entry(pc)) << std::hex << pc;
    }
  }
  int members = 0;
  for (u32 pc = 0x880107a8; pc <= 0x88011de4; pc += 4) members += gen::renderer::is_member(0x880107a8, pc);
  EXPECT_EQ(members, 1351);
  int targets = 0;
  for (u32 t : gen::renderer::kModeTargets) targets += gen::renderer::is_member(0x880107a8, t);
  EXPECT_EQ(targets, 29);
  EXPECT_FALSE(gen::renderer::is_member(0x880107a8, 0x88011b30));
  EXPECT_FALSE(gen::renderer::is_member(0x880107a8, 0x88011c14));
  EXPECT_TRUE(gen::renderer::is_member(0x880107a8, 0x88011c20));
}

// The pixel-operation fragment held by a function of the blend's range, entered in the middle:
// a landing on the return's delay slot runs it and then leaves at the next entry, which this
// function does not hold.
VT_RENDERER_FUNCTION_PARTIAL(BlendCopy, 88010d78, kPixelOps) {
  VT_BEGIN
#include "gen/renderer/pixel_ops.inc"
  VT_END
}
void land_on_half_blend_slot(Context& c) { kit::enter<BlendCopy>(c, 0x88010d88, &land_on_half_blend_slot); }

TEST_F(RendererCode, AFragmentLineThatFallsIntoAnEntryNotHeldContinuesThere) {
  set32(Reg::t9, 0x246);
  const Result r = run(&land_on_half_blend_slot);
  EXPECT_EQ(reg(Reg::fp), 0x123u);
  EXPECT_EQ(r.cycles, 1u);
  EXPECT_EQ(r.continuation, &gen::func_88010d8c);
}

// ---- Stubs --------------------------------------------------------------------------------------

TEST_F(RendererCode, StubsReturnAfterTwoCyclesChangingNothing) {
  for (GuestFn fn : {&gen::func_88010798, &gen::func_880107a0}) {
    for (int i = 0; i < 32; ++i) set(static_cast<Reg>(i), i == 0 ? 0 : 0x1111111100000000ull + i);
    set32(Reg::ra, 0x88000278);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    service_everywhere();
    const u32 entry = fn == &gen::func_88010798 ? 0x88010798 : 0x880107a0;
    const Result r = run(fn);
    EXPECT_EQ(r.cycles, 2u);
    EXPECT_EQ(r.returned_to, 0x88000278u);
    EXPECT_EQ(r.continuation, nullptr);
    EXPECT_EQ(r.service_pcs, std::vector<u32>{entry});
    EXPECT_TRUE(same_registers(before, ctx.gpr));
  }
}

// ---- Pixel operations ---------------------------------------------------------------------------

struct BlendCase {
  u32 source;  // as loaded by lh: sign-extended
  u32 destination;
  u16 half, quarter, three_quarter;
};

TEST_F(RendererCode, PixelOperationsOnRgb555Cases) {
  const BlendCase cases[] = {
      {0x7fff, 0x0000, 0x3def, 0x1ce7, 0x6318},
      {0x0000, 0x7fff, 0x3def, 0x6318, 0x1ce7},
      {0x7fff, 0x7fff, 0x7bde, 0x7fff, 0x7fff},
      {0x001f, 0x001f, 0x001e, 0x001f, 0x001f},
      {0x7c00, 0x03e0, 0x3de0, 0x1f00, 0x60e0},
      {0xffff8000, 0x7fff, 0x3def, 0x6318, 0x9ce7},
      {0x7fff, 0xffff8000, 0x3def, 0x9ce7, 0x6318},
      {0x4210, 0x2108, 0x318c, 0x294a, 0x39ce},  // channels 16 over 8
  };
  struct Op {
    GuestFn fn;
    u32 pc;
    u64 cycles;
    u16 BlendCase::*result;
  };
  const Op ops[] = {{&gen::func_88010d78, 0x88010d78, 5, &BlendCase::half},
                    {&gen::func_88010d8c, 0x88010d8c, 7, &BlendCase::quarter},
                    {&gen::func_88010da8, 0x88010da8, 7, &BlendCase::three_quarter}};
  for (const Op& op : ops) {
    for (const BlendCase& c : cases) {
      for (int i = 1; i < 32; ++i) set(static_cast<Reg>(i), 0x5555000000000000ull + i);
      set32(Reg::t9, c.source);
      set32(Reg::fp, c.destination);
      set32(Reg::ra, 0x88010e14);
      u64 before[32];
      std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
      service_everywhere();
      const Result r = run(op.fn);
      SCOPED_TRACE(testing::Message() << std::hex << op.pc << " s " << c.source << " d " << c.destination);
      EXPECT_EQ(static_cast<u16>(reg(Reg::fp)), c.*op.result);
      // A 32-bit result, sign-extended.
      EXPECT_EQ(reg(Reg::fp), kit::sx32(reg32(Reg::fp)));
      EXPECT_EQ(r.cycles, op.cycles);
      EXPECT_EQ(r.returned_to, 0x88010e14u);
      EXPECT_EQ(r.service_pcs, std::vector<u32>{op.pc});
      // Only fp, t9 and s6 may change.
      before[Reg::fp] = reg(Reg::fp);
      before[Reg::t9] = reg(Reg::t9);
      before[Reg::s6] = reg(Reg::s6);
      EXPECT_TRUE(same_registers(before, ctx.gpr));
    }
  }
}

// ---- Handlers and common exit -------------------------------------------------------------------

TEST_F(RendererCode, PlainHandlerLoadsTheRowRoutineAndContinuesInTheRowLoop) {
  set32(Reg::s2, kRowRoutineTable);
  set32(Reg::s6, 12);
  set32(Reg::t1, 4096);
  row_routine(12, 0x880112d4);
  service_everywhere();
  const Result r = run(&gen::func_88010c14);
  EXPECT_EQ(r.cycles, 6u);
  EXPECT_EQ(r.continuation, &gen::func_88010d24);
  EXPECT_EQ(r.service_pcs, std::vector<u32>{0x88010c14});
  EXPECT_EQ(reg32(Reg::s3), 0x880112d4u);
  EXPECT_EQ(reg32(Reg::t6), 0x880356a4u);
  EXPECT_EQ(reg(Reg::t1), 12u);
  EXPECT_EQ(reg(Reg::s6), 12u);
}

TEST_F(RendererCode, MagnifyHandlerPicksThePlotterByIntegerScaleAndDirection) {
  struct Case {
    s32 scale;
    s32 step;
    u64 cycles;
    u32 s6;
    u32 s7;  // the plotter word's address, or 0 when s7 keeps the entry's value
  };
  const Case cases[] = {
      {20480, 2, 6, kRowRoutineTable + 16, 0},
      {20480, -2, 6, kRowRoutineTable + 16, 0},
      {20479, 2, 13, 0x88035690, 0x88035690},
      {20479, -2, 15, 0x88035690, 0x880356a4},
      {8192, -2, 15, 0x88035688, 0x8803569c},
      {4096, 0, 13, 0x88035684, 0x88035684},
  };
  for (u32 i = 0; i < 10; ++i) poke32(kMagnifyPlotterTable + 4 * i, 0x88011b00 + 4 * i);
  poke32(kPixelOpTable, 0x88011b24);  // word 9 of the plotter table
  row_routine(16, 0x88011b2c);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " step " << c.step);
    set32(Reg::s2, kRowRoutineTable);
    set32(Reg::s6, 16);
    set32(Reg::t1, static_cast<u32>(c.scale));
    set32(Reg::t4, static_cast<u32>(c.step));
    set32(Reg::s7, 0x12345678);
    service_everywhere();
    const Result r = run(&gen::func_88010c6c);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.continuation, &gen::func_88011a98);
    EXPECT_EQ(r.service_pcs, std::vector<u32>{0x88010c6c});
    EXPECT_EQ(reg32(Reg::s3), 0x88011b2cu);
    EXPECT_EQ(reg32(Reg::t6), 0x880356a4u);
    EXPECT_EQ(reg32(Reg::s6), c.s6);
    EXPECT_EQ(reg32(Reg::s7), c.s7 == 0 ? 0x12345678u : peek32(c.s7));
  }
}

TEST_F(RendererCode, FamilyHandlersHandOverToTheirRowLoops) {
  row_routine(140, 0x880122b0);
  set32(Reg::s2, kRowRoutineTable);
  set32(Reg::s6, 140);
  Result r = run(&gen::func_88010ca8);
  EXPECT_EQ(r.cycles, 5u);
  EXPECT_EQ(r.continuation, &gen::func_88012044);
  EXPECT_EQ(reg32(Reg::s3), 0x880122b0u);
  EXPECT_EQ(reg32(Reg::s6), 0x8803558cu);  // an address now, no longer the mode
  EXPECT_EQ(reg32(Reg::t6), 0x880356a4u);

  ctx.continuation = nullptr;
  row_routine(140, 0x8801242c);
  set32(Reg::s2, kRowRoutineTable);
  set32(Reg::s6, 140);
  set32(Reg::t6, 2);
  r = run(&gen::func_88010d00);
  EXPECT_EQ(r.cycles, 3u);
  EXPECT_EQ(r.continuation, &gen::func_880123d4);
  EXPECT_EQ(reg32(Reg::s3), 0x8801242cu);
  EXPECT_EQ(reg(Reg::s6), 140u);
  EXPECT_EQ(reg(Reg::t6), 2u);
}

TEST_F(RendererCode, HandlerTableLoadFaultsAtItsPc) {
  set32(Reg::s2, kRowRoutineTable);
  set32(Reg::s6, 2);
  Result r = run(&gen::func_88010ca8);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x88010cb0u);
  EXPECT_EQ(r.fault->address, 0x88035502u);
  r = run(&gen::func_88010c14);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->pc, 0x88010c20u);
}

TEST_F(RendererCode, CommonExitReturnsThroughTheSavedRa) {
  poke32(kSaveArea, kCallerRa);
  set32(Reg::ra, 0x88010fac);
  set32(Reg::v0, 77);
  service_everywhere();
  const Result r = run(&gen::func_88010d0c);
  EXPECT_EQ(r.cycles, 4u);
  EXPECT_EQ(r.returned_to, kCallerRa);
  EXPECT_EQ(reg32(Reg::ra), kCallerRa);
  EXPECT_EQ(reg(Reg::v0), 77u);
  EXPECT_EQ(r.service_pcs, std::vector<u32>{0x88010d0c});
}

// ---- Entry: image check -------------------------------------------------------------------------

TEST_F(RendererCode, ImageCheckRejectsOddAndOutOfWindowAddresses) {
  struct Case {
    u32 image;
    u64 cycles;  // entry and early exit
    u32 s0;
    u64 at;
  };
  const Case rejected[] = {
      {0x87fffffe, 6, 0x88000000, 1},
      {0x80000000, 6, 0x88000000, 1},
      {0x88800000, 10, 0x88800000, 0},
      {0x00001000, 10, 0x88800000, 0},
      {0x88000001, 13, 1, 1},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(testing::Message() << std::hex << c.image);
    poke32(kSaveArea, 0xdead0000);
    Draw d;
    d.image = c.image;
    load(d);
    const Result r = run(&gen::func_880107a8, Mode::Trampoline);
    EXPECT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_EQ(reg32(Reg::s0), c.s0);
    EXPECT_EQ(reg(Reg::at), c.at);
    EXPECT_EQ(peek32(kSaveArea), 0xdead0000u);
  }
}

// ---- Entry: set-up and dispatch -------------------------------------------------------------------

// The set-up's results at the mode dispatch: every mode record names row family 2's loop, which
// no function holds but its own, so the dispatch leaves and the recorder sees the registers.
class RendererSetup : public RendererTest {
 protected:
  RendererSetup() {
    for (u32 offset = 0; offset < 192; offset += 16) mode_record(offset, 0x88012044, 0x11110000 + offset, 0x22220000 + offset);
    stub(&gen::func_88012044);
    Sprite sprite;
    sprite.x_hotspot = 10;
    sprite.y_hotspot = 20;
    sprite.width = 30;
    for (int row = 0; row < 40; ++row) sprite.add_raw_row(std::vector<u8>(static_cast<std::size_t>(row % 3), 0));
    put_sprite(sprite);
  }
  // The row addresses of the test image (row n's length byte).
  static u32 row_address(int n) {
    u32 a = kSpriteArea + 8;
    for (int row = 0; row < n; ++row) a += 1 + static_cast<u32>(row % 3);
    return a;
  }
  // Runs the draw to the dispatch; the recorded registers, or nullptr when none was made.
  const Call* dispatch(const Draw& d) {
    last = draw(d);
    const auto& calls = calls_of(&gen::func_88012044);
    return calls.size() == seen + 1 ? &calls[seen++] : nullptr;
  }
  std::size_t seen = 0;
  Result last;
};

TEST_F(RendererSetup, PlacesAnUnscaledImageAndHandsTheHandlerItsRegisters) {
  const Call* c = dispatch(Draw{});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::s6), 0u);
  EXPECT_EQ(c->reg(Reg::s3), kit::sx32(0x88012044));
  EXPECT_EQ(c->reg(Reg::s7), 0x11110000u);
  EXPECT_EQ(c->reg(Reg::s2), kit::sx32(kRowRoutineTable));
  EXPECT_EQ(c->reg(Reg::k1), 640u);
  EXPECT_EQ(c->reg(Reg::k0), 0xfffu);
  EXPECT_EQ(c->reg(Reg::v1), kit::sx32(kSpriteArea + 8));
  EXPECT_EQ(c->reg(Reg::a0), kit::sx32(kSpriteArea + 8));
  EXPECT_EQ(c->reg(Reg::gp), 0u);
  EXPECT_EQ(c->reg(Reg::v0), kit::sx32(0x80030000));
  // First row 120 (anchor 100 + hotspot 20), start column 90 (anchor 100 - hotspot 10).
  EXPECT_EQ(c->reg(Reg::a3), kit::sx32(0x80030000 + 120 * 640 + 2 * 90));
  EXPECT_EQ(c->reg(Reg::a1), kit::sx32(0x80030000 + 121 * 640));
  EXPECT_EQ(c->reg(Reg::a2), kit::sx32(0x80030000 + 121 * 640 + 640));
  EXPECT_EQ(c->reg(Reg::s0), 40u);
  EXPECT_EQ(c->reg(Reg::t2), 0x7ffu + 4096);
  EXPECT_EQ(c->reg(Reg::t5), 1u);
  EXPECT_EQ(c->reg(Reg::t6), 2u);
  EXPECT_EQ(c->reg(Reg::t7), 0u);
  EXPECT_EQ(c->reg(Reg::t8), 120u);
  EXPECT_EQ(c->reg(Reg::t9), 120u);
  EXPECT_EQ(c->reg(Reg::s5), 120u);
  EXPECT_EQ(c->reg(Reg::t1), 4096u);
  EXPECT_EQ(c->reg(Reg::t3), 4096u);
  EXPECT_EQ(c->reg(Reg::t4), 2u);
  EXPECT_EQ(c->reg(Reg::fp), 240u);
  EXPECT_EQ(c->reg(Reg::ra), kit::sx32(kCallerRa));
  EXPECT_EQ(peek32(kSaveArea + 0x0), kCallerRa);
  EXPECT_EQ(peek32(kSaveArea + 0xc), 90u * 4096 + 2048);
  EXPECT_EQ(peek32(kSaveArea + 0x10), 2048u);
  EXPECT_EQ(last.service_pcs, (std::vector<u32>{}));
}

TEST_F(RendererSetup, ServiceChecksAtTheEntryAndTheDispatch) {
  service_everywhere();
  ASSERT_NE(dispatch(Draw{}), nullptr);
  EXPECT_EQ(last.service_pcs, (std::vector<u32>{0x880107a8, 0x88010c0c}));
}

TEST_F(RendererSetup, ScaleClassMirroringAndClipBitsMakeTheExtendedMode) {
  struct Case {
    const char* name;
    Draw draw;
    u32 mode;
    u32 start;  // the start column
    u32 fraction;  // renderer_save_area +0x10
  };
  auto with = [](auto change) {
    Draw d;
    change(d);
    return d;
  };
  const Case cases[] = {
      {"x scale 4097", with([](Draw& d) { d.x_scale = 4097; }), 16, 90, 2038},
      {"x scale 4095", with([](Draw& d) { d.x_scale = 4095; }), 32, 90, 2058},
      {"x scale 0", with([](Draw& d) { d.x_scale = 0; }), 32, 100, 2048},
      {"mirrored", with([](Draw& d) { d.step = -2; }), 4, 110, 2047},
      {"three columns past the right clip", with([](Draw& d) { d.x = 303; }), 8, 293, 2048},
      {"ending at the right clip", with([](Draw& d) { d.x = 300; }), 0, 290, 2048},
      {"one column left of the left clip", with([](Draw& d) { d.x = 9; }), 8, 0xffffffff, 2048},
      {"starting at the left clip", with([](Draw& d) { d.x = 10; }), 0, 0, 2048},
      {"mirrored, crossing the left clip", with([](Draw& d) { d.step = -2; d.x = 19; }), 12, 29, 2047},
      {"mirrored at the right clip", with([](Draw& d) { d.step = -2; d.x = 310; }), 12, 320, 2047},
      {"group 96 magnified, mirrored", with([](Draw& d) { d.mode = 96; d.x_scale = 8192; d.step = -2; }), 116, 120, 2047},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Call* call = dispatch(c.draw);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->reg(Reg::s6), c.mode);
    EXPECT_EQ(call->reg(Reg::a3), kit::sx32(0x80030000 + 120 * 640 + 2 * c.start));
    EXPECT_EQ(peek32(kSaveArea + 0x10), c.fraction);
    // Word 1 of the record for t4 > 0, word 2 otherwise.
    EXPECT_EQ(call->reg(Reg::s7), (c.draw.step > 0 ? 0x11110000u : 0x22220000u) + (c.mode & 0xff0));
  }
}

TEST_F(RendererSetup, ImagesOutsideTheClipEndInTheCommonExit) {
  // The common exit inside the entry function returns through renderer_save_area +0.
  auto with = [](auto change) {
    Draw d;
    change(d);
    return d;
  };
  const Draw cases[] = {
      with([](Draw& d) { d.x = 330; }),                 // starts at k1
      with([](Draw& d) { d.x = -20; }),                 // ends at k0
      with([](Draw& d) { d.step = -2; d.x = -11; }),    // mirrored, starts left of k0
      with([](Draw& d) { d.step = -2; d.x = 340; }),    // mirrored, its left end at k1
      with([](Draw& d) { d.clip_top = 130; }),          // bottom row above the top clip
      with([](Draw& d) { d.y = 260; }),                 // top row at or below the bottom clip
      with([](Draw& d) { d.stride = -640; d.y = 330; }),  // upside down, first row below fp
      with([](Draw& d) { d.stride = -640; d.clip_top = 140; d.y = 80; }),  // upside down, above gp
  };
  for (const Draw& d : cases) {
    SCOPED_TRACE(testing::Message() << d.x << "," << d.y << " step " << d.step << " stride " << d.stride);
    set32(Reg::sp, 0x801ffff0);
    EXPECT_EQ(dispatch(d), nullptr);
    EXPECT_EQ(reg32(Reg::sp), 0x801ffff0u);
    EXPECT_EQ(reg(Reg::t3), 4096u);
    EXPECT_FALSE(last.fault.has_value());
    EXPECT_EQ(last.continuation, nullptr);
    EXPECT_EQ(last.returned_to, kCallerRa);
    EXPECT_EQ(reg32(Reg::ra), kCallerRa);
    EXPECT_EQ(peek32(kSaveArea), kCallerRa);
  }
}

TEST_F(RendererSetup, ARejectedFirstRowLeavesTheColumnWordsOfThePreviousDraw) {
  poke32(kSaveArea + 0xc, 0xaaaa);
  poke32(kSaveArea + 0x10, 0xbbbb);
  Draw d;
  d.clip_top = 130;
  d.reference_y = 0x12345;
  EXPECT_EQ(dispatch(d), nullptr);
  EXPECT_EQ(peek32(kSaveArea + 0x4), 0x12345u);
  EXPECT_EQ(peek32(kSaveArea + 0x8), 0x12345u);
  EXPECT_EQ(peek32(kSaveArea + 0xc), 0xaaaau);
  EXPECT_EQ(peek32(kSaveArea + 0x10), 0xbbbbu);
}

TEST_F(RendererSetup, CallerModeOneScalesTheHotspotOnceAndFortyEightTwice) {
  Sprite sprite;
  sprite.y_hotspot = 10;
  sprite.width = 4;
  for (int row = 0; row < 8; ++row) sprite.add_raw_row({});
  put_sprite(sprite);
  Draw d;
  d.y_scale = 2048;
  d.mode = 1;
  const Call* one = dispatch(d);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->reg(Reg::t9), 105u);  // 100 + 5 rows, half a row added
  EXPECT_EQ(one->reg(Reg::s6), 48u);
  EXPECT_EQ(one->reg(Reg::t7), 48u);
  d.mode = 48;
  const Call* forty_eight = dispatch(d);
  ASSERT_NE(forty_eight, nullptr);
  EXPECT_EQ(forty_eight->reg(Reg::t9), 103u);  // 100 + 2.5 rows
  EXPECT_EQ(forty_eight->reg(Reg::s6), 48u);
  d.mode = 0;
  const Call* zero = dispatch(d);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->reg(Reg::t9), 105u);
  EXPECT_EQ(zero->reg(Reg::s0), 4u);  // 8 rows at half height
}

TEST_F(RendererSetup, ThePageBitSelectsTheDestinationPage) {
  for (u8 bit : {u8{1}, u8{2}, u8{3}}) {
    draw_page(bit);
    const Call* c = dispatch(Draw{});
    ASSERT_NE(c, nullptr);
    const u32 page = (bit & 1) != 0 ? 0x80058000 : 0x80030000;
    EXPECT_EQ(c->reg(Reg::v0), kit::sx32(page));
    EXPECT_EQ(c->reg(Reg::a3), kit::sx32(page + 120 * 640 + 180));
  }
}

TEST_F(RendererSetup, RowsBelowTheBottomClipArePassedOverByTheirLengthBytes) {
  service_everywhere();
  Draw d;
  d.y = 224;  // bottom row at 244, four below fp
  const Call* c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::t8), 239u);
  EXPECT_EQ(c->reg(Reg::t9), 239u);
  EXPECT_EQ(c->reg(Reg::s0), 35u);
  EXPECT_EQ(c->reg(Reg::v1), kit::sx32(row_address(5)));
  EXPECT_EQ(c->reg(Reg::a0), kit::sx32(row_address(5)));
  EXPECT_EQ(c->reg(Reg::gp), kit::sx32(row_address(4) + 1));
  EXPECT_EQ(c->reg(Reg::t2), 0x7ffu + 4096);
  EXPECT_EQ(c->reg(Reg::a3), kit::sx32(0x80030000 + 239 * 640 + 180));
  EXPECT_EQ(last.service_pcs, (std::vector<u32>{0x880107a8, 0x88010bbc, 0x88010bbc, 0x88010bbc, 0x88010bbc, 0x88010c0c}));

  // At half height each destination row passes over two stored rows.
  d.y = 234;
  d.y_scale = 2048;
  c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::t9), 239u);
  EXPECT_EQ(c->reg(Reg::s0), 15u);
  EXPECT_EQ(c->reg(Reg::v1), kit::sx32(row_address(10)));
  EXPECT_EQ(c->reg(Reg::gp), kit::sx32(row_address(9) + 1));
  EXPECT_EQ(c->reg(Reg::t2), 0x7ffu + 4096);
  std::vector<u32> expected{0x880107a8};
  for (int i = 0; i < 5; ++i) {
    expected.push_back(0x88010b94);
    if (i < 4) expected.push_back(0x88010bbc);
  }
  expected.push_back(0x88010c0c);
  EXPECT_EQ(last.service_pcs, expected);

  // At double height each stored row covers two destination rows.
  d.y = 204;
  d.y_scale = 8192;
  c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::t9), 239u);
  EXPECT_EQ(c->reg(Reg::s0), 75u);
  EXPECT_EQ(c->reg(Reg::v1), kit::sx32(row_address(3)));
  EXPECT_EQ(c->reg(Reg::gp), kit::sx32(row_address(2) + 1));
  EXPECT_EQ(c->reg(Reg::t2), 0x7ffu + 8192);
  EXPECT_EQ(last.service_pcs,
            (std::vector<u32>{0x880107a8, 0x88010bb4, 0x88010bbc, 0x88010bb4, 0x88010bbc, 0x88010c0c}));
}

TEST_F(RendererSetup, AnUpsideDownImageHangsFromTheAnchorAndIsNeverSkipped) {
  Draw d;
  d.stride = -640;
  const Call* c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::t9), 80u);  // 100 - 20 rows
  EXPECT_EQ(c->reg(Reg::k1), kit::sx32(static_cast<u32>(-640)));
  EXPECT_EQ(c->reg(Reg::a1), kit::sx32(0x80030000 + 79 * 640));
  EXPECT_EQ(c->reg(Reg::t5), 81u);
  EXPECT_EQ(c->reg(Reg::t2), 0x800u + 4096);
  EXPECT_EQ(c->reg(Reg::s0), 40u);

  d.clip_top = 90;
  d.clip_bottom = 110;
  c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::t8), 90u);
  EXPECT_EQ(c->reg(Reg::t9), 80u);  // the clamp moves t8 only
  EXPECT_EQ(c->reg(Reg::s0), 30u);  // fp - t9
  EXPECT_EQ(c->reg(Reg::v1), kit::sx32(kSpriteArea + 8));
}

TEST_F(RendererSetup, ShearedGroupStoresTheReferenceStartAndWidensTheExtent) {
  Draw d;
  d.mode = 48;
  d.shear = 65536;
  d.reference_y = 120 * 4096 + 2048 - 40960;  // ten rows below the first row
  const Call* c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(peek32(kSaveArea + 0x4), (90u * 4096 + 2048 + 40960) << 4);
  EXPECT_EQ(peek32(kSaveArea + 0x8), static_cast<u32>(d.reference_y));
  EXPECT_EQ(peek32(kSaveArea + 0xc), 91u * 4096);  // the first row's own shear added
  EXPECT_EQ(peek32(kSaveArea + 0x10), 0u);
  EXPECT_EQ(c->reg(Reg::t7), 48u);
  EXPECT_EQ(c->reg(Reg::s5), 10u);  // first row minus the reference row
  EXPECT_EQ(c->reg(Reg::t5), 1u);
  EXPECT_EQ(c->reg(Reg::s6), 48u);
  EXPECT_EQ(c->reg(Reg::a3), kit::sx32(0x80030000 + 120 * 640 + 2 * 91));

  // Widened by ten columns: an image three columns short of the right clip now crosses it.
  d.x = 297;
  c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->reg(Reg::s6), 56u);
}

TEST_F(RendererSetup, GroupNinetySixIgnoresTheShear) {
  Draw d;
  d.mode = 96;
  d.shear = 65536;
  d.reference_y = 0x4321;
  const Call* c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(peek32(kSaveArea + 0x4), 0x4321u);
  EXPECT_EQ(c->reg(Reg::t7), 0u);
  EXPECT_EQ(c->reg(Reg::s6), 96u);
}

TEST_F(RendererSetup, ModeOneWithoutShearAsTheDisplayPassesCallIt) {
  Draw d;
  d.mode = 1;
  d.shear = 0;
  d.reference_y = 0x7fffffff;
  const Call* c = dispatch(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(peek32(kSaveArea + 0x4), (90u * 4096 + 2048) << 4);
  EXPECT_EQ(peek32(kSaveArea + 0xc), 90u * 4096 + 2048);
  EXPECT_EQ(c->reg(Reg::t7), 48u);
  EXPECT_EQ(c->reg(Reg::s5), kit::sx32(120u - 0x7ffffu));
}

TEST_F(RendererSetup, AHeaderPastTheRamIsReadThroughTheCheckedPath) {
  // The last even address of the RAM window passes the check; its y hotspot lies past the RAM
  // and is read from the board, at the load's guest time.
  Draw d;
  d.image = 0x887ffffe;
  last = draw(d);
  EXPECT_FALSE(last.fault.has_value());
  ASSERT_FALSE(last.accesses.empty());
  EXPECT_EQ(last.accesses[0].kind, 'r');
  EXPECT_EQ(last.accesses[0].address, 0x08800000u);
  EXPECT_EQ(last.accesses[0].size, 2);
  EXPECT_EQ(peek32(kSaveArea), kCallerRa);
}

// ---- Entry: the mode dispatch ---------------------------------------------------------------------

TEST_F(RendererSetup, ModeDispatchReturnsForTheCallersRaAndLeavesForNonTargets) {
  mode_record(0, kCallerRa, 0, 0);
  Result r = draw(Draw{});
  EXPECT_EQ(r.returned_to, kCallerRa);
  EXPECT_EQ(r.continuation, nullptr);
  EXPECT_FALSE(r.fault.has_value());

  // A member of the function that is not one of the 29 leaves through the indirect jump.
  mode_record(0, 0x88010dc4, 0, 0);
  load(Draw{});
  r = run(&gen::func_880107a8);
  EXPECT_EQ(r.continuation, &gen::func_88010dc4);
  ctx.continuation = nullptr;

  // A misaligned target has no function.
  mode_record(0, 0x880107a6, 0, 0);
  r = draw(Draw{});
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x88010c0cu);
  EXPECT_EQ(r.fault->address, 0x880107a6u);
}

TEST_F(RendererSetup, ModeDispatchLandsOnItsTargetsInsideTheFunction) {
  // The common exit as handler: the draw ends at once and returns through renderer_save_area.
  mode_record(0, 0x88010d0c, 0, 0);
  load(Draw{});
  Result r = run(&gen::func_880107a8);
  EXPECT_EQ(r.continuation, nullptr);
  EXPECT_EQ(r.returned_to, kCallerRa);
  const u64 to_exit = r.cycles;

  // A pixel operation as handler returns from the whole function with its result in fp.
  mode_record(0, 0x88010d78, 0, 0);
  // It blends the set-up's t9 (the first row, 120) with fp (the bottom clip, 240).
  Draw d;
  load(d);
  r = run(&gen::func_880107a8);
  EXPECT_EQ(r.continuation, nullptr);
  EXPECT_EQ(r.returned_to, kCallerRa);
  EXPECT_EQ(reg(Reg::fp), ((120u & 0x7bde) + (240u & 0x7bde)) >> 1);
  EXPECT_EQ(r.cycles, to_exit + 1);  // five words against the exit's four

  // The family 2 handler runs inside and then continues in its row loop.
  mode_record(0, 0x88010ca8, 0, 0);
  row_routine(0, 0x880120a4);
  load(d);
  r = run(&gen::func_880107a8);
  EXPECT_EQ(r.continuation, &gen::func_88012044);
  EXPECT_EQ(reg32(Reg::s3), 0x880120a4u);
  EXPECT_EQ(r.cycles, to_exit + 1);
}

}  // namespace
