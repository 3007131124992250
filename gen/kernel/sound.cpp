// The game's side of the sound-command protocol: a 16-bit command goes to the sound board one
// byte at a time, high byte first, through the data latch and a rising bit 1 of the control
// register, with fixed delays and a poll of the board's ready bit that gives up after 1,500,000
// reads. A board that stops answering is reset and then left alone for 30 interrupt ticks.
//
// The routines are written from their description; their guest time is the documented instruction
// counts, charged block by block, and their service points are the local calls of the delay
// subroutine, its loop and the poll loops.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

constexpr u32 kPollLimit = 1'500'000;

// Where one copy of the transfer code has its service points: the two poll loops' back-edges,
// the local calls of the delay subroutine (high byte 2, low byte 3, reset path 2) and the delay
// loop's back-edge.
struct TransferPcs {
  u32 poll_back[2];
  u32 high_calls[2];
  u32 low_calls[3];
  u32 reset_calls[2];
  u32 delay_back;
};
constexpr TransferPcs kSendPcs = {{0x88003e7c, 0x88003ed4},
                                  {0x88003e9c, 0x88003eb0},
                                  {0x88003ef0, 0x88003f0c, 0x88003f24},
                                  {0x88003f70, 0x88003f8c},
                                  0x88003f30};
constexpr TransferPcs kSyncPcs = {{0x88003ff4, 0x8800404c},
                                  {0x88004014, 0x88004028},
                                  {0x88004068, 0x88004084},
                                  {0, 0},
                                  0x880040dc};

// The delay subroutine, entered by a local call: n passes of a three-instruction loop. The call's
// own instructions and the return are charged by the caller's blocks.
void delay(kit::Cpu& c, u32 passes, u32 call_pc, u32 loop_pc) {
  c.flush();
  c.check(call_pc);
  for (u32 left = passes; left != 0; --left) {
    c.charge(3);
    c.flush();
    if (left != 1) c.check(loop_pc);
  }
  c.set(at, 0);
}

// Polls the control register until bit 1 is set; false when the limit ran out first.
bool poll(kit::Cpu& c, u32 back_pc) {
  u32 left = kPollLimit;
  for (;;) {
    const u32 control = c.load8(kRegSoundControl);
    c.set(v1, control & 2);
    left -= 1;
    c.charge(5);
    c.flush();
    if ((control & 2) != 0) break;
    c.charge(2);
    c.flush();
    if (left == 0) return false;
    c.check(back_pc);
  }
  c.set(at, left);
  c.set(v1, kBoardRegBase);
  return true;
}

// Status.IE off (9 cycles with the poll's set-up) and on again (4 cycles).
void interrupts_off(kit::Cpu& c, u32 setup_cycles) {
  c.charge(1);
  c.mfc0(at, kit::Status);
  c.set(at, c.r(at) & ~1u);
  c.charge(3);
  c.mtc0(at, kit::Status);
  c.charge(setup_cycles - 4);
}
void interrupts_on(kit::Cpu& c) {
  c.charge(1);
  c.mfc0(at, kit::Status);
  c.set(at, c.r(at) | 1);
  c.charge(2);
  c.mtc0(at, kit::Status);
  c.charge(1);
}

// Sends the low 16 bits of `value`, high byte first, after the first poll's set-up. `low_write`
// is the cost of the low byte's write and first strobe (9 in the send routine, 10 in the
// sync-word routine). False when a poll ran out.
bool transfer(kit::Cpu& c, u32 value, u32 low_write, const TransferPcs& pcs) {
  const u8 high = static_cast<u8>(value >> 8);
  const u8 low = static_cast<u8>(value);
  // High byte: write, strobe 1, delay 1399; strobe 3, delay 199.
  if (!poll(c, pcs.poll_back[0])) return false;
  c.store8(kRegSoundData, high);
  c.store8(kRegSoundControl, 1);
  c.charge(8);
  delay(c, 1399, pcs.high_calls[0], pcs.delay_back);
  c.charge(2);
  c.flush();
  c.store8(kRegSoundControl, 3);
  c.charge(5);
  delay(c, 199, pcs.high_calls[1], pcs.delay_back);
  c.charge(2 + 2);  // the return, then the second poll's set-up
  c.flush();
  // Low byte: delay 199; write, strobe 1, delay 1399; strobe 3, delay 199.
  if (!poll(c, pcs.poll_back[1])) return false;
  c.charge(7);
  delay(c, 199, pcs.low_calls[0], pcs.delay_back);
  c.charge(2);
  c.flush();
  c.store8(kRegSoundData, low);
  c.store8(kRegSoundControl, 1);
  c.charge(low_write - 2);
  delay(c, 1399, pcs.low_calls[1], pcs.delay_back);
  c.charge(2);
  c.flush();
  c.store8(kRegSoundControl, 3);
  c.charge(5);
  delay(c, 199, pcs.low_calls[2], pcs.delay_back);
  c.charge(2);
  c.flush();
  return true;
}

// The reset path after a poll ran out: the sound board is held in reset for 9999 delay passes,
// released, given 1,999,999 passes, then its data latch gets 1 and the hold-off starts.
void reset_sound_board(kit::Cpu& c, const TransferPcs& pcs) {
  c.charge(4);
  c.flush();
  c.store8(kRegInput1SoundReset, 0);
  c.charge(4);
  delay(c, 9999, pcs.reset_calls[0], pcs.delay_back);
  c.charge(2);
  c.flush();
  c.set(a0, 1);
  c.store8(kRegInput1SoundReset, 1);
  c.charge(6);
  delay(c, 1'999'999, pcs.reset_calls[1], pcs.delay_back);
  c.charge(2);
  c.flush();
  c.store8(kRegSoundData, 1);
  c.ram8(kSoundResetHoldoff, 30);
  c.set(at, 30);
  c.charge(7);
  c.flush();
}

}  // namespace

// Send one command (a0, low 16 bits), with the drop tests of its entries: 0x88003e08 drops ids
// from 4000 up while the block timer runs; both entries drop everything while sound is
// disabled or the reset hold-off runs. 0x88003f64, 0x88003f4c and 0x88003f5c are the routine's
// tail (reset path, interrupts on, return) as entries of their own.
VT_ROUTINE(sound_send, 0x88003e08, 0x88003fb8) {
  switch (pc()) {
    case 0x88003e08:
    case 0x88003e24:
      break;
    case 0x88003f64:
      reset_sound_board(*this, kSendPcs);
      interrupts_on(*this);
      charge(2);
      return ret();
    case 0x88003f4c:
      interrupts_on(*this);
      charge(2);
      return ret();
    default:
      charge(2);
      return ret();
  }
  if (pc() == 0x88003e08) {
    charge(3);
    if (s(a0) >= 4000) {
      set(at, ram8(kSoundBlockTimer));
      charge(4);
      if (r(at) != 0) {
        charge(2);
        return ret();
      }
    }
  }
  set(at, ram8(kSoundDisable));
  charge(4);
  if (r(at) != 0) {
    charge(2);
    return ret();
  }
  set(at, ram8(kSoundResetHoldoff));
  charge(4);
  if (r(at) != 0) {
    charge(2);
    return ret();
  }
  interrupts_off(*this, 9);
  if (!transfer(*this, r(a0), 9, kSendPcs)) reset_sound_board(*this, kSendPcs);
  interrupts_on(*this);
  charge(2);
  return ret();
}
VT_ENTRY(88003e08, sound_send)
VT_ENTRY(88003e24, sound_send)
VT_ENTRY(88003f4c, sound_send)
VT_ENTRY(88003f5c, sound_send)
VT_ENTRY(88003f64, sound_send)

// A fighter's sound: player 2's copy (any record but record 0 in fp) is the id plus 2000.
VT_ROUTINE(sound_fighter, 0x88003dc0, 0x88003e08) {
  charge(4);
  if (r(fp) != kObjectRecords) {
    set(a0, r(a0) + 2000);
    charge(3);
  }
  return tail(func_88003e08);
}
VT_ENTRY(88003dc0, sound_fighter)

// One sound of group a0 of character v1, drawn at random; player 2's (a1 != 0) plus 2000.
// List: repeated {s16 group id, s16 count n, n * u16 sound id}, ended by group id 0.
VT_ROUTINE(sound_character, 0x88003d7c, 0x88003dc0) {
  charge(2);
  if (r(a0) == 0) {
    charge(2);
    return ret();
  }
  u32 group = load32(kCharacterSoundLists + 4 * r(v1), 0x88003d90);
  set(v1, group);
  charge(5);
  for (;;) {
    const u32 id = load_s16(group, 0x88003d98);
    set(a2, id);
    charge(3);
    if (id == r(a0)) break;
    charge(2);
    if (id == 0) {
      charge(2);
      return ret();
    }
    const u32 count = load_s16(group + 2, 0x88003dac);
    group += 4 + 2 * count;
    set(v1, group);
    set(a3, count);
    charge(5);
    flush();
    check(0x88003db8);
  }
  // Draw r; the index is r mod n (HI), which a count of 0 leaves as it was.
  move(a0, ra);
  charge(3);
  if (!call(func_88005bdc, 0x88003dd0)) return in_turn();
  move(ra, a0);
  set(a3, load_s16(group + 2, 0x88003dd8));
  divu(a2, a3);
  mfhi(a0);
  set64(a0, load16(group + 4 + 2 * r(a0), 0x88003de8));
  charge(8);
  if (r(a1) != 0) {
    set(a0, r(a0) + 2000);
    charge(1);
  }
  return tail(func_88003e08);
}
VT_ENTRY(88003d7c, sound_character)

// The sync word 0x55aa, then the value a0 when its low 16 bits are not 0; dropped only while the
// reset hold-off runs. It ends through the send routine's tail entries.
VT_ROUTINE(sound_sync, 0x88003fb8, 0x880040f4) {
  set(at, ram8(kSoundResetHoldoff));
  charge(4);
  if (r(at) != 0) return tail(func_88003f5c);
  charge(1);
  interrupts_off(*this, 4);
  set(a0, (r(a0) << 16) + 0x55aa);
  charge(5);
  for (;;) {
    charge(2);
    if (!transfer(*this, r(a0), 10, kSyncPcs)) return tail(func_88003f64);
    set(a0, r(a0) >> 16);
    charge(3);
    flush();
    if (r(a0) == 0) break;
    check(0x880040ec);
  }
  charge(2);
  return tail(func_88003f4c);
}
VT_ENTRY(88003fb8, sound_sync)

}  // namespace vt::gen
