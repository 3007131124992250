// Guest variables of the resolution of registered attacks against the other records.
#pragma once

#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kSparkEntryTable = 0x8803422a;  // 10-byte SparkEntry records
inline constexpr u32 kSparkBonusTable = 0x880343a6;  // u8[16] by min(spark level, 15)
inline constexpr u32 kSparkPatternPointers = 0x880343b4;  // u32 per record type: its 3-byte SparkPattern list
inline constexpr u32 kComboCount = 0x88087b7e;  // u8: the running combo's hit count (1 for its first hit); indexes spark_bonus_table
inline constexpr u32 kHurtPolygonSets = 0x88033d18;  // u32 per character id: its 9-byte hurt sets {u8 N, N x (s8 x, u8 y)}
inline constexpr u32 kContactEdgeList = 0x88089bc8;  // 16-byte edge records {s16 x1, y1, x2, y2; s32 slope, intercept}, at most 8
inline constexpr u32 kLastHitEntry = 0x88089f28;  // u32 of fight_flag_bytes: the attack_table entry of the last accepted hit
inline constexpr u32 kReducedHitTable = 0x88033f12;  // u8[][8]: row kDescAbsorb & 0x3f (or 2), column the target's kRecReduceColumn; non-zero reduces
inline constexpr u32 kContactTable = 0x88033f16;  // u8[][20]: row attack level, column target class; 0 = no effect
inline constexpr u32 kStunDescriptorNumbers = 0x88034657;  // u8 per character: its stun descriptor's number
inline constexpr u32 kHitDescriptorTables = 0x88033be8;  // u32 per character: its 32-byte HitDescriptor array
inline constexpr u32 kComboScaleTable = 0x88033dcc;  // s16 per combo count: the damage scale in 8.8
inline constexpr u32 kPlayerComboScaleTable = 0x88033e2c;  // s16 per combo count, for the fighter in player_fighter
inline constexpr u32 kChosenDescriptor = kBottomClip;  // u32 of display_list_state, the same word: the descriptor chosen for the attack
inline constexpr u32 kDescriptorInUse = 0x88087b44;  // u32: the descriptor whose effects, sounds and points apply
inline constexpr u32 kDescriptorBase = 0x88087b48;  // u32: the attacking character's descriptor array
inline constexpr u32 kStunDescriptor = 0x88087b58;  // u32: the attacking character's stun descriptor
inline constexpr u32 kComboScale = 0x88087b7c;  // s16: damage scale of the running combo, 8.8
inline constexpr u32 kBuiltDescriptor = 0x8808dc00;  // HitDescriptor built for absorbed and reduced hits
inline constexpr u32 kAirborneReaction = 0x88089f25;  // u8: the airborne reaction number of the hit
inline constexpr u32 kAbsorbEndScript = 0x88050cec;  // script given to a character-3 target whose absorbing ends
inline constexpr u32 kHitEffectEntries = 0x88034610;  // 8-byte entries by kDescEffects & 15: {u8 frames, u8 pacing, u8 colour bank, ...}
inline constexpr u32 kHitEffectColours = 0x88034647;  // u8 by kDescEffects >> 4: the effect colour byte
inline constexpr u32 kHitPointTable = 0x880346fe;  // s16 by kDescPoints: the points of a hit
inline constexpr u32 kHitKindTable = 0x8800a740;  // u8[16] by kDescKind & 15: the kind of the type-20 record

// Object-record fields by the names the hit resolution uses them under (other names for fields
// of gen/vars/record.h).
inline constexpr u32 kRecStrikeStamp = kRecMoveStartTime;  // u16: frame stamp of the record's attack
inline constexpr u32 kRecCreditWord = kRecSpawnParam;  // u32: cleared when the record is credited
inline constexpr u32 kRecCreditFrame = kRecEntryParam2;  // u8: takes kRecLastMove when the record is credited
inline constexpr u32 kRecCreditMark = kRecCharacterCountdown;  // u8: 200 when the record is credited
inline constexpr u32 kRecAttackLevel = kRecEntryByte7;  // u8: level of the newest attack (0 = harmless)
inline constexpr u32 kRecProjectileTouch = kRecParent;  // u8: 1 once a class 10 or 11 projectile touched a fighter
inline constexpr u32 kRecAirFlags = kRecLanding;  // u8: cleared by ground reactions
inline constexpr u32 kRecSpeedX = kRecPushX;  // s16: velocity pair of a projectile
inline constexpr u32 kRecSpeedY = kRecPushY;  // s16
inline constexpr u32 kRecProjectileSpeed = kRecPushScale;  // u16
inline constexpr u32 kRecReduceColumn = kRecAltParam;  // u8: column of reduced_hit_table
inline constexpr u32 kRecComboCount = kRecCount;  // u8: the credited fighter's combo count
inline constexpr u32 kRecStunReset = kRecSpecialFlag;  // u8: the next hit restarts the exhaustion counter
inline constexpr u32 kRecExhaustion = kRecSpecialCountdown;  // u16: exhaustion counter
inline constexpr u32 kRecThrownKind = kRecScript;  // u8: type-20 records: their kind
inline constexpr u32 kRecAbsorbed = kRecEffectCount;  // u8: absorbed hits in a row (also the effect entries asked for)
inline constexpr u32 kRecEffectFrames = kRecSpawnCountdown;  // u8: type-26 spawning frames to come
inline constexpr u32 kRecClass11Mark = kRecSpawnCountdown;  // u8: class-11 projectiles hit when 0 or bits 0-1 are 1
inline constexpr u32 kRecEffectPacing = kRecSpawnPacing;  // u8
inline constexpr u32 kRecCombatPoints = kRecScore;  // s32
inline constexpr u32 kRecDoubleDamage = kRecKnockOutValue;  // u8: 15 or more on the other fighter doubles the damage
inline constexpr u32 kRecNoThrow = kRecSpecialPhase;  // u8: non-zero: no type-20 record
inline constexpr u32 kRecComboStartPoints = kRecScoreReference;  // u32: the points before the combo
inline constexpr u32 kRecPopUp = kRecLastAccepted;  // u8

// Bits of kRecOutFlags.
inline constexpr u32 kOutFlagKnockedOut = 0x02;  // bit 1: a character 11's slow knock-out (the landing check sets it too)

// Flag bytes of render_param_bytes that the hit set-up writes.
inline constexpr u32 kHitBuilt = 0;  // u8: 1 while the built descriptor is in use
inline constexpr u32 kHitAbsorbed = 1;  // u8: the absorbed-hit count (non-zero: no damage)

// A HitDescriptor (32 bytes).
inline constexpr u32 kDescriptorSize = 32;
inline constexpr u32 kDescReaction = 0;  // u8: ground reaction (255 = none)
inline constexpr u32 kDescDamage = 1;  // u8: damage, whole part
inline constexpr u32 kDescDamageRange = 2;  // u8: range of the random extra damage, in 256ths
inline constexpr u32 kDescAlternate = 3;  // u8: the alternate descriptor's number (0 = none)
inline constexpr u32 kDescPush = 4;  // u8: target push scales, two nibbles
inline constexpr u32 kDescPushDecay = 5;  // u8
inline constexpr u32 kDescLaunch = 6;  // s8: target launch velocity in 256ths (0 = none)
inline constexpr u32 kDescGravity = 7;  // u8: half the target's gravity
inline constexpr u32 kDescTargetSound = 8;  // u8: the target's sound group
inline constexpr u32 kDescSparkParam = 9;  // u8: handed to the spark spawner in t5
inline constexpr u32 kDescSpark = 11;  // u8: the spark (0 = none)
inline constexpr u32 kDescStun = 12;  // u8: bits 0-6 stun points; bit 7 keeps the combo count
inline constexpr u32 kDescFollowPush = 14;  // u8: the attacker's follow-up push scales, two nibbles (0 = none)
inline constexpr u32 kDescFollowDecay = 15;  // u8
inline constexpr u32 kDescAttackerLaunch = 16;  // s8: the attacker's launch velocity in 256ths (0 = none)
inline constexpr u32 kDescAttackerGravity = 17;  // u8: half the attacker's gravity
inline constexpr u32 kDescAttackerSound = 18;  // u8
inline constexpr u32 kDescAbsorb = 19;  // u8: bit 7 absorbable, bit 6 effect height, bits 0-5 reduced-hit row
inline constexpr u32 kDescAltReaction = 20;  // u8: ground reaction when the target's +44 has bit 0 set
inline constexpr u32 kDescAirReaction = 21;  // u8: airborne reaction (bit 7: chained descriptor number)
inline constexpr u32 kDescComboReaction = 22;  // u8: ground reaction from a combo's second hit on
inline constexpr u32 kDescCountdown = 23;  // u8: bit 7 records the target; bits 0-6 the countdown request
inline constexpr u32 kDescKind = 24;  // u8
inline constexpr u32 kDescKindSpeed = 25;  // s8
inline constexpr u32 kDescKindHeight = 26;  // u8
inline constexpr u32 kDescPoints = 27;  // u8: index of hit_point_table (0 = none)
inline constexpr u32 kDescExhaustion = 28;  // u8: exhaustion points (0 = the stun points)
inline constexpr u32 kDescEffects = 29;  // u8
inline constexpr u32 kDescBuiltDamage = 30;  // u8: the built descriptor's damage
inline constexpr u32 kDescBuiltPush = 31;  // u8: the built descriptor's push

// A contact_edge_list record.
inline constexpr u32 kEdgeSize = 16;
inline constexpr u32 kEdgeX1 = 0;  // s16
inline constexpr u32 kEdgeY1 = 2;  // s16
inline constexpr u32 kEdgeX2 = 4;  // s16
inline constexpr u32 kEdgeY2 = 6;  // s16
inline constexpr u32 kEdgeSlope = 8;  // s32: ((y1 - y2) << 8) / (x1 - x2)
inline constexpr u32 kEdgeIntercept = 12;  // s32: the height of the edge's line at x = 0

}  // namespace vt::gen
