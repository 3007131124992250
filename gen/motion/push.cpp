// The positional push: the record's direction pair (kRecPushX, kRecPushY, 8.8) times a scale, added to
// its position in the ground plane, with the steps also left in push_step.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace vt::gen {

// 0x88004180 and 0x88004188 take the one-frame scale kRecPushImpulse (read signed, resp.
// unsigned), else the lasting scale kRecPushScale, and do nothing when both are 0; 0x880041a0
// pushes by the scale in s6. Every push clears kRecPushImpulse and lowers kRecPushScale by
// kRecPushDecay, not below 0. Leaves s6 = the new kRecPushScale, s7 = kRecPushDecay, t9 = the y
// step.
VT_ROUTINE(push, 0x88004180, 0x8800420c) {
  const u32 record = r(fp);
  if (pc() != 0x880041a0) {
    const u16 impulse = load16(record + kRecPushImpulse);
    set(s6, pc() == 0x88004180 ? sx16(impulse) : impulse);
    charge(pc() == 0x88004180 ? 4 : 2);
    if (r(s6) == 0) {
      set(s6, load16(record + kRecPushScale, 0x88004190));
      charge(3);
      if (r(s6) == 0) {
        charge(2);
        return ret();
      }
    }
  }
  // x, then y: (scale * direction) >> 8.
  lh(t9, kRecPushX, fp, 0x880041a0);
  mult(s6, t9);
  mflo(t9);
  sra(t9, t9, 8);
  sh(zero, kRecPushImpulse, fp);
  lui(at, kPushStep >> 16);
  ram32(kPushStep, r(t9));
  lw(s7, kRecX, fp);
  addu(s7, s7, t9);
  sw(s7, kRecX, fp);
  charge(10);
  lh(t9, kRecPushY, fp);
  mult(s6, t9);
  mflo(t9);
  sra(t9, t9, 8);
  ram32(kPushStep + 4, r(t9));
  lw(s7, kRecY, fp);
  addu(s7, s7, t9);
  sw(s7, kRecY, fp);
  charge(8);
  // The lasting scale decays.
  lhu(s6, kRecPushScale, fp);
  lhu(s7, kRecPushDecay, fp);
  subu(s6, s6, s7);
  charge(4);
  if (s(s6) <= 0) {
    set(s6, 0);
    charge(1);
  }
  sh(s6, kRecPushScale, fp);
  charge(3);
  return ret();
}
VT_ENTRY(88004180, push)
VT_ENTRY(88004188, push)
VT_ENTRY(880041a0, push)

}  // namespace vt::gen
