// The main program as a whole: endless restarts from inside its loops, run from the root with the
// real restart entry and test-switch check, keep the host stack and the nesting depth bounded;
// and a game from power-on to the fight with the real shell routines around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"
#include "tests/gen/kernel/support.h"
#include "tests/gen/shell/main_fixture.h"

namespace shell_main_flow_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::main_test;
using R = kit::Cpu;

class ShellMainFlow : public MainProgramTest {};

TEST_F(ShellMainFlow, RestartsFromInsideTheAttractLoopKeepTheStackBounded) {
  constexpr int kRestarts = 3000;
  for (const GuestFn fn : {func_8802c64c, func_8802be8c, func_88003e08, func_88020bdc, func_88030140,
                           func_8802c8b0, func_880237c8, func_8802c07c, func_88012614, func_8802c8ec}) {
    stub(fn);
  }
  // The test mode leaves its request set, so the attract loop's test-switch check restarts the
  // game every time; the last run ends the test.
  int runs = 0;
  u32 least_depth = ~0u, most_depth = 0;
  std::uintptr_t lowest = ~std::uintptr_t{0}, highest = 0;
  record(func_8801f250, "test mode", [&](Context& c) {
    runs += 1;
    // The frame's own address: under AddressSanitizer a local may live on its fake stack instead.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    lowest = std::min(lowest, here);
    highest = std::max(highest, here);
    least_depth = std::min(least_depth, c.depth);
    most_depth = std::max(most_depth, c.depth);
    if (runs == kRestarts) {
      poke32(kTestModeRequest, 0);
      c.gpr[R::ra] = kit::sx32(kStopped);
    }
  });
  poke8(kFirstRunFlag, 1);
  poke32(kTestModeRequest, 1);
  board.read_value = 0xffffffff;  // every switch open, no control held
  kernel_test::run_from_root(ctx, func_88000294);
  EXPECT_EQ(runs, kRestarts);
  EXPECT_EQ(least_depth, most_depth);
  EXPECT_LT(highest - lowest, 4096u);
  EXPECT_EQ(ctx.depth, 0u);
  // Every restart passed through the attract loop's check.
  EXPECT_EQ(calls_of(func_88012614).size(), static_cast<std::size_t>(kRestarts - 1));
}

// ---- From power-on to the fight ------------------------------------------------------------

// A cabinet whose controls are released except those a test holds, with every switch open.
class Cabinet : public harness::RecordingBoard {
 public:
  u32 held1 = 0;  // active-high bits held on player 1's side
  u32 held2 = 0;
  u64 read(Context& c, u32 address, int size) override {
    u64 value = 0xffffffff;
    if (address == board_map::kRegInput0Video) value = ~held1 & 0xffffffffu;
    if (address == board_map::kRegInput1SoundReset) value = ~held2 & 0xffffffffu;
    if (size < 8) value &= (u64{1} << (8 * size)) - 1;
    log.push_back({'r', address, size, value, c.cycles});
    return value;
  }
};

// The code around the shell that the way to the fight replaces by recorders, as ranges of
// entries: display lists and sprite objects, the sprite renderer, the rasteriser and maths, the
// 2-D engine, the record store, the picture decoder and the test mode.
struct Range {
  u32 first, last;
};
constexpr Range kRecordedRanges[] = {
    {0x8800b33c, 0x8800d05c}, {0x88010798, 0x88012440}, {0x880124a0, 0x880124a0},
    {0x88012760, 0x88013984}, {0x8801882c, 0x88018c98}, {0x8801905c, 0x88019c3c},
    {0x88019d04, 0x8801d28c}, {0x8801d610, 0x88020db0}, {0x88020ea0, 0x88022bd8},
    {0x880250f4, 0x880255c8}, {0x8802cf60, 0x8802d818}, {0x8802dc70, 0x88030958},
    {0x88030ac0, 0x88032330},
};

class ShellMainGame : public MainProgramTest {
 protected:
  Cabinet cabinet;
  std::map<GuestFn, u32> pcs;
  std::vector<u32> recorded;  // the entries of those subsystems called, in order
  ShellMainGame() {
    ctx.io = &cabinet;
    for (std::size_t i = 0; i < kFunctionTableSize; ++i) pcs[kFunctionTable[i].fn] = kFunctionTable[i].guest_pc;
  }
  bool replace(Context& c, GuestFn fn) override {
    if (GuestTest::replace(c, fn)) return true;
    const u32 pc = pcs[fn];
    for (const Range& range : kRecordedRanges) {
      if (pc >= range.first && pc <= range.last) {
        recorded.push_back(pc);
        c.returned_to = static_cast<u32>(c.gpr[R::ra]);
        return true;
      }
    }
    return false;
  }
};

TEST_F(ShellMainGame, FromPowerOnThroughACreditAndAStartToTheFight) {
  // Frames of the way: the attract loop until a credit arrives, the title loop until player 1
  // presses start, then the selection until both choices are fixed and the streams are done.
  constexpr int kCreditFrame = 4;
  constexpr int kStartFrame = 8;
  int frame = 0;
  int joined_at = 0;
  int fixed_at = 0;
  record(func_88012614, "vblank", [&](Context& c) {
    frame += 1;
    if (frame == kCreditFrame) poke32(kCreditCount, 1);
    cabinet.held1 = frame == kStartFrame ? 0x400 : 0;
    if (joined_at == 0 && peek16(kPlayerShellBlocks + kShellPlayerJoined) == 1) joined_at = frame;
    if (joined_at != 0 && fixed_at == 0 && frame > joined_at + 3) {
      fixed_at = frame;
      poke16(kPlayerShellBlocks + kPlayerChoice, 2);
      for (const u32 block : {kPlayerShellBlocks, kPlayer2ShellBlock}) {
        poke16(block + kChoiceFixed, 1);
        poke16(block + kStreamArmed, 1);
        poke16(block + kStreamDone, 1);
      }
    }
    if (frame > 100) c.gpr[R::ra] = kit::sx32(kStopped);  // a way that never ends fails, but stops
  });
  // Of the kernel: the interrupt installation, the disk reads and the sound board's commands.
  for (const GuestFn fn : {func_88026470, func_8802d940, func_88003fb8}) stub(fn);
  record(func_88003e08, "sound", [this](Context& c) { order.back() += " " + std::to_string(c.gpr[R::a0]); });
  // The shell picture's directory entry: its first 64 words are made absolute when it loads.
  write_words(kStreamDirectory, {2600, 40, 64, 0});
  poke32(kSettings + 0x04, 1);  // a start costs one credit
  poke32(kSettings + 0x10, 0x80);
  write_bytes(kCharacterIdTable, {5, 1, 4, 0, 2, 3, 7, 6, 8, 9, 11});

  const harness::Result r = enter(func_8802aa24);
  EXPECT_EQ(r.continuation, &func_88000398);
  EXPECT_EQ(joined_at, kStartFrame + 1);
  EXPECT_EQ(frame, fixed_at);
  // Player 1 plays character 4 (choice 2); player 2, who did not join, is the computer's with
  // the opponent the selection gave it.
  const u32 word1 = peek32(kPlayer1Control);
  const u32 word2 = peek32(kPlayer2Control);
  EXPECT_EQ(word1 & 0xff, 4u);
  EXPECT_EQ(word1 >> 24, 0u);
  const u32 opponent = peek16(kPlayer2ShellBlock + kPlayerChoice);
  ASSERT_LT(opponent, 11u);
  EXPECT_EQ(word2 & 0xff, peek8(kCharacterIdTable + opponent));
  EXPECT_EQ(word2 >> 24, 0x10u);
  EXPECT_EQ((word1 >> 8) & 0xff, peek8(kPlayerShellBlocks + kColourPairIndex));
  EXPECT_EQ((word2 >> 8) & 0xff, peek8(kPlayer2ShellBlock + kColourPairIndex));
  EXPECT_EQ(peek8(kPlayerFightFlag), 1u);
  EXPECT_EQ(peek32(kCreditCount), 0u);  // spent on the start
  EXPECT_EQ(peek8(kFirstRunFlag), 1u);
  // The sounds on the way: the attract cycle's last, the title's opening and its own, the join,
  // the new game and the fight.
  Order sounds;
  for (const std::string& name : order) {
    if (name.rfind("sound", 0) == 0) sounds.push_back(name);
  }
  EXPECT_EQ(sounds, (Order{"sound 0", "sound 1360", "sound 9", "sound 1417", "sound 3135", "sound 1416"}));
  // The one-time set-up reached the record store and the settings through their stand-ins.
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), 0x8802e4b0u), recorded.end());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), 0x88020790u), recorded.end());
}

}  // namespace
