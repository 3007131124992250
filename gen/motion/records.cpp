// Object records as a whole: the allocator of records 2 to 31, the release of a record, the
// cancel of the attacks a record has registered, and the drop of every link to a record.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kRecordWords = kObjectRecordSize / 4;
constexpr u32 kAttackEntrySize = 12;
constexpr u32 kAttackTableEnd = kAttackTable + 32 * kAttackEntrySize;
constexpr u32 kAttackFramesLeft = 2;  // byte of an attack entry: 0 = free

}  // namespace

// The first free record among 2 to 30, else record 31 whatever it holds; cleared from its last
// word down to its first. Result in a2 (and a3); t0 is the state byte last tested.
VT_ROUTINE(allocate_record, 0x880053f4, 0x88005430) {
  set(a2, kObjectRecord2);
  set(a3, 29);
  charge(3);
  for (;;) {
    set(t0, load8(r(a2) + kRecState, 0x88005400));
    charge(3);
    if (r(t0) == 0) break;
    set(a2, r(a2) + kObjectRecordSize);
    set(a3, r(a3) - 1);
    charge(3);
    flush();
    if (r(a3) == 0) break;
    check(0x88005410);
  }
  const u32 record = r(a2);
  set(a3, record + kObjectRecordSize - 4);
  charge(1);
  at_pc(0x8800541c);
  kit::run_turns(*this, kRecordWords, 3, 0x88005420, [&](u32 i) {
    store32(record + kObjectRecordSize - 4 - 4 * i, 0);
  });
  set(a3, record);
  charge(2);
  return ret();
}
VT_ENTRY(880053f4, allocate_record)

// Switch off every attack that record fp registered: clear the frames-left byte of its entries.
VT_ROUTINE(cancel_attacks, 0x88005430, 0x88005480) {
  const u32 index = (r(fp) - kObjectRecords) >> 8;
  set(t0, index);
  set(a2, kAttackTable);
  set(a3, kAttackTableEnd);
  charge(6);
  for (;;) {
    const u32 entry = r(a2);
    set(t1, load8(entry, 0x88005448));
    charge(3);
    if (r(t1) == index) {
      set(t1, load8(entry + kAttackFramesLeft, 0x88005454));
      charge(2);
      if (r(t1) != 0) {
        store8(entry + kAttackFramesLeft, 0, 0x8800545c);
        charge(1);
      }
    }
    set(a2, entry + kAttackEntrySize);
    charge(2);
    flush();
    if (r(a2) == r(a3)) break;
    check(0x88005468);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88005430, cancel_attacks)

// Cut every link to record fp: a record whose kRecLink or kRecLink2 holds fp's index + 1 gets
// kRecLink = 0, kRecFollowUp = 0 and kRecLinkCountdown = 10. Records 0 to 31, fp's own included.
VT_ROUTINE(drop_references, 0x88005480, 0x880054d0) {
  const u32 tag = (r(fp) - (kObjectRecords - kObjectRecordSize)) >> 8;
  set(t0, tag);
  set(a3, kObjectRecords);
  set(t1, kObjectRecord31);
  charge(6);
  for (;;) {
    const u32 record = r(a3);
    set(a2, load8(record + kRecLink, 0x88005498));
    charge(2);
    bool linked = r(a2) == tag;
    if (!linked) {
      set(a2, load8(record + kRecLink2, 0x880054a0));
      linked = r(a2) == tag;
      charge(2);
    }
    if (linked) {
      set(a2, 10);
      store8(record + kRecLink, 0, 0x880054a8);
      store8(record + kRecFollowUp, 0);
      store8(record + kRecLinkCountdown, 10);
      charge(4);
    }
    charge(2);
    flush();
    if (record == r(t1)) break;
    set(a3, record + kObjectRecordSize);
    check(0x880054c0);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88005480, drop_references)

// Clear the 64 words of record fp, first to last; kRecState becomes 0, so the record is free.
// Leaves a2 = a3 = fp + 256.
VT_ROUTINE(release_record, 0x880054d0, 0x880054ec) {
  const u32 record = r(fp);
  set(a2, record);
  set(a3, record + kObjectRecordSize);
  charge(2);
  at_pc(0x880054e0);
  kit::run_turns(*this, kRecordWords, 3, 0x880054dc, [&](u32 i) { store32(record + 4 * i, 0); });
  set(a2, record + kObjectRecordSize);
  charge(2);
  return ret();
}
VT_ENTRY(880054d0, release_record)

}  // namespace vt::gen
