// The layout of one object record (ObjectRecord, 256 bytes; the records are kObjectRecords in
// gen/vars/fighter.h): kRec... are byte offsets into a record, in ascending order, with the widths
// the game's code uses and the records that use a field in the trailing comments. A byte that
// different kinds of record use for different things has a name for each use.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kRecState = 0;  // u8: state or type (0 = free); a fighter's character id
inline constexpr u32 kRecMirror = 1;  // u8: 0x80 = mirrored by the object list
inline constexpr u32 kRecToggleByte = 2;  // u8: fighters: toggled by a press of button bit 10 (entry 0x88002a00)
inline constexpr u32 kRecComputerControl = 3;  // u8: fighters: non-zero while the computer controls it
inline constexpr u32 kRecX = 4;  // s32: x position, 8 fractional bits
inline constexpr u32 kRecY = 8;  // s32: y position, 8 fractional bits
inline constexpr u32 kRecHeight = 12;  // s32: height, 8 fractional bits, larger = higher
inline constexpr u32 kRecVelocity = 16;  // s32: vertical velocity per frame, positive = up
inline constexpr u32 kRecFrame = 20;  // u8: animation frame
inline constexpr u32 kRecPendingMode = 22;  // u8: copy of byte +52 kept with a pending script jump
inline constexpr u32 kRecTimer = 24;  // u32: animation timer
inline constexpr u32 kRecEntryParam = 28;  // u8: byte +4 of the animation entry started
inline constexpr u32 kRecEntryParam2 = 29;  // u8: written by the animation starts
inline constexpr u32 kRecLastMove = 30;  // u8: fighters: index of the last started move
inline constexpr u32 kRecScript = 32;  // u32: script address (0 = none or ended)
inline constexpr u32 kRecFacing = 36;  // s8: +2 or -2
inline constexpr u32 kRecBonusCountdown = 38;  // u8
inline constexpr u32 kRecMarkedAirborne = 39;  // u8: 1 when a proximity mark found the fighter off the ground
inline constexpr u32 kRecSpeed = 40;  // s16: fighters: speed along the stored direction
inline constexpr u32 kRecContactModifier = 41;  // u8
inline constexpr u32 kRecSpeedStep = 42;  // s16: per-call step of the speed
inline constexpr u32 kRecFlags = 44;  // u8, u16: flags; bit 6 mirrors the animation's x offsets
inline constexpr u32 kRecPrevFlags = 45;  // u8
inline constexpr u32 kRecLanding = 46;  // u8, u16: bit 0 landing pending, bit 1 tested
inline constexpr u32 kRecImage = 48;  // u32: the current image, as the image lookup found it
inline constexpr u32 kRecEntryWord = 52;  // u32, u8: byte +4 of the animation entry
inline constexpr u32 kRecWalkPhase = 56;  // s16: fighters: walk phase, high byte the walk frame
inline constexpr u32 kRecParent = 56;  // u32, u8: objects: parent record, counter or state
inline constexpr u32 kRecReferenced = 57;  // u8: objects: index of the referenced record
inline constexpr u32 kRecPushCounter = 58;  // s8: fighters: +2 per strong push while below 8
inline constexpr u32 kRecGravity = 60;  // s16: subtracted from the velocity each frame
inline constexpr u32 kRecTimeScale = 64;  // u16: 8.8, 256 = normal
inline constexpr u32 kRecScriptSpeed = 66;  // u16
inline constexpr u32 kRecStepCounter = 68;  // u16: set by the speed step
inline constexpr u32 kRecJumpCooldown = 70;  // u8: fighters: counted down; non-zero blocks the jump start
inline constexpr u32 kRecBuiltHitMark = 70;  // u8: fighters: 12 after a hit through the built descriptor
inline constexpr u32 kRecHoldCountdown = 71;  // u8: countdown while bit 4 of +44 is set
inline constexpr u32 kRecCyclePhase = 72;  // s16: phase of the button-held frame cycle, 1/256 item
inline constexpr u32 kRecTimeScaleBase = 76;  // u16
inline constexpr u32 kRecScriptSpeedBase = 78;  // u16
inline constexpr u32 kRecButtonMask = 80;  // u32: halfwords +80, +82, allowed-button mask
inline constexpr u32 kRecOwner = 84;  // u8: objects: owner index (a fighter's halfword here is kRecVitality)
inline constexpr u32 kRecVitality = 84;  // u16: fighters: vitality, 30720 one full bar
inline constexpr u32 kRecCharacter = 85;  // u8: objects: the character whose lists it uses
inline constexpr u32 kRecDisplayByte = 86;  // u8: display objects: copied to +52
inline constexpr u32 kRecPlacementByte = 86;  // u8: from the object list
inline constexpr u32 kRecShownVitality = 86;  // u16: fighters: the vitality the energy bar shows, eased towards kRecVitality
inline constexpr u32 kRecScaleX = 88;  // u16: 4.12 draw scale (0 = unscaled)
inline constexpr u32 kRecScaleY = 90;  // u16
inline constexpr u32 kRecLink = 92;  // u8: index + 1 of a linked record (0 = none)
inline constexpr u32 kRecReferenceDepth = 92;  // s32: burst objects: the referenced record's +112
inline constexpr u32 kRecFollowUpIndex = 93;  // u8
inline constexpr u32 kRecLink2 = 94;  // u8: a second record reference (index + 1)
inline constexpr u32 kRecLinkCountdown = 95;  // u8
inline constexpr u32 kRecBranchCondition = 96;  // s16, u8
inline constexpr u32 kRecSteering = 96;  // u8: projectiles: non-zero lets the owner steer up and down
inline constexpr u32 kRecClass = 97;  // u8: objects: class
inline constexpr u32 kRecPressed = 98;  // u16, u8
inline constexpr u32 kRecImpactBonus = 98;  // u8: projectiles: non-zero strengthens the impact burst
inline constexpr u32 kRecSubKind = 99;  // u8
inline constexpr u32 kRecBranchScript = 100;  // u32, u16
inline constexpr u32 kRecSpeedLimit = 100;  // u16: class 22: limit of the growing speed
inline constexpr u32 kRecLaunchSpeed = 102;  // s16: orbiting objects: push speed of the launch, 0 = follow the owner
inline constexpr u32 kRecAxisPosition = 104;  // s32: fighters: position along the common axis
inline constexpr u32 kRecScreenX = 106;  // s16: integer part of +104
inline constexpr u32 kRecScreenY = 108;  // s32: screen y word
inline constexpr u32 kRecScreenRow = 110;  // s16: integer part of +108
inline constexpr u32 kRecDepth = 112;  // s32: compared for the draw order
inline constexpr u32 kRecDirectionX = 116;  // s32: copy of the first fighter_direction word
inline constexpr u32 kRecSpeedSpread = 116;  // u8: burst spawner: spread of the launch speed
inline constexpr u32 kRecRiseSpread = 117;  // u8: burst spawner: spread of the upward velocity
inline constexpr u32 kRecAngleLow = 118;  // u8: burst spawner: lowest launch angle
inline constexpr u32 kRecAngleHigh = 119;  // u8: burst spawner: highest launch angle (exclusive)
inline constexpr u32 kRecDirectionY = 120;  // s32: copy of the second fighter_direction word
inline constexpr u32 kRecPushX = 124;  // s16: push direction x, 8.8
inline constexpr u32 kRecPushImpulse = 126;  // u16: one-frame push scale
inline constexpr u32 kRecPushY = 128;  // s16: push direction y, 8.8
inline constexpr u32 kRecPushScale = 132;  // u16: lasting push scale
inline constexpr u32 kRecTrailSwitch = 133;  // u8: class-11 projectiles: trail switch
inline constexpr u32 kRecPushDecay = 134;  // u16: decrease of the lasting scale per push
inline constexpr u32 kRecFollowUp = 136;  // u8: follow-up index last started
inline constexpr u32 kRecAltParam = 137;  // u8: byte +7 of the alternate animation entry
inline constexpr u32 kRecEntryByte7 = 138;  // u16: byte +7 of the animation entry
inline constexpr u32 kRecMoveStartByte = 139;  // u8: cleared by the move start and the default script
inline constexpr u32 kRecColourTable = 140;  // u8
inline constexpr u32 kRecCount = 141;  // u8: fighters: count tested against 3
inline constexpr u32 kRecParticleColour = 142;  // u8
inline constexpr u32 kRecSpawnCount = 143;  // u8: objects: type-18 spawn count (a fighter's byte here is kRecSecondBar)
inline constexpr u32 kRecSecondBar = 143;  // u8: fighters: 0 while on the first vitality bar, 1 after it ran out; non-zero lets them fall out of arenas 6 to 8
inline constexpr u32 kRecStunCounter = 144;  // u32, u8: fighters: stun counter; the knock-out clears the word
inline constexpr u32 kRecSpecialFlag = 145;  // u8
inline constexpr u32 kRecSpecialCountdown = 146;  // u16
inline constexpr u32 kRecDrawMode = 148;  // u8
inline constexpr u32 kRecOutFlags = 149;  // u8
inline constexpr u32 kRecOrbitHold = 150;  // u8: non-zero keeps the record's circling effects wide
inline constexpr u32 kRecDrift = 151;  // u8: fighters: drifting value; bits 6 and 7 set by the reaction start
inline constexpr u32 kRecReleaseCountdown = 151;  // u8: class-11 projectiles: counts up by 2 after the release
inline constexpr u32 kRecAboveGround = 152;  // s32: height above the ground (0 = on it)
inline constexpr u32 kRecAirCounter = 158;  // s16
inline constexpr u32 kRecNodeValue = 160;  // s32
inline constexpr u32 kRecAnchorY = 160;  // s32: orbiting objects: anchor y
inline constexpr u32 kRecHitParameter = 164;  // u8: set by script, read by the hit resolution
inline constexpr u32 kRecContactFlags = 165;  // u8
inline constexpr u32 kRecProjectileCount = 166;  // u8: fighters: the owner's projectiles on screen
inline constexpr u32 kRecVariant = 167;  // u8: fighters: low nibble column, high nibble row of character_variant_table
inline constexpr u32 kRecSelection = 167;  // u8: character id | selection byte +1 << 4
inline constexpr u32 kRecSequenceState = 168;  // u8, s32: move-sequence state
inline constexpr u32 kRecAnchorX = 168;  // s32: orbiting objects: anchor x
inline constexpr u32 kRecStoredMove = 169;  // u8: stored move request
inline constexpr u32 kRecStrikeGroup = 170;  // u8: equal non-zero values select the mutual-strike rules
inline constexpr u32 kRecStoredMove2 = 171;  // u8: the stored request's second byte
inline constexpr u32 kRecAttackEntry = 172;  // u32: the attack_table entry this record registered last
inline constexpr u32 kRecPendingScript = 176;  // u32
inline constexpr u32 kRecScore = 180;  // s32
inline constexpr u32 kRecFollowAppearance = 180;  // u8: followers: non-zero copies the owner's appearance
inline constexpr u32 kRecHoverHeight = 180;  // u16: orbiting objects: hover height
inline constexpr u32 kRecMoveParam = 184;  // u8, u16
inline constexpr u32 kRecComboCountdown = 185;  // u8: fighters: counted down by the hits of a combo
inline constexpr u32 kRecAbsorbing = 186;  // u8: fighters: non-zero while the fighter absorbs hits
inline constexpr u32 kRecEffectCount = 187;  // u8: circling effects the record has asked for, 0 to 5
inline constexpr u32 kRecCharacterChange = 188;  // u8
inline constexpr u32 kRecSavedColourTable = 189;  // u8: own +140 while borrowing an identity
inline constexpr u32 kRecQueuedMove = 191;  // u8
inline constexpr u32 kRecRequestedAnimation = 191;  // u8: followers: animation to start, 0 = none
inline constexpr u32 kRecTargetClass = 192;  // u8: column of the contact table
inline constexpr u32 kRecDriveFrames = 194;  // u8: frames left of the drive-value ramp
inline constexpr u32 kRecStampAge = 195;  // u8: attackers: frames from the last move start to the last contact
inline constexpr u32 kRecSpawnCountdown = 196;  // u8: fighters: frames left of the timed spawner
inline constexpr u32 kRecCatchValue = 196;  // u8: objects: the catch command's operand
inline constexpr u32 kRecCruiseHeight = 196;  // u8: class 22: cruising height; class 21: target height, whole units
inline constexpr u32 kRecSpawnPacing = 197;  // u8: low nibble the period, high nibble frames since the last spawn
inline constexpr u32 kRecCatchCountdown = 197;  // u8: objects: 25 when caught
inline constexpr u32 kRecPhaseFrames = 197;  // u8: class 21: frames left of the descent
inline constexpr u32 kRecLaunchByte = 198;  // u8: objects: cleared at launch
inline constexpr u32 kRecPassCounter = 198;  // u8: class 22: frames since the target was passed
inline constexpr u32 kRecEffectHeight = 198;  // u8: fighters: height offset of their type-26 hit effect, in units of 256
inline constexpr u32 kRecLaunchCountdown = 199;  // u8: orbiting objects: launch countdown
inline constexpr u32 kRecEffectColour = 199;  // u8: fighters: colour byte of their type-26 hit effect
inline constexpr u32 kRecPushTarget = 200;  // u32: fighters: push target (x, << 16 when the other stands to the right)
inline constexpr u32 kRecClipLeft = 200;  // u16: left clip of the record's drawing
inline constexpr u32 kRecDisplayHalves = 200;  // u16[2]: followers: the owner's +200 and +202, exchanged
inline constexpr u32 kRecClipRight = 202;  // s16: right clip of the record's drawing, 0 for 320
inline constexpr u32 kRecReflection = 204;  // u8: reflection factor in 1/64 (0 = none)
inline constexpr u32 kRecImpactIndex = 205;  // u8: projectiles: entry of projectile_impact_table
inline constexpr u32 kRecPushRow = 206;  // s8: fighters: row of the push table; > 0 sets the target, < 0 clears it
inline constexpr u32 kRecFollowGate = 206;  // u8: the owner's byte that keeps a follower alive
inline constexpr u32 kRecImageEnd = 208;  // u32: the end pointer of the current image's frame
inline constexpr u32 kRecSpawnParam = 212;  // u16: objects: spawn parameter
inline constexpr u32 kRecRadiusTarget = 212;  // u16: orbiting objects: circle radius eased towards
inline constexpr u32 kRecRingIndex = 212;  // u8: index of this run in the rings, 0 to 127
inline constexpr u32 kRecNoticeIndex = 214;  // u8: move-usage index noticed
inline constexpr u32 kRecRadius = 214;  // u16: orbiting objects: current circle radius
inline constexpr u32 kRecPendingReaction = 214;  // u8 (the u16 +214 clears +215 too)
inline constexpr u32 kRecNoticeValue = 215;  // u8
inline constexpr u32 kRecPendingDelay = 215;  // u8
inline constexpr u32 kRecReactionHoldOff = 216;  // u8
inline constexpr u32 kRecKnockOutMark = 219;  // u8: fighters: cleared at the first knock-out
inline constexpr u32 kRecWarningCount = 219;  // u8: fighters: low-energy warnings given (the same byte)
inline constexpr u32 kRecComboMark = 220;  // u16: fighters: cleared with the hit counter +141 when a combo ends
inline constexpr u32 kRecOrbitPhase = 220;  // u16: orbiting objects: circle phase, high byte the angle
inline constexpr u32 kRecExhaustionHold = 221;  // u8: fighters: while non-zero hits do not raise +146
inline constexpr u32 kRecWallCountdown = 222;  // u8: fighters: countdown, 21 while held at an arena limit
inline constexpr u32 kRecOrbitStep = 222;  // u16: orbiting objects: phase step per frame
inline constexpr u32 kRecRecovering = 223;  // u8: fighters: set to 1 by the recovery set-up
inline constexpr u32 kRecCompanionCount = 224;  // u8: character 8: companions spawned, at most 3
inline constexpr u32 kRecCharacterCountdown = 225;  // u8: character 8: counted down by the move state
inline constexpr u32 kRecPressCount = 228;  // u8: fighters: press counter of the special state
inline constexpr u32 kRecKnockOutValue = 228;  // u8: knock-out value of the timed special state
inline constexpr u32 kRecWidthOverride = 229;  // s8: contact width override
inline constexpr u32 kRecBonusIndex = 231;  // u8: fighters: highest bonus index reached
inline constexpr u32 kRecAnimTableData = 232;  // u32: data reference of the started animation-table entry
inline constexpr u32 kRecStreamBlock = 232;  // u32: fighters: stream_block, the next disk block to read
inline constexpr u32 kRecStreamDestination = 236;  // u32: fighters: guest address of the next chunk streamed
inline constexpr u32 kRecAnimTableLength = 240;  // u16: length of the started animation-table entry
inline constexpr u32 kRecStreamSectorsLeft = 240;  // u16: fighters: stream_sectors_left, 0 = idle
inline constexpr u32 kRecStreamFirstChunk = 242;  // u8: fighters: non-zero until the first chunk is registered
inline constexpr u32 kRecStreamChunkSectors = 243;  // u8: fighters: sectors streamed per frame, 30 or 60
inline constexpr u32 kRecSpecialPhase = 244;  // u8: 10 in the timed special state, cleared by the screen effects
inline constexpr u32 kRecAbsorbLimit = 245;  // u8: fighters: lets the sixth absorbed hit land; 255 once it did
inline constexpr u32 kRecMoveStartTime = 246;  // u16: low halfword of frame_counter at the last move start
inline constexpr u32 kRecLandingHold = 248;  // u8: fighters: 100 from the landing check
inline constexpr u32 kRecTrailCountdown = 249;  // u8: fighters: frames of trail copies left
inline constexpr u32 kRecComboThreshold = 250;  // s16: fighters: vitality threshold of the running combo
inline constexpr u32 kRecScoreReference = 252;  // u32: low 24 bits the score from which the round's gain counts
inline constexpr u32 kRecLastAccepted = 255;  // u8: low four bits mark the last accepted move; the bonus display flags

}  // namespace vt::gen
