// The exhaustion command and the recovery set-up: the timed special state on the second bar,
// the threshold of 300 with the jump, the cue 40 or 39 and the fields the set-up writes.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace script_rounds_test {

using namespace vt::script_test;

using ScriptRounds = Script;

// The command starts two bytes before a four-byte boundary, so the jump target behind its two-byte
// header is aligned.
constexpr u32 kAt = kScript + 0x102;  // the word behind the header lies at kScript + 0x104
constexpr u32 kTarget = 0x88100400;

TEST_F(ScriptRounds, ExhaustionCommand) {
  struct Case {
    const char* name;
    u16 vitality;
    u8 second_bar;
    u16 halt;
    u16 exhaustion;
    bool special, recovers;
  };
  // The threshold is inclusive, as 299 and 300 show. The three cases without vitality keep the
  // exhaustion at 0, so recovery cannot hide whether the special state starts: it needs the second
  // bar and a halt word of 0.
  const Case cases[] = {
      {"299: on behind the word", 100, 1, 0, 299, false, false},
      {"300: recovery and the jump", 100, 1, 0, 300, false, true},
      {"no vitality on the second bar", 0, 1, 0, 0, true, false},
      {"no vitality on the first bar", 0, 0, 0, 0, false, false},
      {"no vitality in the special mode", 0, 1, 1, 0, false, false},
  };
  stub(func_88003134);
  stub(func_88007284);
  // The stubs' call lists grow over the whole loop, so the expected numbers are running totals,
  // and a call in the wrong case shows at once.
  std::size_t specials = 0;
  std::size_t recoveries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    as_fighter(0);
    // In a fighter's record this halfword serves as the vitality, despite the constant's name.
    poke16(kRecord + kRecOwner, c.vitality);
    poke8(kRecord + kRecSpawnCount, c.second_bar);
    poke16(kFightHaltWord, c.halt);
    poke16(kRecord + kRecSpecialCountdown, c.exhaustion);
    poke32(kRecord + kRecParent, 0x12345678);
    write_bytes(kAt, {0, 0});
    poke32(kScript + 0x104, kTarget);
    const harness::Result result = command_at(func_88007228, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a8);
    // Both outcomes continue at the same routine, and a1 alone carries the choice: the jump
    // target, or the address behind the four-byte word.
    EXPECT_EQ(reg32(R::a1), c.recovers ? kTarget : kScript + 0x108);
    EXPECT_EQ(peek32(kRecord + kRecParent), 0u);
    specials += c.special ? 1 : 0;
    recoveries += c.recovers ? 1 : 0;
    EXPECT_EQ(calls_of(func_88003134).size(), specials);
    EXPECT_EQ(calls_of(func_88007284).size(), recoveries);
  }
}

TEST_F(ScriptRounds, RecoverySetUpCue) {
  struct Case {
    const char* name;
    u32 random;
    u8 flag, own_id, other_id, knock_out;
    u8 cue;
  };
  // Cue 40 needs all five conditions; each later case breaks exactly one and falls back to 39.
  // 0x18 passes because its low three bits are 0, although higher bits are set.
  const Case cases[] = {
      {"all hold", 0x18, 0, 2, 3, 1, 40},
      {"random AND 7 not 0", 0x19, 0, 2, 3, 1, 39},
      {"0x8808625e set", 0x18, 1, 2, 3, 1, 39},
      {"own character 11", 0x18, 0, 11, 3, 1, 39},
      {"other character 11", 0x18, 0, 2, 11, 1, 39},
      {"no knock-out value", 0x18, 0, 2, 3, 0, 39},
  };
  for (const u32 index : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << index << ": " << c.name);
      as_fighter(index);
      const u32 own = reg32(R::fp);
      const u32 other = index == 0 ? kRecordB : kRecord;
      random(c.random);
      poke8(kFightFlagByte, c.flag);
      poke8(own + kRecState, c.own_id);
      poke8(other + kRecState, c.other_id);
      poke8(own + kRecKnockOutValue, c.knock_out);
      poke8(kOpponentLevel, 10);
      poke8(own + kRecFlags, 0xff);
      set32(R::sp, 0x88087200);
      set32(R::a1, 0x88100222);
      set32(R::ra, kCaller);
      const harness::Result result = run(func_88007284, harness::Mode::Trampoline);
      ASSERT_FALSE(result.fault.has_value());
      EXPECT_EQ(result.returned_to, kCaller);
      EXPECT_EQ(peek8(other + kRecNoticeIndex), c.cue);
      // The value falls as the level rises: 10 ^ 0x3f = 53, plus 20 makes 73, while level 0 would
      // give 83.
      EXPECT_EQ(peek8(other + kRecNoticeValue), (10 ^ 0x3f) + 20);
      // Starting from 0xff shows that bit 4 is cleared and the other seven are kept.
      EXPECT_EQ(peek8(own + kRecFlags), 0xef);
      EXPECT_EQ(peek8(own + kRecSpecialFlag), 1);
      EXPECT_EQ(peek8(own + kRecRecovering), 1);
      EXPECT_EQ(peek8(own + kRecExhaustionHold), 180);
      EXPECT_EQ(reg32(R::a1), 0x88100222u);
      EXPECT_EQ(reg32(R::ra), kCaller);
      EXPECT_EQ(reg32(R::sp), 0x88087200u);
    }
  }
}

}  // namespace
