// The score bonus: the bonus step that adds one amount of score_bonus_table to a fighter's score
// while its gain is below 15000 and keeps the bonus index and gain maxima, and the bonus with
// display, which measures the round's gain and fills the fighter's bonus display block.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"

namespace vt::gen {
namespace {

constexpr u32 kNoBonus = 99;
constexpr s32 kGainLimit = 15000;
constexpr s32 kLastAmount = 13;
constexpr s32 kIndexOffset = 100;  // an index of 100 or more records index - 100

// Fields of a bonus display block (the two blocks interleave, so each field is 2 bytes wide
// apart from its twin).
constexpr u32 kBlockCountdown = 0;
constexpr u32 kBlockIndex = 1;
constexpr u32 kBlockSpeed = 4;
constexpr u32 kBlockHeight = 8;
constexpr u32 kBlockGainLow = 16;
constexpr u32 kBlockGainHigh = 20;
constexpr u32 kBlockFlags = 21;

}  // namespace

// Bonus step: t2 = fighter, a3 = bonus index (99 none), t4 = its gain. Below a gain of 15000 the
// amount of index min(a3, 13) is added to t4 and the score; byte +231 keeps the highest index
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
  set(sp, r(sp) - 16);
  at_pc(0x88003010);
  sw(ra, 0, sp);
  sw(a3, 4, sp);
  sw(t6, 8, sp);
  sw(t7, 12, sp);
  slti(at, t4, kGainLimit);
  charge(7);
  if (r(at) != 0) {
    move(t6, a3);
    slti(at, a3, kLastAmount);
    charge(3);
    if (r(at) == 0) {
      set(t6, kLastAmount);
      charge(1);
    }
    sll(t6, t6, 1);
    at_pc(0x88003040);
    set(t6, load16(kScoreBonusTable + r(t6)));
    addu(t4, t4, t6);
    at_pc(0x88003048);
    lw(t7, kRecScore, t2);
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
  at_pc(0x88003068);
  lbu(t6, kRecBonusIndex, t2);
  slt(at, a3, t6);
  charge(4);
  if (r(at) == 0) {
    at_pc(0x88003074);
    sb(a3, kRecBonusIndex, t2);
    charge(1);
  }
  set(t6, record == kObjectRecords ? kGainMaximum0 : kGainMaximumOther);
  at_pc(0x8800308c);
  lw(t7, 0, t6);
  slt(at, t7, t4);
  charge(9);
  if (r(at) != 0) {
    sw(t4, 0, t6);
    charge(1);
  }
  at_pc(0x880030a0);
  lw(ra, 0, sp);
  lw(a3, 4, sp);
  lw(t6, 8, sp);
  lw(t7, 12, sp);
  set(sp, r(sp) + 16);
  charge(7);
  return ret();
}
VT_ENTRY(88003004, bonus_step)

// Bonus with display: the block of the fighter at t2 (0x88087b62 - 2 x gp, gp the other
// fighter's index) shows bonus index a3 rising from 2048 at speed 1280 for 160 frames; the gain
// since the score reference, after the bonus step, goes into its halfword +16 and byte +20, and
// byte +21 takes the fighter's display flags +255.
VT_ROUTINE(bonus_display, 0x88002f74, 0x88002fe4) {
  at_pc(0x88002f74);
  lw(t4, kRecScoreReference, t2);
  lui(at, 0xff);
  ori(at, at, 0xffff);
  and_(t4, t4, at);
  sll(a0, gp, 1);
  set(at, kBonusDisplayBlocks + 2);
  subu(a0, at, a0);
  at_pc(0x88002f90);
  lw(t3, kRecScore, t2);
  set(a2, 160);
  at_pc(0x88002f98);
  sb(a2, kBlockCountdown, a0);
  set(a2, 1280);
  sh(a2, kBlockSpeed, a0);
  set(a2, 2048);
  sh(a2, kBlockHeight, a0);
  sb(a3, kBlockIndex, a0);
  set(sp, r(sp) - 8);
  sw(ra, 0, sp);
  subu(t4, t3, t4);
  charge(20);
  if (!call(func_88003004, 0x88002fc4)) return in_turn();
  at_pc(0x88002fc4);
  lw(ra, 0, sp);
  set(sp, r(sp) + 8);
  sh(t4, kBlockGainLow, a0);
  srl(t4, t4, 16);
  sh(t4, kBlockGainHigh, a0);
  lbu(t4, kRecLastAccepted, t2);
  sb(t4, kBlockFlags, a0);
  charge(9);
  return ret();
}
VT_ENTRY(88002f74, bonus_display)

}  // namespace vt::gen
