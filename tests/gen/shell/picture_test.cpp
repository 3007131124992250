// The shell's picture draws through the sprite renderer: the registers each routine keeps when
// the renderer and the loaders change everything they may, the renderer inputs of every member
// of the family, the choice of colour loader, the item, row-list, choice-picture and tile-strip
// rules, and whole draws through the real renderer entry compared pixel by pixel.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/renderer/fixture.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace shell_picture_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using shell_test::Registers;

constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x8802b700;
constexpr u32 kBank = 0x88300000;        // image n at kBank + 0x100 + 0x40 n
constexpr u32 kSecondBank = 0x88310000;  // the same layout, images at +0x200 + 0x40 n
constexpr u32 kTable = 0x88320000;       // a colour table
// The directory is a run of words. The picture wrapper's colour source is at +0x38, the centred
// draw's table and bank at +0x40 and +0x44, the row list's bank at +0x58, and the choice pictures'
// bank pairs start at +0x5c.
constexpr u32 kDirectory = kShellPictureBuffer;
constexpr u32 kP1 = kPlayerShellBlocks;

// image(kBank, 3) is 0x883001c0 and image(kSecondBank, 1) is 0x88310240. The differing bases
// expose a draw that reads one bank's offset and adds it to the other bank's address.
constexpr u32 image(u32 bank, u32 n) { return bank + (bank == kBank ? 0x100 : 0x200) + 0x40 * n; }

// The renderer's registers at one call.
struct Inputs {
  // Full 64-bit registers, so that sign extension is compared too. s7 and t8 are the anchor with 8
  // fraction bits, t1 and t3 the horizontal and vertical scale with 4096 as full size, k0 and k1
  // the left and right clip, gp and fp the top and bottom.
  u64 v1, s7, t8, t1, t3, t4, s6, a0, k0, k1, gp, fp, s2;
  bool operator==(const Inputs&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Inputs& i) {
  return out << std::hex << "{v1 " << i.v1 << " s7 " << i.s7 << " t8 " << i.t8 << " t1 " << i.t1 << " t3 " << i.t3
             << " t4 " << i.t4 << " s6 " << i.s6 << " a0 " << i.a0 << " k0 " << i.k0 << " k1 " << i.k1 << " gp "
             << i.gp << " fp " << i.fp << " s2 " << i.s2 << "}";
}
// The struct is filled by position, so this list must keep the order in which Inputs declares its
// members.
Inputs inputs_of(const Call& c) {
  return {c.reg(R::v1), c.reg(R::s7), c.reg(R::t8), c.reg(R::t1), c.reg(R::t3), c.reg(R::t4), c.reg(R::s6),
          c.reg(R::a0), c.reg(R::k0), c.reg(R::k1), c.reg(R::gp), c.reg(R::fp), c.reg(R::s2)};
}
// The family's usual inputs: v1, anchor, scales, unmirrored mode 0 over the whole screen.
Inputs usual(u32 v1, s32 x, s32 y, u32 y_scale = 4096) {
  return {kit::sx32(v1), kit::sx32(static_cast<u32>(x) << 8), kit::sx32(static_cast<u32>(y) << 8), 4096, y_scale, 2, 0,
          0, 0, 320, 0, 240, 640};
}

class ShellPicture : public GuestTest {
 protected:
  void SetUp() override {
    for (const u32 bank : {kBank, kSecondBank}) {
      // Nonzero marks the bank as present for the choice picture, which skips its second layer
      // when this halfword is 0.
      poke16(bank + 2, 1);
      // Entries are offsets from the start of the bank, not addresses, and entry n is at +8 + 4 *
      // n.
      for (u32 n = 0; n < 8; ++n) poke32(bank + 8 + 4 * n, image(bank, n) - bank);
    }
    poke32(kBank + 4, 0x7c);  // read as the offset of image -1
    write_words(kDirectory + 0x38, {74, kBank, kTable, kBank});
    write_words(kDirectory + 0x50, {kTable, kBank, kBank});
    reset_registers();
  }
  // Overwrites the registers, sp and ra included, so a test has to call it before it loads a
  // case's own inputs.
  void reset_registers() {
    shell_test::fill_registers(ctx, 0x01030507);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  // Recorders for the renderer and the loaders that change what their contracts let them.
  void clobbering_callees() {
    stub(func_880107a8, [](Context& c) {
      for (int i = 1; i < 32; ++i) {
        // Each register gets a value carrying its own number, so one restored from the wrong place
        // is recognisable. Register 0 is left out because it is fixed at zero on MIPS.
        if (i != R::sp && i != R::t3 && i != R::ra) c.gpr[i] = 0xdead0000u + static_cast<u64>(i);
      }
    });
    stub(func_88001ffc, [](Context& c) {
      // The block number comes back multiplied by 256, so a routine that needs gp after loading
      // colours must have saved it: 74 returns as 18944.
      c.gpr[R::gp] <<= 8;
      c.gpr[R::a0] = kit::sx32(0x88090200);
      c.gpr[R::v1] += 256;
      c.gpr[R::t4] = 0;
      c.gpr[R::s7] = 0x5555;
    });
    // The table address is rounded down to 8 bytes and returned moved past the table's 256 bytes,
    // so gp is not preserved here either.
    stub(func_8801905c, [](Context& c) { c.gpr[R::gp] = (c.gpr[R::gp] & ~u64{7}) + 256; });
    stub(func_8802254c, [](Context& c) {
      for (const Reg r : {R::v0, R::a1, R::t0, R::t7, R::s0, R::k1}) c.gpr[r] = 0xbeef;
    });
    stub(func_880250f4, [](Context& c) {
      for (const Reg r : {R::v0, R::v1, R::a0, R::a1, R::a3, R::t0, R::t1, R::s5, R::gp}) c.gpr[r] = 0xbeef;
    });
  }
  // Covers the whole test so far; callers that want a single run note the call count beforehand
  // and skip that many.
  std::vector<Inputs> renderer_calls() {
    std::vector<Inputs> all;
    for (const Call& c : calls_of(func_880107a8)) all.push_back(inputs_of(c));
    return all;
  }
};

TEST_F(ShellPicture, EachRoutineKeepsTheRegistersItPromises) {
  clobbering_callees();
  // Choice 0 selects the first entries of the colour pairs, bank pairs and frame counts set up
  // below, which the choice picture needs to reach its draws.
  poke16(kP1 + kPlayerChoice, 0);
  write_words(kShellAnimColourPairs, {0x88330000});
  write_words(kDirectory + 0x5c, {kBank, kSecondBank});
  poke8(kShellAnimFrameCounts, 2);
  poke16(kShellStripCount, 1);
  poke32(0x88330100, 1);  // a row list of one row
  // Also the order of the saved frame: slot k holds entry k - 1 of this list, except that ra,
  // listed last here, is stored first.
  const std::vector<Reg> all = {R::v0, R::v1, R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::t2, R::t3,
                                R::t4, R::t5, R::t6, R::t7, R::s0, R::s1, R::s2, R::s3, R::s4, R::s5,
                                R::s6, R::s7, R::t8, R::t9, R::k0, R::k1, R::gp, R::sp, R::fp, R::ra};
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<Reg> kept;  // empty: every register but at
    std::map<Reg, u32> set;
  };
  // Item 2 takes the image path of the item draw and item 9 its string path, because the two call
  // different routines and each could lose different registers.
  const Case cases[] = {
      {"core", func_88025ac8, {}, {{R::a1, 1}, {R::a2, kBank}, {R::gp, 74}}},
      {"centred", func_880274c8, {}, {{R::v1, 1}}},
      {"item image", func_88028b10, {}, {{R::t7, 2}}},
      {"item string", func_88028b10, {}, {{R::t7, 9}}},
      {"picture wrapper", func_88025678, {R::ra, R::v1, R::a0, R::a1, R::a2, R::s7, R::t8, R::t9, R::sp}, {{R::a0, 1}}},
      {"row list", func_8802c25c, {R::ra, R::v1, R::a0, R::gp, R::sp}, {{R::gp, 0x88330100}}},
      {"choice picture", func_880256f0, {R::ra, R::v1, R::a0, R::a1, R::a2, R::s7, R::t8, R::t9, R::sp}, {{R::t9, kP1}}},
      {"tile strip", func_880248c4, {R::ra, R::sp}, {{R::t9, kP1}, {R::s7, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_registers();
    for (const auto& [reg, value] : c.set) set32(reg, value);
    // Taken after the case's own inputs are set, so these count among the values that must
    // survive.
    const Registers before(ctx);
    const Result r = run(c.fn);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    if (c.kept.empty()) {
      // at is the assembler's scratch register and is the one exception.
      EXPECT_TRUE(before.kept_except(ctx, {R::at}));
      // The register frame below sp: ra at +0, then v0 to fp in their order, sp as lowered.
      for (std::size_t k = 0; k < 30; ++k) {
        const Reg reg = k == 0 ? R::ra : all[k - 1];
        // The 30 saved words make a frame of 120 bytes. sp is saved after it was lowered, so its
        // slot (28, at +112) holds kStack - 120 and not the caller's value.
        const u32 expected = reg == R::sp ? kStack - 120 : static_cast<u32>(before.gpr[reg]);
        EXPECT_EQ(peek32(kStack - 120 + 4 * static_cast<u32>(k)), expected) << "slot " << k;
      }
    } else {
      for (const Reg kept : c.kept) EXPECT_EQ(reg(kept), before.gpr[kept]) << kGpr[kept];
    }
  }
}

TEST_F(ShellPicture, EveryMemberLoadsTheRendererInputsOfItsDraw) {
  stub(func_880107a8);
  stub(func_88001ffc);
  stub(func_8801905c);
  // The entries for choice 3 are filled: colour pairs hold one word per choice, bank pairs two
  // words (hence 8 * 3), and frame counts one byte.
  write_words(kShellAnimColourPairs + 4 * 3, {0x88330000});
  // Pairs of a block byte and a parameter byte. Index 1 picks the second pair, 74 and 0x22.
  write_bytes(0x88330000, {5, 0x11, 74, 0x22});
  write_words(kDirectory + 0x5c + 8 * 3, {kBank, kSecondBank});
  poke8(kShellAnimFrameCounts + 3, 3);
  // One word holds both limits, the left one in the low half (0x10 = 16) and the right one in the
  // high half (0xc0 = 192).
  write_words(kShellAnimClip, {0x00c00010});  // left 16, right 192
  struct Case {
    const char* name;
    GuestFn fn;
    std::map<Reg, u32> set;
    std::vector<Inputs> draws;
  };
  // Differs from the usual inputs in t4, which is the player's pixel step 0xfffe read as signed
  // -2, and in the clip, which comes from kShellAnimClip.
  const Inputs choice_main = {kit::sx32(image(kBank, 1)), 30 << 8, 40 << 8, 4096, 4096, kit::sx32(-2u), 0, 0, 16, 192, 0, 240, 640};
  Inputs choice_second = choice_main;
  choice_second.v1 = kit::sx32(image(kSecondBank, 1));
  // The second layer reuses the first layer's inputs except for its own bank's image and mode 96.
  choice_second.s6 = 96;
  const Case cases[] = {
      {"core", func_88025ac8, {{R::v1, 100}, {R::a0, 50}, {R::a1, 3}, {R::a2, kBank}, {R::gp, 74}}, {usual(image(kBank, 3), 100, 50)}},
      {"core, negative position", func_88025ac8, {{R::v1, static_cast<u32>(-5)}, {R::a0, 250}, {R::a1, 0}, {R::a2, kSecondBank}, {R::gp, 0}},
       {usual(image(kSecondBank, 0), -5, 250)}},
      {"picture wrapper", func_88025678, {{R::a0, 2}, {R::s7, 70}, {R::t8, 80}}, {usual(image(kBank, 2), 70, 80)}},
      {"centred", func_880274c8, {{R::v1, 4}, {R::a0, 120}, {R::a1, 2048}}, {usual(image(kBank, 4), 160, 120, 2048)}},
      {"image item", func_88028b10, {{R::t7, 5}, {R::s0, 40}, {R::a0, 60}}, {usual(image(kBank, 5), 40, 60)}},
      {"choice picture", func_880256f0, {{R::t9, kP1}, {R::s7, 30}, {R::t8, 40}}, {choice_main, choice_second}},
  };
  poke16(kP1 + kPlayerChoice, 3);
  poke8(kP1 + kColourPairIndex, 1);
  poke16(kP1 + kPixelStep, 0xfffe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored before each case because the choice picture writes the advanced step back.
    poke16(kP1 + kAnimStep, 3);  // steps to 4: frame 1
    const std::size_t first = calls_of(func_880107a8).size();
    reset_registers();
    for (const auto& [reg, value] : c.set) set32(reg, value);
    const Result r = run(c.fn);
    ASSERT_FALSE(r.fault);
    const std::vector<Inputs> all = renderer_calls();
    EXPECT_EQ(std::vector<Inputs>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end()), c.draws);
  }
  // The choice picture's colour pair: block 74 (signed byte), parameter 0x22; the second layer
  // clears the second parameter byte.
  EXPECT_EQ(calls_of(func_88001ffc).back().reg(R::gp), 74u);
  EXPECT_EQ(peek8(kRenderParamBytes), 0x22);
  EXPECT_EQ(peek8(kRenderParamBytes + 1), 0);
}

TEST_F(ShellPicture, TheColourSourceSelectsTheLoaderAndTheWrapperCanBeSwitchedOff) {
  stub(func_880107a8);
  stub(func_88001ffc);
  stub(func_8801905c);
  struct Case {
    u64 gp;
    bool table;
  };
  // The sign of gp decides. Block numbers are zero or positive, up to 0x7fffffff, while table
  // addresses have bit 31 set and are negative once sign-extended. That is why gp is loaded as 64
  // bits here.
  const Case cases[] = {{0, false}, {74, false}, {0x7fffffff, false}, {0xffffffff88320000u, true}, {0xffffffff80001000u, true}};
  for (const Case& c : cases) {
    const std::size_t blocks = calls_of(func_88001ffc).size();
    const std::size_t tables = calls_of(func_8801905c).size();
    set(R::gp, c.gp);
    set32(R::a2, kBank);
    set32(R::a1, 0);
    ASSERT_FALSE(run(func_88025ac8).fault);
    EXPECT_EQ(calls_of(func_88001ffc).size() - blocks, c.table ? 0u : 1u) << std::hex << c.gp;
    EXPECT_EQ(calls_of(func_8801905c).size() - tables, c.table ? 1u : 0u) << std::hex << c.gp;
    const Call& load = c.table ? calls_of(func_8801905c).back() : calls_of(func_88001ffc).back();
    EXPECT_EQ(load.reg(R::gp), c.gp);
  }
  // Switched off: nothing drawn, every register as it was, gp included.
  poke32(kShellPictureOff, 1);
  const std::size_t draws = calls_of(func_880107a8).size();
  reset_registers();
  const Registers before(ctx);
  ASSERT_FALSE(run(func_88025678).fault);
  EXPECT_EQ(calls_of(func_880107a8).size(), draws);
  EXPECT_TRUE(before.kept_except(ctx, {}));
  // Switched on, gp is left as the directory's colour source.
  poke32(kShellPictureOff, 0);
  // The run above changed no register, so this one starts from the same values; gp now ends as the
  // 74 stored at directory +0x38.
  ASSERT_FALSE(run(func_88025678).fault);
  EXPECT_EQ(reg(R::gp), 74u);
}

TEST_F(ShellPicture, ItemDrawRemapsImagesFromX161AndDrawsStringsOffset) {
  stub(func_880107a8);
  stub(func_8801905c);
  stub(func_8802254c);
  // Maps item n to 7 - n, so a remapped image cannot be mistaken for the plain one: item 2 gives
  // image 2 at x 160 and image 5 at x 161.
  write_bytes(kShellItemRemap, {7, 6, 5, 4, 3, 2, 1, 0});
  for (u32 k = 0; k < 9; ++k) poke32(kShellItemStrings + 4 * k, 0x88340000 + 0x10 * k);
  struct Case {
    s32 item;
    s32 x;
    u32 image;   // drawn image address, 0 for none
    u32 string;  // drawn string address, 0 for none
  };
  // Items below 8 are images, 8 to 16 are strings numbered from 0, and 17 upwards draw nothing.
  // Item -1 reads the word just before the image offsets, which SetUp made 0x7c. The string cases
  // show that the remap does not apply to them.
  const Case cases[] = {
      {2, 160, image(kBank, 2), 0}, {2, 161, image(kBank, 5), 0}, {0, 300, image(kBank, 7), 0},
      {-1, 100, kBank + 0x7c, 0},   {8, 100, 0, 0x88340000},       {16, 161, 0, 0x88340080},
      {17, 100, 0, 0},              {100, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "item " << c.item << " x " << c.x);
    const std::size_t draws = calls_of(func_880107a8).size();
    const std::size_t strings = calls_of(func_8802254c).size();
    set32(R::t7, static_cast<u32>(c.item));
    set32(R::s0, static_cast<u32>(c.x));
    set32(R::a0, 90);
    ASSERT_FALSE(run(func_88028b10).fault);
    EXPECT_EQ(calls_of(func_880107a8).size() - draws, c.image != 0 ? 1u : 0u);
    EXPECT_EQ(calls_of(func_8802254c).size() - strings, c.string != 0 ? 1u : 0u);
    if (c.image != 0) { EXPECT_EQ(calls_of(func_880107a8).back().reg(R::v1), kit::sx32(c.image)); }
    if (c.string != 0) {
      const Call& s = calls_of(func_8802254c).back();
      EXPECT_EQ(s.reg(R::a2), kit::sx32(c.string));
      // Strings are moved 8 left and 4 up from the item's position, so y 90 becomes 86.
      EXPECT_EQ(s.reg(R::v1), kit::sx32(static_cast<u32>(c.x - 8)));
      EXPECT_EQ(s.reg(R::a0), 86u);
    }
    EXPECT_EQ(reg32(R::t7), static_cast<u32>(c.item));
  }
}

TEST_F(ShellPicture, RowListDrawsAnIconAndImageFiveForEachRowNinePixelsApart) {
  std::vector<std::vector<u32>> draws;  // x, y, image, bank, colour source
  stub(func_88025ac8, [&](Context& c) {
    draws.push_back({static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::a0]), static_cast<u32>(c.gpr[R::a1]),
                     static_cast<u32>(c.gpr[R::a2]), static_cast<u32>(c.gpr[R::gp])});
  });
  // Row values may be negative, so the icon table extends below its label: value -2 gives image
  // 20, 0 gives 22 and 2 gives 24.
  write_bytes(kShellRowIcons - 2, {20, 21, 22, 23, 24});
  // Pointing the bank at the second one proves that the list reads it from +0x58, as the
  // neighbouring entries still hold kBank.
  poke32(kDirectory + 0x58, kSecondBank);
  constexpr u32 kList = 0x88330200;
  // The first word is the row count. Each row's value is its low halfword taken as signed, so
  // 0x0000fffe is -2.
  write_words(kList, {3, 0x00000000, 0x0000fffe, 0x00000002});  // values 0, -2, 2
  set32(R::gp, kList);
  set32(R::v1, 200);
  set32(R::a0, 55);
  ASSERT_FALSE(run(func_8802c25c).fault);
  // Icons are 35 left of the given x (200 - 35 = 165) and image 5 is at x itself, with y going 55,
  // 64, 73.
  const std::vector<std::vector<u32>> expected = {
      {165, 55, 22, kSecondBank, 74}, {200, 55, 5, kSecondBank, 74}, {165, 64, 20, kSecondBank, 74},
      {200, 64, 5, kSecondBank, 74},  {165, 73, 24, kSecondBank, 74}, {200, 73, 5, kSecondBank, 74}};
  EXPECT_EQ(draws, expected);
  // gp holds the list address on entry but the colour source during the draws, so the routine has
  // to put the list address back.
  EXPECT_EQ(reg32(R::gp), kList);
  EXPECT_EQ(reg32(R::v1), 200u);
  EXPECT_EQ(reg32(R::a0), 55u);
  draws.clear();
  // A count of 0 must be tested before the first row is drawn.
  poke32(kList, 0);
  ASSERT_FALSE(run(func_8802c25c).fault);
  EXPECT_TRUE(draws.empty());
}

TEST_F(ShellPicture, ChoicePictureStepsWithTheHoldRuleAndDrawsTheLayers) {
  stub(func_880107a8);
  stub(func_88001ffc);
  write_words(kShellAnimColourPairs, {0x88330000});
  // Block byte 0xf0 is signed and has to reach the colour loader as -16, not 240.
  write_bytes(0x88330000, {0xf0, 0x33});
  write_words(kDirectory + 0x5c, {kBank, kSecondBank});
  struct Case {
    s8 frames;
    s16 step;
    s16 joined1, joined2;
    s16 fixed;
    u16 slide;
    s16 stored;
  };
  // With 3 frames the step runs from 0 to 11, and 11 + 1 = 12 wraps to 0; with 2 frames 7 + 1 = 8
  // wraps. Step 10 is held while the slide halfword is 0 and either the choice is fixed or J is 1.
  // Step 9 is not held, and zero or negative frame counts store 0.
  const Case cases[] = {
      {3, 9, 1, 1, 1, 0, 10},  {3, 10, 1, 1, 1, 0, 10},  {3, 10, 1, 1, 0, 0, 11},  {3, 10, 1, 1, 0, 0xff, 11},
      {3, 10, 1, 0, 0, 0, 10}, {3, 10, 0, 1, 1, 0xff, 11}, {3, 10, 1, 0, 1, 0x100, 11}, {3, 11, 1, 1, 1, 0, 0},
      {2, 7, 1, 1, 1, 0, 0},   {0, 0, 1, 1, 0, 0, 0},    {-2, 5, 1, 1, 0, 0, 0},   {3, 10, 2, 0, 1, 0, 10},  // J is the sum of both halfwords
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "F " << int{c.frames} << " step " << c.step << " J " << c.joined1 + c.joined2
                                      << " fixed " << c.fixed << " slide " << c.slide);
    poke8(kShellAnimFrameCounts, static_cast<u8>(c.frames));
    poke16(kP1 + kAnimStep, static_cast<u16>(c.step));
    poke16(kPlayerShellBlocks + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, static_cast<u16>(c.joined2));
    poke16(kP1 + kChoiceFixed, static_cast<u16>(c.fixed));
    // The whole halfword counts: 0x100 releases the hold although its low byte is 0.
    poke16(kColumnSlideFlag, c.slide);
    poke16(kP1 + kPixelStep, 2);
    const std::size_t first = calls_of(func_880107a8).size();
    set32(R::t9, kP1);
    ASSERT_FALSE(run(func_880256f0).fault);
    EXPECT_EQ(static_cast<s16>(peek16(kP1 + kAnimStep)), c.stored);
    ASSERT_EQ(calls_of(func_880107a8).size() - first, 2u);
    // Each image lasts four steps, so stored steps 10 and 11 both show image 2. Both layers use
    // the same image number.
    EXPECT_EQ(calls_of(func_880107a8)[first].reg(R::v1), kit::sx32(image(kBank, static_cast<u32>(c.stored) / 4)));
    EXPECT_EQ(calls_of(func_880107a8)[first + 1].reg(R::v1), kit::sx32(image(kSecondBank, static_cast<u32>(c.stored) / 4)));
    EXPECT_EQ(static_cast<s64>(calls_of(func_88001ffc).back().reg(R::gp)), -16);  // the signed block byte
    EXPECT_EQ(peek8(kRenderParamBytes), 0x33);
  }
  // No second layer while its bank's halfword +2 is 0: one draw, the second parameter kept.
  poke16(kSecondBank + 2, 0);
  poke8(kRenderParamBytes + 1, 0x44);
  const std::size_t first = calls_of(func_880107a8).size();
  // t9 still holds kP1 from the last case, because the routine keeps that register.
  ASSERT_FALSE(run(func_880256f0).fault);
  EXPECT_EQ(calls_of(func_880107a8).size() - first, 1u);
  EXPECT_EQ(peek8(kRenderParamBytes + 1), 0x44);
}

TEST_F(ShellPicture, TileStripPlacesTwoPassesAndHighlightsTheMiddleTile) {
  std::vector<std::vector<s32>> tiles;  // tile, highlighted, x, y
  stub(func_880250f4, [&](Context& c) {
    tiles.push_back({static_cast<s32>(c.gpr[R::a0]), static_cast<s32>(c.gpr[R::a1]), static_cast<s32>(c.gpr[R::a2]),
                     static_cast<s32>(c.gpr[R::a3])});
    // Spoils the argument registers, so the strip has to load tile, highlight and y afresh for
    // every tile.
    c.gpr[R::a0] = c.gpr[R::a1] = c.gpr[R::a3] = 0xbeef;
  });
  // The tile number sits in the upper half of each table word, so entry k yields 10 + k.
  for (u32 k = 0; k < 8; ++k) poke32(kShellStripTiles + 4 * k, (10 + k) << 16);
  poke16(kShellStripY, 150);
  // scroll goes in through s7, and the first tile lands at x = -scroll. The number of tiles per
  // pass is count + extra.
  const auto strip = [&](s32 scroll, s16 count, s8 extra) {
    tiles.clear();
    poke16(kShellStripCount, static_cast<u16>(count));
    poke8(kP1 + kStripExtra, static_cast<u8>(extra));
    set32(R::t9, kP1);
    set32(R::s7, static_cast<u32>(scroll));
    EXPECT_FALSE(run(func_880248c4).fault);
    EXPECT_EQ(reg32(R::ra), kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  };
  // 2 + 1 = 3 tiles drawn twice at a spacing of 46. The second pass continues where the first
  // ended, at 3 * 46 = 138, which is also the highlighted position.
  strip(0, 2, 1);
  EXPECT_EQ(tiles, (std::vector<std::vector<s32>>{{10, 0, 0, 150}, {11, 0, 46, 150}, {12, 0, 92, 150},
                                                  {10, 1, 138, 150}, {11, 0, 184, 150}, {12, 0, 230, 150}}));
  // A scroll of 20 puts tiles at 118 and 164, on either side of the highlighted range, so none of
  // the eight is highlighted.
  strip(20, 4, 0);
  ASSERT_EQ(tiles.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(tiles[i][2], -20 + 46 * static_cast<s32>(i));
    EXPECT_EQ(tiles[i][1], 0);
  }
  // The highlighted range is 119 to 157, both included. A negative scroll puts the first tile
  // exactly at first_x.
  for (const auto& [first_x, highlighted] : {std::pair{118, 0}, {119, 1}, {157, 1}, {158, 0}}) {
    strip(-first_x, 1, 0);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0][1], highlighted) << first_x;
  }
  // The slide byte acts as a signed number: 1 and 0x7f stop the strip, 0xff (-1) does not. The off
  // word stops it even with the slide at 0.
  for (const auto& [slide, off, drawn] : {std::tuple{1, 0, false}, {0, 1, false}, {0xff, 0, true}, {0x7f, 0, false}}) {
    poke8(kColumnSlideFlag, static_cast<u8>(slide));
    poke32(kShellPictureOff, static_cast<u32>(off));
    strip(0, 1, 0);
    EXPECT_EQ(!tiles.empty(), drawn) << slide << " " << off;
  }
}

// Whole draws through the real renderer entry.
class ShellPictureDraw : public renderer::RendererTest {};

TEST_F(ShellPictureDraw, CoreAndCentredDrawPaintTheImagesOfASyntheticBank) {
  typical_tables();
  // Bank of two images: a 3 x 2 image with hotspot (1, 0) and a 2 x 4 image with hotspot (0, 3).
  renderer::Sprite small;
  small.x_hotspot = 1;
  small.width = 3;
  small.add_row({{0, 0, {2, 4, 6}}});
  small.add_row({{0, 1, {8, 10}}});
  renderer::Sprite tall;
  tall.y_hotspot = 3;
  tall.width = 2;
  for (u8 row = 0; row < 4; ++row) tall.add_row({{0, 0, {static_cast<u8>(12 + 4 * row), static_cast<u8>(14 + 4 * row)}}});
  constexpr u32 kImages = 0x88360000;
  // The first word puts 1 in the halfword at +2; the image offsets 0x20 and 0x80 begin at +8, the
  // layout the core draw indexes.
  write_words(kImages, {0x00010000, 0, 0x20, 0x80});
  write_bytes(kImages + 0x20, small.encode());
  write_bytes(kImages + 0x80, tall.encode());
  // Colour block 3: colour k = 0x0400 + k; a colour table at 0x88370000: colour k = 0x2000 + k.
  for (u32 k = 0; k < 128; ++k) {
    // A block is 256 bytes, 128 colours of two bytes, so block 3 starts at 0x88090400. The two
    // colour ranges do not overlap, which shows which source a pixel came from.
    poke16(0x88090100 + 256 * 3 + 2 * k, static_cast<u16>(0x0400 + k));
    poke16(0x88370000 + 2 * k, static_cast<u16>(0x2000 + k));
  }
  // Copies the table into the active colours as the draw needs, and hands gp back aligned and
  // advanced by 256.
  stub(func_8801905c, [](Context& c) {
    const u32 table = static_cast<u32>(c.gpr[R::gp]) & ~7u;
    std::copy_n(test::guest_bytes(c, table, 256), 256, test::guest_bytes(c, kActiveColourTable, 256));
    c.gpr[R::gp] = kit::sx32(table + 256);
  });
  set32(R::sp, kStack);
  draw_page(1);

  // Core: image 0 at (100, 50) in colour block 3.
  fill_page(1, 0x7fff);
  set32(R::v1, 100);
  set32(R::a0, 50);
  set32(R::a1, 0);
  set32(R::a2, kImages);
  set32(R::gp, 3);
  set32(R::ra, kCaller);
  ASSERT_FALSE(run(func_88025ac8, Mode::Trampoline).fault);
  // Rows go upwards from the anchor: the first row added is at y 50 and the second at 49. The
  // hotspot moves the image one pixel left, to x 99. A pixel byte is an offset into two-byte
  // colours, so 2 gives colour 1 (0x0401) and 10 gives colour 5 (0x0405).
  EXPECT_EQ(window(1, 98, 48, 5, 3), (std::vector<std::vector<u16>>{{0x7fff, 0x7fff, 0x7fff, 0x7fff, 0x7fff},
                                                                   {0x7fff, 0x7fff, 0x0404, 0x0405, 0x7fff},
                                                                   {0x7fff, 0x0401, 0x0402, 0x0403, 0x7fff}}));
  EXPECT_EQ(reg32(R::ra), kCaller);

  // Centred draw of image 1 at half height, against the same draw made through the renderer.
  write_words(kShellPictureBuffer + 0x40, {0x88370000, kImages});
  fill_page(1, 0x7fff);
  set32(R::v1, 1);
  set32(R::a0, 100);
  set32(R::a1, 2048);
  ASSERT_FALSE(run(func_880274c8, Mode::Trampoline).fault);
  const auto centred = window(1, 150, 90, 20, 20);
  // Cleared again so that pixels left by the centred draw cannot make the reference match.
  fill_page(1, 0x7fff);
  renderer::Draw reference;
  // Built from the image's address and explicit x 160, so it checks the centred draw's lookup,
  // position and scale against inputs given by hand.
  reference.image = kImages + 0x80;
  reference.x = 160;
  reference.y = 100;
  reference.y_scale = 2048;
  ASSERT_FALSE(draw(reference).fault);
  EXPECT_EQ(centred, window(1, 150, 90, 20, 20));
  // Two blank windows would also compare equal, so the painted pixels are counted as well.
  int painted = 0;
  for (const auto& row : centred) {
    for (const u16 p : row) painted += p != 0x7fff ? 1 : 0;
  }
  EXPECT_EQ(painted, 4);  // two columns of two rows: half of four
}

}  // namespace
