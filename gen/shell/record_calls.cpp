// The shell's calls into the record store's front end: stubs that each push an 8-byte frame with
// ra, reserve a 16-byte argument area, call one front-end routine and return what it leaves;
// every register they do not set passes through in both directions.
#include "gen/guest.h"
#include "gen/shell/frame.h"

namespace vt::gen {
namespace {

using Reg = kit::Cpu::Reg;

// The stub's body around the call of `callee`, which returns to `return_pc`; `argument` names
// the register copied into a0 first (zero for none).
kit::Exit front_end_call(kit::Cpu& cpu, GuestFn callee, u32 return_pc, Reg argument) {
  cpu.at_pc(return_pc - 0x10);
  shell::push(cpu, 8, {kit::Cpu::ra});
  cpu.set(kit::Cpu::sp, cpu.r(kit::Cpu::sp) - 16);
  cpu.charge(1);
  if (argument != kit::Cpu::zero) {
    cpu.move(kit::Cpu::a0, argument);
    cpu.charge(1);
  }
  cpu.charge(2);
  if (!cpu.call(callee, return_pc)) return cpu.in_turn();
  cpu.at_pc(return_pc);
  cpu.set(kit::Cpu::sp, cpu.r(kit::Cpu::sp) + 16);
  cpu.charge(1);
  shell::pop(cpu, 8, {kit::Cpu::ra});
  cpu.charge(2);
  return cpu.ret();
}

}  // namespace

// Session-counter reset of player k1 (0 or 1) through the front end.
VT_ROUTINE(session_counter_reset, 0x880261f4, 0x8802621c) {
  return front_end_call(*this, func_880301bc, 0x88026208, k1);
}
VT_ENTRY(880261f4, session_counter_reset)

}  // namespace vt::gen
