// The decision program machine's carried code: the places in it that the three dispatching
// functions (the driver 0x8800ebac, the fetch 0x8800f394 and the continue dispatch 0x8800f3c4)
// run in place, and the handlers that exist only inside them. gen/opponent/code.md gives the
// table of what each function holds.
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

// Where the machine goes on: a block of carried code, or, for a register jump, its target
// (carried or not) with the jump's pc. kLost: a call the guest did not come back from.
struct Next {
  u32 block;
  u32 jump_pc = 0;  // non-zero: a register jump at this pc
};
inline constexpr u32 kLost = 0;

// Whether the handler at `target` is carried: it runs in place in all three functions.
bool carries_handler(u32 target);
// Runs the carried handler at `block` (one for which carries_handler holds).
Next run_handler(kit::Cpu& cpu, u32 block);

}  // namespace vt::gen::opponent
