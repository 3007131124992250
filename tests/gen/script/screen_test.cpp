// The screen-effect commands: the effect start with recorders for the sound, the cache flush and
// the disk command (their order, the flags and marks, the registers kept on the stack) and once
// against the real board's disk; the special-mode step over three calls; the helper; the fade.
#include <vector>

#include "board/board.h"
#include "tests/gen/script/script_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_screen_test {

using namespace vt::script_test;

constexpr u32 kAt = kScript + 0x100;
constexpr u32 kStack = 0x88087200;

class ScriptScreen : public Script {
 protected:
  ScriptScreen() { set32(R::sp, kStack); }

  // The three services as recorders of the order they are called in; each clobbers what the
  // real one may change.
  void record_services() {
    stub(func_88003e24, [this](Context& c) {
      order_.push_back(static_cast<u32>(c.gpr[R::a0]));
      c.gpr[R::a0] = c.gpr[R::v1] = c.gpr[R::at] = 0xdead;
    });
    stub(func_880125d4, [this](Context&) { order_.push_back(1); });
    stub(func_8802d90c, [this](Context& c) {
      order_.push_back(2);
      c.gpr[R::a0] = c.gpr[R::v1] = 0xdead;
      c.gpr[R::v0] = 0;
    });
  }

  harness::Result effect_start(u8 kind) {
    write_bytes(kAt, {0, 0, kind, 0});
    set32(R::ra, kCaller);
    set32(R::v1, 0x1111);
    set32(R::a0, 0x2222);
    const harness::Result result = command_at(func_88007d90, kAt);
    EXPECT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(reg32(R::sp), kStack);
    return result;
  }

  std::vector<u32> order_;
};

TEST_F(ScriptScreen, EffectStartSetsFlagsMarksAndIssuesTheDiskCommand) {
  struct Case {
    const char* name;
    u32 index;
    u8 kind, count;  // count: byte +141 of the record
    u8 own38;        // +38 afterwards, from 7
    bool sound;
  };
  const Case cases[] = {
      {"kind 5 with the sound", 0, 5, 0, 250, true},
      {"kind 3", 0, 3, 2, 100, false},
      {"kind 5 at count 3: no sound, +38 kept", 0, 5, 3, 7, false},
      {"record 1", 1, 3, 0, 100, false},
  };
  record_services();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order_.clear();
    as_fighter(c.index);
    const u32 own = reg32(R::fp);
    const u32 other = c.index == 0 ? kRecordB : kRecord;
    poke8(own + kRecCount, c.count);
    poke8(own + kRecBonusCountdown, 7);
    poke8(other + kRecSpecialPhase, 10);
    poke8(kSoundBlockTimer, 30);
    poke8(kScreenEffectExtra, 0);
    poke32(kRoundTimer, 0);
    poke16(kFightFlag, 0);
    effect_start(c.kind);
    const std::vector<u32> expected = c.sound ? std::vector<u32>{5520, 1, 1, 2} : std::vector<u32>{1, 1, 2};
    EXPECT_EQ(order_, expected);
    EXPECT_EQ(peek8(kScreenEffectStage), 1);
    EXPECT_EQ(peek16(kFightFlag), c.kind);  // a byte store: halfword readers see the kind
    EXPECT_EQ(peek8(kScreenEffectExtra), c.sound ? 100 : 0);
    EXPECT_EQ(peek8(own + kRecBonusCountdown), c.own38);
    EXPECT_EQ(peek16(other + kRecSpecialCountdown), 200);
    EXPECT_EQ(peek8(own + kRecHitParameter), 200);
    EXPECT_EQ(peek8(other + kRecSpecialPhase), 0);
    EXPECT_EQ(peek8(kSoundBlockTimer), 0);
    EXPECT_EQ(peek8(kEffectHoldoff), 255);
    EXPECT_EQ(peek32(kRoundTimer), 1u);
    EXPECT_EQ(peek8(kFightFocusRecord), 17 - c.index);
    // v1, a0 (as the sound routine and the helper left them) and a1 come back from the stack
    // over the disk command's changes; ra is the one kept after the helper's call.
    EXPECT_EQ(reg32(R::v1), c.sound ? 0xdeadu : 0x1111u);
    EXPECT_EQ(reg32(R::a0), 1u);
    EXPECT_EQ(peek32(kStack - 16), reg32(R::ra));
    EXPECT_EQ(peek32(kStack - 4), kAt);
  }
}

// The real board: the disk takes the command 0xF9 with the count 50 and raises its interrupt,
// which the kernel's routine waits for.
class DiskLog : public VorthBoard {
 public:
  DiskLog() : VorthBoard(std::vector<u8>(512 * 64), {}) {}
  std::vector<std::pair<u32, u64>> ide_writes;
  void write(Context& c, u32 address, int size, u64 value) override {
    if (address == 0x10000110 || address == 0x10000138) ide_writes.push_back({address, value & 0xff});
    VorthBoard::write(c, address, size, value);
  }
};

TEST_F(ScriptScreen, EffectStartAgainstTheRealDisk) {
  DiskLog disk;
  ctx.io = &disk;
  schedule(ctx);
  as_fighter(1);
  poke8(kRecordB + kRecCount, 0);
  effect_start(3);
  EXPECT_EQ(disk.ide_writes, (std::vector<std::pair<u32, u64>>{{0x10000110, 50}, {0x10000138, 0xf9}}));
  EXPECT_EQ(peek8(kFightFlag), 3);
  // The status read that ends the wait for the interrupt, masked: no error (a timeout gives 0x100).
  EXPECT_EQ(reg32(R::v0), 0u);
  EXPECT_FALSE(disk.ide.irq);
  ctx.io = &board;
}

TEST_F(ScriptScreen, SpecialModeStepOverThreeCalls) {
  struct Step {
    u16 halt_word;  // afterwards
    bool marks;
  };
  const Step steps[] = {{1, true}, {2, false}, {1, true}};
  as_fighter(1);
  poke16(kFightHaltWord, 0);
  write_bytes(kAt, {0, 0});
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    poke8(kRecordB + kRecBonusCountdown, 0);
    poke8(kRecord + kRecSpecialPhase, 10);
    poke8(kScreenEffectStage, 0);
    poke8(kEffectHoldoff, 0);
    const harness::Result result = command_at(func_88007e80, kAt);
    EXPECT_EQ(result.continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt + 2);
    EXPECT_EQ(peek16(kFightHaltWord), s.halt_word);
    EXPECT_EQ(peek8(kRecordB + kRecBonusCountdown), s.marks ? 200 : 0);
    EXPECT_EQ(peek8(kRecord + kRecSpecialPhase), s.marks ? 0 : 10);
    EXPECT_EQ(peek8(kScreenEffectStage), s.marks ? 3 : 0);
    EXPECT_EQ(peek8(kEffectHoldoff), s.marks ? 255 : 0);
  }
}

TEST_F(ScriptScreen, HelperSetsTheRoundTimerWordOnlyFromZero) {
  for (const u32 timer : {0u, 5u}) {
    poke32(kRoundTimer, timer);
    poke8(kEffectHoldoff, 3);
    set32(R::ra, kCaller);
    EXPECT_EQ(run(func_88007e50).returned_to, kCaller);
    EXPECT_EQ(peek32(kRoundTimer), timer == 0 ? 1u : timer);
    EXPECT_EQ(peek8(kEffectHoldoff), 255);
  }
}

TEST_F(ScriptScreen, FadeCommandStoresItsOperands) {
  write_bytes(kAt, {0, 0, 0x00, 0x21, 0x00, 0x7c});
  poke16(kFadeWord, 0xffff);
  EXPECT_EQ(command_at(func_88007cb8, kAt).continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 6);
  EXPECT_EQ(peek8(kFadeWord), 0);
  EXPECT_EQ(peek8(kFadeWord + 1), 0x21);
  EXPECT_EQ(peek16(kFadeChannelMask), 0x7c00);
}

}  // namespace
