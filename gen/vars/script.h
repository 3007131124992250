// Guest variables of the animation scripts and the object helpers.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kAnimCommandTable = 0x88033900;  // u32 per command number: its handler
inline constexpr u32 kDefaultScriptLists = 0x88033a5c;  // u32 per type byte: {u8 n, 3 bytes, n x u32 script}
inline constexpr u32 kFrameCycleTable = 0x88033c98;  // u32 per type byte: a frame-cycle descriptor
inline constexpr u32 kApproachMargins = 0x88033ec1;  // u8 per character: reach taken off the fighters' distance
inline constexpr u32 kAnimTableList = 0x8800d960;  // 8 bytes per table number: u32 animation table, 4 bytes
inline constexpr u32 kFinishEntries = 0x8800da30;  // animation table of the finishing command and the round end
inline constexpr u32 kAnimReturnSlot = 0x8808727c;  // u32: return address of the interpreter and the arena check
inline constexpr u32 kDefaultHoldGate = 0x00000049;  // u8 of zero_page, read at its mapped guest virtual address: with
//   kMatchFlashFlag, lets the return-to-default command hold the focus record for 8 frames
inline constexpr u32 kFlightRunning = 0x88088530;  // u8 of effect_param_block: flight frame count, 0 = none
inline constexpr u32 kEffectParamBlock = kFlightRunning;  // effect_param_block (to 0x88088554): a flight path's parameters, from this byte
inline constexpr u32 kFlightRecord = 0x88088531;  // u8: index of the record on the flight path
inline constexpr u32 kFlightX = 0x88088534;  // s32: x value, then its step per frame at +4
inline constexpr u32 kFlightStepX = 0x88088538;  // s32
inline constexpr u32 kFlightY = 0x8808853c;  // s32
inline constexpr u32 kFlightStepY = 0x88088540;  // s32
inline constexpr u32 kFlightHeight = 0x88088544;  // s32
inline constexpr u32 kFlightStepHeight = 0x88088548;  // s32
inline constexpr u32 kFlightZ = 0x8808854c;  // s32
inline constexpr u32 kFlightStepZ = 0x88088550;  // s32
inline constexpr u32 kAttackTable = 0x88089a48;  // 32 entries of 12 bytes
inline constexpr u32 kAttackTableEnd = kAttackTable + 32 * 12;  // the first address past attack_table
inline constexpr u32 kFightFlag = 0x88089f10;  // u8 of fight_flag_bytes, set by an animation command; 90 stops contact
inline constexpr u32 kContactSuspendFlag = 0x8808a578;  // u8: non-zero stops the contact pass
inline constexpr u32 kEffectTable = 0x8808a620;  // 200 entries of 28 bytes
inline constexpr u32 kEffectTableEnd = kEffectTable + 200 * 28;  // the first address past effect_table
inline constexpr u32 kIdentityByteTable = 0x880340aa;  // u8[16] per character id
inline constexpr u32 kCueIndexMap = 0x880353d3;  // u8[11]: chance_table index of cue numbers 0 to 10
inline constexpr u32 kCaughtObjectScript = 0x8806d49e;  // script given to a caught owned object
inline constexpr u32 kBonusAwardFlag = 0x88088577;  // u8 of fight_state_block: 1 once the fixed bonus was awarded

// The projectile scans and the particle fills.
inline constexpr u32 kBurstParamTable = 0x8800a726;  // 6-byte rows by strength >> 7, rows 7 to 26: {u8 spread, u8 rise, s8 lift, u8 count, u8 fall, u8 lifetime}
inline constexpr u32 kReachTable = 0x8800aa88;  // u8 per animation frame: reach of a class-11 projectile
inline constexpr u32 kRingParticleFlag = 0x8808623e;  // u8 of game_flag_bytes: the override flag at the last ring particle

// An attack_table entry. The corners are halfwords {s8 x, u8 y}; the registration stores each
// command corner plus kAttackCornerBias, so the stored y byte read as s8 minus 0x3f gives the
// vertical offset.
inline constexpr u32 kAttackEntrySize = 12;
inline constexpr u32 kAttackCount = 32;
inline constexpr u32 kAttackAttacker = 0;  // u8: record index of the registering record
inline constexpr u32 kAttackOwner = 1;  // u8: fighter the attack counts for (+84 of a type-18 attacker)
inline constexpr u32 kAttackFrames = 2;  // u8: frames left, 0 = free, 240 = until a hit or a cancel
inline constexpr u32 kAttackDescriptor = 3;  // u8: hit descriptor number
inline constexpr u32 kAttackCorners = 4;  // u16[4]: corner points 0 to 3, joined 0-1-2-3-0
inline constexpr u32 kAttackCornerBias = 0x3f00;

// A bonus_display_blocks entry p: its fields at kBonusDisplayBlocks + 2 x p + the offset.
inline constexpr u32 kBonusTime = 0;  // u8: display frames left
inline constexpr u32 kBonusKind = 1;  // u8: the combo's hit count, or 99 for the fixed bonus
inline constexpr u32 kBonusMotionA = 4;  // u16
inline constexpr u32 kBonusMotionB = 8;  // u16
inline constexpr u32 kBonusAmountLow = 16;  // u16: bits 0 to 15 of the amount
inline constexpr u32 kBonusAmountHigh = 20;  // u16: bits 16 to 31 of the amount

// An effect_table entry. A free entry is all zero; every freeing clears its 28 bytes.
inline constexpr u32 kEffectEntrySize = 28;
inline constexpr u32 kEffectCount = 200;
inline constexpr u32 kEffectState = 0;  // u8: bits 0-6 state (0 free, 1 burst, 2 drift, 3 circling, 4), bit 7 projected
inline constexpr u32 kEffectLifetime = 1;  // u8: particles: frames left; circling: the circled record's index
inline constexpr u32 kEffectSlot = 2;  // u8: circling: slot number 1 to 5, bit 7 fading
inline constexpr u32 kEffectColour = 3;  // u8: bit 7 set = colour block in bits 0-6, else a colour value
inline constexpr u32 kEffectX = 4;  // s32: 8 fractional bits
inline constexpr u32 kEffectY = 8;  // s32: ground plane, 8 fractional bits
inline constexpr u32 kEffectHeight = 12;  // s32: 8 fractional bits
inline constexpr u32 kEffectRise = 16;  // s16: particles: vertical speed; circling: s32 smoothed height
inline constexpr u32 kEffectGravity = 18;  // s16: particles: taken off +16 each frame
inline constexpr u32 kEffectSpeedX = 20;  // s16: particles: x speed; circling: u8 angle offset
inline constexpr u32 kEffectRadius = 21;  // u8: circling: radius in whole units
inline constexpr u32 kEffectSpeedY = 22;  // s16: particles: y speed
inline constexpr u32 kEffectAge = 24;  // u8: particles: age, +1 a frame; circling: phase, -1 a frame mod 64
inline constexpr u32 kEffectSmoothedHeight = kEffectRise;  // s32: circling effects

// Animation numbers of the spawned objects, in the code segment.
inline constexpr u32 kType22Animations = 0x8800b070;  // u32[4]: the low byte of each an animation number
inline constexpr u32 kType26Animations = 0x8800b2d8;  // u8[8]: the first byte the animation of every type-26 record

// game_flag_bytes: +8 enables the winner banner, +9 and +10 its flashes, +0x16 picks item list A.

}  // namespace vt::gen
