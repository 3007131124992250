// The player counters' front end: the setters and resets of the per-player counters, values,
// keys, tags and codes, the place that a player's value takes in a list (through the program
// image's jump table for lists 0 to 5), the qualification test against the other player, and
// the writers that insert a player's results and counters into the record lists.
#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

using store::jump_case;

// The word of player index p (0 for player 1, any other value for player 2) in a pair.
u32 of_player(u32 pair, u32 p) { return pair + (p == 0 ? 0 : 4); }

// Clears one player's counters and value and sets its code to -1, the stores reporting `pc`.
void reset_player(kit::Cpu& cpu, u32 p, u32 pc) {
  cpu.store32(of_player(kList2Count, p), 0, pc);
  cpu.store32(of_player(kList3Count, p), 0);
  cpu.store32(of_player(kList4Count, p), 0);
  cpu.store32(of_player(kList5Value, p), 0);
  cpu.store32(of_player(kPlayerCode, p), 0xffffffff);
  cpu.charge(8);
}

// The insert of an entry of player p into `list` with `value` and rank key `key` (the fifth
// argument, in the argument slot at sp + 16); it returns to `return_address`.
bool insert(kit::Cpu& cpu, u32 list, u32 p, u32 value, u32 key, u32 return_address) {
  cpu.store32(cpu.r(sp) + 16, key);
  cpu.set(a0, list);
  cpu.set(a1, cpu.load32(of_player(kPlayerTag, p)));
  cpu.set(a2, cpu.load32(of_player(kPlayerCode, p)));
  cpu.set(a3, value);
  cpu.charge(10);
  return cpu.call(func_8802e110, return_address);
}

// ---- The place of a player's value ----------------------------------------------------------

// The frame of the place routine, which its case entries share: ra, s1 and s0 at +28, +24 and
// +20, the player index and the list number in the caller's argument slots at +40 and +44.
constexpr u32 kPlaceFrame = 40;
constexpr u32 kPlaceCases[6] = {0x88030578, 0x88030580, 0x880305b8, 0x880305f0, 0x88030628, 0x88030660};
constexpr u32 kPlaceJr = 0x88030570;
constexpr u32 kPlaceEpilogue = 0x88030698;

// The common epilogue: ra, s0 and s1 restored, the frame released, v0 returned.
kit::Exit place_epilogue(kit::Cpu& cpu) {
  const u32 frame = cpu.r(sp);
  cpu.set(ra, cpu.load32(frame + 28, kPlaceEpilogue));
  cpu.set(s1, cpu.load32(frame + 24));
  cpu.set(s0, cpu.load32(frame + 20));
  cpu.set(sp, frame + kPlaceFrame);
  cpu.charge(5);
  return cpu.ret();
}

// The find place of `list` for `value` and `key`, returning to `return_address`.
bool find_place(kit::Cpu& cpu, u32 list, u32 value, u32 key, u32 return_address) {
  store::args(cpu, list, value, key);
  return cpu.call(func_8802df18, return_address);
}

// Case k (list k of 0 to 5) with p and the list read from the frame, then the epilogue.
kit::Exit place_case(kit::Cpu& cpu, u32 k) {
  const u32 case_pc = kPlaceCases[k];
  const u32 p = cpu.load32(cpu.r(sp) + kPlaceFrame, case_pc);
  cpu.charge(1);
  if (k == 0) {
    cpu.set(v0, 0xffffffff);
    cpu.charge(1);
    return place_epilogue(cpu);
  }
  u32 value;
  if (k == 1) {
    const u32 current = cpu.ram_s8(kCurrentPlayer);
    cpu.charge(3);
    if (p != current) {
      cpu.set(v0, 0xffffffff);
      cpu.charge(1);
      return place_epilogue(cpu);
    }
    value = cpu.ram32(kList1Value);
  } else {
    static constexpr u32 kPairs[6] = {0, 0, kList2Count, kList3Count, kList4Count, kList5Value};
    value = cpu.load32(of_player(kPairs[k], p));
  }
  cpu.charge(4);
  if (!find_place(cpu, k, value, 0, case_pc + 0x28)) return cpu.in_turn();
  return place_epilogue(cpu);
}

}  // namespace

// The place that player a0's value would take in list a1, or -1 (the keyed list only when it
// is the player's own). The six case entries are entries of their own, run in the frame that
// the routine's start has opened.
VT_ROUTINE(front_place, 0x8803053c, 0x8803074c) {
  for (u32 k = 0; k < 6; ++k) {
    if (pc() == kPlaceCases[k]) return place_case(*this, k);
  }
  set(sp, r(sp) - kPlaceFrame);
  const u32 frame = r(sp);
  store32(frame + 28, r(ra), 0x8803053c);
  store32(frame + 24, r(s1));
  store32(frame + 20, r(s0));
  store32(frame + 40, r(a0));
  store32(frame + 44, r(a1));
  const u32 p = r(a0);
  const u32 list = r(a1);
  charge(8);
  if (list < 6) {
    u32 target = 0;
    const int k = jump_case(*this, kStorePlaceJumpTable, list, kPlaceCases, target, 0x88030560);
    if (k < 0) return jr(target, kPlaceJr);
    VT_HELD_ENTRY_IN(*this, kPlaceCases[k]);
    return place_case(*this, static_cast<u32>(k));
  }
  // A keyed list: only the one of the player's tag.
  set(s0, p);
  set(s1, list);
  set(a0, load32(of_player(kPlayerTag, p)));
  charge(5);
  if (!call(func_8802dc70, 0x880306c0)) return in_turn();
  charge(3);
  if (list != 6 + r(v0)) {
    set(v0, 0xffffffff);
    charge(1);
    return place_epilogue(*this);
  }
  const u32 value = load32(of_player(kKeyedValue, p), 0x880306cc);
  const u32 key = load_s8(kPlayerRankKey + (p == 0 ? 0 : 1));
  charge(5);
  if (!find_place(*this, list, value, key, 0x880306e8)) return in_turn();
  return place_epilogue(*this);
}
VT_ENTRY(8803053c, front_place)
VT_ENTRY(88030578, front_place)
VT_ENTRY(88030580, front_place)
VT_ENTRY(880305b8, front_place)
VT_ENTRY(880305f0, front_place)
VT_ENTRY(88030628, front_place)
VT_ENTRY(88030660, front_place)

// v0 = 1 when player a0's value enters list a1 and keeps its place against the other player's.
VT_ROUTINE(front_qualifies, 0x88030400, 0x8803053c) {
  push_frame(32, {ra, s2, s1, s0}, 0, Slots::kDown);
  const u32 p = r(a0);
  const u32 list = r(a1);
  set(s0, p);
  set(s1, list);
  charge(2);
  const auto leave = [&](u32 result) {
    set(v0, result);
    return pop_frame_and_return(32, {ra, s2, s1, s0}, 0, Slots::kDown);
  };
  if (!call(func_8803053c, 0x88030424)) return in_turn();
  const s32 place = s(v0);
  set(s2, static_cast<u32>(place));
  charge(3);
  if (place == -1) return leave(0);
  const s32 last = static_cast<s32>(load8(kListSizes + list, 0x88030430)) - 1;
  charge(4);
  if (place < last) return leave(1);
  // The last place: lists 2 to 5 keep it; list 1 and the keyed lists only against the other
  // player.
  charge(3);
  if (static_cast<s32>(list) < 6 && list != 1) return leave(1);
  const s32 other_tag = load_s32(kPlayerTag + (p == 0 ? 4 : 0));
  charge(6);
  if (other_tag < 23 && (other_tag & 1) != 0) return leave(1);
  set(a0, 1 - p);
  set(a1, list);
  charge(2);
  if (!call(func_8803053c, 0x88030490)) return in_turn();
  const s32 other_place = s(v0);
  charge(4);
  return leave(other_place == -1 || other_place == place ? 1 : 0);
}
VT_ENTRY(88030400, front_qualifies)

// Writes player a0's results: its keyed entry (into the list of its tag), its list-5 value and,
// for the current player, the list-1 value.
VT_ROUTINE(front_write_results, 0x8803076c, 0x88030958) {
  push_frame(48, {ra, s3, s2, s1, s0}, 0, Slots::kDown);
  const u32 p = r(a0);
  set(s0, p);
  charge(1);
  const u32 key = load_s8(kPlayerRankKey + (p == 0 ? 0 : 1));
  charge(3);
  if (!insert(*this, 6, p, load32(of_player(kKeyedValue, p)), key, 0x880307f0)) return in_turn();
  if (!insert(*this, 5, p, load32(of_player(kList5Value, p)), 0, 0x88030858)) return in_turn();
  const u32 current = ram_s8(kCurrentPlayer);
  charge(3);
  if (p == current) {
    if (!insert(*this, 1, p, ram32(kList1Value), 0, 0x880308f0)) return in_turn();
  }
  return pop_frame_and_return(48, {ra, s3, s2, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(8803076c, front_write_results)

// Writes player a0's counters into lists 2, 4 and 3, then clears its counters and value and
// sets its code to -1.
VT_ROUTINE(front_write_counters, 0x88030958, 0x88030ac0) {
  push_frame(40, {ra, s1, s0}, 0, Slots::kDown);
  const u32 p = r(a0);
  set(s0, p);
  charge(1);
  if (!insert(*this, 2, p, load32(of_player(kList2Count, p)), 0, 0x880309c8)) return in_turn();
  if (!insert(*this, 4, p, load32(of_player(kList4Count, p)), 0, 0x88030a2c)) return in_turn();
  if (!insert(*this, 3, p, load32(of_player(kList3Count, p)), 0, 0x88030a90)) return in_turn();
  store32(of_player(kList3Count, p), 0, 0x88030a90);
  store32(of_player(kList4Count, p), 0);
  store32(of_player(kList2Count, p), 0);
  store32(of_player(kList5Value, p), 0);
  store32(of_player(kPlayerCode, p), 0xffffffff);
  charge(10);
  return pop_frame_and_return(40, {ra, s1, s0}, 0, Slots::kDown);
}
VT_ENTRY(88030958, front_write_counters)

// ---- Setters, resets and tests ----------------------------------------------------------

// Counter reset: both players' counters and values 0, codes -1.
VT_ROUTINE(front_reset, 0x88030140, 0x8803019c) {
  reset_player(*this, 0, 0x88030140);
  reset_player(*this, 1, 0x88030140);
  charge(1);
  return ret();
}
VT_ENTRY(88030140, front_reset)

// Player reset of player a0.
VT_ROUTINE(front_reset_player, 0x880301bc, 0x88030224) {
  reset_player(*this, r(a0), 0x880301bc);
  charge(3);
  return ret();
}
VT_ENTRY(880301bc, front_reset_player)

// The three empty routines.
VT_ROUTINE(front_empty1, 0x8803019c, 0x880301a4) {
  charge(2);
  return ret();
}
VT_ENTRY(8803019c, front_empty1)
VT_ROUTINE(front_empty2, 0x88030224, 0x8803022c) {
  charge(2);
  return ret();
}
VT_ENTRY(88030224, front_empty2)
VT_ROUTINE(front_empty3, 0x880303f8, 0x88030400) {
  charge(2);
  return ret();
}
VT_ENTRY(880303f8, front_empty3)

// player_tag[0] := a0, and player_tag[1] := a0.
VT_ROUTINE(front_set_tag1, 0x880301a4, 0x880301b0) {
  ram32(kPlayerTag, r(a0));
  charge(3);
  return ret();
}
VT_ENTRY(880301a4, front_set_tag1)
VT_ROUTINE(front_set_tag2, 0x880301b0, 0x880301bc) {
  ram32(kPlayerTag + 4, r(a0));
  charge(3);
  return ret();
}
VT_ENTRY(880301b0, front_set_tag2)

// Names the current player (a0 = 1 or 2) and raises its list-2 count.
VT_ROUTINE(front_name_player, 0x8803022c, 0x88030294) {
  ram8(kCurrentPlayer, static_cast<u8>(r(a0) - 1));
  const u32 current = ram_s8(kCurrentPlayer);
  charge(6);
  if (current <= 1) {
    const u32 at = kList2Count + 4 * current;
    store32(at, load32(at) + 1);
    charge(5);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8803022c, front_name_player)

// Raises the current player's list-4 count, and sets store_front_flag.
VT_ROUTINE(front_count, 0x88030294, 0x88030354) {
  ram8(kStoreFrontFlag, 1);
  const u32 current = ram_s8(kCurrentPlayer);
  charge(6);
  if (current <= 1) {
    const u32 at = kList4Count + 4 * current;
    store32(at, load32(at) + 1);
    charge(5);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88030294, front_count)

VT_ROUTINE(front_set_list5_1, 0x88030354, 0x8803036c) {
  ram32(kList5Value, r(a0));
  charge(3);
  return ret();
}
VT_ENTRY(88030354, front_set_list5_1)
VT_ROUTINE(front_set_list5_2, 0x8803036c, 0x88030384) {
  ram32(kList5Value + 4, r(a0));
  charge(3);
  return ret();
}
VT_ENTRY(8803036c, front_set_list5_2)

// Rank key (low byte of a0) and keyed value a1 of player 1, and of player 2.
VT_ROUTINE(front_set_keyed1, 0x88030384, 0x880303a4) {
  ram8(kPlayerRankKey, static_cast<u8>(r(a0)));
  ram32(kKeyedValue, r(a1));
  charge(5);
  return ret();
}
VT_ENTRY(88030384, front_set_keyed1)
VT_ROUTINE(front_set_keyed2, 0x880303a4, 0x880303c4) {
  ram8(kPlayerRankKey + 1, static_cast<u8>(r(a0)));
  ram32(kKeyedValue + 4, r(a1));
  charge(5);
  return ret();
}
VT_ENTRY(880303a4, front_set_keyed2)

VT_ROUTINE(front_set_list1, 0x880303c4, 0x880303d0) {
  ram32(kList1Value, r(a0));
  charge(3);
  return ret();
}
VT_ENTRY(880303c4, front_set_list1)

// v0 = 1 when player 1's tag, or player 2's, is below 23 (signed).
VT_ROUTINE(front_tag1_keyed, 0x880303d0, 0x880303e4) {
  set(v0, ram_s32(kPlayerTag) < 23 ? 1 : 0);
  charge(5);
  return ret();
}
VT_ENTRY(880303d0, front_tag1_keyed)
VT_ROUTINE(front_tag2_keyed, 0x880303e4, 0x880303f8) {
  set(v0, ram_s32(kPlayerTag + 4) < 23 ? 1 : 0);
  charge(5);
  return ret();
}
VT_ENTRY(880303e4, front_tag2_keyed)

// player_code of player a0 := a1.
VT_ROUTINE(front_set_code, 0x8803074c, 0x8803076c) {
  store32(of_player(kPlayerCode, r(a0)), r(a1), 0x8803074c);
  charge(6);
  return ret();
}
VT_ENTRY(8803074c, front_set_code)

}  // namespace vt::gen
