// What a paid combo does, shared by the bonus with display, the combo bonus command and the
// controlled-fighter handler: the bonus display block filled around the bonus step, and the stun
// meter halved. The block of the fighter at t2 (kBonusDisplayBlocks + 2 - 2 x gp, gp the other
// fighter's index) shows bonus index a3 rising from 2048 at speed 1280 for 160 frames; the gain
// since kRecScoreReference, after the bonus step, goes into its kBlockGainLow and kBlockGainHigh,
// and kBlockFlags takes the fighter's display flags kRecLastAccepted. ra is kept on the stack
// around the call.
#pragma once

#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace vt::gen::fighter {

// The fields of a block (its twin lies 2 bytes on, so the fields of the two alternate).
inline constexpr u32 kBlockCountdown = 0;
inline constexpr u32 kBlockIndex = 1;
inline constexpr u32 kBlockSpeed = 4;
inline constexpr u32 kBlockHeight = 8;
inline constexpr u32 kBlockGainLow = 16;
inline constexpr u32 kBlockGainHigh = 20;
inline constexpr u32 kBlockFlags = 21;

// The steps from `pc` (the load of the reference) on; the bonus step returns to `step_return`.
// Leaves a0 = the block, a2 = 2048, t3 = the score before the bonus, t4 = kRecLastAccepted. False
// when the guest did not come back from the bonus step.
inline bool fill_bonus_block(kit::Cpu& c, u32 pc, u32 step_return) {
  c.lw(t4, kRecScoreReference, t2, pc);
  c.lui(at, 0xff);
  c.ori(at, at, 0xffff);
  c.and_(t4, t4, at);
  c.sll(a0, gp, 1);
  c.set(at, kBonusDisplayBlocks + 2);
  c.subu(a0, at, a0);
  c.lw(t3, kRecScore, t2, pc + 0x1c);
  c.set(a2, 160);
  c.sb(a2, kBlockCountdown, a0, pc + 0x24);
  c.set(a2, 1280);
  c.sh(a2, kBlockSpeed, a0);
  c.set(a2, 2048);
  c.sh(a2, kBlockHeight, a0);
  c.sb(a3, kBlockIndex, a0);
  c.push_frame(8, {ra});
  c.subu(t4, t3, t4);
  c.charge(18);
  if (!c.call(func_88003004, step_return)) return false;
  c.pop_frame(8, {ra}, step_return);
  c.sh(t4, kBlockGainLow, a0);
  c.srl(t4, t4, 16);
  c.sh(t4, kBlockGainHigh, a0);
  c.lbu(t4, kRecLastAccepted, t2);
  c.sb(t4, kBlockFlags, a0);
  c.charge(5);
  return true;
}

// The stun meter kRecSpecialCountdown halved after a paid combo: min(the meter read as s16,
// shifted right logically by 1, 150), so a negative meter gives 150. `pc` is the pc of the load.
inline void halve_stun_meter(kit::Cpu& c, u32 pc) {
  c.lh(a0, kRecSpecialCountdown, fp, pc);
  c.srl(a0, a0, 1);
  c.sltiu(at, a0, 150);
  c.charge(3);
  if (c.r(at) == 0) {
    c.set(a0, 150);
    c.charge(1);
  }
  c.sh(a0, kRecSpecialCountdown, fp, pc + 0x10);
  c.charge(1);
}

}  // namespace vt::gen::fighter
