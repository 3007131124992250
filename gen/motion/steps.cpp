// The fight's random-number step and the easing step that lets a value follow a target.
#include "gen/guest.h"
#include "gen/vars/motion.h"

namespace vt::gen {

// random_seed = s ^ (s >> 9) ^ (s << 23) ^ Count (the shift right logical); the value in a2.
// Leaves a3 = the Count read, t0 = s << 23, at = the upper half of the seed's address.
VT_ROUTINE(random_step, 0x88005bdc, 0x88005c08) {
  lui(at, kRandomSeed >> 16);
  const u32 seed = ram32(kRandomSeed);
  set(a2, seed ^ (seed >> 9));
  set(t0, seed << 23);
  charge(5);
  at_pc(0x88005bf0);
  mfc0(a3, kit::Count);
  set(a2, r(a2) ^ r(t0) ^ r(a3));
  ram32(kRandomSeed, r(a2));
  charge(4);
  return ret();
}
VT_ENTRY(88005bdc, random_step)

// t1 moves a sixteenth of the way to t0 (arithmetic shift), by at most 2048 either way; the step
// taken is left in t2, and at = 0 when the upper limit applied, else 1.
VT_ROUTINE(easing_step, 0x880053c4, 0x880053f4) {
  s32 step = static_cast<s32>(r(t0) - r(t1)) >> 4;
  charge(4);
  if (step < -2047) {
    step = -2048;
    charge(1);
  }
  set(at, step < 2048 ? 1 : 0);
  charge(2);
  if (step >= 2048) {
    step = 2048;
    charge(1);
  }
  set(t2, static_cast<u32>(step));
  set(t1, r(t1) + static_cast<u32>(step));
  charge(2);
  return ret();
}
VT_ENTRY(880053c4, easing_step)

}  // namespace vt::gen
