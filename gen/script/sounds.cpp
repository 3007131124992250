// Animation-script sound commands: a plain sound, a sound with the player offset of the record, a
// sound held off for 20 frames, the pair that starts the block of the blockable sounds, and the
// character sounds of the record's or the other fighter's character. All are 4 bytes long; the
// kernel's sound routines send the ids. Across those calls t2 holds the next item's address and t3
// the return address, which the sound routines leave alone.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kPlayerOffset = 2000;  // the same sound for the second player
constexpr u32 kBlockOffset = 4000;  // ids from here on are dropped while a block runs
constexpr u32 kUnblockedSound = 65;  // the block-start pair sends this id without either offset

// After a sound call: ra back from t3, a1 = the next item (t2), then the fetch.
kit::Exit fetch_next(kit::Cpu& cpu) {
  cpu.move(ra, t3);
  cpu.move(a1, t2);
  cpu.charge(3);
  return cpu.tail(func_880067a8);
}

// The character sound of group a0 for the character v1 with the player selector a1.
bool character_sound(kit::Cpu& cpu, u32 return_address) {
  cpu.move(t3, ra);
  cpu.charge(2);
  return cpu.call(func_88003d7c, return_address);
}

}  // namespace

// The record's character sound, with the record's player offset (0x88007658, selector gp) or the
// other player's (0x88007690, gp XOR 1, which continues here): the group at t2 - 2.
VT_ROUTINE(record_character_sound, 0x88007658, 0x88007690) {
  if (pc() == 0x88007658) {
    addiu(t2, a1, 4);
    move(a1, gp);
    charge(2);
  }
  lbu(v1, kRecState, fp, 0x88007660);
  lhu(a0, -2, t2);
  charge(2);
  if (!character_sound(*this, 0x88007674)) return in_turn();
  return fetch_next(*this);
}
VT_ENTRY(88007658, record_character_sound)
VT_ENTRY(88007660, record_character_sound)

VT_ROUTINE(record_character_sound_other_player, 0x88007690, 0x8800769c) {
  addiu(t2, a1, 4);
  xori(a1, gp, 1);
  charge(3);
  return tail(func_88007660);
}
VT_ENTRY(88007690, record_character_sound_other_player)

// The other fighter's character sound with the other player's offset: the character of the record
// 256 bytes above fp for gp = 0, else of the one below.
VT_ROUTINE(other_character_sound, 0x8800769c, 0x880076c8) {
  addiu(t2, a1, 4);
  charge(2);
  if (r(gp) == 0) {
    lbu(v1, static_cast<s32>(kObjectRecordSize), fp, 0x880076a4);
  } else {
    lbu(v1, -static_cast<s32>(kObjectRecordSize), fp, 0x880076a4);
  }
  lhu(a0, 2, a1, 0x880076b0);
  xori(a1, gp, 1);
  charge(3);
  if (!character_sound(*this, 0x880076c0)) return in_turn();
  return fetch_next(*this);
}
VT_ENTRY(8800769c, other_character_sound)

// The sound held off: sent only while script_sound_holdoff is 0, which it then sets to 20.
VT_ROUTINE(held_off_sound, 0x880076c8, 0x880076e4) {
  set(at, ram8(kScriptSoundHoldoff));
  charge(3);
  if (r(at) != 0) {
    charge(1);
    return tail(func_880067a4);
  }
  set(at, 20);
  ram8(kScriptSoundHoldoff, 20);
  lhu(a0, 2, a1, 0x880076d8);
  charge(5);
  return tail(func_880076e8);
}
VT_ENTRY(880076c8, held_off_sound)

// The plain sound (0x880076e4), which runs into the send body (0x880076e8): a0 through the sound
// routine, then on behind the command.
VT_ROUTINE(plain_sound, 0x880076e4, 0x88007700) {
  if (pc() == 0x880076e4) {
    lhu(a0, 2, a1);
    charge(1);
  }
  move(t3, ra);
  addiu(t2, a1, 4);
  charge(3);
  if (!call(func_88003e08, 0x880076f4)) return in_turn();
  return fetch_next(*this);
}
VT_ENTRY(880076e4, plain_sound)
VT_ENTRY(880076e8, plain_sound)

// The sound with the record's player offset: + 2000 unless gp is 0.
VT_ROUTINE(player_sound, 0x88007700, 0x88007710) {
  lhu(a0, 2, a1);
  charge(2);
  if (r(gp) != 0) {
    addiu(a0, a0, kPlayerOffset);
    charge(1);
  }
  charge(1);
  return tail(func_880076e8);
}
VT_ENTRY(88007700, player_sound)

// The block-start pair: s + 4000 (dropped while a block runs), then s with the record's player
// offset, then sound_block_timer = 70. Id 65 goes out twice without either offset.
VT_ROUTINE(block_start_sounds, 0x880077fc, 0x88007854) {
  lhu(a0, 2, a1);
  addiu(t2, a1, 4);
  move(t3, ra);
  set(at, kUnblockedSound);
  charge(5);
  if (r(a0) != r(at)) {
    addiu(a0, a0, kBlockOffset);
    charge(1);
  }
  if (!call(func_88003e08, 0x88007820)) return in_turn();
  lhu(a0, 2, a1, 0x88007820);
  set(at, kUnblockedSound);
  charge(4);
  if (r(gp) != 0 && r(a0) != r(at)) {
    addiu(a0, a0, kPlayerOffset);
    charge(1);
  }
  if (!call(func_88003e08, 0x8800783c)) return in_turn();
  set(at, 70);
  ram8(kSoundBlockTimer, 70);
  charge(3);
  return fetch_next(*this);
}
VT_ENTRY(880077fc, block_start_sounds)

}  // namespace vt::gen
