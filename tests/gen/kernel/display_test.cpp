// Drawing of the records: the darken and flash arithmetic on whole pages, the display pass's
// fades, shadows and drawing order, the image lookup in banks and the fight's table, the record
// walker's colour tables and renderer registers, and the 3-D scene's entry. The sprite renderer
// and the other modules' routines are recorders; the colour block selection is the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace kernel_display_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kRecord0 = 0x8808bc00;
constexpr u32 kGameMode = 0x88086238;
constexpr u32 kDrawPageBit = 0x88086200;
constexpr u32 kSelect = 0x880341f0;
constexpr u32 kFadeWord = 0x88088528;
constexpr u32 kFadeMask = 0x8808852a;
constexpr u32 kPulse = 0x88088524;
constexpr u32 kFlash = 0x88088554;
constexpr u32 kSwapFlag = 0x8808851b;
constexpr u32 kOrder = 0x880872a0;
constexpr u32 kRenderWord = 0x880861f8;
constexpr u32 kRenderBytes = 0x880861fc;
constexpr u32 kPage0 = 0x80030000;
constexpr u32 kPage1 = 0x80058000;
constexpr u32 kPageBytes = 153600;

constexpr u32 record(u32 n) { return kRecord0 + 256 * n; }

u32 pc_of(GuestFn fn) {
  for (std::size_t i = 0; i < kFunctionTableSize; ++i) {
    if (kFunctionTable[i].fn == fn) return kFunctionTable[i].guest_pc;
  }
  return 0;
}

// The channels of an RGB555 pixel, low first.
std::array<u32, 3> channels(u16 pixel) { return {pixel & 31u, (pixel >> 5) & 31u, (pixel >> 10) & 31u}; }

class Display : public GuestTest {
 protected:
  std::vector<u32> order;
  std::vector<u32> fp_of_call;  // fp at each recorded call

  void record_call(GuestFn fn, std::function<void(Context&)> effect = {}) {
    stub(fn, [this, fn, effect](Context& c) {
      order.push_back(pc_of(fn));
      fp_of_call.push_back(static_cast<u32>(c.gpr[R::fp]));
      if (effect) effect(c);
    });
  }

  void fill_page(u32 page, u16 pixel) {
    for (u32 offset = 0; offset < kPageBytes; offset += 2) poke16(page + offset, pixel);
  }

  // A display pass with every callee recorded and the draw order list holding record 31
  // (which has state 0) everywhere except `front` from position 1 on.
  void prepare_pass(std::initializer_list<u8> front) {
    record_call(func_8800153c);
    record_call(func_880015ec);
    record_call(func_880016c4, [](Context& c) { c.gpr[R::v1] = kit::sx32(0x88200000 + ((static_cast<u32>(c.gpr[R::fp]) - kRecord0) >> 8)); });
    record_call(func_880107a8);
    record_call(func_88002424);
    record_call(func_88001b90);
    record_call(func_8800cf78);
    for (u32 i = 0; i < 32; ++i) poke8(kOrder + i, 31);
    u32 i = 0;
    for (const u8 n : front) poke8(kOrder + i++, n);
    set32(R::sp, kStack);
    set32(R::ra, 0x88001300);
  }

  Result pass() {
    order.clear();
    fp_of_call.clear();
    ctx.continuation = nullptr;
    return run(func_880017e4);
  }
};

// ---- Whole-page effects -------------------------------------------------------------------

TEST_F(Display, DarkenTakesTheLevelOffEveryMaskedChannelWithSaturation) {
  struct Case {
    u32 a3;
    u16 mask;
    bool floor_only;  // every channel at least k: an exact subtraction
  };
  const Case cases[] = {{124, 0x7fff, false}, {4, 0x7fff, false}, {23, 0x7fe0, false}, {40, 0x7fff, false},
                        {4, 0x7fff, true},    {23, 0x7fe0, true},  {60, 0x001f, true},  {47, 0x7c00, true}};
  std::mt19937 random(12);
  for (const Case& c : cases) {
    const u32 k = (c.a3 >> 2) & 63;
    poke16(kFadeMask, c.mask);
    poke8(kDrawPageBit, 1);
    std::vector<u16> pixels(kPageBytes / 2);
    for (u16& p : pixels) {
      p = 0;
      for (const u32 shift : {0u, 5u, 10u}) {
        const u32 low = c.floor_only ? k : 0;
        p = static_cast<u16>(p | (low + random() % (32 - low)) << shift);
      }
    }
    for (u32 i = 0; i < pixels.size(); ++i) poke16(kPage1 + 2 * i, pixels[i]);
    poke16(kPage0, 0x7fff);
    set(R::a3, c.a3);
    set32(R::ra, 0x88001818);
    const Result r = run(func_8800153c);
    ASSERT_FALSE(r.fault);
    u32 wrong = 0;
    for (u32 i = 0; i < pixels.size(); ++i) {
      const u16 out = peek16(kPage1 + 2 * i);
      const auto before = channels(pixels[i]);
      const auto after = channels(out);
      bool right = (out & 0x8000) == 0;
      for (u32 ch = 0; ch < 3; ++ch) {
        const u32 sub = (c.mask >> (5 * ch) & 31) == 31 ? k : 0;
        // A channel that would go below 0 is 0; with every channel at least k the
        // subtraction is exact.
        if (before[ch] < sub) right = right && after[ch] == 0;
        if (c.floor_only) right = right && after[ch] == before[ch] - sub;
        if (k == 31 && sub != 0) right = right && after[ch] == 0;
      }
      if (!right && wrong++ < 3) {
        ADD_FAILURE() << "a3 " << c.a3 << " pixel " << i << std::hex << ": " << pixels[i] << " became " << out;
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(peek16(kPage0), 0x7fff);  // the page shown is left alone
  }
  // Single values: white one step darker, and a pulse level leaving the low channel.
  for (const auto& [a3, mask, pixel, expected] :
       {std::tuple<u32, u16, u16, u16>{4, 0x7fff, 0x7fff, 0x7bde}, {23, 0x7fe0, 0x7fff, 0x6b5f},
        {124, 0x7fff, 0x7fff, 0}, {8, 0x7fff, 0x0421, 0}}) {
    poke16(kFadeMask, mask);
    poke8(kDrawPageBit, 0);
    fill_page(kPage0, pixel);
    set(R::a3, a3);
    run(func_8800153c);
    EXPECT_EQ(peek16(kPage0 + 2 * 1000), expected) << a3;
    EXPECT_EQ(peek16(kPage0 + kPageBytes - 2), expected) << a3;
  }
}

TEST_F(Display, FlashFillsFromLevel29AndAddsToTheLowChannelBelow) {
  struct Case {
    u32 a3;
    u16 pixel;
    u16 expected;
  };
  const Case cases[] = {
      {31, 0x1234, 0x001f}, {29, 0x7fff, 0x001d}, {200, 0, 0x00c8},
      // Added to the low channel; an overflow makes it 31 and carries one into the next one.
      {28, 0x0010, 0x003f}, {28, 0x7fe0, 0x7ffc}, {1, 0x001f, 0x003f}, {1, 0x03ff, 0x07ff}, {0, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    poke8(kDrawPageBit, 0);
    fill_page(kPage0, c.pixel);
    poke16(kPage1, 0x5555);
    set(R::a3, c.a3);
    const Result r = run(func_880015ec);
    ASSERT_FALSE(r.fault);
    for (const u32 offset : {0u, 2u, 6u, 640u * 120 + 314, kPageBytes - 2}) {
      EXPECT_EQ(peek16(kPage0 + offset), c.expected) << "a3 " << c.a3 << " pixel " << std::hex << c.pixel;
    }
    EXPECT_EQ(peek16(kPage1), 0x5555);
  }
}

// ---- Display pass -------------------------------------------------------------------------

TEST_F(Display, FadesDarkenBeforeOrAfterTheRecordsAndTheFlashComesLast) {
  struct Case {
    u16 fade;
    u8 pulse;
    u8 flash;
    std::vector<u32> calls;
    std::vector<u32> levels;
  };
  const u32 darken = 0x8800153c, flash = 0x880015ec, effects = 0x88002424, mode5 = 0x8800cf78;
  const Case cases[] = {
      {0x0010, 0, 0, {darken, effects, mode5, effects}, {0x10}},
      {0x2810, 0, 0, {darken, effects, mode5, effects, darken}, {0x2810, 0x2810}},
      {0x0021, 0, 0, {effects, mode5, effects, darken}, {0x21}},
      {0, 40, 0, {darken, effects, mode5, effects}, {23}},
      {0, 20, 0, {darken, effects, mode5, effects}, {20}},
      {0, 0, 5, {effects, mode5, effects, flash}, {5}},
      {0x0030, 9, 31, {effects, mode5, effects, darken, flash}, {0x30, 31}},
  };
  prepare_pass({});
  for (const Case& c : cases) {
    poke16(kFadeWord, c.fade);
    poke16(kFadeMask, 0x7fff);
    poke8(kPulse, c.pulse);
    poke8(kFlash, c.flash);
    const std::size_t darkens = calls_of(func_8800153c).size();
    const std::size_t flashes = calls_of(func_880015ec).size();
    const Result r = pass();
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(order, c.calls) << "fade " << std::hex << c.fade;
    std::vector<u32> levels;
    std::vector<std::pair<u64, u32>> both;
    for (std::size_t i = darkens; i < calls_of(func_8800153c).size(); ++i) {
      both.push_back({calls_of(func_8800153c)[i].cycles, static_cast<u32>(calls_of(func_8800153c)[i].reg(R::a3))});
    }
    for (std::size_t i = flashes; i < calls_of(func_880015ec).size(); ++i) {
      both.push_back({calls_of(func_880015ec)[i].cycles, static_cast<u32>(calls_of(func_880015ec)[i].reg(R::a3))});
    }
    std::sort(both.begin(), both.end());
    for (const auto& call : both) levels.push_back(call.second);
    EXPECT_EQ(levels, c.levels) << "fade " << std::hex << c.fade;
    if (c.fade == 0 && c.pulse != 0) {
      EXPECT_EQ(peek16(kFadeMask), 0x7fe0);  // the pulse leaves the lowest channel alone
    }
    const auto& effect_calls = calls_of(func_88002424);
    EXPECT_EQ(static_cast<s64>(effect_calls[effect_calls.size() - 2].reg(R::t2)), -1);
    EXPECT_EQ(effect_calls.back().reg(R::t2), 0u);
    EXPECT_EQ(r.returned_to, 0x88001300u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(Display, ShadowsAndRecordsFollowTheSelectionRulesAndTheDrawingOrder) {
  const u32 lookup = 0x880016c4, renderer = 0x880107a8, walker = 0x88001b90, effects = 0x88002424;
  poke8(kSelect + 1, 1);
  poke8(kSelect + 3, 17);
  poke8(kSelect + 4, 2);
  poke8(kSelect + 6, 112);
  poke8(kSelect + 16, 5);
  const u8 states[] = {1, 1, 3, 16, 6, 1, 6, 4};
  for (u32 n = 0; n < 8; ++n) poke8(record(n), states[n]);
  poke8(record(4) + 97, 19);      // selection 112 below 20: no shadow
  poke8(record(5) + 149, 2);      // flag: no shadow
  poke8(record(6) + 97, 20);
  prepare_pass({0, 1, 2, 3, 4, 5, 6, 7});
  const Result r = pass();
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(order, (std::vector<u32>{lookup, renderer, lookup, renderer, lookup, lookup, lookup, lookup, renderer,
                                     lookup, effects, walker, walker, walker, walker, walker, walker, walker, walker,
                                     0x8800cf78, effects}));
  // Lookups and shadows of records 0, 1, 2, 4, 5, 6, 7 (not the state-16 record 3).
  std::vector<u32> looked;
  for (const Call& call : calls_of(func_880016c4)) looked.push_back(static_cast<u32>(call.reg(R::fp)));
  EXPECT_EQ(looked, (std::vector<u32>{record(0), record(1), record(2), record(4), record(5), record(6), record(7)}));
  EXPECT_EQ(calls_of(func_880016c4)[0].reg(R::a1), 1u);
  EXPECT_EQ(calls_of(func_880016c4)[0].reg(R::v1), 1u);
  EXPECT_EQ(calls_of(func_880016c4)[5].reg(R::v1), 112u);
  const auto& shadows = calls_of(func_880107a8);
  ASSERT_EQ(shadows.size(), 3u);
  EXPECT_EQ(static_cast<u32>(shadows[2].reg(R::v1)), 0x88200006u);
  // Records from position 32 to position 1; record 31 (state 0) is not walked.
  std::vector<u32> walked;
  for (const Call& call : calls_of(func_88001b90)) {
    walked.push_back(static_cast<u32>(call.reg(R::fp)));
    EXPECT_EQ(call.reg(R::t8), 240u);
  }
  const std::vector<u32> expected_walk = {record(7), record(6), record(5), record(4),
                                         record(3), record(2), record(1), record(0)};
  EXPECT_EQ(walked, expected_walk);
  EXPECT_EQ(calls_of(func_88001b90)[0].reg(R::gp), 2u);
  EXPECT_EQ(calls_of(func_88001b90)[1].reg(R::gp), 112u);
  EXPECT_EQ(calls_of(func_88001b90)[4].reg(R::gp), 5u);
}

TEST_F(Display, ShadowRegistersBySizeRuleAndMode) {
  struct Case {
    u8 mode;
    u8 state;
    u32 height;
    u32 size;
    s32 stride;
  };
  const Case cases[] = {
      {0, 1, 0x100, 288, -640}, {2, 1, 0x100, 288, 640},  {12, 1, 0x100, 288, 640}, {4, 18, 0x100, 256, -640},
      {5, 1, 0x100, 196, -640}, {5, 1, 0x8000, 244, -640}, {5, 1, 0xf0000, 272, -640}, {5, 18, 0x8000, 256, -640},
  };
  for (const Case& c : cases) {
    poke8(kSelect + c.state, 1);
    poke8(record(0), c.state);
    write_words(record(0) + 104, {0x12345, 0x23456, 4096});
    poke32(record(0) + 152, c.height);
    poke8(record(0) + 36, 0xfe);
    poke32(record(0) + 4, 0x64321);
    poke8(kGameMode, c.mode);
    prepare_pass({});
    pass();
    ASSERT_FALSE(calls_of(func_880107a8).empty());
    const Call& shadow = calls_of(func_880107a8).back();
    const u32 grow = 4096 * c.size >> 8;
    EXPECT_EQ(shadow.reg(R::s7), 0x123u);
    // The height's drop: the low word of the signed product, shifted arithmetically.
    const s32 drop = static_cast<s32>(c.height * grow) >> 4;
    EXPECT_EQ(static_cast<s64>(shadow.reg(R::t8)), static_cast<s32>(0x23456u + static_cast<u32>(drop)) >> 8)
        << "mode " << int(c.mode);
    EXPECT_EQ(shadow.reg(R::t1), 4096u);
    EXPECT_EQ(shadow.reg(R::t3), 2048u);
    EXPECT_EQ(static_cast<s64>(shadow.reg(R::t4)), -2);
    EXPECT_EQ(shadow.reg(R::s6), 48u);
    EXPECT_EQ(shadow.reg(R::s4), 0x64300u - 0x19000);
    EXPECT_EQ(shadow.reg(R::s5), 0u);
    EXPECT_EQ(shadow.reg(R::a0), 4u);
    EXPECT_EQ(shadow.reg(R::k0), 0u);
    EXPECT_EQ(shadow.reg(R::k1), 320u);
    EXPECT_EQ(shadow.reg(R::gp), 0u);
    EXPECT_EQ(shadow.reg(R::fp), 240u);
    EXPECT_EQ(static_cast<s64>(shadow.reg(R::s2)), c.stride) << "mode " << int(c.mode);
    poke8(kSelect + c.state, 0);
  }
}

TEST_F(Display, NearerFighterIsSwappedToTheFrontAndTheSwapIsKept) {
  poke8(kSelect + 1, 1);
  poke8(record(0), 1);
  poke8(record(1), 1);
  struct Case {
    u32 scale0, scale1;
    std::vector<u8> list;
    u8 swap;
    std::vector<u8> list_after;
  };
  const Case cases[] = {
      {4096, 4200, {0, 1}, 0, {0, 1}},  // difference below (4096 + 4200) >> 5
      {4096, 4400, {0, 1}, 1, {1, 0}},  // fighter 2 is nearer and goes in front
      {4096, 4400, {1, 0}, 0, {1, 0}},
      {4400, 4096, {1, 5, 0}, 1, {0, 5, 1}},
  };
  for (const Case& c : cases) {
    poke32(record(0) + 112, c.scale0);
    poke32(record(1) + 112, c.scale1);
    prepare_pass({});
    for (u32 i = 0; i < c.list.size(); ++i) poke8(kOrder + i, c.list[i]);
    pass();
    EXPECT_EQ(peek8(kSwapFlag), c.swap) << c.scale0 << " " << c.scale1;
    EXPECT_EQ(read_bytes(kOrder, static_cast<u32>(c.list.size())), c.list_after) << c.scale0 << " " << c.scale1;
    // The front one is walked last.
    EXPECT_EQ(static_cast<u32>(calls_of(func_88001b90).back().reg(R::fp)), record(c.list_after[0]));
  }
}

// ---- Image lookup -------------------------------------------------------------------------

class ImageLookup : public GuestTest {
 protected:
  static constexpr u32 kBank = 0x88300000;
  static constexpr u32 kEntryB = kBank + 0x40;
  ImageLookup() {
    // Bank of state 3: entry id 5 (2 frames), then id 7 with frames at 0x20 and 0x30 and a
    // placeholder third frame (its offset is the entry length).
    poke32(0x880900fc + 4 * 3, kBank);
    write_bytes(kBank, {5, 0, 2, 0});
    write_words(kBank + 4, {0x40, 0x10, 0x20});
    write_bytes(kEntryB, {7, 0, 3, 0});
    write_words(kEntryB + 4, {0x60, 0x20, 0x30, 0x60});
    poke8(record(2) + 52, 7);
    set32(R::fp, record(2));
    set(R::a1, 3);
    set(R::v1, 1);
    set32(R::ra, 0x880018a0);
  }
};

TEST_F(ImageLookup, FrameNumberIsClampedAndPlaceholdersAreSteppedOver) {
  struct Case {
    u8 frame;
    u32 image;
    u32 end;
  };
  const Case cases[] = {{0, 0x20, 0x30}, {1, 0x20, 0x30}, {2, 0x30, 0x60}, {3, 0x30, 0x60}, {9, 0x30, 0x60}};
  for (const Case& c : cases) {
    poke8(record(2) + 20, c.frame);
    const Result r = run(func_880016c4);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg32(R::v1), kEntryB + c.image) << "frame " << int(c.frame);
    EXPECT_EQ(peek32(record(2) + 48), kEntryB + c.image);
    EXPECT_EQ(peek32(record(2) + 208), kEntryB + c.end - 5) << "frame " << int(c.frame);
    EXPECT_EQ(peek32(kRenderWord), kEntryB + c.end - 5);
    EXPECT_EQ(r.returned_to, 0x880018a0u);
  }
}

TEST_F(ImageLookup, BankIndexOfStatesFromSixteenOn) {
  // Selection 112: the bank is the record's byte +85; any other: bank 17.
  poke8(record(2) + 85, 3);
  set(R::a1, 40);
  set(R::v1, 112);
  poke8(record(2) + 20, 1);
  run(func_880016c4);
  EXPECT_EQ(reg32(R::v1), kEntryB + 0x20);
  poke32(0x880900fc + 4 * 17, kEntryB);
  set(R::v1, 3);
  poke8(record(2) + 20, 2);
  run(func_880016c4);
  EXPECT_EQ(reg32(R::v1), kEntryB + 0x30);
}

TEST_F(ImageLookup, FightTableReplacesTheBanksAndResetsAnIdOf200OrMore) {
  poke8(0x88089f0c, 1);
  poke32(0x88088d84 + 4 * 3, 0x88310000);
  poke32(0x88310000 + 4 * 0, kEntryB);
  poke32(0x88310000 + 4 * 7, kBank);
  poke8(record(2) + 20, 1);
  run(func_880016c4);
  EXPECT_EQ(reg32(R::v1), kBank + 0x10);  // entry of id 7 in the table: the first bank entry
  poke8(record(2) + 52, 210);
  run(func_880016c4);
  EXPECT_EQ(peek8(record(2) + 52), 0);
  EXPECT_EQ(reg32(R::v1), kEntryB + 0x20);
}

// ---- Record walker ------------------------------------------------------------------------

class Walker : public GuestTest {
 protected:
  static constexpr u32 kRec = kRecord0 + 256 * 4;
  Walker() {
    stub(func_880107a8);
    // Colour blocks: colour i of block n is (n << 8) | i.
    for (u32 n = 0; n < 80; ++n) {
      for (u32 i = 0; i < 128; ++i) poke16(0x88090100 + 256 * n + 2 * i, static_cast<u16>(n << 8 | i));
    }
    write_words(kRec + 104, {0x12300, 0x45600, 8192});
    poke16(kRec + 88, 0x800);
    poke32(kRec + 48, 0x88250000);
    poke32(kRec + 208, 0x88250123);
    poke8(kRec + 36, 2);
    poke16(kRec + 200, 12);
    poke8(kRec, 1);
    set32(R::fp, kRec);
    set(R::t8, 200);
    set32(R::sp, kStack);
    set32(R::ra, 0x88001a98);
  }
  Result walk() {
    set32(R::fp, kRec);  // the walker leaves fp at the bottom clip
    set(R::t8, 200);
    ctx.continuation = nullptr;
    return run(func_88001b90);
  }
  auto colour(u32 i) { return peek16(0x88090000 + 2 * i); }
};

TEST_F(Walker, ColourTableVariants) {
  // A block of its own.
  poke8(kRec + 140, 5);
  const Result first = walk();
  ASSERT_FALSE(first.fault) << std::hex << first.fault->pc << " " << first.fault->address;
  for (const u32 i : {0u, 1u, 119u, 120u, 127u}) EXPECT_EQ(colour(i), 0x0500 | i);
  // Block 67 with colours 120..127 from block c & 127.
  poke8(kRec + 140, 0x85);
  const Result second = walk();
  ASSERT_FALSE(second.fault) << std::hex << second.fault->pc << " " << second.fault->address << " "
                             << int(second.fault->kind);
  for (const u32 i : {0u, 1u, 119u}) EXPECT_EQ(colour(i), 0x4300 | i);
  for (const u32 i : {120u, 121u, 127u}) EXPECT_EQ(colour(i), 0x0500 | i);
  // The grey ramp; colour 0 keeps its value.
  poke16(0x88090000, 0x1111);
  poke8(kRec + 140, 0xff);
  ASSERT_FALSE(walk().fault);
  EXPECT_EQ(colour(0), 0x1111);
  for (u32 i = 1; i <= 8; ++i) EXPECT_EQ(colour(i), 0x4210) << i;
  for (u32 i = 9; i <= 16; ++i) EXPECT_EQ(colour(i), 0x4631) << i;
  for (u32 i = 121; i <= 127; ++i) EXPECT_EQ(colour(i), 0x7fff) << i;
  EXPECT_EQ(colour(120), 0x7bde);
  EXPECT_EQ(calls_of(func_880107a8).size(), 3u);
}

TEST_F(Walker, MainImageReachesTheRendererWithPositionScaleAndClip) {
  struct Case {
    u16 right;
    s64 k1;
  };
  for (const Case c : {Case{0, 320}, Case{300, 300}, Case{0xfff0, -16}}) {
    poke16(kRec + 202, c.right);
    const Result r = walk();
    ASSERT_FALSE(r.fault);
    const Call& draw = calls_of(func_880107a8).back();
    EXPECT_EQ(draw.reg(R::v1), 0xffffffff88250000u);
    EXPECT_EQ(draw.reg(R::s7), 0x123u);
    EXPECT_EQ(draw.reg(R::t8), 0x456u);
    EXPECT_EQ(draw.reg(R::t1), 4096u);  // 8192 scaled by 0x800 / 4096
    EXPECT_EQ(draw.reg(R::t3), 8192u);
    EXPECT_EQ(draw.reg(R::t4), 2u);
    EXPECT_EQ(draw.reg(R::s6), 0u);
    EXPECT_EQ(draw.reg(R::a0), 0u);
    EXPECT_EQ(draw.reg(R::k0), 12u);
    EXPECT_EQ(static_cast<s64>(draw.reg(R::k1)), c.k1);
    EXPECT_EQ(draw.reg(R::gp), 0u);
    EXPECT_EQ(draw.reg(R::fp), 200u);
    EXPECT_EQ(draw.reg(R::s2), 640u);
    EXPECT_EQ(r.returned_to, 0x88001a98u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(peek32(0x88087b40), 200u);
  }
}

TEST_F(Walker, FlagsHideTheMainImageOrDrawItInModeOne) {
  poke8(kRec + 149, 1);
  walk();
  EXPECT_TRUE(calls_of(func_880107a8).empty());
  poke8(kRec + 149, 9);
  const Result r = walk();
  EXPECT_EQ(r.returned_to, 0x88001a98u);
  ASSERT_EQ(calls_of(func_880107a8).size(), 1u);
  const Call& draw = calls_of(func_880107a8)[0];
  EXPECT_EQ(draw.reg(R::s6), 1u);
  EXPECT_EQ(draw.reg(R::s4), 0u);
  EXPECT_EQ(draw.reg(R::s5), 0x7fffffffu);
  EXPECT_EQ(peek32(kRenderWord), 0x88250123u);
}

TEST_F(Walker, SecondaryImageIsDrawnFirstInMode96) {
  // Id 96: the main image in mode 96, with the renderer's parameter bytes from +142 and +151.
  poke8(kRec + 148, 96);
  poke8(kRec + 142, 0x11);
  poke8(kRec + 151, 0x22);
  walk();
  ASSERT_EQ(calls_of(func_880107a8).size(), 1u);
  EXPECT_EQ(calls_of(func_880107a8)[0].reg(R::s6), 96u);
  EXPECT_EQ(peek8(kRenderBytes), 0x11);
  EXPECT_EQ(peek8(kRenderBytes + 1), 0x22);

  // Id 3 from the secondary bank of state 1: drawn in mode 96, then the main image in mode 0.
  poke32(0x88090140 + 4, 0x88320000);
  write_bytes(0x88320000, {3, 0, 1, 0});
  write_words(0x88320004, {0x30, 0x18});
  poke8(kRec + 148, 3);
  poke8(kRec + 20, 2);
  walk();
  const auto& draws = calls_of(func_880107a8);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[1].reg(R::s6), 96u);
  EXPECT_EQ(static_cast<u32>(draws[1].reg(R::v1)), 0x88320018u);
  EXPECT_EQ(draws[1].reg(R::t1), 4096u);
  EXPECT_EQ(draws[1].reg(R::fp), 200u);
  EXPECT_EQ(draws[2].reg(R::s6), 0u);
  EXPECT_EQ(static_cast<u32>(draws[2].reg(R::v1)), 0x88250000u);
  EXPECT_EQ(draws[2].reg(R::t1), 4096u);
  EXPECT_EQ(draws[2].reg(R::t3), 8192u);
  EXPECT_EQ(reg32(R::sp), kStack);

  // Flag bit 2, or a parameter byte of 95, leaves the secondary image out.
  for (const auto& [flags, byte] : {std::pair<u8, u8>{4, 0x22}, std::pair<u8, u8>{0, 95}}) {
    poke8(kRec + 149, flags);
    poke8(kRec + 151, byte);
    const std::size_t before = calls_of(func_880107a8).size();
    walk();
    ASSERT_EQ(calls_of(func_880107a8).size(), before + 1);
    EXPECT_EQ(calls_of(func_880107a8).back().reg(R::s6), 0u);
  }
}

// ---- 3-D entry ----------------------------------------------------------------------------

class SceneFighter : public GuestTest {
 protected:
  SceneFighter() {
    stub(func_880016c4);
    stub(func_88001b90);
    stub(func_88006f5c);
    poke8(record(1), 11);
    poke8(record(1) + 44, 0xff);
    write_words(record(1) + 104, {1, 2, 3});
    set(R::gp, 1);
    set32(R::sp, kStack);
    set32(R::ra, 0x88014200);
  }
  Result draw(u32 clip) {
    set(R::t8, clip);
    ctx.continuation = nullptr;
    return run(func_88001e78);
  }
};

TEST_F(SceneFighter, LowClipCountsRoundEventsAndContinuesInTheWalker) {
  set(R::t1, 0);
  poke8(0x88086236, 46);
  poke8(0x88086235, 9);
  Result r = draw(200);
  EXPECT_EQ(r.continuation, &func_88001b90);
  EXPECT_EQ(reg32(R::ra), 0x88014200u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::fp), record(1));
  EXPECT_EQ(peek8(record(1) + 44), 0xcf);
  EXPECT_EQ(peek32(record(1) + 104), 1u);  // t1 = 0 keeps the screen words
  EXPECT_EQ(peek32(record(1) + 112), 3u);
  EXPECT_EQ(peek32(record(1) + 88), 0u);   // state 11 keeps its scale factors
  EXPECT_EQ(calls_of(func_880016c4).back().reg(R::a1), 11u);
  EXPECT_TRUE(calls_of(func_88006f5c).empty());
  // The 48th call runs the round event.
  poke8(record(1), 4);
  set(R::t1, 0x1800);
  set(R::a3, 0x5000);
  set(R::t0, 0x6000);
  r = draw(229);
  ASSERT_EQ(calls_of(func_88006f5c).size(), 1u);
  EXPECT_EQ(calls_of(func_88006f5c)[0].reg(R::a0), 0x568u);
  EXPECT_EQ(calls_of(func_88006f5c)[0].reg(R::gp), 9u);
  EXPECT_EQ(peek8(0x88086236), 48);
  EXPECT_EQ(peek32(record(1) + 88), 0x07000700u);
  EXPECT_EQ(peek32(record(1) + 104), 0x5000u);
  EXPECT_EQ(peek32(record(1) + 108), 0x6000u);
  EXPECT_EQ(peek32(record(1) + 112), 0x1800u);
}

TEST_F(SceneFighter, HighClipDrawsAndGivesStateElevenItsCloseUpPose) {
  set(R::t1, 0);
  for (const u32 counter : {4u, 3u}) {
    poke32(0x8808726c, counter);
    poke16(record(1) + 240, 0);
    const Result r = draw(240);
    EXPECT_EQ(r.continuation, nullptr);
    EXPECT_EQ(r.returned_to, 0x88014200u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(static_cast<u32>(calls_of(func_88001b90).back().reg(R::fp)), record(1));
    EXPECT_EQ(peek8(0x88086230), 2);
    EXPECT_EQ(peek32(record(1) + 24), 0x2000u);
    EXPECT_EQ(peek8(record(1) + 52), 180);
    EXPECT_EQ(peek8(record(1) + 20), counter == 4 ? 4 : 1);
    EXPECT_EQ(peek32(record(1) + 88), 0x0a000a00u);
  }
  // A pose of its own (+240 non-zero) is left alone.
  poke16(record(1) + 240, 1);
  poke32(record(1) + 24, 7);
  draw(240);
  EXPECT_EQ(peek32(record(1) + 24), 7u);
}

}  // namespace
