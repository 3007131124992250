// The per-fight set-up: option bytes from the switches, the choice of the game mode (random
// draw, mode chain, computer player's mode pairs), the computer opponent's level, the order of
// the set-up calls with the fight's sound command, and its guest time.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "board/registers.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"

namespace kernel_fight_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kGameMode = 0x88086238;
constexpr u32 kDipFlags = 0x8808dc20;
constexpr u32 kRandomOnly = 0x8808f3f1;
constexpr u32 kChainMode = 0x88086240;
constexpr u32 kChainIndex = 0x88086241;
constexpr u32 kLevelColumn = 0x8808f3e4;
constexpr u32 kLevelRow = 0x8803a168;
constexpr u32 kLevelRows = 0x8800055c;
constexpr u32 kModeTable = 0x8800e4a4;
constexpr u32 kChainTable = 0x8800e4c3;
constexpr u32 kSoundTable = 0x8800e4d4;
constexpr u32 kModePairs = 0x8800e528;

class FightSetup : public GuestTest {
 protected:
  std::deque<u32> randoms;
  std::vector<u32> order;

  FightSetup() {
    stub(func_88005bdc, [this](Context& c) {
      order.push_back(0x88005bdc);
      c.gpr[R::a2] = kit::sx32(randoms.empty() ? 0 : randoms.front());
      if (!randoms.empty()) randoms.pop_front();
    });
    const std::pair<GuestFn, u32> setups[] = {
        {func_8800e188, 0x8800e188}, {func_8800e1f4, 0x8800e1f4}, {func_88030fd8, 0x88030fd8},
        {func_8800d7c8, 0x8800d7c8}, {func_8800e76c, 0x8800e76c}, {func_8800e554, 0x8800e554},
        {func_88013d90, 0x88013d90}, {func_88019b94, 0x88019b94}, {func_8800d248, 0x8800d248},
        {func_88003e08, 0x88003e08}};
    for (const auto& [fn, pc] : setups) {
      stub(fn, [this, pc = pc](Context&) { order.push_back(pc); });
    }
    // A level row of its own: bounds -3..5, base levels 10 + column.
    for (u32 row = 0; row < 5; ++row) {
      for (u32 col = 0; col < 14; ++col) poke8(kLevelRows + 16 * row + col, static_cast<u8>(10 + col));
      poke8(kLevelRows + 16 * row + 14, 0xfd);
      poke8(kLevelRows + 16 * row + 15, 5);
    }
    poke8(kLevelColumn, 3);
    poke8(kLevelRow, 2);
  }

  Result setup() {
    order.clear();
    ctx.continuation = nullptr;
    return run(func_88000398);
  }
};

TEST_F(FightSetup, SwitchBytesBecomeOptionFlags) {
  poke8(kRandomOnly, 1);
  write_words(0x88086208, {0x1234, 0x5678});
  for (const u64 switches : {0xffffffffu, 0u}) {
    board.read_value = switches;
    poke32(0x8808623c, 9);
    poke32(0x88086230, 9);
    const Result r = setup();
    ASSERT_FALSE(r.fault);
    ASSERT_GE(r.accesses.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.accesses[i].kind, 'r');
      EXPECT_EQ(r.accesses[i].address, board_map::kRegDipSwitches);
      EXPECT_EQ(r.accesses[i].size, 1);
    }
    EXPECT_EQ(peek8(kDipFlags + 0), switches != 0 ? 3 : 0);
    EXPECT_EQ(peek8(kDipFlags + 1), switches != 0 ? 0 : 0x20);
    EXPECT_EQ(peek8(0x8808625e), switches != 0 ? 0 : 8);
    EXPECT_EQ(peek32(0x8808623c), 0u);
    EXPECT_EQ(peek32(0x88086230), 0u);
    EXPECT_EQ(peek32(0x8808bcb4), 0x1234u);
    EXPECT_EQ(peek32(0x8808bdb4), 0x5678u);
  }
}

TEST_F(FightSetup, RandomDrawNeverRepeatsTheLastModeUnlessTheShellAsksForAnyMode) {
  poke8(kModeTable + 0, 2);
  poke8(kModeTable + 1, 3);
  poke8(kDipFlags + 8, 2);
  randoms = {0x20, 0x41};  // table entries 0 (the last mode) and 1
  setup();
  EXPECT_EQ(std::count(order.begin(), order.end(), 0x88005bdcu), 2);
  EXPECT_EQ(peek8(kGameMode), 3);
  EXPECT_EQ(peek8(kDipFlags + 8), 3);
  randoms = {1, 1, 0};
  setup();
  EXPECT_EQ(std::count(order.begin(), order.end(), 0x88005bdcu), 3);
  EXPECT_EQ(peek8(kGameMode), 2);

  // The shell's any-mode byte takes the first draw and leaves the last mode alone.
  poke8(kRandomOnly, 1);
  randoms = {0};
  setup();
  EXPECT_EQ(std::count(order.begin(), order.end(), 0x88005bdcu), 1);
  EXPECT_EQ(peek8(kGameMode), 2);
  EXPECT_EQ(peek8(kDipFlags + 8), 2);
}

TEST_F(FightSetup, ModeChainAdvancesAndIndexTwentyGoesOnAtEight) {
  struct Case {
    u8 next;
    u8 index_after;
  };
  for (const Case c : {Case{20, 8}, Case{9, 9}}) {
    poke8(kChainMode, 2);
    poke8(kChainIndex, 5);
    poke8(kChainTable + 5, c.next);
    poke8(kChainTable + 2, 4);
    poke32(kSoundTable + 4 * c.index_after, 0x0badf00d + c.index_after);
    const Result r = setup();
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek8(kGameMode), 4);
    EXPECT_EQ(peek8(kChainIndex), c.index_after);
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x88005bdcu), 0);
    // While the chain runs, its index picks the sound.
    EXPECT_EQ(peek32(0x88088508), 0x0badf00du + c.index_after);
    EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), (0x0d + c.index_after) & 0xffu);
  }
}

TEST_F(FightSetup, ComputerPlayerTakesItsModePairAndStopsTheChain) {
  struct Case {
    u8 drive1, pair1, drive2, pair2;
    u32 random;
    u8 drive;
    u32 entry;
  };
  const Case cases[] = {{1, 2, 0, 0, 2, 1, kModePairs + 8 + 2}, {0, 0, 4, 1, 1, 4, kModePairs + 4},
                        {6, 3, 5, 1, 7, 6, kModePairs + 12 + 2}};
  for (const Case& c : cases) {
    poke32(kChainMode, 0x03030303);
    write_bytes(0x8808f5f0, {c.pair1, 0, 0, c.drive1, c.pair2, 0, 0, c.drive2});
    poke8(c.entry, 11);
    poke8(c.entry + 1, 6);
    randoms = {c.random};
    const Result r = setup();
    ASSERT_FALSE(r.fault);
    // The chain word is cleared; the index and the drive byte are written after it.
    EXPECT_EQ(peek8(kChainMode), 0);
    EXPECT_EQ(peek8(0x88086243), 0);
    EXPECT_EQ(peek8(0x88086242), c.drive);
    EXPECT_EQ(peek8(kGameMode), 11);
    EXPECT_EQ(peek8(kChainIndex), 6);
    poke8(c.entry, 0);
    poke8(c.entry + 1, 0);
  }
}

TEST_F(FightSetup, OpponentLevelIsTheCellPlusTheClampedAdjustmentWithinOneToFifty) {
  struct Case {
    u8 column, row, base;
    s8 adjust, adjust_after;
    u8 drive1, drive2;
    u8 level;
    u32 record;  // 0x88088578 afterwards
  };
  const Case cases[] = {
      {3, 2, 20, 10, 5, 0, 0, 25, 0xaaaa},
      {3, 2, 2, -7, -3, 0, 0, 1, 0xaaaa},
      {0, 2, 30, 4, 0, 0, 0, 30, 0xaaaa},   // column 0 resets the adjustment first
      {20, 9, 55, 0, 0, 0, 0, 50, 0xaaaa},  // clamped to column 15 of row 4; 55 records nobody
      {15, 4, 58, 2, 2, 0, 3, 50, 0x8808bc00},
      {15, 4, 58, 2, 2, 3, 0, 50, 0x8808bd00},
      {15, 4, 58, 2, 2, 0, 0, 50, 0xaaaa},
  };
  poke8(kRandomOnly, 1);
  for (const Case& c : cases) {
    poke8(kLevelColumn, c.column);
    poke8(kLevelRow, c.row);
    const u32 cells = kLevelRows + 16 * std::min<u32>(c.row, 4);
    poke8(cells + std::min<u32>(c.column, 15), c.base);
    poke8(kDipFlags + 14, static_cast<u8>(c.adjust));
    poke8(0x8808f5f3, c.drive1);
    poke8(0x8808f5f7, c.drive2);
    poke32(0x88088578, 0xaaaa);
    const Result r = setup();
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(static_cast<s8>(peek8(kDipFlags + 14)), c.adjust_after) << int(c.column) << "/" << int(c.row);
    EXPECT_EQ(peek8(kDipFlags + 12), c.level) << int(c.column) << "/" << int(c.row);
    EXPECT_EQ(peek32(0x88088578), c.record) << int(c.column) << "/" << int(c.row);
  }
}

TEST_F(FightSetup, SetUpCallsRunInOrderAndTheSoundReturnsIntoTheFrameLoop) {
  poke8(kRandomOnly, 1);
  struct Case {
    u8 mode;
    std::vector<u32> calls;
    u8 mode_after;
    u32 sound_index;
  };
  const Case cases[] = {
      {3, {0x8800e188, 0x8800e1f4, 0x88030fd8, 0x8800d7c8, 0x8800e76c, 0x8800e554, 0x8800d248, 0x88003e08}, 3, 12},
      {7, {0x8800e188, 0x8800e1f4, 0x8800d7c8, 0x8800e76c, 0x8800e554, 0x88013d90, 0x8800d248, 0x88003e08}, 6, 28},
      {12, {0x8800e188, 0x8800e1f4, 0x88030fd8, 0x8800d7c8, 0x8800e76c, 0x8800e554, 0x8800d248, 0x88003e08}, 12, 48},
      {5, {0x8800e188, 0x8800e1f4, 0x8800d7c8, 0x8800e76c, 0x8800e554, 0x8800d248, 0x88003e08}, 5, 20},
  };
  poke32(0x88034f48, 0x88120000);
  for (const Case& c : cases) {
    poke8(kModeTable, c.mode);
    poke32(kSoundTable + c.sound_index, 0x12345600 + c.mode);
    const Result r = setup();
    ASSERT_FALSE(r.fault);
    order.erase(order.begin());  // the random draw
    EXPECT_EQ(order, c.calls) << "mode " << int(c.mode);
    // The mode is stored as a word whose third byte then keeps the mode drawn.
    EXPECT_EQ(peek32(kGameMode), c.mode_after | u32{c.mode} << 16);
    EXPECT_EQ(peek32(0x8808850c), 0x12345600u + c.mode);
    const Call& sound = calls_of(func_88003e08).back();
    EXPECT_EQ(sound.reg(R::a0), c.mode);
    EXPECT_EQ(static_cast<u32>(sound.reg(R::ra)), 0x880007e8u);
    EXPECT_EQ(static_cast<u32>(calls_of(func_8800d248).back().reg(R::ra)), 0x880007dcu);
    EXPECT_EQ(r.continuation, &func_880007e8);
  }
}

TEST_F(FightSetup, ModeFiveTakesItsSceneRecordAndItsSpriteObjects) {
  poke8(kRandomOnly, 1);
  poke8(kModeTable, 5);
  poke8(0x88034f3a, 0xff);  // scene -1
  poke32(0x88034f48 - 4, 0x88120000);
  poke32(0x88120000, 0xfeedface);
  poke16(0x88120000 + 26, 3);
  poke32(kSoundTable + 32, 0x21);
  setup();
  EXPECT_EQ(peek32(0x88034f3c), 0x88120000u);
  EXPECT_EQ(peek32(0x8803546c), 0xfeedfaceu);
  ASSERT_EQ(calls_of(func_88019b94).size(), 1u);
  EXPECT_EQ(calls_of(func_88019b94)[0].reg(R::a0), 2u);
  EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), 0x21u);
  // A scene without objects: no set-up call.
  poke16(0x88120000 + 26, 0);
  setup();
  EXPECT_EQ(calls_of(func_88019b94).size(), 1u);
}

TEST_F(FightSetup, GuestTimeFollowsTheInstructionCountsOfEachPath) {
  // Any-mode draw, mode 3, level in bounds: 34 + 10, 42 to the first call, 17 of set-up
  // calls, then 7 + 5 + 4 + 11.
  poke8(kRandomOnly, 1);
  poke8(kModeTable, 3);
  Result r = setup();
  EXPECT_EQ(calls_of(func_8800e188).back().cycles, 86u);
  EXPECT_EQ(calls_of(func_8800e554).back().cycles, 86u + 17);
  EXPECT_EQ(r.cycles, 130u);

  // The chain path with index 20, mode 8, column 0 and a level raised to 1: steps 1 and 2 are
  // 34 + 4 + 7 + 11 + 4; the level 44 (+2 for column 0, +1 raised); set-up 15; the 3-D scene
  // 7 + 3 + 4 and 3 after; 5; the chain's sound 7; 11.
  poke8(kRandomOnly, 0);
  poke8(kChainMode, 1);
  poke8(kChainIndex, 2);
  poke8(kChainTable + 2, 20);
  poke8(kChainTable + 1, 8);
  poke8(kLevelColumn, 0);
  poke8(kLevelRows + 32, 0);
  ctx.cycles = 0;
  r = setup();
  const u64 level = 7 + 7 + 8 + 4 + 5 + 2 + 5 + 1 + 3 + 3;
  EXPECT_EQ(calls_of(func_8800e188).back().cycles, 60u + level);
  EXPECT_EQ(calls_of(func_88013d90).back().cycles, 60u + level + 15 + 14);
  EXPECT_EQ(r.cycles, 60u + level + 15 + 17 + 5 + 7 + 11);
  EXPECT_EQ(peek8(kDipFlags + 12), 1);
}

}  // namespace
