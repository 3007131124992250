// Guest variables of the fighter state handlers, move matching and motion.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kPlatformHalfWidths = 0x880085e0;  // u16 per arena: mode 6 platform, whole units
inline constexpr u32 kSpawnParameterTable = 0x8800500c;  // 8-byte entries: s16 +212, +222, +180 of a type-18 record
inline constexpr u32 kArenaLimits = 0x88008bb0;  // s32 lower, upper limit of x per game mode
inline constexpr u32 kArenaLimits6 = 0x88008c58;  // s32 lower, upper limit per arena 6 to 9 (game mode 6)
inline constexpr u32 kArenaCorners = 0x88008c78;  // s32 per arena 6 to 9, 8 bytes apart: corner start, whole units
inline constexpr u32 kFallOutEntries = 0x8800de00;  // animation-table entries started when a fighter falls out
inline constexpr u32 kMoveListTable = 0x88033b2c;  // u32[11][4]: move list n of character c at 16c + 4n
inline constexpr u32 kMoveSequenceTable = 0x88033d44;  // u32 per character id: its sequence row (u32 per sequence number)
inline constexpr u32 kCharacterAnimationLists = 0x88033ae0;  // u32 per character id: its AnimationEntry list
inline constexpr u32 kCharacterReactionLists = 0x88033b0c;  // u32 per character id: its reaction list
inline constexpr u32 kCharacterAltAnimationLists = 0x88033cec;  // u32 per character id: its alternate list
inline constexpr u32 kContactWidths = 0x88033e96;  // u8 per character id: contact width
inline constexpr u32 kContactWidthsAlt = 0x88033ea1;  // u8 per character id: contact width with flag bit 0
inline constexpr u32 kPushRows = 0x88033ed6;  // s8[12] per push row n (from 1): by the other fighter's character id
inline constexpr u32 kFallingReactions = 0x88033ed7;  // u8 per character id: reaction entry of a fall without energy
inline constexpr u32 kChainCentreLoad = 0x880354d8;  // f32: a fighter's load on the node under it
inline constexpr u32 kChainNeighbourLoad = 0x880354dc;  // f32: its load on the two neighbours
inline constexpr u32 kAnimationTable = 0x8805e310;  // AnimationEntry by animation number
inline constexpr u32 kArenaOutFlag = 0x88086234;  // u8: 1 once a fighter has fallen out of the arena
inline constexpr u32 kArenaOutIndex = 0x88086235;  // u8: the record index of that fighter
inline constexpr u32 kRandomSeed = 0x88087268;  // u32: state of the random-number step
inline constexpr u32 kFightFlagByte = 0x8808625e;  // u8: a fight flag: read by the special move checks; non-zero gives the recovery set-up the code 39
inline constexpr u32 kPlayerInputTable = 0x88087280;  // 16 bytes: held, newly pressed and released buttons per player
inline constexpr u32 kPlayerReleased = 0x88087288;  // u16 per player, 4 bytes apart
inline constexpr u32 kDrawOrderScratch = 0x880872c0;  // u8[32]: the move of the draw order builds the new order here
inline constexpr u32 kPushStep = 0x88087b20;  // s32[2]: x and y steps of the last push
inline constexpr u32 kArenaOutMarks = 0x88088520;  // u8[2]: both 1 when a fighter falls out
inline constexpr u32 kFightHoldFlag = kArenaOutMarks;  // the same byte: 20 while the knock-out waits, 1 in the special mode
inline constexpr u32 kGroundLevel = 0x88089f2c;  // u16: the override record's height above its ground, in 1024ths
inline constexpr u32 kGroundOverrideRecord = 0x88089f2e;  // u8: record index of the override record
inline constexpr u32 kGroundOverrideFlag = 0x88089f2f;  // u8: non-zero: the ground override is on
inline constexpr u32 kFallOutRecord = 0x88089f30;  // u32: the record that may fall out of the arena

// Game data of the object handlers.
inline constexpr u32 kOrbitScript = 0x8806d53c;  // script of a class-20 orbiting object
inline constexpr u32 kReleaseOwnerScript = 0x8806766c;  // script forced on the owner of a released class-11 projectile
inline constexpr u32 kProjectileImpactTable = 0x88034214;  // 16-byte entries: two halves {u32 script, u16 sound, u16 no-burst}
inline constexpr u32 kArenaSquareLimits = 0x88008c98;  // s32 per arena 6 to 9: half-size of the mode 6 square
inline constexpr u32 kGroundImpactDivisor = 0x880354e0;  // f32: divides 384 - velocity into the bridge load of an impact

// ObjectRecord fields as the object handlers use them (byte offsets, see gen/vars/fighter.h).
inline constexpr u32 kRecDisplayByte = 86;  // u8: display objects: copied to +52
inline constexpr u32 kRecReferenceDepth = 92;  // s32: burst objects: the referenced record's +112
inline constexpr u32 kRecSteering = 96;  // u8: projectiles: non-zero lets the owner steer up and down
inline constexpr u32 kRecImpactBonus = 98;  // u8: projectiles: non-zero strengthens the impact burst
inline constexpr u32 kRecSpeedLimit = 100;  // u16: class 22: limit of the growing speed
inline constexpr u32 kRecLaunchSpeed = 102;  // s16: orbiting objects: push speed of the launch, 0 = follow the owner
inline constexpr u32 kRecScreenY = 108;  // s32: screen y word
inline constexpr u32 kRecScreenRow = 110;  // s16: integer part of +108
inline constexpr u32 kRecSpeedSpread = 116;  // u8: burst spawner: spread of the launch speed
inline constexpr u32 kRecRiseSpread = 117;  // u8: burst spawner: spread of the upward velocity
inline constexpr u32 kRecAngleLow = 118;  // u8: burst spawner: lowest launch angle
inline constexpr u32 kRecAngleHigh = 119;  // u8: burst spawner: highest launch angle (exclusive)
inline constexpr u32 kRecTrailSwitch = 133;  // u8: class-11 projectiles: trail switch
inline constexpr u32 kRecReleaseCountdown = 151;  // u8: class-11 projectiles: counts up by 2 after the release
inline constexpr u32 kRecAnchorY = 160;  // s32: orbiting objects: anchor y
inline constexpr u32 kRecAnchorX = 168;  // s32: orbiting objects: anchor x
inline constexpr u32 kRecFollowAppearance = 180;  // u8: followers: non-zero copies the owner's appearance
inline constexpr u32 kRecHoverHeight = 180;  // u16: orbiting objects: hover height
inline constexpr u32 kRecRequestedAnimation = 191;  // u8: followers: animation to start, 0 = none
inline constexpr u32 kRecCruiseHeight = 196;  // u8: class 22: cruising height; class 21: target height, whole units
inline constexpr u32 kRecPhaseFrames = 197;  // u8: class 21: frames left of the descent
inline constexpr u32 kRecPassCounter = 198;  // u8: class 22: frames since the target was passed
inline constexpr u32 kRecLaunchCountdown = 199;  // u8: orbiting objects: launch countdown
inline constexpr u32 kRecDisplayHalves = 200;  // u16[2]: followers: the owner's +200 and +202, exchanged
inline constexpr u32 kRecImpactIndex = 205;  // u8: projectiles: entry of projectile_impact_table
inline constexpr u32 kRecFollowGate = 206;  // u8: the owner's byte that keeps a follower alive
inline constexpr u32 kRecRadiusTarget = 212;  // u16: orbiting objects: circle radius eased towards
inline constexpr u32 kRecRadius = 214;  // u16: orbiting objects: current circle radius
inline constexpr u32 kRecOrbitPhase = 220;  // u16: orbiting objects: circle phase, high byte the angle
inline constexpr u32 kRecOrbitStep = 222;  // u16: orbiting objects: phase step per frame

}  // namespace vt::gen
