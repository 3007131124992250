// The effect-table allocator, which gives a record a new circling effect in the first free
// entry, and the animation command that asks for one more such effect (at most five).
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kAllocatorReturn = 0x88007870;  // behind the command's call of the allocator

}  // namespace

// Allocator: the first entry of effect_table with state 0 becomes a state-3 effect circling fp,
// with the record's effect count as its slot number, angle offset 96, radius 252 and a height
// 0x7f00 above the record. Returns the entry in a2, or the table's end when all are in use.
VT_ROUTINE(allocate_effect, 0x88007878, 0x880078e8) {
  set(a2, kEffectTable);
  set(t6, kEffectTableEnd);
  charge(4);
  for (;;) {
    lbu(t5, kEffectState, a2, 0x88007888);
    charge(3);
    if (r(t5) == 0) break;
    addiu(a2, a2, kEffectEntrySize);
    charge(2);
    if (r(a2) == r(t6)) return ret();
    flush();
    check(0x88007898);
  }
  subu(t5, fp, t6);
  srl(t5, t5, 8);
  sb(t5, kEffectLifetime, a2, 0x880078a0);  // the circled record's index
  lbu(t5, kRecEffectCount, fp);
  sb(t5, kEffectSlot, a2);
  set(t5, 3);
  sb(t5, kEffectState, a2);
  set(t5, 96);
  sb(t5, kEffectSpeedX, a2);  // the angle offset
  set(t5, 252);
  sb(t5, kEffectRadius, a2);
  lw(t5, kRecHeight, fp);
  addiu(t5, t5, 0x7f00);
  sw(t5, kEffectHeight, a2);
  charge(16);
  return ret();
}
VT_ENTRY(88007878, allocate_effect)

// Circling-effect command: below five effects the record's count goes up by one and the new
// effect takes it as its slot number (the count rises even when the table is full).
VT_ROUTINE(add_circling_effect, 0x88007854, 0x88007878) {
  lbu(t0, kRecEffectCount, fp, 0x88007854);
  sltiu(at, t0, 5);
  charge(3);
  if (r(at) != 0) {
    addiu(t0, t0, 1);
    sb(t0, kRecEffectCount, fp, 0x8800786c);
    charge(3);
    if (!call(func_88007878, kAllocatorReturn)) return in_turn();
  }
  return script::skip4(*this);
}
VT_ENTRY(88007854, add_circling_effect)

}  // namespace vt::gen
