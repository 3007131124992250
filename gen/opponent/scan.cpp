// The opponent's object scan: the two smallest squared distances from the computer's fighter to
// the live objects of the other player that face it, and whether one of them is of kind 12.
#include "gen/guest.h"
#include "gen/opponent/machine.h"
#include "gen/vars/fighter.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

using opponent::kNoObject;

constexpr u32 kLiveObject = 18;
constexpr u32 kScanLoop = 0x8800ff74;

}  // namespace

// In: fp, v1, k1. Out: t3, t4 the two smallest squared distances, t5 = 12 for a kind-12
// object, s5 = t3, s4 = (kStateParameter + opponent_reach_byte) squared.
VT_ROUTINE(object_scan, 0x8800fe68, 0x8800ff7c) {
  set(s4, load8(r(k1) + kStateParameter, 0x8800fe68) + ram8(kOpponentReachByte));
  mult(s4, s4);
  mflo(s4);
  set(t3, kNoObject);
  set(t4, kNoObject);
  set(t5, 0);
  charge(10);
  const u32 own = r(fp);
  for (u32 record = kObjectRecord2; record < kObjectRecords + kObjectRecordSize * kObjectRecordCount;
       record += kObjectRecordSize) {
    const u32 type = load8(record + kRecState, 0x8800fe90);
    charge(3);
    if (type == kLiveObject) {
      const u32 cls = load8(record + kRecClass);
      charge(4);
      if (cls != 20 && cls != 21 && load8(record + kRecOwner) != r(v1)) {
        // Facing the fighter: the facing has the sign of the offset from the object to it.
        const s32 facing = load_s8(record + kRecFacing);
        const u32 offset = load32(own + kRecAxisPosition) - load32(record + kRecAxisPosition);
        charge(9);
        if ((facing ^ static_cast<s32>(offset)) >= 0) {
          charge(3);
          if (load8(record + kRecEntryByte7) == 12) {
            set(t5, 12);
            charge(1);
          }
          set(a2, static_cast<u32>(static_cast<s32>(load32(record + kRecX) - load32(own + kRecX)) >> 8));
          set(a3, static_cast<u32>(static_cast<s32>(load32(record + kRecY) - load32(own + kRecY)) >> 8));
          mult(a2, a2);
          mflo(a2);
          mult(a3, a3);
          mflo(a3);
          set(t0, r(a2) + r(a3));
          charge(14);
          if (s(t0) <= s(t3)) {
            set(t4, r(t3));
            set(t3, r(t0));
            charge(3);
          } else if (s(t0) <= s(t4)) {
            set(t4, r(t0));
            charge(4);
          }
        }
      }
    }
    charge(3);
    flush();
    if (record + kObjectRecordSize < kObjectRecords + kObjectRecordSize * kObjectRecordCount) check(kScanLoop);
  }
  set(s5, r(t3));
  charge(2);
  return ret();
}
VT_ENTRY(8800fe68, object_scan)

}  // namespace vt::gen
