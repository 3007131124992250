// Hand-written guest functions of the runtime tests, in the form of translated code, and what
// they record while they run.
#pragma once

#include "runtime/runtime.h"

namespace guest {

using vt::Context;
using vt::u32;
using vt::u64;

// Register numbers by name.
enum Reg { zero = 0, v0 = 2, a0 = 4, a1 = 5, t0 = 8, k0 = 26, k1 = 27, sp = 29, ra = 31 };

// What the interrupt handler saw on entry.
struct HandlerVisit {
  u64 cycles;
  u64 epc;
  u64 status;
  u64 cause;
  u64 sp;
  u64 saved_sp;  // guest 0x1f0 as the handler reads it back
  vt::GuestFn continuation;
  u32 depth;
};

// Filled by the handler at 0x880266c8; reset() clears them.
struct Record {
  int handler_runs = 0;
  HandlerVisit visit{};
  int resumed_caller = 0;  // runs of 0x88000600
  int helper_runs = 0;     // runs of 0x88000200
};
extern Record record;
void reset();

void func_88000000(Context& ctx);  // the game's entry: returns at once
void func_88000100(Context& ctx);  // v0 = 1, then tail jump to 0x88000200
void func_88000200(Context& ctx);  // v0 += 0x10
void func_88000300(Context& ctx);  // JR a0, leaving the function
void func_88000400(Context& ctx);  // calls 0x88000200, then stores to a bad address
void func_88000500(Context& ctx);  // nests itself a0 times, with a large frame
void func_88000600(Context& ctx);  // counts its runs
void func_88000700(Context& ctx);  // calls 0x88000200, then throws a load-state request
void func_88001000(Context& ctx);  // delay loop of a0 turns with a service check per turn
void func_880266c8(Context& ctx);  // interrupt handler: records, acknowledges, tail jump
void func_880266f0(Context& ctx);  // the handler's exit: restores sp, ERET
void func_bfc00000(Context& ctx);  // boot ROM reset entry: v0 = 0xb007
void func_bfc00dec(Context& ctx);

}  // namespace guest
