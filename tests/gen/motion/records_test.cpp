// Object records as a whole: which record the allocator hands out and what it clears, the
// release, the attack cancel over a small attack table, and the drop of links to a record.
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace motion_records_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Works by contrast: the records are filled with a known pattern, one routine runs, and then one
// record must be all zero while the others still hold their pattern. A stray write into a
// neighbour shows up as well as a missed clear.
class MotionRecords : public Motion {
 protected:
  // Every record filled with a pattern of its own; the state byte given per record.
  void fill_records(const std::vector<u8>& states) {
    for (u32 n = 0; n < 32; ++n) {
      // The word depends on both record and offset, for example 0x03030303 + 8 = 0x0303030b at
      // offset 8 of record 2, so a word copied from another record or offset does not pass for the
      // right one.
      for (u32 i = 0; i < 256; i += 4) poke32(record(n) + i, 0x01010101u * (n + 1) + i);
      poke8(record(n), n < states.size() ? states[n] : 0);
    }
  }
  bool cleared(u32 n) {
    for (u32 i = 0; i < 256; i += 4) {
      if (peek32(record(n) + i) != 0) return false;
    }
    return true;
  }
  bool untouched(u32 n, u8 state) {
    if (peek8(record(n)) != state) return false;
    // Starts at offset 4 because the state byte has replaced part of the pattern in the first
    // word; that byte is compared on its own above.
    for (u32 i = 4; i < 256; i += 4) {
      if (peek32(record(n) + i) != 0x01010101u * (n + 1) + i) return false;
    }
    return true;
  }
};

TEST_F(MotionRecords, AllocatorHandsOutTheFirstFreeRecordOrRecord31) {
  struct Case {
    const char* name;
    u32 busy_to;  // records 2 .. busy_to - 1 are in use
    bool busy31;
    u32 expected;
    // t0 is the last state byte the search loaded: 0 when it stopped at a free record, or 130 from
    // record 30 when records 2 to 30 are busy. Record 31 is then taken without its state reaching
    // t0, so both of the last two rows expect 130.
    u32 t0;
  };
  const Case cases[] = {
      {"record 2 free", 2, true, 2, 0},
      {"records 2 to 6 busy", 7, true, 7, 0},
      {"only record 31 free", 31, false, 31, 30 + 100},
      {"all busy: record 31 again, t0 from record 30", 31, true, 31, 30 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> states(32, 0);
    // Records 0 and 1 are marked busy with states of their own; the search starts at record 2.
    states[0] = 1;
    states[1] = 2;
    for (u32 n = 2; n < c.busy_to; ++n) states[n] = static_cast<u8>(n + 100);
    if (c.busy31) states[31] = 131;
    fill_records(states);
    call(func_880053f4);
    EXPECT_EQ(reg32(R::a2), record(c.expected));
    EXPECT_EQ(reg32(R::a3), record(c.expected));
    EXPECT_EQ(reg32(R::t0), c.t0);
    EXPECT_TRUE(cleared(c.expected));
    for (u32 n = 0; n < 32; ++n) {
      if (n != c.expected) {
        EXPECT_TRUE(untouched(n, states[n])) << "record " << n;
      }
    }
  }
}

TEST_F(MotionRecords, ReleaseClearsOnlyItsRecord) {
  std::vector<u8> states(32, 7);
  fill_records(states);
  enter_record(9);
  call(func_880054d0);
  EXPECT_TRUE(cleared(9));
  for (u32 n = 0; n < 32; ++n) {
    if (n != 9) {
      EXPECT_TRUE(untouched(n, 7)) << "record " << n;
    }
  }
  // The clearing loop advances both pointers, so they end one record past the released one.
  EXPECT_EQ(reg32(R::a2), record(10));
  EXPECT_EQ(reg32(R::a3), record(10));
}

TEST_F(MotionRecords, ClearingLoopsServiceTheBoardOnTheWay) {
  // With an event due at every check, the 64-word loops stop at their back-edges and still
  // clear exactly their record.
  std::vector<u8> states(32, 7);
  fill_records(states);
  service_everywhere();
  enter_record(12);
  const harness::Result released = call(func_880054d0);
  // Clearing 64 words takes the loop's back-edge 63 times, hence at least 63 stops; further checks
  // outside the loop may add to the count.
  EXPECT_GE(released.service_pcs.size(), 63u);
  EXPECT_TRUE(cleared(12));
  // Only the state byte is zeroed, so the rest of record 5 still holds its pattern and cleared(5)
  // below proves that the allocator wiped it. Record 12 is free too, but 5 comes first in the
  // search.
  poke8(record(5), 0);
  const harness::Result allocated = call(func_880053f4);
  EXPECT_GE(allocated.service_pcs.size(), 63u);
  EXPECT_EQ(reg32(R::a2), record(5));
  EXPECT_TRUE(cleared(5));
  for (u32 n = 0; n < 32; ++n) {
    if (n != 12 && n != 5) {
      EXPECT_TRUE(untouched(n, 7)) << "record " << n;
    }
  }
}

TEST_F(MotionRecords, ReleaseOfAMisalignedRecordFaultsBeforeWriting) {
  std::vector<u8> states(32, 7);
  fill_records(states);
  // A word store needs an address divisible by 4, and the record's start plus 2 is not.
  set32(R::fp, record(9) + 2);
  const harness::Result r = run(func_880054d0);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  // The fault address is the unadvanced pointer, which shows that the very first store failed and
  // nothing was cleared before it.
  EXPECT_EQ(r.fault->address, record(9) + 2);
  EXPECT_TRUE(untouched(9, 7));
}

TEST_F(MotionRecords, AttackCancelFreesTheRecordsLiveEntries) {
  // Entries: {registering record, fighter, frames left, box bytes ...}.
  struct Entry {
    u8 owner, frames;
  };
  // The rows mix entries of record 5, both live and already at 0, with entries of its neighbours 4
  // and 6, whose frame counts must survive.
  const Entry entries[] = {{5, 0}, {5, 1}, {6, 1}, {5, 240}, {0, 0}, {4, 9}, {5, 17}};
  for (u32 e = 0; e < 32; ++e) {
    const Entry en = e < std::size(entries) ? entries[e] : Entry{0, 0};
    // The largest filler is 0x30 + 11 + 31 = 0x5a, so the values fit a byte and the comparison
    // below needs no masking.
    for (u32 i = 0; i < 12; ++i) poke8(kAttackTable + 12 * e + i, static_cast<u8>(0x30 + i + e));
    poke8(kAttackTable + 12 * e, en.owner);
    poke8(kAttackTable + 12 * e + 2, en.frames);
  }
  // The last entry belongs to record 5 too: the loop reaches the table's end.
  poke8(kAttackTable + 12 * 31, 5);
  poke8(kAttackTable + 12 * 31 + 2, 3);
  // This is where the frames byte of an entry 32 would be; a loop running one entry too far would
  // touch it.
  poke8(kAttackTable + 12 * 32 + 2, 0x77);  // past the table
  enter_record(5);
  call(func_88005430);
  for (u32 e = 0; e < 32; ++e) {
    const Entry en = e == 31 ? Entry{5, 3} : e < std::size(entries) ? entries[e] : Entry{0, 0};
    // Cancelling zeroes the frames left and nothing else: the owner byte stays, so a cancelled
    // entry still names record 5.
    const u8 frames = en.owner == 5 ? 0 : en.frames;
    EXPECT_EQ(peek8(kAttackTable + 12 * e), en.owner) << "entry " << e;
    EXPECT_EQ(peek8(kAttackTable + 12 * e + 2), frames) << "entry " << e;
    for (u32 i = 1; i < 12; ++i) {
      if (i != 2) {
        EXPECT_EQ(peek8(kAttackTable + 12 * e + i), 0x30 + i + e) << "entry " << e << " byte " << i;
      }
    }
  }
  EXPECT_EQ(peek8(kAttackTable + 12 * 32 + 2), 0x77);
  EXPECT_EQ(reg32(R::t0), 5u);
  // 384 = 32 * 12, the end of the table.
  EXPECT_EQ(reg32(R::a2), kAttackTable + 384);
  EXPECT_EQ(reg32(R::a3), kAttackTable + 384);
}

TEST_F(MotionRecords, ReferenceDropCutsEveryLinkToTheRecord) {
  // Record 1 is referred to as 2 (index + 1).
  struct Refs {
    u32 n;
    u8 link, link2;
    bool cut;
  };
  // A match in either link field cuts the record. Record 3 matches through its second link only,
  // yet its first link, 7, is the one cleared. Record 1 refers to itself and is cut like the
  // others.
  const Refs refs[] = {{0, 2, 0, true}, {3, 7, 2, true}, {4, 3, 7, false}, {1, 2, 2, true},
                       {31, 0, 2, true}, {30, 1, 3, false}};
  for (u32 n = 0; n < 32; ++n) {
    // The fillers differ from what a cut writes (0 and 10), and link 9 does not match the 2 being
    // searched for, so records outside the table must come through unchanged.
    poke8(record(n) + kRecLink, 9);
    poke8(record(n) + kRecLink2, 9);
    poke8(record(n) + kRecLinkCountdown, 55);
    poke8(record(n) + kRecFollowUp, 66);
    poke8(record(n) + kRecFollowUpIndex, 77);
  }
  for (const Refs& ref : refs) {
    poke8(record(ref.n) + kRecLink, ref.link);
    poke8(record(ref.n) + kRecLink2, ref.link2);
  }
  enter_record(1);
  call(func_88005480);
  for (u32 n = 0; n < 32; ++n) {
    u8 link = 9, link2 = 9;
    bool cut = false;
    for (const Refs& ref : refs) {
      if (ref.n == n) link = ref.link, link2 = ref.link2, cut = ref.cut;
    }
    EXPECT_EQ(peek8(record(n) + kRecLink), cut ? 0 : link) << "record " << n;
    // The second link is compared but not cleared, so a cut record can still hold a 2 there.
    EXPECT_EQ(peek8(record(n) + kRecLink2), link2) << "record " << n;
    EXPECT_EQ(peek8(record(n) + kRecLinkCountdown), cut ? 10 : 55) << "record " << n;
    EXPECT_EQ(peek8(record(n) + kRecFollowUp), cut ? 0 : 66) << "record " << n;
    EXPECT_EQ(peek8(record(n) + kRecFollowUpIndex), 77) << "record " << n;
  }
  // The current record's index plus 1, the value the links were compared with.
  EXPECT_EQ(reg32(R::t0), 2u);
  EXPECT_EQ(reg32(R::a3), record(31));
  EXPECT_EQ(reg32(R::t1), record(31));
  EXPECT_EQ(reg32(R::a2), 10u);  // record 31 matched last
}

}  // namespace
