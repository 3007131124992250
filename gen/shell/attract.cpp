// The attract sequence step: the picture-stream player advanced, and when its item ends the
// next commands of the attract list run until an item starts; then the saved-screen blend of a
// replay's first frames and the counter line.
#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr s32 kCommandScreenClear = -1;
constexpr s32 kCommandSound = -2;
constexpr s32 kCommandModeHandler = -3;
constexpr s32 kCommandDemoFight = -4;
constexpr s32 kCommandLowerClear = -5;
constexpr s32 kCommandFadeOn = -6;
constexpr s32 kCommandVolume = -7;
constexpr s32 kCommandSelectionItem = -8;
constexpr s32 kCommandRandomItem = -9;

}  // namespace

// One frame of the attract sequence.
VT_ROUTINE(attract_step, 0x88023850, 0x88023b48) {
  push_frame(8, {ra});
  const s32 start = ram_s16(kStepListPosition);
  ram8(kImageShadowDark, 1);
  ram8(kSequenceOverlayMode, load8(kAttractPositionBytes + static_cast<u32>(start), 0x88023868));
  charge(9);
  if (!call(func_88028cc4, 0x88023880)) return in_turn();
  charge(1);
  if (r64(v0) != 0) {
    // The next commands until one names an item.
    s32 item = 0;
    for (bool found = false; !found;) {
      const u32 list = ram8(kAttractListSelect) != 0 ? kAttractList1 : kAttractList0;
      s32 position = ram_s16(kStepListPosition) + 1;
      const s32 count = load_s16(list - 2, 0x880238a4);
      charge(9);
      if (position >= count) {
        ram8(kAttractListWrapped, 1);
        ram8(kStepListWrapped, 1);
        position = 0;
        charge(4);
      }
      ram16(kStepListPosition, static_cast<u16>(position));
      const s32 command = load_s16(list + 2 * static_cast<u32>(position), 0x880238d0);
      set(v1, static_cast<u32>(command));
      charge(5);
      switch (command) {
        case kCommandScreenClear:
          charge(2);
          if (!call(func_8802c9b8, 0x88023910)) return in_turn();
          if (!call(func_88023b48, 0x88023918)) return in_turn();
          if (!call(func_88012614, 0x88023920)) return in_turn();
          if (!call(func_8802c8ec, 0x88023928)) return in_turn();
          if (!call(func_8802c9b8, 0x88023930)) return in_turn();
          if (!call(func_88023b48, 0x88023938)) return in_turn();
          if (!call(func_8802a1bc, 0x88023940)) return in_turn();
          if (!call(func_880125d4, 0x88023948)) return in_turn();
          break;
        case kCommandSound: {
          const s32 c = ram_s8(kAttractSoundCounter);
          const s32 next = c < 2 ? c + 1 : 0;
          ram8(kAttractSoundCounter, static_cast<u8>(next));
          item = 77 + next;
          found = true;
          charge(7);
          break;
        }
        case kCommandModeHandler:
          charge(2);
          if (!call(func_88024c48, 0x88023984)) return in_turn();
          if (!call(func_88026cf8, 0x8802398c)) return in_turn();
          if (!call(func_8802a1bc, 0x88023994)) return in_turn();
          break;
        case kCommandDemoFight:
          // Left with this routine's frame still on the guest stack.
          charge(2);
          return tail(func_8802ba30);
        case kCommandLowerClear:
          ram8(kLowerClearRequest, 1);
          item = 82;
          found = true;
          charge(5);
          break;
        case kCommandFadeOn:
          ram8(kVolumeRampEnable, 1);
          charge(4);
          break;
        case kCommandVolume: {
          const s32 next = ram_s16(kStepListPosition) + 1;
          ram16(kVolumeTarget, load16(list + 2 * static_cast<u32>(next), 0x880239e8));
          ram16(kStepListPosition, static_cast<u16>(next));
          charge(9);
          break;
        }
        case kCommandSelectionItem:
          item = load_s8(kSelectionItems + static_cast<u32>(ram_s16(kSelectionNumber)), 0x88023a10);
          found = true;
          charge(7);
          break;
        case kCommandRandomItem: {
          charge(1);
          if (!call(func_880259b0, 0x88023a38)) return in_turn();
          set(a0, r(t9) & 0xffff);
          set(a1, 10);
          divu(a0, a1);
          mfhi(a0);
          s32 d = s(a0);
          charge(6);
          if (d == ram_s16(kSelectionNumber)) {
            d = d + 1 == 10 ? 0 : d + 1;
            charge(4);
          }
          item = 87 + d;
          found = true;
          charge(4);
          break;
        }
        default:
          item = command;
          found = true;
          charge(1);
          break;
      }
      flush();
      if (!found) check(0x880238a0);
    }
    set(a0, static_cast<u32>(item));
    charge(1);
    if (!call(func_88029200, 0x88023aa4)) return in_turn();
  }

  // The saved screen blended in over a replay's first frames, in the frame index's mode.
  const s32 frame = ram_s16(kStepFrameIndex);
  charge(6);
  if (ram8(kSavedRestoreOff) == 0 && frame != 0 && frame < 3) {
    set(a0, static_cast<u32>(frame));
    charge(1);
    if (!call(func_880230fc, 0x88023ad4)) return in_turn();
  }

  // The counter line while there are credits, or service units with the adjustment on.
  charge(7);
  if (ram32(kCreditCount) != 0 || (ram32(kServiceAdjustSwitch) != 0 && ram32(kUnitsLeft) != 0)) {
    set(v1, 160);
    set(a0, 220);
    charge(2);
    if (!call(func_88023208, 0x88023b14)) return in_turn();
  }
  if (!call(func_880125d4, 0x88023b1c)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88023b1c);
}
VT_ENTRY(88023850, attract_step)

// The counter line at centre x v1, y a0: the label, then the count (at most 99) with its
// service decimal when the adjustment shows one.
VT_ROUTINE(counter_line, 0x88023208, 0x88023314) {
  push_frame(8, {ra, v1});
  const u32 x = r(v1);
  const u32 y = r(a0);
  set(a2, kCounterLineLabel);
  set(v1, x - 12);
  charge(4);
  if (!call(func_880224f4, 0x8802322c)) return in_turn();

  // The digits: the units alone below 10, else tens and units.
  u32 count = ram32(kCreditCount);
  if (count >= 100) count = 99;
  set(t0, count);
  set(t1, 10);
  divu(t0, t1);
  const u32 tens = static_cast<u32>(lo_value());
  const u32 units = static_cast<u32>(hi_value());
  charge(10);
  u32 at_byte = kCounterLineText;
  at_pc(0x88023260);
  if (tens != 0) {
    store8(at_byte++, static_cast<u8>('0' + tens));
    charge(2);
  }
  store8(at_byte++, static_cast<u8>('0' + units));
  store8(at_byte, 0);
  charge(5);

  // The decimal: units left times 10 over the divisor, when the option, the switch and the
  // divisor are all non-zero.
  charge(6);
  if (ram32(kNoticeSetting) != 0 && ram32(kServiceAdjustSwitch) != 0 && ram32(kServiceAdjustDivisor) != 0) {
    set(t0, ram32(kUnitsLeft) * 10);
    set(t1, ram32(kServiceAdjustDivisor));
    div(t0, t1);
    mflo(t2);
    charge(8);
    if (r64(t2) != 0) {
      store8(at_byte++, '.', 0x880232d0);
      store8(at_byte++, static_cast<u8>('0' + r(t2)));
      store8(at_byte, 0);
      charge(6);
    }
  }
  set(a2, kCounterLineText);
  set(v1, x + 26);
  set(a0, y + 1);
  charge(4);
  if (!call(func_8802254c, 0x88023304)) return in_turn();
  at_pc(0x88023304);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(88023208, counter_line)

}  // namespace vt::gen
