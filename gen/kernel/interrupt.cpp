// Interrupts: the installer that arms the timer, switches to the game's exception vectors and
// copies the vector stubs into low RAM (checking each doubleword by reading it back), and the
// handler that the runtime enters on every timer interrupt: timer re-arm, tick and seconds
// counts, the sound reset hold-off, the coin inputs and their credits, the service-credit and
// test switches, the coin sound and the two meter outputs; and the vector stubs themselves.
//
// The installer and the handler are written from their description; guest time is one cycle per
// instruction that the description implies, charged block by block. The stubs are written
// instruction by instruction.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

constexpr u32 kCoinSound = 3453;

// Service points and return addresses of the handler.
constexpr u32 kRecordLoopPc = 0x88026a6c;
constexpr u32 kCreditLoopPc = 0x88026980;
constexpr u32 kSoundCallReturn = 0x88026b1c;

// Settings and audits are word arrays numbered from 0.
constexpr u32 setting(u32 word) { return kSettings + 4 * word; }
constexpr u32 audit(u32 word) { return kAudits + 4 * word; }

// Adds 1 to a 32-bit counter at a constant address.
template <u32 A>
void bump(kit::Cpu& c) {
  const kit::Ram<4> counter = kit::Ram<4>(A);
  c.ram32(counter, c.ram32(counter) + 1);
}

// One coin record: the debounce over the last samples, and for a counted event the meter, the
// event counter, the units and the credits they buy. `counter` is 5 for the first record down
// to 1 for the fifth.
void coin_record(kit::Cpu& c, u32 record, u32 counter) {
  const u32 input_address = c.load32(record + kCoinInputAddress, 0x88026844);
  const u32 mask = c.load32(record + kCoinMask);
  const u32 bit = (~c.load32(input_address) & mask) != 0 ? 1 : 0;
  const u32 history = (c.load32(record + kCoinHistory) << 1) | bit;
  c.store32(record + kCoinHistory, history);
  c.charge(9);
  if ((history & 0x3fff) == 0x0fff) {
    c.store32(record + kCoinHeld, 0xfff);
    c.charge(2);
  }
  c.charge(4);
  bool event = false;
  if ((history & 0x1f) == 0x10 && c.load32(record + kCoinHeld) == 0 && c.load32(record + kCoinArmed) != 0) {
    event = true;
    c.store32(record + kCoinArmed, 0);
    c.charge(3);
  }
  c.charge(4);
  if ((history & 0xf) == 1) {
    c.store32(record + kCoinArmed, 1);
    c.charge(2);
  }
  c.charge(3);
  if ((history & 0xf) == 0) {
    c.store32(record + kCoinHeld, 0);
    c.store32(record + kCoinArmed, 0);
    c.charge(2);
  }
  c.charge(2);
  if (!event) return;

  // The meter: meter 2 for the fifth input when the test mode asks for it, else meter 1.
  const bool meter2 = c.ram_s8(kFifthCoinToMeter2) != 0 && counter == 1;
  const u32 target = meter2 ? kMeterCounts + 2 : kMeterCounts;
  c.charge(6);
  u32 pulses = 1;
  if (c.ram32(setting(7)) != 0) {
    pulses = c.load32(c.load32(record + kCoinPulsesAddress));
    c.charge(2);
  }
  c.store16(target, static_cast<u16>(c.load16(target) + pulses));
  c.charge(5);
  const u32 event_counter = c.load32(record + kCoinEventCounter);
  c.store32(event_counter, c.load32(event_counter) + 1);
  c.charge(4);

  const u32 units = c.load32(c.load32(record + kCoinUnitsAddress));
  c.ram32(kCoinSoundRequest, 1);
  u32 acc = c.ram32(kCreditUnits) + units;
  c.charge(8);
  if (static_cast<s32>(acc) < c.ram_s32(setting(20))) {
    c.ram32(kCreditUnits, acc);
    c.charge(2);
  } else {
    const u32 per = c.ram32(setting(8));
    c.charge(4);
    if (per == 0) return;
    // The record counter and the units wait on the stack while credits are counted.
    c.set(sp, c.r(sp) - 8);
    c.store32(c.r(sp), counter);
    c.store32(c.r(sp) + 4, units);
    c.charge(3);
    for (;;) {
      c.charge(3);
      c.flush();
      if (static_cast<s32>(acc - per) < 0) break;
      bump<kCreditCount>(c);
      acc -= per;
      bump<audit(0)>(c);
      bump<audit(2)>(c);
      c.charge(12);
      c.flush();
      c.check(kCreditLoopPc);
    }
    c.ram32(kCreditUnits, acc);
    c.ram32(kUnitsLeft, acc);
    c.set(sp, c.r(sp) + 8);
    c.charge(6);
  }

  // The bonus credit.
  u32 bonus = c.ram32(kBonusUnits) + units;
  const u32 bonus_units = c.ram32(setting(13));
  c.charge(6);
  if (bonus_units != 0 && static_cast<s32>(bonus) >= static_cast<s32>(bonus_units)) {
    c.ram32(kUnitsLeft, 0);
    c.ram32(kCreditUnits, 0);
    bump<kCreditCount>(c);
    bump<audit(2)>(c);
    bonus = 0;
    c.charge(10);
  }
  c.ram32(kBonusUnits, bonus);
  const u32 maximum = c.ram32(setting(3));
  c.charge(5);
  if (static_cast<s32>(maximum) < c.ram_s32(kCreditCount)) {
    c.ram32(kCreditCount, maximum);
    c.charge(1);
  }
}

// One meter: a pulse starts when pulses are due and its timer is 0, holds the output for 8 ticks
// and releases it for 8; `value` is what the output register gets while it is held.
void meter(kit::Cpu& c, u32 index, u32 value) {
  const u32 count_address = kMeterCounts + 2 * index;
  const u32 timer_address = kMeterTimers + index;
  const s16 count = c.load_s16(count_address);
  const s8 timer = c.load_s8(timer_address);
  c.charge(6);
  if (count != 0 && timer == 0) {
    c.store16(count_address, static_cast<u16>(count - 1));
    c.store8(timer_address, 16);
    c.flush();
    c.store32(kRegMeterOutput, value);
    c.charge(7);
    return;
  }
  c.charge(2);
  if (timer == 0) return;
  const s8 next = static_cast<s8>(timer - 1);
  c.store8(timer_address, static_cast<u8>(next));
  c.charge(4);
  if (next < 9) {
    c.flush();
    c.store32(kRegMeterOutput, 0);
    c.charge(2);
  }
}

// The copy with read-back: whole doublewords from [v1, a1) to a0, each loaded back; v0 = 1 at the
// first mismatch, else 0. The caller's block has been charged; this charges its own and the
// return.
void copy_with_readback(kit::Cpu& c) {
  for (;;) {
    const u32 source = c.r(v1);
    const u64 low = c.load32(source, 0x88026600);
    const u64 high = c.load32(source + 4);
    const u64 value = low | (high << 32);
    c.set64(a2, value);
    c.store64(c.r(a0), value);
    const u64 back = c.load64(c.r(a0));
    c.set64(a3, back);
    c.charge(9);
    c.flush();
    if (back != value) {
      c.set(v0, 1);
      c.charge(2);
      return;
    }
    c.set(v1, source + 8);
    c.set(a0, c.r(a0) + 8);
    c.set64(at, static_cast<s32>(c.r(v1)) < static_cast<s32>(c.r(a1)) ? 1 : 0);
    c.charge(4);
    c.flush();
    if (c.r64(at) == 0) break;
    c.check(0x88026624);
  }
  c.set(v0, 0);
  c.charge(2);
}

// The four vector stubs and where they go.
struct StubCopy {
  u32 start;
  u32 end;
  u32 destination;
  u32 call_pc;
};
constexpr StubCopy kStubCopies[4] = {
    {0x88026684, 0x88026698, kGeneralVector, 0x880264d0},
    {0x88026698, 0x880266a8, kTlbRefillVector, 0x880264e8},
    {0x880266a8, 0x880266b8, kXtlbRefillVector, 0x88026500},
    {0x880266b8, 0x880266c8, kCacheErrorVector, 0x88026518},
};

}  // namespace

// Install the interrupt handling: the timer armed 500,000 counts ahead with the game's vectors
// in force, the four stubs copied (21 attempts at most) and the handler's variables cleared.
VT_ROUTINE(install_interrupts, 0x88026470, 0x880265f8) {
  push_frame(8, {ra}, 0x88026474);
  // Compare := Count clears a pending timer interrupt.
  charge(1);
  mfc0(v0, kit::Count);
  charge(1);
  mtc0(v0, kit::Compare);
  // BEV off, the timer's mask bit and IE on.
  charge(1);
  mfc0(v0, kit::Status);
  set(v0, (r(v0) & ~0x00400000u) | 0x8001);
  charge(5);
  mtc0(v0, kit::Status);
  // The first timer interrupt 500,000 counts from now.
  charge(1);
  mfc0(v0, kit::Count);
  set(v0, r(v0) + 500'000);
  charge(4);
  mtc0(v0, kit::Compare);

  set(s0, 0);
  charge(1);
  bool installed = false;
  while (!installed) {
    charge(2);
    flush();
    if (s(s0) >= 21) break;
    installed = true;
    for (const StubCopy& stub : kStubCopies) {
      set(v1, stub.start);
      set(a0, stub.destination);
      set(a1, stub.end);
      set(ra, stub.call_pc + 8);
      charge(6);
      flush();
      check(stub.call_pc);
      VT_HELD_ENTRY(880265f8);
      copy_with_readback(*this);
      charge(2);
      flush();
      if (r(v0) != 0) {
        installed = false;
        break;
      }
    }
    if (installed) break;
    set(s0, r(s0) + 1);
    charge(2);
    flush();
    check(0x88026528);
  }

  if (!installed) {
    // The message screen, then a branch to itself for good; interrupts stay enabled.
    io_store(kRegInput0Video, 4, 0);
    ram32(kDrawPage, kFramePage0);
    charge(6);
    if (!call(func_8802c9b8, 0x88026648)) return in_turn();
    set(a0, 0);
    set(a1, 12);
    charge(4);
    if (!call(func_880133b0, 0x88026654)) return in_turn();
    set(a0, 0x7fff);
    set(a1, 0x001f);
    charge(4);
    if (!call(func_88013360, 0x88026660)) return in_turn();
    set(a0, kInstallFailText);
    charge(4);
    if (!call(func_88012cc4, 0x8802666c)) return in_turn();
    charge(2);
    if (!call(func_880125d4, 0x88026674)) return in_turn();
    charge(2);
    for (;;) {
      charge(2);
      flush();
      check(0x8802667c);
    }
  }

  // Success: the handler's variables start from zero.
  for (u32 i = 0; i < 5; ++i) {
    const u32 record = kCoinInputs + kCoinRecordSize * i;
    store32(record + kCoinArmed, 0);
    store32(record + kCoinHeld, 0);
    store32(record + kCoinHistory, 0);
  }
  charge(17);
  if (!call(func_8801ed58, 0x8802657c)) return in_turn();
  ram32(kCoinSoundRequest, 0);
  ram32(kServiceCreditSample, 0);
  ram8(kCoinEventByte, 0);
  ram16(kMeterCounts, 0);
  ram16(kMeterCounts + 2, 0);
  ram8(kMeterTimers, 0);
  ram8(kMeterTimers + 1, 0);
  ram32(kBonusUnits, 0);
  ram32(kCreditUnits, 0);
  ram8(kCoinInputsOff, 0);
  pop_frame(8, {ra}, 0x880265d8);
  ram32(kCreditCount, 0);
  ram32(kUnitsLeft, 0);
  charge(14);
  return ret();
}
VT_ENTRY(88026470, install_interrupts)

// The copy with read-back as an entry of its own.
VT_ROUTINE(copy_readback, 0x880265f8, 0x88026684) {
  copy_with_readback(*this);
  return ret();
}
VT_ENTRY(880265f8, copy_readback)

// The four exception-vector stubs, back to back; the installer copies them to the vectors and the
// runtime never runs the copies. The general-exception stub keeps the interrupted sp in the
// page-0 word 0x1f0 and jumps to the handler; the TLB-refill, 64-bit TLB-refill and cache-error
// stubs jump to the boot ROM's handlers. Each entry's function holds the stubs from its own
// address on, and running past the last one continues in the handler.
VT_ROUTINE(vector_stubs, 0x88026684, 0x880266c8) {
  VT_BEGIN
  // General exception (vector 0x180).
  VT_I(88026684) sd(sp, 0x1f0, zero);
  VT_I(88026688) lui(sp, 0x8802);
  VT_I(8802668c) addiu(sp, sp, 0x66c8);
  VT_JR(88026690, sp, nop())
  // TLB refill (vector 0x000).
  VT_I(88026698) lui(at, 0xbfc0);
  VT_I(8802669c) ori(at, at, 0x0200);
  VT_JR(880266a0, at, nop())
  // 64-bit TLB refill (vector 0x080).
  VT_I(880266a8) lui(at, 0xbfc0);
  VT_I(880266ac) ori(at, at, 0x0280);
  VT_JR(880266b0, at, nop())
  // Cache error (vector 0x100).
  VT_I(880266b8) lui(at, 0xbfc0);
  VT_I(880266bc) ori(at, at, 0x0300);
  VT_JR(880266c0, at, nop())
  VT_FALL(func_880266c8);
  VT_END
}
VT_ENTRY(88026684, vector_stubs)
VT_ENTRY(88026698, vector_stubs)
VT_ENTRY(880266a8, vector_stubs)
VT_ENTRY(880266b8, vector_stubs)

// The interrupt handler: one timer tick. Entered by the runtime with EXL set, sp at the handler's
// address and the interrupted sp at guest 0x1f0; restores what it used and ends with ERET.
VT_ROUTINE(interrupt_handler, 0x880266c8, 0x88026cf8) {
  // Save the registers the handler uses on its own stack.
  set(sp, kIsrStack);
  store64(kIsrStack - 32, r64(a1), 0x880266d0);
  mfhi(a1);
  store64(kIsrStack - 48, r64(a1));
  store64(kIsrStack + 0, r64(at));
  store64(kIsrStack - 8, r64(v0));
  store64(kIsrStack - 16, r64(v1));
  store64(kIsrStack - 24, r64(a0));
  store64(kIsrStack - 40, r64(ra));
  mflo(a1);
  store64(kIsrStack - 56, r64(a1));
  set(sp, kIsrStack - 64);
  charge(13);

  // Anything but the timer goes to the boot ROM's handler (never, in this system).
  mfc0(v1, kit::Cause);
  charge(5);
  if ((r(v1) & 0x7c) != 0 || (r(v1) & 0x8000) == 0) {
    set(sp, r(sp) + 64);
    set64(a0, load64(kIsrStack - 24, 0x88026710));
    set64(sp, load64(0xffffe000, 0x88026714));
    charge(4);
    return jr(0xbfc00380, 0x8802671c);
  }

  // The next tick in 833,333 counts; writing Compare clears this one.
  charge(1);
  mfc0(v0, kit::Count);
  set(v0, r(v0) + 833'333);
  charge(3);
  mtc0(v0, kit::Compare);

  // Ticks and seconds.
  u32 tick = ram8(kIsrTick) + 1u;
  charge(5);
  if (tick == 60) {
    tick = 0;
    charge(1);
  }
  ram8(kIsrTick, static_cast<u8>(tick));
  charge(2);
  if (tick == 0) {
    ram32(audit(13), ram32(audit(13)) + 1);
    ram32(kSecondsCounter, ram32(kSecondsCounter) + 1);
    charge(8);
  }

  // The sound board's reset hold-off.
  const s8 holdoff = ram_s8(kSoundResetHoldoff);
  charge(3);
  if (holdoff != 0) {
    ram8(kSoundResetHoldoff, static_cast<u8>(holdoff - 1));
    charge(2);
  }

  // The five coin inputs.
  charge(3);
  flush();
  if (ram_s8(kCoinInputsOff) == 0) {
    charge(3);
    for (u32 counter = 5; counter != 0; --counter) {
      const u32 record = kCoinInputs + kCoinRecordSize * (5 - counter);
      set(v0, record);
      coin_record(*this, record, counter);
      charge(4);
      flush();
      if (counter != 1) check(kRecordLoopPc);
    }
  }

  // Service credit, test switch, sound status and the coin sound, while input 2's bit 15 is 1.
  const u32 input2 = load32(kRegInput1SoundReset, 0x88026a80);
  charge(4);
  flush();
  if ((input2 & 0x8000) != 0) {
    const u32 previous = ram32(kServiceCreditSample);
    ram32(kServiceCreditSample, input2);
    charge(6);
    if ((previous & 0x2000) != 0 && (input2 & 0x2000) == 0 && ram32(kCreditCount) != ram32(setting(3))) {
      bump<kCreditCount>(*this);
      bump<audit(1)>(*this);
      bump<audit(2)>(*this);
      ram32(kCoinSoundRequest, 1);
      ram32(kServiceCreditSample, 1);
      charge(16);
    }
    charge(3);
    flush();
    if ((load32(kRegInput0Video, 0x88026ad4) & 0x1000) == 0) {
      ram32(kTestModeRequest, 1);
      charge(2);
    }
    charge(4);
    flush();
    if ((load32(kRegSoundControl, 0x88026ae8) & 8) == 0) {
      ram32(kSoundStatusFlag, 1);
      charge(2);
    }
    charge(4);
    flush();
    if ((load32(kRegSoundControl, 0x88026afc) & 4) == 0) {
      ram32(kSoundStatusFlag, 1);
      charge(2);
    }
    const u32 request = ram32(kCoinSoundRequest);
    charge(4);
    if (request != 0) {
      ram32(kCoinSoundRequest, 0);
      ram8(kCoinEventByte, static_cast<u8>(request));
      set(a0, kCoinSound);
      charge(6);
      if (!call(func_88003e08, kSoundCallReturn)) return in_turn();
    }
  }

  // The meters: neither starts a pulse while the other's timer runs.
  charge(3);
  flush();
  if (ram8(kMeterTimers + 1) == 0) meter(*this, 0, 1);
  charge(3);
  flush();
  if (ram8(kMeterTimers) == 0) meter(*this, 1, 2);

  // Restore, back to the interrupted stack, ERET.
  set(sp, r(sp) + 64);
  set64(a1, load64(kIsrStack - 48, 0x88026cc0));
  mthi(a1);
  set64(at, load64(kIsrStack + 0));
  set64(v0, load64(kIsrStack - 8));
  set64(a1, load64(kIsrStack - 56));
  mtlo(a1);
  set64(v1, load64(kIsrStack - 16));
  set64(a0, load64(kIsrStack - 24));
  set64(a1, load64(kIsrStack - 32));
  set64(ra, load64(kIsrStack - 40));
  set64(sp, load64(kSavedSpSlot, 0x88026cf0));
  charge(14);
  return eret();
}
VT_ENTRY(880266c8, interrupt_handler)

}  // namespace vt::gen
