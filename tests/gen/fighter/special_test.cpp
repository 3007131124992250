// The entry of the timed special state: its fields, the press count by distance, the sound
// sent past the block it has just set, and the registers kept on the guest stack.
#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace fighter_special_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

class FighterSpecialState : public Motion {
 protected:
  u8 block_at_sound = 0;
  FighterSpecialState() {
    stub(func_88003e24, [this](Context& c) {
      block_at_sound = peek8(kSoundBlockTimer);
      // The callee is free to change a1.
      c.gpr[R::a1] = 0x9abc;
    });
  }
};

TEST_F(FighterSpecialState, PressCountByDistance) {
  const std::pair<u32, u8> cases[] = {{0, 43},          {0xbfff, 43},      {192 * 256, 43}, {250 * 256, 31},
                                      {319 * 256, 18},  {320 * 256, 17},   {0xffffffff, 17}};
  for (const auto& [distance, count] : cases) {
    SCOPED_TRACE(distance);
    poke32(kFighterDistance, distance);
    enter_record(1);
    call(func_88003134);
    EXPECT_EQ(peek8(record(1) + kRecPressCount), count);
    const u32 c = std::min(std::max(distance >> 8, 192u), 320u);
    EXPECT_EQ(static_cast<u32>(ctx.lo), c / 5);
    EXPECT_EQ(static_cast<u32>(ctx.hi), c % 5);
  }
}

TEST_F(FighterSpecialState, FieldsSoundAndKeptRegisters) {
  for (u32 i = 0; i < 256; ++i) poke8(record(0) + i, 0xff);
  poke8(kSoundBlockTimer, 0);
  poke8(kSpecialCountdownByte, 0);
  enter_record(0);
  set32(R::a1, 0xa1a1);
  call(func_88003134);
  const u32 rec = record(0);
  EXPECT_EQ(peek8(rec + kRecFlags), 0xef);
  EXPECT_EQ(peek8(rec + 244), 10);
  EXPECT_EQ(peek8(rec + kRecSpecialFlag), 1);
  EXPECT_EQ(peek8(rec + 223), 1);
  EXPECT_EQ(peek16(rec + kRecSpecialCountdown), 500);
  EXPECT_EQ(peek8(rec + 221), 180);
  EXPECT_EQ(peek8(rec + kRecFlags + 1), 0xff);
  EXPECT_EQ(peek8(kSoundBlockTimer), 180);
  EXPECT_EQ(peek8(kSpecialCountdownByte), 192);
  ASSERT_EQ(calls_of(func_88003e24).size(), 1u);
  EXPECT_EQ(calls_of(func_88003e24)[0].reg(R::a0), 5518u);
  EXPECT_EQ(block_at_sound, 180);  // set before the sound, which goes out all the same
  EXPECT_EQ(reg32(R::ra), kCaller);
  EXPECT_EQ(reg32(R::a1), 0xa1a1u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::a0), 192u);
  EXPECT_EQ(peek32(kStack - 8), kCaller);
  EXPECT_EQ(peek32(kStack - 4), 0xa1a1u);
}

}  // namespace
