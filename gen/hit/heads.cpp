// The three entries whose guest addresses fall inside the arena-limit tables just before the hit
// resolution: the table words run as instructions (the head: 64-bit stores through t8 and ra,
// a few register moves), then a common tail whose comparison never matches, and then a whole
// copy of the hit resolution's body from the frame-byte store on, with the same pcs, calls and
// exit (hit::ResolutionCode, run from 0x88008cf0). Nothing in the game enters them.
#include "gen/hit/resolution_code.h"

namespace vt::gen::hit {
namespace {

// Runs the entry's head and the common tail, then the body copy.
struct Head : ResolutionCode {
  using ResolutionCode::ResolutionCode;

  // The twenty stores of zero through t8 with the three register effects between them.
  void stores_88008bb0() {
    store64(r(t8), 0, 0x88008bb0);
    store64(r(t8), 0, 0x88008bb8);
    set(s1, r(v1) << 16);
    store64(r(t8), 0, 0x88008bc0);
    store64(r(t8), 0, 0x88008bc8);
    store64(r(t8), 0, 0x88008bd0);
    store64(r(ra) - 0x4000, r64(sp), 0x88008bd8);
    move(t0, v0);
    for (u32 pc = 0x88008be0; pc <= 0x88008c50; pc += 8) store64(r(t8), 0, pc);
    charge(26);
  }

  // The stores through ra; the common tail then starts from at.
  void stores_88008c58() {
    store64(r(ra) - 0x3000, r64(sp), 0x88008c58);
    move(a2, v0);
    store64(r(ra), r64(fp), 0x88008c60);
    store64(r(ra) + 0x7000, r64(fp), 0x88008c68);
    move(s2, at);
    store64(r(ra) - 0x1000, r64(fp), 0x88008c70);
    const u32 shifted = r(at) << 8;
    set(t0, shifted);
    set(s4, shifted);
    set(a0, shifted);
    set(v0, shifted);
    charge(12);
  }

  void moves_88008c98() {
    set(t0, r(v0) << 8);
    set(s4, r(at) << 8);
    set(a0, r(at) << 8);
    move(v0, t0);
    charge(4);
  }

  // at = 255 against a value shifted left by 8: the body copy always follows at the frame-byte
  // store; the other outcome clears the entry's frame byte and steps to the next entry.
  kit::Exit tail() {
    set(at, 255);
    charge(5);
    if (r64(at) == r64(a0)) {
      store8(r(v0) + 2, 0, 0x88008cb8);
      return run_from(kNextEntry);
    }
    return run_from(kFrameStore);
  }
};

struct head_88008bb0 final : Head {
  using Head::Head;
  kit::Exit run() {
    stores_88008bb0();
    stores_88008c58();
    return tail();
  }
};

struct head_88008c58 final : Head {
  using Head::Head;
  kit::Exit run() {
    stores_88008c58();
    return tail();
  }
};

struct head_88008c98 final : Head {
  using Head::Head;
  kit::Exit run() {
    moves_88008c98();
    return tail();
  }
};

}  // namespace
}  // namespace vt::gen::hit

namespace vt::gen {

VT_ENTRY(88008bb0, hit::head_88008bb0)
VT_ENTRY(88008c58, hit::head_88008c58)
VT_ENTRY(88008c98, hit::head_88008c98)

}  // namespace vt::gen
