// The animation-table commands and the flight: the table chosen and the record given to the entry
// start (a recorder), the stack frame of ra and a1, the finishing command's count-down and
// round-end marker, and the flight path's words with their signed division and shift.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_tables_test {

using namespace vt::script_test;

constexpr u32 kAt = kScript + 0x100;
constexpr u32 kStack = 0x88087200;

class ScriptTables : public Script {
 protected:
  ScriptTables() {
    // The entry start as a recorder that changes what the real one may.
    stub(func_8800d8f0, [](Context& c) {
      for (const R::Reg r : {R::a0, R::a2, R::a3, R::t0, R::at}) c.gpr[r] = 0xdead;
    });
    set32(R::sp, kStack);
  }

  // Runs a 4-byte command with operand byte `p`; checks that it goes on behind it with ra, a1 and
  // sp as they were.
  harness::Result table_command(GuestFn handler, u8 p) {
    write_bytes(kAt, {0, 0, p, 0});
    set32(R::ra, kCaller);
    const harness::Result result = command_at(handler, kAt);
    EXPECT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(reg32(R::ra), kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return result;
  }

  const std::vector<harness::Call>& starts() { return calls_of(func_8800d8f0); }
  u32 start_reg(std::size_t i, R::Reg r) { return static_cast<u32>(starts()[i].reg(r)); }
};

TEST_F(ScriptTables, TableCommandsStartTheChosenTable) {
  struct Case {
    const char* name;
    GuestFn handler;
    u32 index;
    u32 record;  // that gets the entry
  };
  const Case cases[] = {
      {"own record 0", func_88007c38, 0, kRecord},
      {"own record 1", func_88007c38, 1, kRecordB},
      {"other fighter of record 0", func_88007c74, 0, kRecordB},
      {"other fighter of record 1", func_88007c74, 1, kRecord},
  };
  poke32(kAnimTableList + 8 * 5, 0x88120000);
  poke32(kAnimTableList + 8 * 5 + 4, 0x88130000);  // the entry's second word is not the table
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    as_fighter(c.index);
    table_command(c.handler, 5);
    ASSERT_EQ(starts().size(), ++n);
    EXPECT_EQ(start_reg(n - 1, R::s4), c.record);
    EXPECT_EQ(start_reg(n - 1, R::a2), 0x88120000u);
    // The frame below sp: ra and a1 as pushed.
    EXPECT_EQ(starts()[n - 1].reg(R::sp), kit::sx32(kStack - 8));
    EXPECT_EQ(peek32(kStack - 8), kCaller);
    EXPECT_EQ(peek32(kStack - 4), kAt);
  }
}

TEST_F(ScriptTables, FinishingCommandCountDownAndRoundEnd) {
  struct Case {
    u8 fight_flag, p;
    u16 countdown;
  };
  const Case cases[] = {{0, 120, 250}, {0, 200, 250}, {1, 120, 30}, {1, 121, 31}, {5, 200, 110}, {1, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.fight_flag} << ", " << int{c.p});
    poke8(kFightFlag, c.fight_flag);
    poke8(kRoundEndState, 9);  // a round end under way: only the count-down changes
    poke8(kRoundEndCountdown, 44);
    table_command(func_88007ed8, c.p);
    EXPECT_EQ(peek16(kFightCountdown), c.countdown);
    EXPECT_EQ(peek8(kRoundEndState), 9);
    EXPECT_EQ(peek8(kRoundEndCountdown), 44);
  }
  EXPECT_TRUE(starts().empty());
}

TEST_F(ScriptTables, FinishingCommandRaisesTheMarkerOnce) {
  for (const u32 index : {0u, 1u}) {
    SCOPED_TRACE(index);
    poke8(kRoundEndState, 0);
    poke8(kFightFlag, 1);
    as_fighter(index);
    table_command(func_88007ed8, 150);
    EXPECT_EQ(peek8(kRoundEndState), index == 0 ? 9 : 8);
    EXPECT_EQ(peek8(kRoundEndCountdown), 230);
    ASSERT_EQ(starts().size(), 1u + index);
    EXPECT_EQ(start_reg(index, R::s4), reg32(R::fp));
    EXPECT_EQ(start_reg(index, R::a2), kFinishEntries);
    // Run again: the count-down only.
    poke8(kRoundEndCountdown, 200);
    table_command(func_88007ed8, 130);
    EXPECT_EQ(peek16(kFightCountdown), 40);
    EXPECT_EQ(peek8(kRoundEndState), index == 0 ? 9 : 8);
    EXPECT_EQ(peek8(kRoundEndCountdown), 200);
    EXPECT_EQ(starts().size(), 1u + index);
  }
}

TEST_F(ScriptTables, FlightSetsThePathOfTheOtherFighter) {
  struct Case {
    u32 index;
    s32 x, y;
    s32 step_x, step_y;
  };
  const Case cases[] = {
      {0, 0x200000, 0x300000, 104857, 419430},
      // Differences of -120 and -41: the division truncates toward 0, the shift rounds down.
      {1, 0xa00000 + 120, 0x1300000 + 41, -2, -1},
      {0, 0xa00000 + 0x100000, 0x1300000, -13107, 0},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const u32 other = c.index == 0 ? kRecordB : kRecord;
    poke32(other + kRecAxisPosition, static_cast<u32>(c.x));
    poke32(other + kRecAxisPosition + 4, static_cast<u32>(c.y));
    poke32(other + kRecDepth, 0x4321);
    for (u32 a = kFlightRunning; a < kFlightStepZ + 4; a += 4) poke32(a, 0xeeeeeeee);
    as_fighter(c.index);
    table_command(func_88007fc8, 0);
    EXPECT_EQ(peek8(kFlightRunning), 1);
    EXPECT_EQ(peek8(kFlightRecord), 1 - c.index);
    EXPECT_EQ(peek16(kFlightRunning + 2), 0xeeee);  // not written
    EXPECT_EQ(peek32(kFlightX), static_cast<u32>(c.x));
    EXPECT_EQ(static_cast<s32>(peek32(kFlightStepX)), c.step_x);
    EXPECT_EQ(peek32(kFlightY), static_cast<u32>(c.y));
    EXPECT_EQ(static_cast<s32>(peek32(kFlightStepY)), c.step_y);
    EXPECT_EQ(peek32(kFlightHeight), 0u);
    EXPECT_EQ(peek32(kFlightStepHeight), 0xa0000u);
    EXPECT_EQ(peek32(kFlightZ), 0x4321u);
    EXPECT_EQ(peek32(kFlightStepZ), 0u);
    ASSERT_EQ(starts().size(), ++n);
    EXPECT_EQ(start_reg(n - 1, R::s4), other);
    EXPECT_EQ(start_reg(n - 1, R::a2), kFallOutEntries);
    // The command's frame (ra, a1) and, below it, the helper's (its return address).
    EXPECT_EQ(starts()[n - 1].reg(R::sp), kit::sx32(kStack - 16));
    EXPECT_EQ(peek32(kStack - 8), kCaller);
    EXPECT_EQ(peek32(kStack - 4), kAt);
    EXPECT_EQ(peek32(kStack - 16), 0x88007fe4u);
  }
}

}  // namespace
