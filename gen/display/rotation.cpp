// Vector rotation: (a3, t0) turned by angle t1 in 256ths of a turn, with sine and cosine in 8-bit
// fixed point from the quarter-wave table behind the routine.
#include "gen/guest.h"
#include "gen/vars/display.h"

namespace vt::gen {

// a3 := (a3 C + t0 S) >> 8, t0 := (t0 C - a3 S) >> 8, with C in s4, S in s5 and the products
// in s6, s7, t8, t9 (and HI:LO for the last); the quadrant by signed tests of t1.
VT_ROUTINE(rotate_vector, 0x8800c470, 0x8800c528) {
  const u32 c = r(t1) & 63;
  set(t2, c ^ 63);
  const s32 p = load8(kQuarterWaveTable + c, 0x8800c47c);
  const s32 q = load8(kQuarterWaveTable + (c ^ 63), 0x8800c488);
  charge(12);

  const s64 angle = s64_(t1);
  s32 cosine;
  s32 sine;
  set(at, 0);
  if (angle >= 192) {
    cosine = q;
    sine = -p;
    set(t1, static_cast<u32>(p));
    charge(4);
  } else if (angle >= 128) {
    cosine = -p;
    sine = -q;
    charge(5);
  } else if (angle >= 64) {
    cosine = -q;
    sine = p;
    set(t1, static_cast<u32>(p));
    charge(9);
  } else {
    cosine = p;
    sine = q;
    set(at, 1);
    charge(5);
  }
  set(s4, static_cast<u32>(cosine));
  set(s5, static_cast<u32>(sine));

  mult(a3, s4);
  mflo(s6);
  mult(t0, s5);
  mflo(s7);
  mult(t0, s4);
  mflo(t8);
  mult(a3, s5);
  mflo(t9);
  set(a3, static_cast<u32>(static_cast<s32>(r(s6) + r(s7)) >> 8));
  set(t0, static_cast<u32>(static_cast<s32>(r(t8) - r(t9)) >> 8));
  charge(19);
  return ret();
}
VT_ENTRY(8800c470, rotate_vector)

}  // namespace vt::gen
