// The score bonus: the bonus step that adds one amount of score_bonus_table to a fighter's score
// while its gain is below 15000 and keeps the bonus index and gain maxima, and the bonus with
// display, which measures the round's gain and fills the fighter's bonus display block.
#include "gen/fighter/bonus_block.h"
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kNoBonus = 99;
constexpr s32 kGainLimit = 15000;
constexpr s32 kLastAmount = 13;
constexpr s32 kIndexOffset = 100;  // an index of 100 or more records index - 100

}  // namespace

// Bonus step: t2 = fighter, a3 = bonus index (99 none), t4 = its gain. Below a gain of 15000 the
// amount of index min(a3, 13) is added to t4 and the score; kRecBonusIndex keeps the highest index
// (a3 - 100 from 100 on) and the gain maximum of record 0 or of the others the highest t4. ra, a3,
// t6 and t7 are kept on the stack.
VT_ROUTINE(bonus_step, 0x88003004, 0x88003134) {
  set(at, kNoBonus);
  charge(3);
  if (r64(a3) == r64(at)) {
    charge(2);
    return ret();
  }
  const u32 record = r(t2);
  at_pc(0x88003010);
  push_frame(16, {ra, a3, t6, t7});
  slti(at, t4, kGainLimit);
  charge(2);
  if (r(at) != 0) {
    move(t6, a3);
    slti(at, a3, kLastAmount);
    charge(3);
    if (r(at) == 0) {
      set(t6, kLastAmount);
      charge(1);
    }
    sll(t6, t6, 1);
    set(t6, load16(kScoreBonusTable + r(t6), 0x88003040));
    addu(t4, t4, t6);
    lw(t7, kRecScore, t2, 0x88003048);
    addu(t7, t7, t6);
    sw(t7, kRecScore, t2);
    charge(8);
  }
  slti(at, a3, kIndexOffset);
  charge(3);
  if (r(at) == 0) {
    addiu(a3, a3, -kIndexOffset);
    charge(1);
  }
  lbu(t6, kRecBonusIndex, t2, 0x88003068);
  slt(at, a3, t6);
  charge(4);
  if (r(at) == 0) {
    sb(a3, kRecBonusIndex, t2, 0x88003074);
    charge(1);
  }
  set(t6, record == kObjectRecords ? kGainMaximum0 : kGainMaximumOther);
  lw(t7, 0, t6, 0x8800308c);
  slt(at, t7, t4);
  charge(9);
  if (r(at) != 0) {
    sw(t4, 0, t6);
    charge(1);
  }
  at_pc(0x880030a0);
  charge(1);
  return pop_frame_and_return(16, {ra, a3, t6, t7});
}
VT_ENTRY(88003004, bonus_step)

// Bonus with display: the gain of the fighter at t2 measured and shown in its bonus display
// block around the bonus step.
VT_ROUTINE(bonus_display, 0x88002f74, 0x88002fe4) {
  if (!fighter::fill_bonus_block(*this, 0x88002f74, 0x88002fc4)) return in_turn();
  charge(2);
  return ret();
}
VT_ENTRY(88002f74, bonus_display)

}  // namespace vt::gen
