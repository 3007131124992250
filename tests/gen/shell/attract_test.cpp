// The attract sequence step over synthetic command lists with recorders for the player step (its
// v0 scripted), the item set-up and the page services; the counter line's text and draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_attract_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// The step normally returns with sp at this value. The demo command is the exception and leaves it
// 8 bytes lower.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;

class ShellAttract : public GuestTest {
 protected:
  // What the player step hands back in v0. With 1 the sequence step goes on to read commands; with
  // 0 it leaves the list position alone.
  u32 player_v0 = 1;
  std::vector<u32> randoms;
  std::vector<s32> items;
  std::vector<std::string> order;

  void SetUp() override {
    stub(func_88028cc4, [this](Context& c) { c.gpr[R::v0] = player_v0; });
    // Kept signed because a command with no special meaning is passed on as the item number, even
    // a negative one such as -12.
    stub(func_88029200, [this](Context& c) { items.push_back(static_cast<s32>(c.gpr[R::a0])); });
    // Random words are returned in t9 and used up from the front, with 0 once the list is empty,
    // so a case scripts just the draws it cares about.
    stub(func_880259b0, [this](Context& c) {
      c.gpr[R::t9] = kit::sx32(randoms.empty() ? 0 : randoms.front());
      if (!randoms.empty()) randoms.erase(randoms.begin());
    });
    const std::pair<GuestFn, const char*> recorded[] = {
        {func_8802c9b8, "clear"}, {func_88023b48, "badge"}, {func_88012614, "vblank"}, {func_8802c8ec, "flip"},
        {func_8802a1bc, "reset"}, {func_880125d4, "flush"}, {func_88024c48, "poll"},   {func_88026cf8, "mode"},
        {func_880230fc, "blend"}, {func_88023208, "counter"},
    };
    // Each recorder owns its name as a string, so it does not depend on the local table, which is
    // gone when SetUp returns.
    for (const auto& [fn, name] : recorded) {
      stub(fn, [this, name = std::string(name)](Context&) { order.push_back(name); });
    }
    poke32(kCreditCount, 0);
  }
  // The command count lives in the halfword just before the list, and the commands follow as
  // signed halfwords two bytes apart.
  void list(std::initializer_list<s16> commands) {
    poke16(kAttractList0 - 2, static_cast<u16>(commands.size()));
    u32 i = 0;
    for (const s16 c : commands) poke16(kAttractList0 + 2 * i++, static_cast<u16>(c));
  }
  // Only order is cleared here. Items add up over several steps, which the sound-counter test uses
  // to see a whole cycle.
  Result step() {
    order.clear();
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(func_88023850);
  }
};

TEST_F(ShellAttract, CommandsRunUntilAnItemStarts) {
  struct Case {
    const char* name;
    std::vector<s16> commands;
    s16 position;
    std::vector<u32> randoms;
    std::vector<s32> items;
    s16 final_position;
    u8 wrapped;
  };
  // The stored position is that of the last command read, so a step advances first. From 2 in a
  // list of three it wraps to entry 0 and sets both wrapped flags; from -1 it starts at entry 0.
  // The specials run on until an item starts, and the 200 after -7 is read as its operand, which
  // puts item 9 at position 5.
  const Case cases[] = {
      {"wrap takes entry 0", {5, 6, 7}, 2, {}, {5}, 0, 1},
      {"next entry", {5, 6, 7}, 0, {}, {6}, 1, 0},
      {"specials then an item", {-1, -3, -6, -7, 200, 9}, -1, {}, {9}, 5, 0},
      {"lower clear", {-5}, -1, {}, {82}, 0, 0},
      {"other negative", {-12}, -1, {}, {-12}, 0, 0},
      {"random", {-9}, -1, {0xffff2348}, {89}, 0, 0},         // 9032 mod 10 = 2
      {"random equal", {-9}, -1, {0x0004}, {92}, 0, 0},       // 4 = the selection: 5
      {"selection item", {-8}, -1, {}, {33}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items.clear();
    list({});
    // The list is written by hand because list() takes an initializer list, which cannot be built
    // from a vector. The empty call before it only sets the count to 0.
    poke16(kAttractList0 - 2, static_cast<u16>(c.commands.size()));
    for (u32 i = 0; i < c.commands.size(); ++i) poke16(kAttractList0 + 2 * i, static_cast<u16>(c.commands[i]));
    poke16(kStepListPosition, static_cast<u16>(c.position));
    poke8(kAttractListSelect, 0);
    poke8(kAttractListWrapped, 0);
    poke8(kStepListWrapped, 0);
    poke8(kLowerClearRequest, 0);
    // Selection 4 serves two cases: -8 looks up the item stored at index 4, and a random 4
    // collides with it and has to move on to 5.
    poke16(kSelectionNumber, 4);
    poke8(kSelectionItems + 4, 33);
    randoms = c.randoms;
    const Result r = step();
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(static_cast<s16>(peek16(kStepListPosition)), c.final_position);
    EXPECT_EQ(peek8(kAttractListWrapped), c.wrapped);
    EXPECT_EQ(peek8(kStepListWrapped), c.wrapped);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  EXPECT_EQ(peek8(kLowerClearRequest), 0u);
}

// One step runs all four specials before it starts the item, so this list of calls also fixes the
// order between commands. The volume command adds no name to it and shows only in the ramp flag
// and the target.
TEST_F(ShellAttract, SpecialCommandsDoTheirWorkInOrder) {
  list({-1, -3, -6, -7, 200, 9});
  // 0xffff is -1 as a halfword, so the step advances to entry 0 and runs the list from its start.
  poke16(kStepListPosition, 0xffff);
  poke8(kVolumeRampEnable, 0);
  ASSERT_FALSE(step().fault);
  EXPECT_EQ(order, (std::vector<std::string>{"clear", "badge", "vblank", "flip", "clear", "badge", "reset", "flush",
                                             "poll", "mode", "reset", "flush"}));
  EXPECT_EQ(peek8(kVolumeRampEnable), 1u);
  EXPECT_EQ(peek16(kVolumeTarget), 200u);
}

TEST_F(ShellAttract, TheSoundCounterCommandCyclesItsItems) {
  list({-2});
  poke8(kAttractSoundCounter, 0);
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(step().fault);
  // The counter advances before it is used and wraps after 2, with items numbered from 77: counts
  // 1, 2, 0, 1 give 78, 79, 77, 78.
  EXPECT_EQ(items, (std::vector<s32>{78, 79, 77, 78}));
}

// Tries all ten selections against all ten remainders, so each collision is met once, including
// the one at 9 that has to wrap.
TEST_F(ShellAttract, RandomItemsNeverRepeatTheSelection) {
  list({-9});
  for (s16 selection = 0; selection < 10; ++selection) {
    for (u32 r = 0; r < 10; ++r) {
      items.clear();
      poke16(kSelectionNumber, static_cast<u16>(selection));
      // Only the low half may count: 770 + r leaves remainder r when divided by 10. If the 0x30000
      // were kept, the remainder would shift by 8 and the wrong item would come out.
      randoms = {0x30000 + 10 * 77 + r};
      ASSERT_FALSE(step().fault);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_NE(items[0], 87 + selection);
      // Remainder 9 equals the selection, the next number would be 10, and that wraps to 0, so the
      // item is 87.
      if (r == 9 && selection == 9) { EXPECT_EQ(items[0], 87); }
    }
  }
}

TEST_F(ShellAttract, AnIdlePlayerTakesNoCommandAndTheDemoCommandLeaves) {
  list({5});
  player_v0 = 0;
  poke16(kStepListPosition, 0);
  ASSERT_FALSE(step().fault);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(peek16(kStepListPosition), 0u);
  player_v0 = 1;
  // Command -4 does not return to the caller. Control goes on to func_8802ba30 with the step's own
  // 8-byte stack frame still in place, and no item is started.
  list({-4});
  poke16(kStepListPosition, 0xffff);
  const Result r = step();
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.continuation, &func_8802ba30);
  EXPECT_EQ(reg32(R::sp), kStack - 8);  // its frame stays
  EXPECT_TRUE(items.empty());
}

TEST_F(ShellAttract, TheSavedScreenBlendRunsOverAReplaysFirstFrames) {
  list({5});
  // With the player step returning 0 no command is read, so what is tested depends only on the
  // frame index and the switch.
  player_v0 = 0;
  struct Case {
    s16 frame;
    u8 restore_off;
    bool blended;
  };
  // The blend runs for frames 1, 2 and -1 and skips 0 and 3. The switch turns it off even for a
  // frame that would qualify.
  const Case cases[] = {{1, 0, true}, {2, 0, true}, {-1, 0, true}, {0, 0, false}, {3, 0, false}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " off " << int{c.restore_off});
    poke16(kStepFrameIndex, static_cast<u16>(c.frame));
    poke8(kSavedRestoreOff, c.restore_off);
    // The call log carries over between cases, so a case is judged by how much the log grows.
    const std::size_t before = calls_of(func_880230fc).size();
    ASSERT_FALSE(step().fault);
    ASSERT_EQ(calls_of(func_880230fc).size(), before + (c.blended ? 1 : 0));
    if (c.blended) {
      // The frame index is stored as a halfword, and -1 has to reach the blend as a negative
      // number and not as 65535.
      EXPECT_EQ(calls_of(func_880230fc).back().reg(R::a0), kit::sx32(static_cast<u32>(c.frame)));
    }
  }
}

class ShellCounterLine : public GuestTest {
 protected:
  std::string text;
  void SetUp() override {
    stub(func_880224f4);
    stub(func_8802254c, [this](Context& c) {
      text.clear();
      // The digits are read out of guest memory during the call, up to the zero byte, so text
      // holds what the draw would have shown at that moment.
      for (u32 a = static_cast<u32>(c.gpr[R::a2]); test::guest_read<u8>(c, a) != 0; ++a) text += static_cast<char>(test::guest_read<u8>(c, a));
      // Overwrites v1 on purpose. The routine has to give back the caller's 160, so it cannot rely
      // on the draw leaving the register alone.
      c.gpr[R::v1] = 0;
    });
  }
};

TEST_F(ShellCounterLine, ShowsTheCountAndTheServiceDecimal) {
  struct Case {
    u32 count, option, adjust_switch, divisor, units;
    const char* text;
  };
  // Counts above 99 show as 99. The decimal is ten times the units over the divisor: 3 units with
  // divisor 4 give 30 / 4 = 7, hence 7.7. A zero divisor shows no decimal and must not be divided
  // by.
  const Case cases[] = {
      {150, 0, 0, 0, 0, "99"}, {7, 0, 0, 0, 0, "7"}, {42, 0, 0, 0, 0, "42"},
      {7, 1, 1, 4, 3, "7.7"},  {7, 1, 1, 0, 3, "7"}, {7, 1, 1, 40, 3, "7"},  // 30 / 40 = 0: no decimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    poke32(kCreditCount, c.count);
    poke32(kSettings + 0x1c, c.option);
    poke32(kSettings + 0x54, c.adjust_switch);
    poke32(kSettings + 0x20, c.divisor);
    poke32(kUnitsLeft, c.units);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::v1, 160);
    set32(R::a0, 220);
    const Result r = run(func_88023208);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(reg32(R::v1), 160u);
    EXPECT_EQ(r.returned_to, kCaller);
  }
  // Both draws are placed relative to the position passed in, 160 and 220: the label 12 to the
  // left on the same line, the digits 26 to the right and one line lower.
  const Call& label = calls_of(func_880224f4).back();
  EXPECT_EQ(label.reg(R::v1), 148u);
  EXPECT_EQ(label.reg(R::a0), 220u);
  EXPECT_EQ(label.reg(R::a2), kit::sx32(kCounterLineLabel));
  const Call& digits = calls_of(func_8802254c).back();
  EXPECT_EQ(digits.reg(R::v1), 186u);
  EXPECT_EQ(digits.reg(R::a0), 221u);
  EXPECT_EQ(digits.reg(R::a2), kit::sx32(kCounterLineText));
}

}  // namespace
