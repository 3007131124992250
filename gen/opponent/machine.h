// The decision program machine's carried code: the blocks that the three dispatching functions
// (the driver 0x8800ebac, the fetch 0x8800f394 and the continue dispatch 0x8800f3c4) run in place,
// and the table of the handlers that exist only inside them (gen/opponent/carried.cpp).
// gen/opponent/code.md gives the table of what each function holds.
#pragma once

#include "gen/guest.h"

namespace vt::gen::opponent {

// Blocks of the machine, by guest address.
inline constexpr u32 kDriverReturn = 0x8800eb98;  // the driver's own copy of the end of the run
inline constexpr u32 kDriver = 0x8800ebac;
inline constexpr u32 kHandOver = 0x8800f214;
inline constexpr u32 kSelection = 0x8800f238;
inline constexpr u32 kProgramStart = 0x8800f37c;
inline constexpr u32 kProgramStartHeld = 0x8800f380;  // t4 already holds the hold-off
inline constexpr u32 kFetchReload = 0x8800f390;  // t9 := program_pointer, then the fetch
inline constexpr u32 kFetch = 0x8800f394;
inline constexpr u32 kContinue = 0x8800f3c4;
inline constexpr u32 kContinueNoStore = 0x8800f3c8;
inline constexpr u32 kEndRun = 0x8800f3ec;

// The register jumps of the fetch and of the continue dispatch.
inline constexpr u32 kFetchJump = 0x8800f3b4;
inline constexpr u32 kContinueJump = 0x8800f3e0;

// The object scan's distance when nothing counts.
inline constexpr u32 kNoObject = 0x10000000;

// The carried handlers: the common exits, then the continue handlers.
inline constexpr u32 kHold = 0x88010270;
inline constexpr u32 kOutput = 0x88010274;
inline constexpr u32 kFinish = 0x88010384;
inline constexpr u32 kFinishAndEnd = 0x8801038c;
inline constexpr u32 kGuard = 0x88010450;
inline constexpr u32 kMarkAfterLanding = 0x8800f92c;
inline constexpr u32 kMarkOnMove = 0x8800f948;
inline constexpr u32 kSetReaction = 0x8800faf0;
inline constexpr u32 kHoldUntilObjectNear = 0x8800fe0c;
inline constexpr u32 kHoldUntilOtherLow = 0x8800ff98;
inline constexpr u32 kHoldUntilNear = 0x8800ffc8;
inline constexpr u32 kReactionCheck = 0x8800fff8;
inline constexpr u32 kHoldWatchOther = 0x8801028c;
inline constexpr u32 kWaitLanded = 0x88010328;
inline constexpr u32 kWaitWhileMove = 0x8801033c;
inline constexpr u32 kWaitReady = 0x88010360;
inline constexpr u32 kHoldTaggedGuard = 0x88010394;
inline constexpr u32 kHoldAirWatchShort = 0x880103b8;
inline constexpr u32 kHoldAirWatch = 0x880103e8;
inline constexpr u32 kAirWatch = 0x880103ec;
inline constexpr u32 kHoldCloseIn = 0x8801047c;

// Each runs with t9 = program_pointer and ends the run or goes on in the fetch.
kit::Transfer mark_after_landing(kit::Cpu& cpu);
kit::Transfer mark_on_move(kit::Cpu& cpu);
kit::Transfer set_reaction(kit::Cpu& cpu);
kit::Transfer hold_until_object_near(kit::Cpu& cpu);
kit::Transfer hold_until_other_low(kit::Cpu& cpu);
kit::Transfer hold_until_near(kit::Cpu& cpu);
kit::Transfer reaction_check(kit::Cpu& cpu);
kit::Transfer hold(kit::Cpu& cpu);
kit::Transfer output(kit::Cpu& cpu);
kit::Transfer hold_watch_other(kit::Cpu& cpu);
kit::Transfer wait_landed(kit::Cpu& cpu);
kit::Transfer wait_while_move(kit::Cpu& cpu);
kit::Transfer wait_ready(kit::Cpu& cpu);
kit::Transfer finish(kit::Cpu& cpu);
kit::Transfer finish_and_end(kit::Cpu& cpu);
kit::Transfer hold_tagged_guard(kit::Cpu& cpu);
kit::Transfer hold_air_watch_short(kit::Cpu& cpu);
kit::Transfer hold_air_watch(kit::Cpu& cpu);
kit::Transfer air_watch(kit::Cpu& cpu);
kit::Transfer guard(kit::Cpu& cpu);
kit::Transfer hold_close_in(kit::Cpu& cpu);

// The carried handlers as blocks of the machine, the second table of its block runner.
inline constexpr kit::Block<kit::Cpu> kCarriedHandlers[] = {
    {kMarkAfterLanding, &mark_after_landing, "mark_after_landing"},
    {kMarkOnMove, &mark_on_move, "mark_on_move"},
    {kSetReaction, &set_reaction, "set_reaction"},
    {kHoldUntilObjectNear, &hold_until_object_near, "hold until an object is near"},
    {kHoldUntilOtherLow, &hold_until_other_low, "hold until the other is low"},
    {kHoldUntilNear, &hold_until_near, "hold until near"},
    {kReactionCheck, &reaction_check, "reaction check of hold_react"},
    {kHold, &hold, "HOLD"},
    {kOutput, &output, "OUTPUT"},
    {kHoldWatchOther, &hold_watch_other, "hold_watch_other"},
    {kWaitLanded, &wait_landed, "wait_landed"},
    {kWaitWhileMove, &wait_while_move, "wait_while_move"},
    {kWaitReady, &wait_ready, "wait_ready"},
    {kFinish, &finish, "FINISH"},
    {kFinishAndEnd, &finish_and_end, "FINISH_AND_END"},
    {kHoldTaggedGuard, &hold_tagged_guard, "hold_tagged_guard"},
    {kHoldAirWatchShort, &hold_air_watch_short, "hold_air_watch_short"},
    {kHoldAirWatch, &hold_air_watch, "hold_air_watch"},
    {kAirWatch, &air_watch, "AIR"},
    {kGuard, &guard, "GUARD"},
    {kHoldCloseIn, &hold_close_in, "hold_close_in"},
};

}  // namespace vt::gen::opponent
