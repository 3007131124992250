// Fight displays around the fighters: the scene banner that grows in and shrinks away, the bar
// flashes at the left ends of the energy bars, and the comparison of the fighters that settles a
// round whose time has run out.
#include "gen/display/banks.h"
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

using display::bank_of_chain;

constexpr u32 kFullEnergy = 30720;
constexpr Reg kBannerFrame[] = {ra, v0, v1, s7, t8, t1};
constexpr Reg kComparisonFrame[] = {ra, gp, fp, a2};

}  // namespace

// ---- Bar flash ----------------------------------------------------------------------------

// The flash of the record at v1: it grows by 16 for 8 frames, then shrinks by 4 and is cleared at
// 0; drawn stretched at x = s7 in mode 96.
VT_ROUTINE(bar_flash, 0x8800b918, 0x8800b99c) {
  const u32 record = r(v1);
  s32 value = load8(record + kBarFlashValue, 0x8800b918);
  charge(3);
  if (value == 0) return tail(func_8800b910);
  const u32 count = load8(record + kBarFlashCount);
  charge(3);
  if (count < 8) {
    value += 16;
    charge(2);
  } else {
    value -= 4;
    charge(3);
    if (value <= 0) {
      store16(record + kBarFlashValue, 0);  // the count too
      charge(1);
      return tail(func_8800b910);
    }
  }
  store16(record + kBarFlashValue, static_cast<u16>(value));  // a halfword: the count's byte follows
  store8(record + kBarFlashCount, static_cast<u8>(count + 1));
  charge(5);
  if (ram8(kDisplayFlag) != 0) return tail(func_8800b910);

  ram16(kRenderParamBytes, 13);
  set(s6, 96);
  set(t1, static_cast<u32>(value));
  set(t3, static_cast<u32>(value) * 16);
  set(t8, 1792);
  set(v1, ram32(kSpriteBankWordB));
  set(v0, 0);
  set(a0, load32(r(v1) + 8, 0x8800b974));
  set(v1, r(v1) + r(a0));
  set(t4, 2);
  charge(14);
  return tail(func_8800d014);
}
VT_ENTRY(8800b918, bar_flash)

// ---- Scene banner -------------------------------------------------------------------------

// The banner while scene_flag counts down: its sound at 80, then the image growing to full size
// and, from 16 on, shrinking towards the top.
VT_ROUTINE(scene_banner, 0x8800c33c, 0x8800c470) {
  const s32 n = ram_s8(kSceneFlag) - 1;
  ram8(kSceneFlag, static_cast<u8>(n));
  charge(6);
  if (n == 80) {
    u32 sound = 1360;
    charge(4);
    if (ram8(kGameModeDrawn) != 9) {
      sound = ram8(kSceneFlagHold) != 0 ? 1386 : 1388;
      charge(4);
    }
    set(a0, sound);
    move(s7, ra);
    charge(2);
    if (!call(func_88003e08, 0x8800c394)) return in_turn();
    move(ra, s7);
    charge(1);
  }
  charge(3);
  if (ram8(kDisplayFlag) != 0) return tail(func_8800c334);

  s32 scale = (111 - n) * 160;
  if (scale > 4096) scale = 4096;
  s32 y = 0x5400;
  const u32 frame = n < 18 ? 17 : 20;
  charge(12);
  if (n < 17) {
    scale = n * 256;
    y = n * 1344;
    charge(4);
  }
  // Around the image: ra, v0, v1, s7, t8, t1 on the stack, the stores and loads each at the pc of
  // the first.
  at_pc(0x8800c3e0);
  push_frame(24, kBannerFrame);
  set(v1, bank_of_chain(*this, kSpriteBankWordB, 3, 0x8800c3e0));
  set(t1, static_cast<u32>(scale));
  set(t3, static_cast<u32>(scale));
  set(s6, 0);
  set(s7, 0xa000);
  set(t8, static_cast<u32>(y));
  set(v0, frame);
  charge(12);
  if (!call(func_8800b9e8, 0x8800c42c)) return in_turn();
  at_pc(0x8800c42c);
  return pop_frame_and_return(24, kBannerFrame);
}
VT_ENTRY(8800c33c, scene_banner)

// ---- Fighter comparison -------------------------------------------------------------------

// The fighter with less energy (30720 more while on the first bar) is selected; ties go by the
// computer-control flags, then by the scores, equal full fighters making a draw. Then its
// animation-table entry, the disk command 0xF9 and round event 1389.
VT_ROUTINE(compare_fighters, 0x8800bf04, 0x8800c020) {
  // ra and a0 on the stack; the frame's stores and the records' loads report the first store's pc.
  at_pc(0x8800bf08);
  push_frame(8, {ra, a0});
  set(gp, 1);
  set(fp, kObjectRecord1);
  set(s4, 1);
  charge(3);

  auto effective = [this](u32 record) {
    u32 e = load16(record + kRecVitality);
    charge(5);
    if (load8(record + kRecSecondBar) == 0) {
      e += kFullEnergy;
      charge(1);
    }
    return static_cast<s32>(e);
  };
  s32 e1 = effective(kObjectRecords);
  s32 e2 = effective(kObjectRecord1);
  charge(2);
  bool decide = true;
  if (e1 == e2) {
    charge(3);
    const bool computer1 = ram8(kPlayer1Drive) != 0;
    if (!computer1) charge(3);
    if (computer1) {
      decide = false;
    } else if (ram8(kPlayer2Drive) != 0) {
      set(gp, 0);
      set(fp, kObjectRecords);
      charge(2);
      decide = false;
    } else {
      e1 = load_s32(kObjectRecords + kRecScore);
      e2 = load_s32(kObjectRecord1 + kRecScore);
      charge(4);
      if (e1 == e2) {
        charge(3);
        if (load16(kObjectRecord1 + kRecVitality) == kFullEnergy) {
          set(s4, 2);
          charge(1);
          decide = false;
        }
      }
    }
  }
  if (decide) {
    charge(2);
    if (e1 < e2) {
      set(gp, 0);
      set(fp, kObjectRecords);
      charge(2);
    }
  }

  at_pc(0x8800bfb0);
  push_frame(16, kComparisonFrame);
  ram8(kFightResultKind, static_cast<u8>(r(s4)));
  move(s4, fp);
  set(a2, kAnimationEntryTable);
  charge(6);
  if (!call(func_8800d8f0, 0x8800bfdc)) return in_turn();
  charge(2);
  if (!call(func_8802d90c, 0x8800bfe4)) return in_turn();
  at_pc(0x8800bfe4);
  pop_frame(16, kComparisonFrame);
  set(a0, 1389);
  charge(2);
  if (!call(func_88006f5c, 0x8800c004)) return in_turn();
  at_pc(0x8800c004);
  return pop_frame_and_return(8, {ra, a0});
}
VT_ENTRY(8800bf04, compare_fighters)

}  // namespace vt::gen
