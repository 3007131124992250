// Game mode 5's sprite layers over its background: the animated sprite entries (an image and an
// overlay drawn in mode 96, moving left and resting between their animations), the panorama
// layers handed to the 3D scene's panorama routine, and the scene objects with the mode's own
// projection. Each is switched on by a field of the mode's background record at fp.
#include "gen/display/banks.h"
#include "gen/guest.h"
#include "gen/renderer/full_screen.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

using display::bank_image;

constexpr u32 kPhases = 48;

constexpr Reg kOuterFrame[] = {ra};
constexpr Reg kEntryFrame[] = {ra, v1, a1, a2, a3, fp};
constexpr Reg kDrawFrame[] = {ra, a3, t1, t3, s7, t8};
constexpr Reg kPanoramaFrame[] = {ra, v1, a2, a3, fp};
constexpr Reg kObjectFrame[] = {ra, fp};
constexpr Reg kCountFrame[] = {ra, a3};

// The start of a layer: ra on the guest stack; false when the record's switch is 0.
bool switched_on(kit::Cpu& cpu, u32 pc, u32 offset) {
  cpu.push_frame(8, kOuterFrame, pc);
  cpu.charge(3);
  return cpu.load_s16(cpu.r(fp) + offset, pc + 4) != 0;
}

}  // namespace

// ---- Sprite entries -----------------------------------------------------------------------

// Every entry of mode5_sprite_list whose delay is 0 is drawn and its phase advanced; at the end
// of its phases it rests for its pause less one frame.
VT_ROUTINE(mode5_sprite_entries, 0x8800cb38, 0x8800cbdc) {
  if (!switched_on(*this, 0x8800cb3c, kMode5SpriteEntries)) return pop_frame_and_return(8, kOuterFrame, 0x8800cbd0);
  set(gp, ram32(kMode5EntryColours));
  charge(4);
  if (!call(func_8801905c, 0x8800cb5c)) return in_turn();
  set(a1, kMode5SpriteList + 4);
  set(a2, ram32(kMode5SpriteList));
  charge(4);
  for (;;) {
    set(a3, load32(r(a1), 0x8800cb6c));
    s32 delay = load_s16(r(a3) + kMode5SpriteDelay, 0x8800cb70);
    charge(4);
    if (delay == 0) {
      charge(2);
      if (!call(func_8800cbdc, 0x8800cb80)) return in_turn();
      const u32 entry = r(a3);
      const s32 phase = load_s16(entry + kMode5SpritePhase, 0x8800cb80) + ram8(kDisplayFlag) + 1;
      charge(15);
      if (phase < static_cast<s32>(kPhases)) {
        store16(entry + kMode5SpritePhase, static_cast<u16>(phase), 0x8800cb98);
        delay = 1;
      } else {
        store16(entry + kMode5SpritePhase, 0, 0x8800cb98);
        delay = load_s16(entry + kMode5SpritePause, 0x8800cba4);
        charge(1);
      }
    }
    store16(r(a3) + kMode5SpriteDelay, static_cast<u16>(delay - 1), 0x8800cbb4);
    set(a2, r(a2) - 1);
    set(a1, r(a1) + 4);
    charge(5);
    flush();
    if (r64(a2) == 0) break;
    check(0x8800cbc4);
  }
  return pop_frame_and_return(8, kOuterFrame, 0x8800cbd0);
}
VT_ENTRY(8800cb38, mode5_sprite_entries)

// The entry at a3: image phase/2 of the entries' bank at its x (moved left by its speed, wrapped
// into 0..1279 quarter pixels) and y, then the overlay image of its phase at the same place in
// mode 96.
VT_ROUTINE(mode5_sprite_draw, 0x8800cbdc, 0x8800cd14) {
  push_frame(24, kEntryFrame, 0x8800cbe0);
  const u32 entry = r(a3);
  const u32 p = static_cast<u32>(load_s16(entry + kMode5SpritePhase, 0x8800cbf8) >> 1);
  set(v1, bank_image(*this, load32(kMode5EntryImages, 0x8800cc00), p, 0x8800cc08));
  s32 x = load_s16(entry + kMode5SpriteX, 0x8800cc14) - load_s16(entry + kMode5SpriteSpeed, 0x8800cc18);
  u32 cost = 42 - 14;  // besides the two frames' stores
  if (x < 0) {
    x += 1280;
    cost += 1;
  }
  store16(entry + kMode5SpriteX, static_cast<u16>(x), 0x8800cc28);
  set(s7, (static_cast<u32>(x) << 6) & 0xffffff00);
  set(t8, static_cast<u32>(load_s16(entry + kMode5SpriteY, 0x8800cc34)) << 8);
  set(t1, static_cast<u32>(load_s16(entry + kMode5SpriteScale, 0x8800cc3c)));
  move(t3, t1);
  renderer::full_screen_sprite(*this, 0);
  charge(cost);
  push_frame(24, kDrawFrame, 0x8800cc6c);
  if (!call(func_880107a8, 0x8800cc88)) return in_turn();

  set(a3, load32(r(sp) + 4, 0x8800cc88));
  ram16(kRenderParamBytes, 2);
  const u32 phase = static_cast<u32>(load_s16(r(a3) + kMode5SpritePhase, 0x8800cc94));
  set(v1, bank_image(*this, load32(kMode5EntryOverlays, 0x8800cc98), phase, 0x8800cca4));
  pop_frame(24, kDrawFrame, 0x8800ccb0);
  renderer::full_screen_sprite(*this, 96);
  charge(23);
  if (!call(func_880107a8, 0x8800ccf4)) return in_turn();
  return pop_frame_and_return(24, kEntryFrame, 0x8800ccf4);
}
VT_ENTRY(8800cbdc, mode5_sprite_draw)

// ---- Panoramas ----------------------------------------------------------------------------

// Each layer of mode5_panorama_list through the 3D scene's panorama routine, with v0 = v1.
VT_ROUTINE(mode5_panoramas, 0x8800cac0, 0x8800cb38) {
  if (!switched_on(*this, 0x8800cac4, kMode5Panoramas)) return pop_frame_and_return(8, kOuterFrame, 0x8800cb28);
  set(a2, kMode5PanoramaList + 4);
  set(a3, ram32(kMode5PanoramaList));
  charge(4);
  for (;;) {
    push_frame(24, kPanoramaFrame, 0x8800cae4);
    set(a1, load32(r(a2), 0x8800caf8));
    move(v0, v1);
    charge(3);
    if (!call(func_8801662c, 0x8800cb04)) return in_turn();
    pop_frame(24, kPanoramaFrame, 0x8800cb04);
    set(a3, r(a3) - 1);
    set(a2, r(a2) + 4);
    charge(3);
    flush();
    if (r64(a3) == 0) break;
    check(0x8800cb20);
  }
  return pop_frame_and_return(8, kOuterFrame, 0x8800cb28);
}
VT_ENTRY(8800cac0, mode5_panoramas)

// ---- Scene objects ------------------------------------------------------------------------

// The sprite objects updated (twice on frames display_flag marks), projected and drawn; the
// point count word comes back as it was.
VT_ROUTINE(mode5_scene_objects, 0x8800ca04, 0x8800cac0) {
  push_frame(8, kObjectFrame, 0x8800ca08);
  charge(3);
  if (load_s16(r(fp) + kMode5SceneObjects, 0x8800ca10) == 0) return pop_frame_and_return(8, kObjectFrame, 0x8800caac);
  set(a2, kFrameScaleBlock);
  set(a3, ram32(kPointCount));
  charge(4);
  push_frame(8, kCountFrame, 0x8800ca2c);
  if (!call(func_880194e0, 0x8800ca38)) return in_turn();
  charge(3);
  if (ram8(kDisplayFlag) != 0) {
    charge(2);
    if (!call(func_880194e0, 0x8800ca50)) return in_turn();
  }
  set(a0, kSpriteVertexSource);
  set(a1, kSpriteVertexResult);
  set(a2, kFrameScaleBlock);
  // The key-point list's count when kMode5SceneObjects is 1, the launch list's otherwise: the opposite
  // of the lists the set-up chooses from the same field.
  const bool keys = load_s16(r(fp) + kMode5SceneObjects, 0x8800ca64) == 1;
  set(a3, keys ? ram32(kSpriteObjectListKeys) : ram32(kSpriteObjectListLaunch));
  set(a3, r(a3) * 2);
  ram32(kPointCount, r(a3));
  charge(14);
  if (!call(func_88019f44, 0x8800ca90)) return in_turn();
  set(a3, load32(r(sp) + 4, 0x8800ca90));
  set(ra, load32(r(sp)));
  set(sp, r(sp) + 8);
  ram32(kPointCount, r(a3));
  charge(6);
  if (!call(func_88019150, 0x8800caac)) return in_turn();
  return pop_frame_and_return(8, kObjectFrame, 0x8800caac);
}
VT_ENTRY(8800ca04, mode5_scene_objects)

}  // namespace vt::gen
