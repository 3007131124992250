#include "tests/synthetic/fight_objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <tuple>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/renderer.h"
#include "gen/vars/script.h"
#include "runtime/memory.h"
#include "tests/synthetic/anim_script.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/fighter_moves.h"
#include "tests/synthetic/pictures.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

// The fight's commands that these scripts use, at their numbers of the fight's command table.
constexpr u8 kCmdJump = 1, kCmdEnd = 2, kCmdSetByte = 3, kCmdAttack = 4, kCmdButtonMask = 7;

// The spawning and effect commands, at numbers the fighters' scripts leave free, and their
// handlers.
enum ObjectCommand : u8 {
  kCmdProjectile = 46,  // a type-19 record from its operands
  kCmdFollower = 47,    // a type-30 record at the fighter, sent along the fighters' direction
  kCmdAtOther = 48,     // a type-32 record at the other fighter
  kCmdSpark = 49,       // a hit spark
  kCmdCircling = 50,    // one more circling effect, at most five
  kCmdOtherByte = 51,   // a byte of the other fighter
  kCmdMark = 73,        // the proximity mark (fighter_moves.cpp's number for the same handler)
  kCmdWaitOwnEntry = 36,     // waits while the record's own animation-table entry streams
  kCmdWaitApproach = 37,     // waits while the record rises towards the other fighter
  kCmdJumpOnEmptyMeter = 38,  // jumps when the vitality is gone
  kCmdHoldLoop = 39,         // back to the pair before it while a projectile is owned and a button held
};
constexpr std::array<std::pair<ObjectCommand, u32>, 11> kCommandHandlers = {{
    {kCmdMark, 0x88006a24},
    {kCmdWaitOwnEntry, 0x88007c88},
    {kCmdWaitApproach, 0x88008130},
    {kCmdJumpOnEmptyMeter, 0x880077a0},
    {kCmdHoldLoop, 0x88007710},
    {kCmdProjectile, 0x88006d90},
    {kCmdFollower, 0x88007cdc},
    {kCmdAtOther, 0x88007ff8},
    {kCmdSpark, 0x88007bb4},
    {kCmdCircling, 0x88007854},
    {kCmdOtherByte, 0x88007610},
}};

// The handlers of the objects' types in fighter_state_table: a type-19 record is a projectile
// on its first frame (its set-up makes it type 18), type 30 follows its owner, type 32 only
// moves, kTypeScriptedObject plays its script until the script ends. Types 16 (the spark's
// burst) and 17 (its objects) are the fight's own. The record of type 20 that a hit makes when
// its descriptor gives it a push (+25) is set up as a script-driven one from the animation number
// it holds in +32: the set's descriptors have no push, but an attack still registered for a
// record that has been freed and taken again by another type is read with that type's table word,
// another table's words taken as descriptors. Its kind byte is 0 (the set leaves the kind table
// 0), animation 0 has no script, and the restart gives it the objects' default script.
constexpr u8 kTypeNewProjectile = 19;
constexpr u8 kTypeProjectile = 18;
constexpr u8 kTypeFollower = 30;
constexpr u8 kTypeMover = 32;
constexpr u8 kTypeHitObject = 20;
constexpr std::array<std::pair<u8, u32>, 6> kObjectHandlers = {{
    {kTypeNewProjectile, 0x880045bc},
    {kTypeProjectile, 0x8800464c},
    {kTypeFollower, 0x88004f14},
    {kTypeMover, 0x88004ffc},
    {kTypeScriptedObject, 0x88004574},
    {kTypeHitObject, 0x88004408},
}};

// The handlers that fighter_state_table gives the parade's types (fight_objects.h): the puffs
// that the fighter's timed spawner makes rise and stretch; the display objects choose a frame
// and a draw position (kRecOwner) and keep them; the sliding and held objects play their
// scripts.
constexpr std::array<std::pair<u8, u32>, 6> kParadeHandlers = {{
    {kTypeShown, 0x88004e8c},
    {kTypeColumn, 0x88004e94},
    {kTypeSweeping, 0x88004fd8},
    {kTypeSliding, 0x88004d90},
    {kTypePuff, 0x88004e54},
    {kTypeHeld, 0x88004e10},
}};

// The projection rule of the objects: projected, their images looked up by the character in +85
// (the fighters' directory), without a shadow.
constexpr u8 kByCharacter = 112;
// The spark's objects, which the fight's type-17 handler runs.
constexpr u8 kTypeSparkObject = 17;

// Animation numbers of animation_table: the spark's objects and the follower. The table lies
// high in the program's data, so the image (and the boot ROM's unpacking of it) reaches that far.
constexpr u8 kSparkAnimation = 1;
constexpr u8 kFollowerAnimation = 2;

// The spark: entry kSparkEntry of spark_entry_table, pattern 0 of the character's list.
constexpr u8 kSparkEntry = 1;
constexpr s16 kSparkSpeed = 256;
constexpr s16 kSparkRise = -1024;

// The fields that the bomb's script sets: its colour byte, class, gravity and fuse; and the
// projectile sub-kind that the lob gives it, fused and bouncing on the ground.
constexpr u32 kRecColourByte = kRecParticleColour;
constexpr u32 kRecFuse = kRecParent;
constexpr u8 kBombGravity = 48;
constexpr u8 kFused = 1;

// The entry of the character's animation list that the stick held down starts.
constexpr u8 kCrouchMove = 11;

// Codes of the throw's candidate record: the stick held exactly down (direction entry 2) for at
// least one frame, the newest entry first.
constexpr u8 kDownDirection = 2;
constexpr u16 kStickDown = 0x0080;

u32 place_script(ProgramImage& image, const AnimScript& s) {
  const u32 base = image.place(std::vector<u8>(s.size(), 0), 4);
  image.put_bytes(base, s.bytes(base));
  return base;
}

struct Scripts {
  u32 crouch, throw_move, projectile, spark_object, follower, strikes, combo_reaction, lob, bomb, conjure, orb, ward,
      object_default;
};

// The orb's halfword fields are set by their high bytes alone (the low bytes stay 0).
static_assert((kOrbRadius & 0xff) == 0 && (kOrbStep & 0xff) == 0 && (kOrbHover & 0xff) == 0);
constexpr u8 high_byte(u16 value) { return static_cast<u8>(value >> 8); }

Scripts write_scripts(ProgramImage& image) {
  AnimScript s;
  const auto crouch = s.label(), throw_move = s.label(), projectile = s.label(), spark_object = s.label(),
             follower = s.label(), strikes = s.label(), combo_reaction = s.label(), lob = s.label(), bomb = s.label(),
             conjure = s.label(), orb = s.label(), ward = s.label(), object_default = s.label();
  // The crouch, which the stick held down starts again every frame: the move start clears the
  // buttons that may start moves, so it allows them all again before its first frame.
  s.bind(crouch).command16(kCmdButtonMask, 0x00ff).frame(kFrameStand, 8).frame(kFrameStand + 1, 8).command(kCmdEnd);
  // The throw: a slow projectile 24 pixels up, after kSecondShotFrames a fast one, a spark, a
  // follower with a one-frame push, and an object at the other fighter that rises.
  s.bind(throw_move)
      .frame(kFrameAttack, 4)
      .command(kCmdProjectile, {0, 24, kProjectileEntry, static_cast<u8>(kSlowShotSpeed / 16), 0, 0})
      .frame(kFrameAttack + 1, kSecondShotFrames)
      .command(kCmdProjectile, {0, 24, kProjectileEntry, static_cast<u8>(kFastShotSpeed / 16), 0, 0})
      .command(kCmdSpark, {kSparkEntry, 0, kSparkObjects, 0})
      .command(kCmdFollower, {kFollowerAnimation, 0, 32, 0, 0, 0})
      .command16(kCmdAtOther, static_cast<u16>(-512))
      .frame(kFrameAttack + 2, 8)
      .command(kCmdEnd);
  // The projectile takes its colour byte, then flies until something ends it.
  s.bind(projectile).command(kCmdSetByte, {static_cast<u8>(kRecColourByte), kProjectileColour});
  const auto flight = s.label();
  s.bind(flight).frame(1, 4).frame(2, 4).jump(kCmdJump, flight);
  s.bind(spark_object).frame(kFrameFall, 6).frame(kFrameFall + 1, 6).command(kCmdEnd);
  s.bind(follower).frame(kFrameStand, 8).frame(kFrameStand + 1, 8).command(kCmdEnd);
  // The strikes: three attacks of two frames each, some frames apart; the combo's reaction.
  s.bind(strikes).frame(kFrameAttack, 2);
  for (u32 n = 0; n < kComboHits; ++n) {
    s.command(kCmdAttack, {2, kComboDescriptor, kAttackCorners[0], kAttackCorners[1], kAttackCorners[2], kAttackCorners[3],
                           kAttackCorners[4], kAttackCorners[5], kAttackCorners[6], kAttackCorners[7]})
        .frame(kFrameAttack + 1, 6);
  }
  s.frame(kFrameAttack + 2, 4).command(kCmdEnd);
  s.bind(combo_reaction).frame(kFrameHit, 40).command(kCmdEnd);
  // The lob: a slow bomb (fused and bouncing) at the fighter; the bomb takes class 10 (a trail of
  // drifting particles), gravity and its fuse.
  s.bind(lob)
      .frame(kFrameAttack, 4)
      .command(kCmdProjectile, {0, 24, kBombEntry, 16, 0, kFused})
      .frame(kFrameAttack + 2, 8)
      .command(kCmdEnd);
  s.bind(bomb)
      .command(kCmdSetByte, {static_cast<u8>(kRecColourByte), kProjectileColour})
      .command(kCmdSetByte, {static_cast<u8>(kRecClass), kTrailClass})
      .command(kCmdSetByte, {static_cast<u8>(kRecGravity), kBombGravity})
      .command(kCmdSetByte, {static_cast<u8>(kRecFuse), kBombFuse});
  const auto falling = s.label();
  s.bind(falling).frame(1, 4).frame(2, 4).jump(kCmdJump, falling);
  // The conjuring: the orb above the fighter and six asks for a circling effect, then, once the
  // five given have closed in, the count lowered so that the last ones fade out.
  s.bind(conjure).frame(kFrameAttack, 4).command(kCmdProjectile, {0, kOrbRise, kOrbEntry, 0, 0, 0});
  for (u32 n = 0; n < kCirclingAsked; ++n) s.command(kCmdCircling, {0, 0});
  s.frame(kFrameAttack + 1, 56)
      .command(kCmdSetByte, {static_cast<u8>(kRecEffectCount), kCirclingKept})
      .frame(kFrameAttack + 2, 8)
      .command(kCmdEnd);
  // The orb is drawn in the plain mode (its images are plain rows, as its shadow reads them too);
  // it takes its class and the fields of both classes, then animates until its class's fixed
  // script replaces this one.
  s.bind(orb)
      .command(kCmdSetByte, {static_cast<u8>(kRecDrawMode), 0})
      .command(kCmdSetByte, {static_cast<u8>(kRecClass), kDescendingClass})
      .command(kCmdSetByte, {static_cast<u8>(kRecCruiseHeight), kOrbCruise})
      .command(kCmdSetByte, {static_cast<u8>(kRecPhaseFrames), kOrbDescentFrames})
      .command(kCmdSetByte, {static_cast<u8>(kRecRadiusTarget + 1), high_byte(kOrbRadius)})
      .command(kCmdSetByte, {static_cast<u8>(kRecOrbitStep + 1), high_byte(kOrbStep)})
      .command(kCmdSetByte, {static_cast<u8>(kRecHoverHeight + 1), high_byte(kOrbHover)});
  const auto glowing = s.label();
  s.bind(glowing).frame(1, 4).frame(2, 4).jump(kCmdJump, glowing);
  // The ward: the other fighter absorbs, six strikes of the absorbable descriptor, and back.
  s.bind(ward).command(kCmdOtherByte, {static_cast<u8>(kRecAbsorbing), 1}).frame(kFrameAttack, 2);
  for (u32 n = 0; n < kWardStrikes; ++n) {
    s.command(kCmdAttack, {2, kWardDescriptor, kAttackCorners[0], kAttackCorners[1], kAttackCorners[2], kAttackCorners[3],
                           kAttackCorners[4], kAttackCorners[5], kAttackCorners[6], kAttackCorners[7]})
        .frame(kFrameAttack + 1, 6);
  }
  s.command(kCmdOtherByte, {static_cast<u8>(kRecAbsorbing), 0}).frame(kFrameAttack + 2, 4).command(kCmdEnd);
  // The objects' default script, which the interpreter's restart gives a record whose script
  // pointer is 0: two frames, then the end, at which its handler frees it.
  s.bind(object_default).frame(1, 4).frame(2, 4).command(kCmdEnd);
  const u32 base = place_script(image, s);
  return {base + s.offset(crouch), base + s.offset(throw_move), base + s.offset(projectile), base + s.offset(spark_object),
          base + s.offset(follower), base + s.offset(strikes), base + s.offset(combo_reaction),
          base + s.offset(lob),    base + s.offset(bomb), base + s.offset(conjure), base + s.offset(orb),
          base + s.offset(ward),   base + s.offset(object_default)};
}

// The parade's animation numbers of animation_table (after kPuffAnimation): the followers that
// its move spawns, each turned into its object by its script's first commands.
enum ParadeAnimation : u8 {
  kShownAnimation = 4,
  kColumnAnimation,
  kSweepAnimation,
  kCombAnimationStored,
  kCombAnimationMirrored,
  kCombAnimationUnscaled,
  kSlideAnimation,
  kHeldAnimation,
};
constexpr u8 kParadeColourByte = 255;  // the grey ramp
constexpr u8 kMirrored = static_cast<u8>(-2);
// Heights above the fighter at which the followers start, whole units.
constexpr u8 kShownRise = 112, kColumnRise = 0, kSweepRise = 64, kCombRise = 150, kUnscaledCombRise = 190, kSlideRise = 40;
// The x scale that draws the third comb at exactly 1.0 at its height, where the projection
// gives it a draw scale of kUnscaledCombDrawScale (4.12).
constexpr u32 kUnscaledCombDrawScale = 0x114a;
constexpr u16 kUnscaledCombScale = static_cast<u16>((4096u * 4096u + kUnscaledCombDrawScale - 1) / kUnscaledCombDrawScale);
// The held object's mark: radius, the countdown's high nibble (10 + 8 n frames).
constexpr u8 kMarkRadius = 40, kMarkCountdown = 7;
// The seeker: entry kSeekerEntry of the character's list, thrown at kSeekerSpeed (operand units)
// with its speed growing to kSeekerLimit (the high byte).
constexpr u8 kSeekingClass = 22;
constexpr u8 kSeekerSpeed = 16, kSeekerLimit = 6;
// An attack's frame count that keeps it until it hits or is cancelled.
constexpr u8 kUntilAHit = 240;
// The puffs' colour byte and start height, the sliding object's fall.
constexpr u8 kPuffColourByte = 5, kPuffRise = 24, kSlideGravity = 24;

struct ParadeScripts {
  u32 move, puff, shown, column, sweep, comb_stored, comb_mirrored, comb_unscaled, slide, held, seeker;
};

ParadeScripts write_parade_scripts(ProgramImage& image) {
  AnimScript s;
  const auto move = s.label(), puff = s.label(), shown = s.label(), column = s.label(), sweep = s.label(),
             comb_stored = s.label(), comb_mirrored = s.label(), comb_unscaled = s.label(), slide = s.label(),
             held = s.label(), seeker = s.label();
  const auto set = [&s](u32 field, u8 value) { s.command(kCmdSetByte, {static_cast<u8>(field), value}); };
  // The move: the timed spawner's count, period, colour and height on the fighter itself, then
  // the followers, all at the fighter but the column object, which starts at the other fighter.
  s.bind(move).frame(kFrameAttack, 2);
  set(kRecSpawnCountdown, kPuffFrames);
  set(kRecSpawnPacing, kPuffPeriod);
  set(kRecEffectColour, kPuffColourByte);
  set(kRecEffectHeight, kPuffRise);
  for (const auto& [animation, source, rise] :
       {std::tuple<u8, u8, u8>{kShownAnimation, 0, kShownRise}, {kColumnAnimation, 1, kColumnRise},
        {kSweepAnimation, 0, kSweepRise}, {kCombAnimationStored, 0, kCombRise}, {kCombAnimationMirrored, 0, kCombRise},
        {kCombAnimationUnscaled, 0, kUnscaledCombRise},
        {kSlideAnimation, 0, kSlideRise}, {kHeldAnimation, 0, 0}}) {
    s.command(kCmdFollower, {animation, source, 0, rise, 0, 0});
  }
  s.command(kCmdProjectile, {0, 24, kSeekerEntry, kSeekerSpeed, 0, 0});
  // Then the waits and tests that pass at once for a fighter on the ground with its vitality and
  // no animation-table entry of its own, and the hold loop, which goes back to the pair before
  // the approach's wait while the seeker is owned and button 3 is still held.
  const auto emptied = s.label();
  s.command(kCmdWaitOwnEntry).jump(kCmdJumpOnEmptyMeter, emptied);
  s.frame(kFrameAttack + 1, 30).command(kCmdWaitApproach, {40, 64}).command(kCmdHoldLoop, {0x08, 0});
  s.bind(emptied).frame(kFrameAttack + 2, 8).command(kCmdEnd);
  // The seeker: drawn plain (its images are the orb's, as its shadow reads them), class 22, its
  // speed limit, the circle it takes when it has struck (the orb's), and an attack of level 1
  // and descriptor 1 that lasts until it hits, a diamond 24 units long ahead of it.
  s.bind(seeker);
  set(kRecDrawMode, 0);
  set(kRecClass, kSeekingClass);
  set(kRecSpeedLimit + 1, kSeekerLimit);
  set(kRecRadiusTarget + 1, high_byte(kOrbRadius));
  set(kRecOrbitStep + 1, high_byte(kOrbStep));
  set(kRecHoverHeight + 1, high_byte(kOrbHover));
  set(kRecMoveParam, 1);  // the level its attack registers
  s.command(kCmdAttack, {kUntilAHit, 1, 0, 0, 12, 0xf0, 24, 0, 12, 16});
  const auto seeking = s.label();
  s.bind(seeking).frame(1, 4).frame(2, 4).jump(kCmdJump, seeking);
  // A puff (drawn in the additive mode that type-26 records take, with the projectile's run-coded
  // frames): mirrored, a few frames, then freed with its script's end.
  s.bind(puff);
  set(kRecFacing, kMirrored);
  s.frame(1, 12).frame(2, 12).command(kCmdEnd);
  // The display objects: type, draw position, and what they are drawn with; their handlers run
  // no script after the first frame's.
  s.bind(shown);
  set(kRecState, kTypeShown);
  set(kRecOwner, 1);
  set(kRecDisplayByte, kOrbAnimation);
  set(kRecColourTable, kParadeColourByte);
  set(kRecFacing, kMirrored);
  set(kRecScaleX + 1, kShownWidening);
  s.frame(1, 8).command(kCmdEnd);
  s.bind(column);
  set(kRecState, kTypeColumn);
  set(kRecOwner, 2);
  set(kRecFacing, kMirrored);
  set(kRecScaleX + 1, kColumnWidening);
  s.frame(1, 8).command(kCmdEnd);
  s.bind(sweep);
  set(kRecState, kTypeSweeping);
  set(kRecFacing, kMirrored);
  set(kRecScaleX + 1, kSweepWidening);
  set(kRecScaleY + 1, 0x08);
  s.frame(1, 8).command(kCmdEnd);
  for (const auto& [label, position, facing, scale] :
       {std::tuple{comb_stored, u8{3}, u8{2}, u16{0x1800}}, std::tuple{comb_mirrored, u8{4}, kMirrored, u16{0x1800}},
        std::tuple{comb_unscaled, u8{5}, u8{2}, kUnscaledCombScale}}) {
    s.bind(label);
    set(kRecState, kTypeShown);
    set(kRecOwner, position);
    set(kRecDisplayByte, kCombAnimation);
    set(kRecFacing, facing);
    set(kRecScaleX, static_cast<u8>(scale));
    set(kRecScaleX + 1, static_cast<u8>(scale >> 8));
    set(kRecClipLeft, kCombClipLeft);
    set(kRecClipRight, kCombClipRight);
    s.frame(1, 8).command(kCmdEnd);
  }
  // The sliding object: a lasting push of -256, reversed by its handler, and a fall.
  s.bind(slide);
  set(kRecState, kTypeSliding);
  set(kRecPushScale + 1, 0xff);
  set(kRecGravity, kSlideGravity);
  s.frame(1, 30).frame(2, 30).command(kCmdEnd);
  // The held object marks the fighters within kMarkRadius of it (its thrower only) with its
  // link and the partner pair kPartnerPair of the character's partner moves.
  s.bind(held).command(kCmdMark, {kMarkRadius, static_cast<u8>(kMarkCountdown << 4 | kPartnerPair)});
  set(kRecState, kTypeHeld);
  s.frame(1, 20).frame(2, 20).command(kCmdEnd);
  const u32 base = place_script(image, s);
  return {base + s.offset(move),        base + s.offset(puff),          base + s.offset(shown),
          base + s.offset(column),      base + s.offset(sweep),         base + s.offset(comb_stored),
          base + s.offset(comb_mirrored), base + s.offset(comb_unscaled), base + s.offset(slide),
          base + s.offset(held), base + s.offset(seeker)};
}

// The parade's tables: its followers' and puffs' animations, their types' handlers, and the
// puffs' animation number in type26_animations.
void write_parade_tables(ProgramImage& image, const ParadeScripts& scripts) {
  const auto put_animation = [&image](u8 number, u32 script, u8 id) {
    image.put_bytes(kAnimationTable + 8 * number, animation_entry(script, id, 0, 0, 0));
  };
  put_animation(kPuffAnimation, scripts.puff, kProjectileAnimation);
  put_animation(kShownAnimation, scripts.shown, kOrbAnimation);
  put_animation(kColumnAnimation, scripts.column, 1);
  put_animation(kSweepAnimation, scripts.sweep, kOrbAnimation);
  put_animation(kCombAnimationStored, scripts.comb_stored, kCombAnimation);
  put_animation(kCombAnimationMirrored, scripts.comb_mirrored, kCombAnimation);
  put_animation(kCombAnimationUnscaled, scripts.comb_unscaled, kCombAnimation);
  put_animation(kSlideAnimation, scripts.slide, kOrbAnimation);
  put_animation(kHeldAnimation, scripts.held, kOrbAnimation);
  image.put8(kType26Animations, kPuffAnimation);
  // The fighters' partner pairs: pair kPartnerPair starts kPartnerMove of the alternate list,
  // with the stick down or not; every other pair none (the feint's mark names pair 1).
  std::vector<u8> pairs(32, 0);
  pairs[2 * kPartnerPair] = pairs[2 * kPartnerPair + 1] = kPartnerMove;
  image.put32(kPartnerMoveTables + 4 * kFightCharacter, image.place(pairs, 4));
  for (const auto& [type, handler] : kParadeHandlers) {
    image.put32(kFighterStateTable + 4 * type, handler);
    image.put8(kProjectionSelect + type, kByCharacter);
  }
}

// The fixed scripts of the orbiting objects, at the addresses their code installs. Class 20's
// circles for kOrbCircleFrames, then makes the object a script-driven one, whose handler frees it
// when the script ends a few frames later. A caught object's (class 21 again, for the catch's
// frames, or launched at once by the same script as a class-22 projectile) shows its frames for
// 32 frames and ends, which ends a launched one that has not turned into class 20 by then.
void write_orbit_scripts(ProgramImage& image) {
  static_assert(kOrbCircleFrames % 60 == 0, "circling in pairs of 30 frames");
  AnimScript s;
  for (u32 n = 0; n < kOrbCircleFrames / 60; ++n) s.frame(1, 30).frame(2, 30);
  s.command(kCmdSetByte, {static_cast<u8>(kRecState), kTypeScriptedObject}).frame(1, 8).command(kCmdEnd);
  image.put_bytes(kOrbitScript, s.bytes(kOrbitScript));
  AnimScript caught;
  caught.frame(2, 4).frame(1, 4).frame(2, 4).frame(1, 4).frame(2, 4).frame(1, 4).frame(2, 4).frame(1, 4).command(kCmdEnd);
  image.put_bytes(kCaughtObjectScript, caught.bytes(kCaughtObjectScript));
}

// The tables in the code segment that the objects' routines read.
void write_code_tables(ProgramImage& image) {
  // Both direction tables name direction 2 the stick held down, whichever side the fighter is on.
  image.put16(kDirectionTable + 2 * kDownDirection, kStickDown);
  image.put16(kDirectionTableOtherSide + 2 * kDownDirection, kStickDown);
  // Every row of the bursts: 6 particles spreading by 8, rising by 4 times (random + 16) and
  // falling back by 24 a frame, each living 20 to 35 frames.
  for (u32 row = 7; row <= 26; ++row) {
    const u32 at = kBurstParamTable + 6 * row;
    const std::array<u8, 6> bytes = {8, 4, 16, 6, 24, 20};
    image.put_bytes(at, bytes);
  }
  // The rotation's quarter wave, through which every turned vector goes (the orbiting objects,
  // the circling effects, the bursts' launch directions): 255 times the cosine of the middle of
  // each 256th of a turn.
  for (u32 c = 0; c < 64; ++c) {
    image.put8(kQuarterWaveTable + c, static_cast<u8>(std::lround(255 * std::cos(2 * std::numbers::pi * (c + 0.5) / 256))));
  }
  // The angles that the circling effects of a record with n of them close in on: slot k at
  // 256 (k - 1) / n, evenly around it.
  for (u32 n = 1; n <= 5; ++n) {
    for (u32 k = 1; k <= n; ++k) image.put8(kSlotAngleTable + 8 * n + k, static_cast<u8>(256 * (k - 1) / n));
  }
}

// The data of a projectile's end, the hit spark and the objects' animations.
void write_object_tables(ProgramImage& image, const Scripts& scripts) {
  // The additive draw mode's colours of the projectiles' colour byte: a ramp from dark red to
  // yellow, with kGlowIndex its brightest.
  std::vector<u8> ramp(64);
  for (u32 c = 0; c < 32; ++c) write_le<u16>(ramp.data() + 2 * c, static_cast<u16>(c << 10 | (c * 3 / 4) << 5));
  image.put32(kAdditiveColourDirectory + 4 * kProjectileColour, image.place(ramp, 4));
  // Colour tables 0 to 3 are the active colour table (at the zero page, where a directory word of
  // 0 leads too): the particles of a colour byte below 128, a burst before its projectile has
  // taken its colour or the ground's rings, glow in them, faded by a colour offset that reads
  // below the table's start.
  for (u32 n = 0; n < 4; ++n) image.put32(kAdditiveColourDirectory + 4 * n, kZeroPage);
  // Impact table entry 0, both halves: no script (the projectile ends), kImpactSound, a burst.
  for (const u32 half : {0u, 8u}) {
    image.put32(kProjectileImpactTable + half, 0);
    image.put16(kProjectileImpactTable + half + 4, kImpactSound);
    image.put16(kProjectileImpactTable + half + 6, 0);
  }
  // Spark entry kSparkEntry: speed, rise, the animation of its objects, a count of 1 (the
  // command gives its own), a spread of 16 in both and every launch angle.
  const u32 e = kSparkEntryTable + 10 * kSparkEntry;
  image.put16(e, static_cast<u16>(kSparkSpeed));
  image.put16(e + 2, static_cast<u16>(kSparkRise));
  image.put8(e + 4, kSparkAnimation);
  image.put8(e + 5, 1);
  image.put_bytes(e + 6, std::array<u8, 4>{16, 16, 0, 255});
  // Pattern 0 of every character: 8 units along the direction, 40 up, colour table 0.
  const u32 patterns = image.place(std::array<u8, 4>{8, 40, 0, 0}, 4);
  for (u32 type = 0; type <= kTypeMover; ++type) image.put32(kSparkPatternPointers + 4 * type, patterns);

  const auto put_animation = [&image](u8 number, u32 script) {
    image.put_bytes(kAnimationTable + 8 * number, animation_entry(script, kMoveAnimation, 0, 0, 0));
  };
  put_animation(kSparkAnimation, scripts.spark_object);
  put_animation(kFollowerAnimation, scripts.follower);
  for (const auto& [type, handler] : kObjectHandlers) {
    image.put32(kFighterStateTable + 4 * type, handler);
    image.put8(kProjectionSelect + type, kByCharacter);
  }
  image.put8(kProjectionSelect + kTypeSparkObject, kByCharacter);
  for (const auto& [number, handler] : kCommandHandlers) claim_command(image, number, handler);
}

}  // namespace

FightObjects write_fight_objects(ProgramImage& image) {
  write_code_tables(image);
  const Scripts scripts = write_scripts(image);
  write_orbit_scripts(image);
  write_object_tables(image, scripts);
  const ParadeScripts parade = write_parade_scripts(image);
  write_parade_tables(image, parade);
  // The throw's candidate: one record (the stick down, at least one frame of at most 8), then
  // the end mark with the move and its extra byte.
  const std::array<u8, 8> candidate = {kDownDirection, 1, 8, 0xff, kThrowMove, 0, 0, 0};
  const u32 candidate_at = image.place(candidate, 4);
  // The strikes' candidate: no record, the move alone.
  const u32 strikes_at = image.place(std::array<u8, 4>{0xff, kComboMove, 0, 0}, 4);
  const u32 lob_at = image.place(std::array<u8, 4>{0xff, kLobMove, 0, 0}, 4);
  const u32 conjure_at = image.place(std::array<u8, 4>{0xff, kConjureMove, 0, 0}, 4);
  const u32 ward_at = image.place(std::array<u8, 4>{0xff, kWardMove, 0, 0}, 4);
  const u32 parade_at = image.place(std::array<u8, 4>{0xff, kParadeMove, 0, 0}, 4);
  // Entries of the button, a 1 and the candidate's address, ended by a zero word.
  std::array<u8, 56> list{};
  const std::array<std::pair<u8, u32>, 6> by_button = {{{0x01, candidate_at},
                                                        {0x02, strikes_at},
                                                        {0x04, lob_at},
                                                        {0x08, parade_at},
                                                        {0x10, conjure_at},
                                                        {0x20, ward_at}}};
  for (u32 n = 0; n < by_button.size(); ++n) {
    list[8 * n] = by_button[n].first;
    list[8 * n + 1] = 1;
    write_le<u32>(list.data() + 8 * n + 4, by_button[n].second);
  }
  FightObjects out;
  out.crouch_list = image.place(list, 4);
  // One default-script list for every type whose handler runs a script: the spark's objects
  // (17), the projectiles (19 on their first frame, then 18), the script-driven objects, the
  // parade's sliding and held objects and puffs, the followers.
  std::array<u8, 8> default_list{1};
  write_le<u32>(default_list.data() + 4, scripts.object_default);
  const u32 default_at = image.place(default_list, 4);
  for (const u8 type : {kTypeSparkObject, kTypeProjectile, kTypeNewProjectile, kTypeScriptedObject, kTypeSliding,
                        kTypePuff, kTypeHeld, kTypeFollower}) {
    out.default_lists.push_back({type, default_at});
  }
  out.entries.push_back({kCrouchMove, animation_entry(scripts.crouch, 0, 0, 0, 0)});
  out.entries.push_back({kThrowMove, animation_entry(scripts.throw_move, kMoveAnimation, 0, 0x04, 1)});
  out.entries.push_back({kProjectileEntry, animation_entry(scripts.projectile, kProjectileAnimation, 0, 0, 0)});
  out.entries.push_back({kLobMove, animation_entry(scripts.lob, kMoveAnimation, 0, 0x04, 1)});
  out.entries.push_back({kBombEntry, animation_entry(scripts.bomb, kProjectileAnimation, 0, 0, 0)});
  out.entries.push_back({kComboMove, animation_entry(scripts.strikes, kMoveAnimation, 0, 0x04, 1)});
  out.entries.push_back({kConjureMove, animation_entry(scripts.conjure, kMoveAnimation, 0, 0x04, 1)});
  out.entries.push_back({kOrbEntry, animation_entry(scripts.orb, kOrbAnimation, 0, 0, 0)});
  out.entries.push_back({kWardMove, animation_entry(scripts.ward, kMoveAnimation, 0, 0x04, 1)});
  out.entries.push_back({kParadeMove, animation_entry(parade.move, kMoveAnimation, 0, 0x04, 1)});
  out.entries.push_back({kSeekerEntry, animation_entry(parade.seeker, kOrbAnimation, 0, 0, 0)});
  out.reactions.push_back({kComboReaction, animation_entry(scripts.combo_reaction, 0, kMoveAnimation, 0x14, 0)});
  // The score bonus of a combo of n hits when it ends: n times kComboBonus / kComboHits points.
  for (u32 n = 0; n < 14; ++n) image.put16(kScoreBonusTable + 2 * n, static_cast<u16>(kComboBonus / kComboHits * n));
  return out;
}

std::vector<u8> circling_effect_entry() {
  // A frame for each of the 16 values of the effects' phase bits that the drawing takes.
  constexpr s8 kCirclingTag = static_cast<s8>(150);
  const std::vector<SpriteImage> frames(16, solid_sprite(6, 6, static_cast<u8>(2 * kCirclingColour)));
  return animation_entry(kCirclingTag, frames);
}

void write_object_images(std::span<u8> blocks, u32 at) {
  // The projectile's images are run-coded (the additive draw mode's): a skip byte, then runs of
  // colour index and length, a width by height block of colour kGlowIndex.
  const auto glow = [](s16 width, s16 height) {
    SpriteImage image;
    image.x_hotspot = static_cast<s16>(width / 2);
    image.width = width;
    for (s16 row = 0; row < height; ++row) {
      std::vector<u8> bytes = {0};
      for (s16 left = width; left > 0; left -= 8) bytes.push_back(static_cast<u8>(kGlowIndex << 3 | (std::min<s16>(left, 8) - 1)));
      image.add_raw_row(bytes);
    }
    return image;
  };
  // The bursts' particles, of the projectiles' colour byte, are drawn in its colour block: a solid
  // block; the drifting ones (colour byte 2) in the additive mode.
  const std::array<SpriteImage, 1> dot = {solid_sprite(4, 4, static_cast<u8>(2 * kParticleColour))};
  const std::vector<SpriteImage> drift(10, glow(2, 2));
  const std::array<SpriteImage, 2> shot = {glow(16, 12), glow(12, 16)};
  // Each image at the next word boundary of the stretch.
  const auto put = [&blocks, &at](std::span<const u8> bytes) {
    at = (at + 3) & ~3u;
    const u32 offset = at - kColourBlocks;
    if (offset + bytes.size() > blocks.size()) throw std::length_error("the colour blocks hold no room for the object images");
    std::copy(bytes.begin(), bytes.end(), blocks.begin() + offset);
    const u32 placed = at;
    at += static_cast<u32>(bytes.size());
    return placed;
  };
  const auto word = [&blocks](u32 address, u32 value) { write_le<u32>(blocks.data() + (address - kColourBlocks), value); };
  // The effect directory: a node that leads to the burst's image and to the drift's frames.
  std::vector<u8> effects = animation_entry(0, dot);
  for (const auto& entry : {animation_entry(1, dot), animation_entry(2, drift)}) effects.insert(effects.end(), entry.begin(), entry.end());
  word(kEffectImageBase, put(effects));
  // The circling effects' chain starts at the character block that player 1's fighter loads.
  word(kEffectImageChain, kFighterEntry);
  // The projectile's frames, under its animation id of the fighters' directory.
  word(kZeroPage + 4 * kProjectileAnimation, put(animation_entry(static_cast<s8>(kProjectileAnimation), shot)));
  // The orb's, plain blocks of colour kOrbColour centred on its position.
  SpriteImage orb = solid_sprite(12, 12, static_cast<u8>(2 * kOrbColour));
  orb.x_hotspot = 6;
  const std::array<SpriteImage, 2> orb_frames = {orb, orb};
  word(kZeroPage + 4 * kOrbAnimation, put(animation_entry(static_cast<s8>(kOrbAnimation), orb_frames)));
  // The comb's, kCombTeeth runs of kCombTooth pixels a row, as far apart as they are wide,
  // centred on its position.
  SpriteImage comb;
  comb.width = static_cast<s16>(kCombTooth * (2 * kCombTeeth - 1));
  comb.x_hotspot = static_cast<s16>(comb.width / 2);
  for (u32 row = 0; row < kCombRows; ++row) {
    std::vector<SpriteRun> teeth;
    for (u32 k = 0; k < kCombTeeth; ++k) {
      teeth.push_back({0, static_cast<u8>(k == 0 ? 0 : kCombTooth), std::vector<u8>(kCombTooth, static_cast<u8>(2 * kCombColour))});
    }
    comb.add_row(teeth);
  }
  const std::array<SpriteImage, 2> comb_frames = {comb, comb};
  word(kZeroPage + 4 * kCombAnimation, put(animation_entry(static_cast<s8>(kCombAnimation), comb_frames)));
}

}  // namespace vt::synthetic
