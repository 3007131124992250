// The shell's whole-screen run-length pictures, painted into a frame page or a page-sized buffer.
#include "gen/display/run_length.h"
#include "gen/guest.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

constexpr display::RunLength kPictureRuns = {v1, v0, a1, a3, t3, t0, t1, t2,
                                             0x8800c624, 0x8800c640, 0x8800c62c, 0x8800c5f0, 0x8800c5d4};

}  // namespace

// The picture whose address is the word at v1 + a1, 240 rows from v0 (page 1 when the page byte
// is set), t7 bytes a pixel, rows ending s0 bytes after their start.
VT_ROUTINE(run_length_picture, 0x8800c598, 0x8800c674) {
  set(a0, ram8(kDrawPageBit));
  charge(4);
  if (r64(a0) != 0) {
    set(a0, 0x28000);
    set(v0, r(v0) + 0x28000);
    charge(3);
  }
  set(v1, load32(r(v1) + r(a1), 0x8800c5b8) + 4);
  set(a1, 240);
  set(a3, r(v0) + r(s0));
  move(t3, v0);
  charge(8);
  display::decode_runs(*this, kPictureRuns, r(t7), r(s0));
  charge(2);
  return ret();
}
VT_ENTRY(8800c598, run_length_picture)

}  // namespace vt::gen
