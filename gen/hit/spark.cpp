// The hit-spark spawner: a type-16 record for the record at fp, filled from its spark entry and
// pattern, the direction between the fighters and the operator's switch bytes. Its code lies
// inside the hit resolution's range, but the resolution reaches it by a call, as its own routine.
#include <algorithm>

#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {

// Entry t6 of spark_entry_table and pattern t5 of the list for fp's type into a new record (a2);
// a1 kept on the stack with ra.
VT_ROUTINE(hit_spark, 0x8800a398, 0x8800a52c) {
  set(t6, r(t6) * 10);
  push_frame(8, {ra, a1});
  set(t7, kSparkEntryTable + r(t6));
  charge(4);
  if (!call(func_880053f4, 0x8800a3b8)) return in_turn();

  const u32 spawner = r(fp);
  const u32 record = r(a2);
  const u32 entry = r(t7);
  u32 vx = ram32(kDirectionX);
  u32 vy = ram32(kDirectionY);
  charge(6);
  if (spawner != kObjectRecords) {
    vx = 0 - vx;
    vy = 0 - vy;
    charge(2);
  }
  store16(record + kRecPushScale, load16(entry, 0x8800a3e8));
  store16(record + kRecPushX, static_cast<u16>(vx));
  store16(record + kRecPushY, static_cast<u16>(vy));
  const u32 type = load8(spawner + kRecState);
  set(s0, load32(kSparkPatternPointers + 4 * type) + 3 * r(t5));
  charge(12);
  store8(record + kRecX, load8(r(s0), 0x8800a420));
  store8(record + kRecY, load8(r(s0) + 1));
  u32 colour = load8(spawner + kRecColourTable);
  charge(6);
  if (type != 5 && type != 7) {
    colour = load8(r(s0) + 2);
    charge(4);
    if (colour == 68 && ram8(kDipFlags + 1) != 0) {
      colour = 255;
      charge(2);
    }
  }
  store8(record + kRecColourTable, static_cast<u8>(colour));
  store16(record + kRecPushDecay, 8, 0x8800a464);
  store32(record + kRecVelocity, static_cast<u32>(load_s16(entry + 2)));
  store8(record + kRecScript, load8(entry + 4));
  store16(record + kRecSpeedSpread, load16(entry + 6));
  store16(record + kRecAngleLow, load16(entry + 8));
  store8(record + kRecState, 16);
  u32 bonus = load8(entry + 5);
  charge(16);
  if (ram8(kDipFlags) == 3) {
    bonus += load8(kSparkBonusTable + std::min<u32>(ram8(kComboCount), 15));
    charge(7);
  } else if (bonus > 2) {
    bonus = 2;
    charge(3);
  }
  store8(record + kRecParent, static_cast<u8>(bonus));
  store8(record + kRecReferenced, static_cast<u8>((spawner - kObjectRecords) >> 8));
  charge(5);
  return pop_frame_and_return(8, {ra, a1});
}
VT_ENTRY(8800a398, hit_spark)

}  // namespace vt::gen
