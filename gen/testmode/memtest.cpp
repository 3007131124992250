// The memory test and the test mode's message screens: the pattern generator (the store
// checksum's 33-bit step without a data byte), the RAM test (ten seeded passes of halfwords over
// the 512 KiB RAM from the frame pages on, then every doubleword of the main RAM tested with a
// pattern and its complement and given back its contents), the report screen, the endless
// burn-in loop that counts passed runs, and the notice shown while the test switch is still on.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kSeed = 0x12343214;
constexpr u32 kSeedStep = 20;
constexpr u32 kPasses = 10;
constexpr u32 kHalfwordsFirst = 0x80030000;
constexpr u32 kHalfwordsEnd = 0x8007fffe;  // exclusive: the last halfword is not tested
constexpr u32 kDoublewordsFirst = 0xa8000000;
constexpr u32 kDoublewordsEnd = 0xa8900000;
constexpr u32 kReportWait = 25'000'000;
constexpr u32 kNoticeWait = 5'000'000;
constexpr u32 kNoticeSound = 1402;
constexpr u32 kRunsPerSave = 5;

// One call of the generator step, returning to `return_address`.
bool step(kit::Cpu& c, u32 return_address) {
  c.charge(1);
  return c.call(func_8801efd4, return_address);
}

// Both frame pages cleared and the text at a0 printed into both, then the cache flushed.
bool message(kit::Cpu& c, u32 first_return) {
  c.set(v0, kFramePage0);
  c.charge(2);
  if (!c.call(func_88020654, first_return)) return false;
  c.set(v0, kFramePage1);
  c.charge(2);
  if (!c.call(func_88020654, first_return + 12)) return false;
  c.charge(1);
  if (!c.call(func_8801e104, first_return + 20)) return false;
  c.charge(1);
  return c.call(func_880125d4, first_return + 28);
}

// Phase 1, one pass from `seed`: the halfwords written, or verified; false (`fail` set) at the
// first halfword that differs.
bool halfword_pass(kit::Cpu& c, u32 seed, bool verify, bool& fail) {
  const u32 back = verify ? 0x8801eec4 : 0x8801ee90;
  c.set(v0, kHalfwordsFirst);
  c.set(v1, kHalfwordsEnd);
  c.set(a1, seed);
  c.charge(5);
  for (;;) {
    if (!step(c, back + 8)) return false;
    if (verify) {
      c.set(a2, c.load16(c.r(v0), back + 8));
      c.set(t1, c.r(a1) & 0xffff);
      c.charge(4);
      if (c.r(t1) != c.r(a2)) {
        fail = true;
        return true;
      }
      c.set(v0, c.r(v0) + 2);
      c.charge(3);
    } else {
      c.set(v0, c.r(v0) + 2);
      c.store16(c.r(v0) - 2, static_cast<u16>(c.r(a1)), back + 8);
      c.charge(4);
    }
    c.flush();
    if (c.r(v0) == c.r(v1)) return true;
    c.check(back);
  }
}

// Phase 2: every doubleword tested with a pattern of two generator steps and its complement,
// then given back what it held. false (`fail` set) at the first mismatch. Service checks only at
// the generator's entry and the back-edge.
bool doubleword_phase(kit::Cpu& c, bool& fail) {
  c.set(v0, kDoublewordsFirst);
  c.set(v1, kDoublewordsEnd);
  c.charge(4);
  for (;;) {
    c.set(at, 0xb0000000);
    c.flush();
    (void)c.io_load(kRegDipSwitches, 4);
    c.charge(3);
    if (!step(c, 0x8801ef14)) return false;
    c.dsll32(a2, a1, 0);
    c.charge(2);
    if (!step(c, 0x8801ef1c)) return false;
    c.or_(a1, a2, a1);
    c.set64(a0, c.load64(c.r(v0), 0x8801ef20));
    c.charge(2);
    for (int k = 0; k < 2; ++k) {
      if (k == 1) {
        c.nor(a1, a1, zero);
        c.charge(1);
      }
      c.store64(c.r(v0), c.r64(a1), k == 0 ? 0x8801ef28 : 0x8801ef3c);
      c.set64(a2, c.load64(c.r(v0)));
      c.charge(4);
      if (c.r64(a2) != c.r64(a1)) {
        fail = true;
        return true;
      }
    }
    c.set(v0, c.r(v0) + 8);
    c.store64(c.r(v0) - 8, c.r64(a0), 0x8801ef50);
    c.charge(3);
    c.flush();
    if (c.r(v0) == c.r(v1)) return true;
    c.check(0x8801eefc);
  }
}

}  // namespace

// Generator step, a1 = a 33-bit state: a1 := its successor; one read of the switch word. k0, k1,
// gp and at are scratch.
VT_ROUTINE(pattern_step, 0x8801efd4, 0x8801f00c) {
  const u64 state = r64(a1) & 0x1ffffffffull;
  set64(k1, (r64(a1) >> 1) & 0xffffffffu);
  const u64 rotated = (state >> 1) | ((state & 1) << 32);
  const u64 v = rotated ^ static_cast<u32>(r64(a1) << 12);
  set64(k0, v);
  set64(gp, static_cast<u32>(v) >> 20);
  set(at, 0xb0000000);
  charge(11);
  flush();
  (void)io_load(kRegDipSwitches, 4);
  set64(a1, v ^ r64(gp));
  charge(3);
  return ret();
}
VT_ENTRY(8801efd4, pattern_step)

// RAM test: phase 1, then phase 2, then the pass or failure text at (17, 12) on the report
// screen; v1 = 0 passed, 1 failed.
VT_ROUTINE(ram_test, 0x8801ee5c, 0x8801ef80) {
  push_frame(8, {ra});
  if (!console_cursor(*this, 17, 12, 0x8801ee70)) return in_turn();
  set(a3, kPasses);
  set(t0, kSeed);
  charge(3);
  bool fail = false;
  while (!fail) {
    if (!halfword_pass(*this, r(t0), false, fail)) return in_turn();
    if (!halfword_pass(*this, r(t0), true, fail)) return in_turn();
    if (fail) break;
    set(a3, r(a3) - 1);
    set(t0, r(t0) + kSeedStep);
    charge(3);
    if (r(a3) == 0) break;
    flush();
    check(0x8801ee84);
  }
  if (!fail && !doubleword_phase(*this, fail)) return in_turn();
  set(a0, fail ? kRamTestFailText : kRamTestPassText);
  charge(3);
  if (!call(func_8801ef80, fail ? 0x8801ef6c : 0x8801ef60)) return in_turn();
  set(v1, fail ? 1 : 0);
  charge(1);
  return pop_frame_and_return(8, {ra}, 0x8801ef70);
}
VT_ENTRY(8801ee5c, ram_test)

// Report screen, a0 = text: both pages cleared, the text into both, the cache flushed, then a
// wait of 25,000,000 switch-word reads (one second); a0 = 0.
VT_ROUTINE(report_screen, 0x8801ef80, 0x8801efd4) {
  push_frame(8, {ra});
  if (!message(*this, 0x8801ef90)) return in_turn();
  switch_wait(*this, kReportWait, 0x8801efb8);
  return pop_frame_and_return(8, {ra}, 0x8801efc4);
}
VT_ENTRY(8801ef80, report_screen)

// RAM burn-in loop: the RAM test for ever, each passed run counted in audits word 18, the audits
// saved after every fifth run. t3 counts the runs down.
VT_ROUTINE(ram_burn_in, 0x8801ee18, 0x8801ee5c) {
  set(t3, kRunsPerSave);
  charge(1);
  for (;;) {
    if (!call(func_8801ee5c, 0x8801ee24)) return in_turn();
    charge(2);
    if (r(v1) == 0) {
      set(t2, ram32(kRamTestPasses) + 1);
      ram32(kRamTestPasses, r(t2));
      charge(4);
    }
    set(t3, r(t3) - 1);
    charge(2);
    if (s(t3) < 1) {
      if (!call(func_88020d30, 0x8801ee50)) return in_turn();
      set(t3, kRunsPerSave);
      charge(1);
    }
    charge(2);
    flush();
    check(0x8801ee1c);
  }
}
VT_ENTRY(8801ee18, ram_burn_in)

// Test-switch notice: while the test switch is on (bit 15 reading 0), sound 1402, the notice in
// red on white at (2, 10) on both cleared pages, and a wait of 5,000,000 switch-word reads.
VT_ROUTINE(test_switch_notice, 0x8801f1c4, 0x8801f250) {
  push_frame(8, {ra});
  flush();
  set(a0, static_cast<u32>(io_load(kRegDipSwitches, 4)) & 0x8000);
  charge(4);
  if (r(a0) == 0) {
    set(a0, kNoticeSound);
    charge(1);
    if (!call(func_88003e08, 0x8801f1e8)) return in_turn();
    set(v0, kFramePage0);
    charge(2);
    if (!call(func_88020654, 0x8801f1f4)) return in_turn();
    set(v0, kFramePage1);
    charge(2);
    if (!call(func_88020654, 0x8801f200)) return in_turn();
    if (!console_cursor(*this, 2, 10, 0x8801f20c)) return in_turn();
    if (!console_colours(*this, 0x001f, 0xffff, 0x8801f218)) return in_turn();
    set(a0, kTestSwitchNoticeText);
    charge(2);
    if (!call(func_8801e104, 0x8801f224)) return in_turn();
    if (!call(func_880125d4, 0x8801f22c)) return in_turn();
    switch_wait(*this, kNoticeWait, 0x8801f234);
  }
  return pop_frame_and_return(8, {ra}, 0x8801f240);
}
VT_ENTRY(8801f1c4, test_switch_notice)

}  // namespace vt::gen
