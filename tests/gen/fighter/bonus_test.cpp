// The score bonus: the bonus step's gain limit, index clamp and maxima, and the bonus with
// display filling the interleaved display blocks.
#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace fighter_bonus_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Gives each row of the bonus table a different amount, so the score alone shows which row the
// step read.
class FighterBonus : public Motion {
 protected:
  FighterBonus() {
    // Row i holds 100 * (i + 1): index 0 gives 100, index 5 gives 600 and the last row, 13, gives
    // 1400.
    for (u32 i = 0; i < 14; ++i) poke16(kScoreBonusTable + 2 * i, static_cast<u16>(100 * (i + 1)));
    // Words just before the table, read for a negative index.
    poke16(kScoreBonusTable - 2, 7);
  }
};

// The gain in t4 is compared as a signed number with 15000: 14999 and -40000 still get the amount,
// 15000 gets nothing. An index above 13 reads the last row, so 50 adds 1400. From 100 on, the
// recorded index is the index less 100: 113 is recorded as 13 and 200 as 100.
TEST_F(FighterBonus, StepAddsOneAmountBelowTheLimit) {
  const struct {
    u32 index;
    s32 gain;
    s32 added;
    u8 recorded;
  } cases[] = {
      {0, 0, 100, 0},      {5, 14999, 600, 5},    {5, 15000, 0, 5},     {5, -40000, 600, 5},
      {13, 10, 1400, 13},  {50, 10, 1400, 50},    {113, 10, 1400, 13},  {100, 10, 1400, 0},
      {200, 0, 1400, 100}, {0xffffffff, 0, 7, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << static_cast<s32>(c.index) << " gain " << c.gain);
    const u32 rec = record(1);
    poke32(rec + kRecScore, 1000);
    // The stored index starts at 2, so the rows that record 0 leave it at 2. Index -1 must leave
    // it there too, not store 0xff.
    poke8(rec + kRecBonusIndex, 2);
    poke32(kGainMaximum0, 0);
    // The maximum starts below the lowest gain tried, so that the gain of -40000, which becomes
    // -39400, still raises it.
    poke32(kGainMaximumOther, static_cast<u32>(-50000));
    set32(R::t2, rec);
    set32(R::a3, c.index);
    set32(R::t4, static_cast<u32>(c.gain));
    // Marks in t6 and t7, which the step has to hand back unchanged.
    set32(R::t6, 0x66);
    set32(R::t7, 0x77);
    call(func_88003004);
    EXPECT_EQ(static_cast<s32>(peek32(rec + kRecScore)), 1000 + c.added);
    EXPECT_EQ(sreg(R::t4), c.gain + c.added);
    EXPECT_EQ(peek8(rec + kRecBonusIndex), std::max<u8>(c.recorded, 2));
    // The maximum takes the gain after the bonus, and also when the limit kept the bonus away:
    // 15000 is recorded as it is.
    EXPECT_EQ(static_cast<s32>(peek32(kGainMaximumOther)), std::max(-50000, c.gain + c.added));
    // This is record 1, so the maximum of record 0 stays as it was.
    EXPECT_EQ(peek32(kGainMaximum0), 0u);
    EXPECT_EQ(reg32(R::a3), c.index);
    EXPECT_EQ(reg32(R::t6), 0x66u);
    EXPECT_EQ(reg32(R::t7), 0x77u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

// Both gains lie above the 15000 limit, so no bonus is added and the maximum is compared with
// exactly the value set in t4.
TEST_F(FighterBonus, StepKeepsTheHighestIndexAndTheMaximumOfRecordZero) {
  const u32 rec = record(0);
  poke8(rec + kRecBonusIndex, 40);
  poke32(kGainMaximum0, 20000);
  poke32(kGainMaximumOther, 5);
  set32(R::t2, rec);
  set32(R::a3, 30);
  set32(R::t4, 19000);
  call(func_88003004);
  EXPECT_EQ(peek8(rec + kRecBonusIndex), 40);  // 30 is below 40
  EXPECT_EQ(peek32(kGainMaximum0), 20000u);    // 19000 is not above it
  // An index equal to the stored one and a gain just one above the maximum: the first changes
  // nothing, the second is taken.
  set32(R::a3, 40);
  set32(R::t4, 20001);
  call(func_88003004);
  EXPECT_EQ(peek8(rec + kRecBonusIndex), 40);
  EXPECT_EQ(peek32(kGainMaximum0), 20001u);
  EXPECT_EQ(peek32(kGainMaximumOther), 5u);
}

TEST_F(FighterBonus, StepWithNoBonusChangesNothing) {
  const u32 rec = record(0);
  poke32(rec + kRecScore, 5);
  poke32(kGainMaximum0, 0);
  set32(R::t2, rec);
  // Index 99 means no bonus, although its neighbours 50 and 100 read the last row. The gain of 10
  // is below the limit and above the maximum of 0, so only the index can keep the score and the
  // maximum unchanged.
  set32(R::a3, 99);
  set32(R::t4, 10);
  set32(R::sp, 0x1000);  // no stack is touched: a store there would fault
  const harness::Result result = run(func_88003004);
  EXPECT_FALSE(result.fault);
  EXPECT_EQ(peek32(rec + kRecScore), 5u);
  EXPECT_EQ(reg32(R::t4), 10u);
  EXPECT_EQ(peek32(kGainMaximum0), 0u);
  EXPECT_EQ(peek8(rec + kRecBonusIndex), 0);
}

// The two blocks start 2 bytes apart and share the same 24 bytes. The one at the base belongs to
// record 0, drawn with gp 1, and the one at + 2 to record 1, drawn with gp 0.
TEST_F(FighterBonus, DisplayBlocksInterleaveAndShowTheGain) {
  const struct {
    u32 n;
    u32 gp;
    u32 block;
  } cases[] = {{1, 0, kBonusDisplayBlocks + 2}, {0, 1, kBonusDisplayBlocks}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    for (u32 i = 0; i < 24; ++i) poke8(kBonusDisplayBlocks + i, 0xee);
    const u32 rec = record(c.n);
    poke32(rec + kRecScoreReference, 0xab000100);  // only the low 24 bits count
    // The score is chosen so that score less 0x100 is 0x01234567 - 1400 = 0x01233fef. The block
    // then shows 0x3fef at + 16 and 0x23 at + 20, and the top byte 0x01 is not shown.
    poke32(rec + kRecScore, 0x01234567 + 0x100 - 1400);
    poke8(rec + kRecLastAccepted, 0x5a);
    set32(R::t2, rec);
    set32(R::gp, c.gp);
    set32(R::a3, 13);
    call(func_88002f74);
    // The gain 0x01234567 - 1400 is above the limit: the table adds nothing.
    const u32 gain = 0x01234567 - 1400;
    EXPECT_EQ(peek8(c.block + 0), 160);
    EXPECT_EQ(peek8(c.block + 1), 13);
    EXPECT_EQ(peek16(c.block + 4), 1280);
    EXPECT_EQ(peek16(c.block + 8), 2048);
    EXPECT_EQ(peek16(c.block + 16), gain & 0xffff);
    EXPECT_EQ(peek8(c.block + 20), (gain >> 16) & 0xff);
    EXPECT_EQ(peek8(c.block + 21), 0x5a);
    // The other block's bytes, interleaved, are untouched.
    EXPECT_EQ(peek8(c.block ^ 2), 0xee);
    EXPECT_EQ(peek8((c.block ^ 2) + 16), 0xee);
    EXPECT_EQ(reg32(R::t4), 0x5au);
    EXPECT_EQ(reg32(R::a0), c.block);
    EXPECT_EQ(reg32(R::a2), 2048u);
    // t3 holds the score, unchanged because nothing was added.
    EXPECT_EQ(reg32(R::t3), 0x01234567u + 0x100 - 1400);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(FighterBonus, DisplayRunsTheStepWithTheGain) {
  const u32 rec = record(0);
  poke32(rec + kRecScoreReference, 500);
  poke32(rec + kRecScore, 300);  // a negative gain of -200 gets the amount
  set32(R::t2, rec);
  set32(R::gp, 1);
  set32(R::a3, 99);
  call(func_88002f74);
  EXPECT_EQ(peek32(rec + kRecScore), 300u);  // index 99: nothing added
  // The block shows the index even when it brings no bonus.
  EXPECT_EQ(peek8(kBonusDisplayBlocks + 1), 99);
  // Only the index is set anew; t2 and gp carry over from the first call.
  set32(R::a3, 2);
  call(func_88002f74);
  EXPECT_EQ(peek32(rec + kRecScore), 600u);
  // The gain shown is the one after the bonus: 300 - 500 = -200, plus 300 for index 2, is 100.
  EXPECT_EQ(peek16(kBonusDisplayBlocks + 16), static_cast<u16>(-200 + 300));
  EXPECT_EQ(peek8(kBonusDisplayBlocks + 20), 0);
}

}  // namespace
