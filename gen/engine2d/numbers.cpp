// Numbers and times in the image font: a number drawn as a fixed count of digit positions, left
// to right, leading zeros blank except in the positions always shown; four entries that fix the
// field; and a frame count drawn as seconds and hundredths through them.
#include "gen/guest.h"
#include "gen/vars/engine2d.h"

namespace vt::gen {
namespace {

constexpr u32 kDigitReturn = 0x8802242c;
constexpr u32 kLastReturn = 0x88022494;
constexpr u32 kPositionBranch = 0x8802245c;
constexpr u32 kSeparatorImage = 37;

// The registers that the number drawer keeps in its 48-byte frame, by frame offset / 4.
constexpr Reg kNumberFrame[] = {ra, v1, a0, a1, a2, a3, t0, t1, t2, s1, s2, s3};

}  // namespace

// Draws the value a2 from x v1 at y a0 in t7 positions, the last s0 always shown: unsigned digits
// by the place values, each clamped to 0..9 for the blitter; a negative value shows one 0.
VT_ROUTINE(number_draw, 0x8802235c, 0x880224cc) {
  push_frame(48, kNumberFrame);
  set(s3, load_s16(kImageFontScales + 2 * ram32(kImageStyle)));
  move(t0, a2);
  charge(10);

  // The digit in a2 clamped for the blitter.
  const auto clamp_digit = [&] {
    charge(2);
    if (s(a2) < 0) {
      set(a2, 0);
      charge(1);
    }
    charge(3);
    if (s(a2) >= 10) {
      set(a2, 9);
      charge(1);
    }
    charge(2);
  };

  if (s(a2) >= 0) {
    const s32 shown = s(s0);
    set(t7, r(t7) - 1);
    set(s1, load32(kPlaceValues + 4 * (r(t7) + 1)));
    set(t2, 0);
    charge(9);
    while (s(t7) > 0) {
      divu(t0, s1);
      mflo(a2);
      mfhi(t0);
      charge(6);
      bool draw = true;
      if (s(t7) >= shown) {
        charge(2);
        if (r(t2) == 0) {
          charge(2);
          if (r(a2) != 0) {
            set(t2, 1);
            charge(1);
          } else {
            draw = false;
          }
        }
      }
      if (draw) {
        clamp_digit();
        if (!call(func_880227b8, kDigitReturn)) return in_turn();
      }
      // The advance by the scaled width of the digit drawn (image 0 for a blank).
      set(at, load_s8(kImageFontWidths + r(a2)));
      mult(at, s3);
      mflo(at);
      sra(at, at, 12);
      addu(v1, v1, at);
      set(t7, r(t7) - 1);
      set(at, 10);
      divu(s1, at);
      mflo(s1);
      charge(14);
      if (s(t7) > 0) {
        flush();
        check(kPositionBranch);
      }
    }
  }

  // The last position is always drawn.
  charge(2);
  if (s(t7) >= 0) {
    charge(3);
    move(a2, t0);
    clamp_digit();
    if (!call(func_880227b8, kLastReturn)) return in_turn();
  }
  return pop_frame_and_return(48, kNumberFrame);
}
VT_ENTRY(8802235c, number_draw)

namespace {

// An entry that fixes the field: `Positions` positions, the last `Shown` always drawn; ra, t7 and
// s0 kept on a 16-byte frame.
template <u32 Entry, u32 Positions, u32 Shown>
struct NumberField final : kit::Routine<Entry, Entry + 48> {
  using kit::Routine<Entry, Entry + 48>::Routine;
  VT_INLINE kit::Exit run() {
    this->push_frame(16, {ra, t7, s0});
    this->set(t7, Positions);
    this->set(s0, Shown);
    this->charge(3);
    if (!this->call(func_8802235c, Entry + 28)) return this->in_turn();
    return this->pop_frame_and_return(16, {ra, t7, s0});
  }
};

using NumberTwoDigits = NumberField<0x8802229c, 2, 2>;
using NumberTwoPositions = NumberField<0x880222cc, 2, 1>;
using NumberThreePositions = NumberField<0x880222fc, 3, 1>;
using NumberTenPositions = NumberField<0x8802232c, 10, 6>;

}  // namespace

VT_ENTRY(8802229c, NumberTwoDigits)
VT_ENTRY(880222cc, NumberTwoPositions)
VT_ENTRY(880222fc, NumberThreePositions)
VT_ENTRY(8802232c, NumberTenPositions)

// The frame count a2 as seconds (x + 60), the separator (x + 83) and hundredths (x + 92), in
// style 1; ra and v1 kept on an 8-byte frame.
VT_ROUTINE(time_draw, 0x8802220c, 0x8802229c) {
  set(a1, 1);
  ram32(kImageStyle, 1);
  set(at, 60);
  div(a2, at);
  push_frame(8, {ra, v1});
  set(v1, r(v1) + 60);
  mfhi(a1);
  mflo(a2);
  charge(10);
  if (!call(func_880222cc, 0x88022240)) return in_turn();

  set(a3, 1);
  ram32(kImageStyle, 1);
  set(v1, r(v1) + 23);
  set(a2, kSeparatorImage);
  charge(6);
  if (!call(func_880227b8, 0x88022258)) return in_turn();

  set(a3, 10);
  mult(a1, a3);
  mflo(a1);
  set(v1, r(v1) + 9);
  set(at, 6);
  div(a1, at);
  mflo(a1);
  move(a2, a1);
  charge(12);
  if (!call(func_8802229c, 0x88022288)) return in_turn();

  charge(1);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(8802220c, time_draw)

}  // namespace vt::gen
