// The colour-table loaders: a 128-colour table copied to the start of the zero page, where the
// sprite renderer looks its pixels up, unless it is the one loaded last. The caller's v1, a0
// and a1 wait in three fixed words meanwhile.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

// From the test of the table against the one loaded last to the return: the 64 words copied
// from gp on (the loop at `loop_pc`, its back-edge at `back_edge`) when they differ, then the
// saved registers back.
kit::Exit copy_unless_loaded(kit::Cpu& cpu, u32 loop_pc, u32 back_edge) {
  cpu.charge(2);
  if (cpu.r64(gp) != cpu.r64(a0)) {
    cpu.ram32(kZeroPageSource, cpu.r(gp));
    cpu.charge(1);
    for (u32 i = 0; i < 64; ++i) {
      cpu.set(a0, cpu.load32(cpu.r(gp), loop_pc));
      cpu.addiu(gp, gp, 4);
      cpu.store32(kActiveColourTable + 4 * i, cpu.r(a0));
      cpu.set(a1, 63 - i);
      cpu.charge(6);
      cpu.flush();
      if (i != 63) cpu.check(back_edge);
    }
  }
  cpu.set(at, 0x88030000);
  cpu.set(v1, cpu.ram32(kColourLoadSaveWords + 0));
  cpu.set(a0, cpu.ram32(kColourLoadSaveWords + 4));
  cpu.set(a1, cpu.ram32(kColourLoadSaveWords + 8));
  cpu.charge(8);
  return cpu.ret();
}

}  // namespace

// Load the colour table at gp, taken from the multiple of 8 at or below it.
VT_ROUTINE(load_colour_table, 0x8801905c, 0x880190d0) {
  ram32(kColourLoadSaveWords + 0, r(v1));
  ram32(kColourLoadSaveWords + 4, r(a0));
  ram32(kColourLoadSaveWords + 8, r(a1));
  set(a0, ram32(kZeroPageSource));
  set64(gp, r64(gp) & ~u64{7});
  charge(12);
  return copy_unless_loaded(*this, 0x88019098, 0x880190a8);
}
VT_ENTRY(8801905c, load_colour_table)

// Load colour table gp of the colour-table directory.
VT_ROUTINE(load_colour_table_by_index, 0x880190d0, 0x88019150) {
  ram32(kColourLoadSaveWords + 0, r(v1));
  ram32(kColourLoadSaveWords + 4, r(a0));
  const u32 directory = ram32(kColourTableDirectory);
  ram32(kColourLoadSaveWords + 8, r(a1));
  set(gp, load32(directory + 4 * r(gp), 0x880190f4));
  set(a0, ram32(kZeroPageSource));
  charge(15);
  return copy_unless_loaded(*this, 0x88019118, 0x88019128);
}
VT_ENTRY(880190d0, load_colour_table_by_index)

}  // namespace vt::gen
