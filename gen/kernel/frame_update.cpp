// The per-frame update, the last call of every logic step of a fight: scene colours and scene
// sprites, the object drawing, the fighters' shadows, the two indicators, the pulse countdown,
// the per-fight counters with a data-cache flush (drawn frames only), the sound block timer and
// the frame counter. The drawing routines it calls skip their drawing themselves while
// display_flag is set (the catch-up step of a short frame).
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kSceneColourBlock = 74;

}  // namespace

VT_ROUTINE(per_frame_update, 0x88001434, 0x8800153c) {
  set(sp, r(sp) - 8);
  store32(r(sp) + 4, r(v1), 0x88001438);
  store32(r(sp) + 0, r(ra));
  charge(3);

  // The scene's colours and its event sprites.
  charge(4);
  if (ram8(kSceneFlag) != 0) {
    set(gp, kSceneColourBlock);
    charge(2);
    if (!call(func_88001ffc, 0x88001458)) return in_turn();
    charge(2);
    if (!call(func_8800c33c, 0x88001460)) return in_turn();
  }
  charge(2);
  if (!call(func_8800b63c, 0x88001468)) return in_turn();

  // Shadows of the two fighters, each with its horizontal reference.
  set(fp, kObjectRecords);
  set(a1, 0x05480000);
  set(a2, 4);
  set(gp, ram8(kObjectRecords + kRecEffectCount));
  charge(6);
  if (!call(func_8800b33c, 0x88001480)) return in_turn();
  set(fp, kObjectRecord1);
  set(a1, 0x0ec80000);
  set(a2, 4);
  set(gp, ram8(kObjectRecord1 + kRecEffectCount));
  charge(5);
  if (!call(func_8800b35c, 0x88001494)) return in_turn();

  // The two indicators at x 25.0 and 177.0, then the pulse countdown.
  set(v1, kBarFlashRecords);
  set(s7, 6400);
  charge(4);
  if (!call(func_8800b918, 0x880014a4)) return in_turn();
  set(v1, kBarFlashRecords + 2);
  set(s7, 0xb100);
  charge(5);
  if (!call(func_8800b918, 0x880014b8)) return in_turn();
  charge(2);
  if (!call(func_8800d040, 0x880014c0)) return in_turn();

  // Drawn frames only: the per-fight counters, then the data-cache flush.
  charge(4);
  if (ram8(kDisplayFlag) == 0) {
    charge(2);
    if (!call(func_8800c16c, 0x880014d8)) return in_turn();
    charge(2);
    if (!call(func_880125d4, 0x880014e0)) return in_turn();
  }

  // Sound block timer, then the frame counter.
  const u8 timer = ram8(kSoundBlockTimer);
  charge(4);
  if (timer != 0) {
    ram8(kSoundBlockTimer, static_cast<u8>(timer - 1));
    charge(1);
  }
  set(ra, load32(r(sp) + 0, 0x880014f4));
  set(v1, load32(r(sp) + 4));
  set(v0, ram32(kFrameCounter) + 1);
  ram32(kFrameCounter, r(v0));
  set(sp, r(sp) + 8);
  charge(9);
  return ret();
}
VT_ENTRY(88001434, per_frame_update)

}  // namespace vt::gen
