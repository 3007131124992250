// The scene driver: the scene initialisation (sub-initialisers, cleared state, view block start,
// the camera start of this fight), the scene frame (camera, view angles, view transform and the
// drawing passes in their fixed order, the white-flash frame and the ring-out trigger), the
// scene description reader, the backdrop layer reset and the texture phase step.
#include <utility>

#include "gen/guest.h"
#include "gen/scene/frame.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kTurn = 0x6487e;      // one turn in 16.16 radians
constexpr u32 kHalfTurn = 0x3243f;  // half a turn

// An angle sum brought into one turn: 0 or below gains a turn, then more while negative; above
// 0 loses turns while a turn or more. The result lies in 0..kTurn inclusive.
u32 wrap_angle(kit::Cpu& cpu, u32 x, u32 add_edge, u32 sub_edge) {
  cpu.charge(2);
  if (static_cast<s32>(x) <= 0) {
    x += kTurn;
    cpu.charge(3);
    while (static_cast<s32>(x) < 0) {
      x += kTurn;
      cpu.charge(3);
      cpu.flush();
      cpu.check(add_edge);
    }
    return x;
  }
  while (x >= kTurn) {
    x -= kTurn;
    cpu.charge(3);
    cpu.flush();
    cpu.check(sub_edge);
  }
  cpu.charge(1);
  return x;
}

}  // namespace

// ---- Scene initialisation -----------------------------------------------------------------

VT_ROUTINE(scene_init, 0x88013d90, 0x88013f90) {
  push_frame(8, {ra}, 0x88013d94);
  struct Sub {
    GuestFn fn;
    u32 back;
  };
  static constexpr Sub kSubs[] = {
      {func_88016860, 0x88013da0}, {func_88015bb4, 0x88013da8}, {func_88018320, 0x88013db0},
      {func_880185c4, 0x88013db8}, {func_88017abc, 0x88013dc0}, {func_88015ee8, 0x88013dc8},
      {func_88019c3c, 0x88013dd0}, {func_88013f90, 0x88013dd8},
  };
  for (const Sub& sub : kSubs) {
    charge(2);
    if (!call(sub.fn, sub.back)) return in_turn();
  }

  // The cleared state, in the order of the guest's stores.
  ram32(kCameraPathYaw, 0);
  ram32(kCameraPathPitch, 0);
  ram32(kCameraYaw, 0);
  ram32(kCameraPitch, 0);
  ram32(kCameraPathState, 0);
  ram32(kCameraHeadingFlip, 0);
  ram32(kCameraHeading, 0);
  ram32(kCameraYawRate, 0);
  ram32(kScreenFlashCounter, 0);
  ram8(kRingOutPictureMode, 0);
  ram8(kRepeatDrawFlag, 0);
  ram8(kRingOutSoundDone, 0);
  ram16(kRingOutFighterY, 0);
  ram16(kRingOutScroll, static_cast<u16>(-1200));
  ram8(kRingOutPicturesLoaded, 0);
  ram16(kRingOutLandingCount, 0);
  ram8(kRingOutShakeCount, 0);
  ram16(kOverlayAnimCounter, 0);
  charge(36);

  // The view block's start values.
  ram32(kFrameScaleBlock + 12, 0x8d9a0);
  ram32(kFrameScaleBlock + 16, 0);
  ram32(kFrameScaleBlock + 24, 0);
  ram32(kFrameScaleBlock + 20, 30000);
  charge(10);

  // The camera start: by the rotation counter while the scene's option word is positive.
  set(v1, ram32(kSceneOptionPtr));
  charge(2);
  set(v1, load32(r(v1), 0x88013e9c));
  charge(3);
  if (s(v1) < 1) {
    ram32(kCameraPathYaw, kHalfTurn);
    charge(3);
    return pop_frame_and_return(8, {ra}, 0x88013f80);
  }
  const s32 count = ram_s16(kCameraPathRotation);
  const s32 next = count < 5 ? count + 1 : 0;
  set(a0, static_cast<u32>(next));
  ram16(kCameraPathRotation, static_cast<u16>(next));
  charge(8);
  u32 path = 0;
  switch (next) {
    case 0:
    case 2:
    case 4:
      path = 3;
      break;
    case 1:
      path = 2;
      break;
    case 3:
      ram32(kCameraPathYaw, kHalfTurn);
      ram32(kCameraPitch, static_cast<u32>(-70000));
      charge(6);
      break;
    case 5:
      ram32(kCameraPathYaw, kHalfTurn);
      charge(3);
      break;
    default:
      break;
  }
  charge(2 * 6);
  if (path != 0) {
    set(v1, path);
    charge(3);
    if (!call(func_880177b8, 0x88013f70)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x88013f80);
}
VT_ENTRY(88013d90, scene_init)

// ---- Scene frame --------------------------------------------------------------------------

VT_ROUTINE(scene_frame, 0x88014138, 0x8801445c) {
  set(v0, ram8(kRingOutPictureMode));
  push_frame(8, {ra}, 0x88014144);
  charge(3);
  if (r(v0) == 0) {
    charge(2);
    if (!call(func_880168a0, 0x88014158)) return in_turn();
    charge(2);
    if (!call(func_88015eb8, 0x88014160)) return in_turn();
  }
  ram32(kSceneSpritesFlag, 0);
  ram32(kSavedPointCountWord, ram32(kFrameScaleBlock + 0x30));
  ram32(kFrameScaleBlock + 0x30, ram32(kSpriteVertexBase));
  charge(9);

  const u32 yaw = ram32(kCameraYaw) + ram32(kCameraPathYaw);
  ram32(kPanoramaAngle, yaw);
  charge(6);
  ram32(kFrameScaleBlock + 16, wrap_angle(*this, yaw, 0x88014198, 0x880141b0));
  const u32 pitch = ram32(kCameraPitch) + ram32(kCameraPathPitch);
  ram32(kViewPitch, pitch);
  charge(6);
  ram32(kFrameScaleBlock + 20, wrap_angle(*this, pitch, 0x880141dc, 0x880141f4));
  ram32(kViewPositionCopy + 0, ram32(kFrameScaleBlock + 0));
  ram32(kViewPositionCopy + 4, ram32(kFrameScaleBlock + 4));
  ram32(kViewPositionCopy + 8, ram32(kFrameScaleBlock + 8));
  charge(9);

  charge(2);
  if (ram8(kRingOutPictureMode) == 0) {
    charge(3);
    set(v0, ram32(kDrawPage));
    if (!call(func_8801882c, 0x88014234)) return in_turn();
    charge(3);
    set(v0, ram32(kDrawPage));
    if (!call(func_880162c8, 0x88014240)) return in_turn();
    charge(2);
    if (!call(func_88017fbc, 0x88014248)) return in_turn();
    charge(2);
    if (!call(func_880194e0, 0x88014250)) return in_turn();
    charge(3);
    if (ram8(kDisplayFlag) != 0) {
      charge(2);
      if (!call(func_880194e0, 0x88014264)) return in_turn();
    }
    set(a0, ram32(kVertexSourcePointer));
    set(a1, ram32(kVertexArrayPointer));
    set(a2, kFrameScaleBlock);
    charge(7);
    if (!call(func_88019f44, 0x88014284)) return in_turn();
  }

  // The ring-out trigger: the second fighter's byte, tested last, wins.
  const s32 level = ram_s32(kRingOutLevel);
  const u32 first = static_cast<u32>(ram_s8(kCameraFocusBytes + 2));
  charge(6);
  if (first != 0) {
    charge(3);
    if (level >= ram_s32(kTrackedY1)) {
      ram8(kRingOutPictureMode, static_cast<u8>(first));
      charge(2);
    }
  }
  const u32 second = static_cast<u32>(ram_s8(kCameraFocusBytes + 3));
  charge(3);
  if (second != 0) {
    charge(3);
    if (level >= ram_s32(kTrackedY2)) {
      ram8(kRingOutPictureMode, static_cast<u8>(second));
      charge(2);
    }
  }

  charge(3);
  if (ram8(kRingOutPictureMode) != 0) {
    charge(2);
    if (!call(func_8801457c, 0x88014300)) return in_turn();
  } else if (ram8(kFlashSuppress) == 0 && ram32(kScreenFlashCounter) == 10) {
    charge(8);
    if (!call(func_88018948, 0x88014324)) return in_turn();
    charge(2);
    if (!call(func_880017e4, 0x8801432c)) return in_turn();
  } else {
    charge(8);
    if (!call(func_8801445c, 0x88014350)) return in_turn();
    charge(2);
    if (!call(func_880148c4, 0x88014358)) return in_turn();
    charge(5);
    if (ram8(kCameraFocusBytes + 2) != 0 || ram8(kCameraFocusBytes + 3) != 0) {
      charge(2);
      if (!call(func_880144a0, 0x88014380)) return in_turn();
      set(gp, ram8(kArenaOutIndex));
      set(t1, 0);
      set(t8, 240);
      charge(6);
      if (!call(func_88001e78, 0x880143a0)) return in_turn();
    }
    charge(2);
    if (!call(func_880160cc, 0x880143b0)) return in_turn();
    charge(4);
    if (ram32(kScreenFlashCounter) != 10) {
      charge(2);
      if (!call(func_88018994, 0x880143c8)) return in_turn();
      charge(2);
      if (!call(func_88018a64, 0x880143d0)) return in_turn();
    }
  }
  ram32(kFrameScaleBlock + 0x30, ram32(kSavedPointCountWord));
  charge(4);
  return pop_frame_and_return(8, {ra}, 0x8801444c);
}
VT_ENTRY(88014138, scene_frame)

// ---- Scene description reader -------------------------------------------------------------

namespace {

// A copy loop of the reader: `count` words from `src` to `dst`, six instructions a word, the
// load at `pc`, the back-edge branch at `pc` + 16 and the store in its delay slot. It runs at
// least once, as the guest's loop does, unless `count` is 0, which copies nothing.
void copy_words(kit::Cpu& cpu, u32 src, u32 dst, u32 count, u32 pc) {
  for (u32 i = 0; i < count; ++i) {
    const u32 word = cpu.load32(src + 4 * i, pc);
    cpu.store32(dst + 4 * i, word, pc + 20);
    cpu.charge(6);
    if (i + 1 < count) {
      cpu.flush();
      cpu.check(pc + 16);
    }
  }
}

}  // namespace

// The scene's SceneDescription, whose address is the word scene_pointers +8, into scene_state.
VT_ROUTINE(description_reader, 0x88015bb4, 0x88015eb8) {
  // The 120-byte frame: v1 first, then ra, v0 and a0 to fp in their order.
  addiu(sp, sp, -120);
  sw(v1, 8, sp, 0x88015bb8);
  const u32 d = ram32(kScenePointers + 8);
  set(v1, d);
  sw(ra, 0, sp, 0x88015bc4);
  sw(v0, 4, sp, 0x88015bc8);
  scene::keep_registers(*this, std::span(scene::kFrameOrder).subspan(3), 0x88015bcc);

  // The scene models: their count, root nodes and n + 1 bounds.
  const u32 n_at = load32(d + 0, 0x88015c38);
  const u32 n = load32(n_at, 0x88015c3c);
  ram32(kSceneModelCount, n);
  const u32 models = load32(d + 4, 0x88015c48);
  charge(41);
  copy_words(*this, models, kSceneModelTable, n, 0x88015c58);
  const u32 bounds = load32(d + 8, 0x88015c70);
  charge(4);
  copy_words(*this, bounds, kSceneModelBounds, n + 1, 0x88015c80);

  // The further models, copied only when there are some.
  const u32 m_at = load32(d + 12, 0x88015c98);
  const u32 m = load32(m_at, 0x88015c9c);
  ram32(kExtraModelCount, m);
  charge(5);
  if (m != 0) {
    const u32 extra = load32(d + 16, 0x88015cac);
    charge(4);
    copy_words(*this, extra, kExtraModelTable, m, 0x88015cbc);
  }

  // The single words.
  u32 pc = 0x88015cd4;
  auto word = [&](u32 offset) { return load32(d + offset, std::exchange(pc, pc + 4)); };
  auto through = [&](u32 offset) {
    const u32 address = word(offset);
    return load32(address, std::exchange(pc, pc + 4));
  };
  ram32(kSpriteInnerHeight, through(20));
  ram32(kSpriteBaseHeight, through(24));
  ram32(kSpriteVertexBase, through(28));
  ram32(kVertexSourcePointer, word(32));
  ram32(kSceneCornerOffsetF, through(36));
  ram32(kSpriteInnerHalfSize, through(40));
  ram32(kVertexArrayPointer, word(44));
  ram32(kModelSetupFlagPtr, d + 48);
  ram32(kSceneOptionPtr, word(52));
  const u32 counter = ram8(kShellCounterWord);
  ram32(kSpriteObjectMode, 0);
  charge(38);
  pc = 0x88015d70;
  if (counter == 0) {
    ram32(kSpriteObjectMode, word(56));
    charge(3);
  }
  pc = 0x88015d7c;
  ram32(kSceneryUpdateList, word(60));
  ram32(kPanoramaList, word(64));
  const u32 index = word(68);
  ram32(kSceneSetupIndex, index);
  set(t0, index);
  set(t1, 40);
  mult(t0, t1);
  const u32 entry = kSceneSetupTable + static_cast<u32>(lo_value());

  // The chosen set-up entry, its fields spread over the scene state.
  pc = 0x88015da0;
  auto field = [&](u32 offset) { return load32(entry + offset, std::exchange(pc, pc + 8)); };
  ram32(kRepeatCount, field(0));
  ram32(kRepeatStep, field(4));
  ram32(kRingOutLevel, field(8));
  ram16(kRingOutFighterLimit, static_cast<u16>(field(12)));
  ram16(kRingOutFighterMode, static_cast<u16>(field(16)));
  ram16(kOverlayAnimY, static_cast<u16>(field(20)));
  ram16(kOverlayAnimShift, static_cast<u16>(field(24)));
  ram32(kRingOutFirstSector, field(28));
  ram32(kRingOutSectorCount, field(32));
  ram32(kRingOutSound, field(36));
  const u32 list_word = load32(d + 72, 0x88015df8);

  // The registers back from the frame: ra, v0 and a0 to gp; v1 just before the last store, then
  // sp and fp, fp from the frame of the reloaded sp.
  const std::span<const Reg> order(scene::kFrameOrder);
  scene::reload_registers(*this, order.first(2), 0x88015e00);
  scene::reload_registers(*this, order.subspan(3, 25), 0x88015e08);
  lw(v1, 8, sp, 0x88015e68);
  set(at, 0x88020000);
  ram32(kSpriteListPointer, list_word);
  lw(sp, 112, sp, 0x88015e74);
  lw(fp, 116, sp, 0x88015e78);
  addiu(sp, sp, 120);
  charge(80);
  return ret();
}
VT_ENTRY(88015bb4, description_reader)

// ---- Backdrop layer state -----------------------------------------------------------------

// Texture phase step: +2 a frame, +4 while display_flag is set, within 0..127.
VT_ROUTINE(texture_phase_step, 0x88015eb8, 0x88015ee8) {
  set(at, 0x88090000);
  set(a1, ram8(kDisplayFlag));
  set(a2, r(a1) != 0 ? 4 : 2);
  set(a0, (ram32(kTexturePhase) + r(a2)) & 0x7f);
  ram32(kTexturePhase, r(a0));
  charge(11);
  return ret();
}
VT_ENTRY(88015eb8, texture_phase_step)

// Backdrop reset: the reference heights, the camera side byte, then the words from the sprite
// object enable word up to the camera side word.
VT_ROUTINE(backdrop_reset, 0x88016860, 0x880168a0) {
  ram32(kSpriteInnerHeight, 0);
  ram32(kSpriteBaseHeight, 0);
  ram8(kCameraSideFlag, 0);
  set(at, 0);
  set(v1, kSpriteObjectMode + 4);
  set(a0, kCameraSideFlag + 4);
  charge(10);
  for (;;) {
    store32(r(v1) - 4, 0, 0x8801688c);
    slt(at, v1, a0);
    charge(4);
    if (r(at) == 0) break;
    set(v1, r(v1) + 4);
    flush();
    check(0x88016890);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88016860, backdrop_reset)

}  // namespace vt::gen
