// The block fetch over a recorder of the disk read: misses filling entries and slots from 0
// upward, hits for either copy, partial overlaps, the limits of 32 entries and 56 slots, slot
// counts that stop at 255; the fetch for write; the state routines and the list index.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_cache_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

class StoreCache : public StoreTest {
 protected:
  StoreCache() {
    stub(func_8802d934);
    init();
  }
  void init() {
    const Result r = call(func_8802cf60, kArena);
    ASSERT_FALSE(r.fault);
  }
  const std::vector<Call>& reads() { return calls_of(func_8802d934); }
  std::vector<u8> cache_bytes() { return read_bytes(kStoreBlockCache, 32 * 12 + 56); }
};

TEST_F(StoreCache, ASequenceOfMissesAndHits) {
  struct Case {
    u32 copy, first, count;
    u32 v0;
    s32 read_block;  // disk block read, -1 for none
  };
  const Case cases[] = {
      {1, 2, 4, kArena, 5 + 2},                // entry 0, slots 0 to 3
      {1, 0, 1, kArena + 0x800, 5 + 0},        // entry 1, slot 4
      {2, 3, 1, kArena + 0x200, -1},           // a hit in entry 0 for the other copy
      {2, 2, 4, kArena, -1},                   // the whole range again
      {2, 6, 1, kArena + 0xa00, 12 + 6},       // entry 2, slot 5, from copy 2's blocks
      {1, 5, 1, kArena + 0x600, -1},           // the last block of entry 0
      {2, 0, 1, kArena + 0x800, -1},
  };
  for (const Case& c : cases) {
    const std::size_t before = reads().size();
    EXPECT_EQ(fetch(c.copy, c.first, c.count), c.v0) << c.first;
    if (c.read_block < 0) {
      EXPECT_EQ(reads().size(), before) << c.first;
    } else {
      ASSERT_EQ(reads().size(), before + 1) << c.first;
      EXPECT_EQ(reads().back().reg(R::a0), static_cast<u32>(c.read_block));
      EXPECT_EQ(reads().back().reg(R::a1), c.count);
      EXPECT_EQ(reads().back().reg(R::a2), kit::sx32(c.v0));
    }
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  EXPECT_EQ(entry(0), (Entry{1, 2, 6}));
  EXPECT_EQ(entry(1), (Entry{5, 0, 1}));
  EXPECT_EQ(entry(2), (Entry{6, 6, 7}));
  EXPECT_EQ(entry(3), (Entry{0, 0, 0}));
  const u8 uses[] = {2, 3, 2, 3, 2, 1, 0};
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(slot_use(i), uses[i]) << i;
}

TEST_F(StoreCache, APartialOverlapReturnsZeroAndChangesNothing) {
  fetch(1, 2, 1);  // block 2 alone
  fetch(1, 4, 2);  // blocks 4 and 5
  const std::vector<u8> before = cache_bytes();
  struct Case {
    u32 first, count;
  };
  // Starting inside and running past the end, or ending inside and starting before.
  for (const Case c : {Case{2, 4}, Case{1, 2}, Case{5, 2}, Case{3, 2}}) {
    EXPECT_EQ(fetch(1, c.first, c.count), 0u) << c.first << "," << c.count;
  }
  EXPECT_EQ(cache_bytes(), before);
  EXPECT_EQ(reads().size(), 2u);
  // A range that only touches a cached one is a miss.
  EXPECT_EQ(fetch(1, 3, 1), kArena + 0x600);
}

TEST_F(StoreCache, TheLimitsOfEntriesAndSlots) {
  // 14 ranges of four blocks take all 56 slots.
  for (u32 k = 0; k < 14; ++k) EXPECT_EQ(fetch(1, 100 + 10 * k, 4), kArena + 0x800 * k) << k;
  std::vector<u8> before = cache_bytes();
  EXPECT_EQ(fetch(1, 500, 1), 0u);
  EXPECT_EQ(cache_bytes(), before);
  EXPECT_EQ(reads().size(), 14u);

  // After an init, 32 ranges take the 32 entries and the 33rd is refused.
  init();
  for (u32 k = 0; k < 32; ++k) EXPECT_EQ(fetch(2, 100 + k, 1), kArena + 0x200 * k) << k;
  before = cache_bytes();
  EXPECT_EQ(fetch(2, 200, 1), 0u);
  EXPECT_EQ(cache_bytes(), before);
  EXPECT_EQ(reads().size(), 14u + 32);

  // A run of free slots too short for the range.
  init();
  for (u32 k = 0; k < 13; ++k) fetch(1, 100 + 10 * k, 4);  // slots 0 to 51
  EXPECT_EQ(fetch(1, 300, 3), kArena + 52 * 0x200);        // 52 to 54
  EXPECT_EQ(fetch(1, 400, 2), 0u);                         // only slot 55 is free
  EXPECT_EQ(fetch(1, 400, 1), kArena + 55 * 0x200);
}

TEST_F(StoreCache, ASlotCountStopsAt255AndTheSlotStaysOccupied) {
  fetch(1, 0, 1);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(fetch(1, 0, 1), kArena);
  EXPECT_EQ(slot_use(0), 255);
  // A later miss does not take the occupied slot.
  EXPECT_EQ(fetch(1, 5, 1), kArena + 0x200);
  EXPECT_EQ(fetch(1, 0, 1), kArena);
  EXPECT_EQ(slot_use(0), 255);
  EXPECT_EQ(slot_use(1), 1);
}

TEST_F(StoreCache, TheFetchForWriteMarksItsBlocksEvenWhenTheFetchFails) {
  set_states({0, 0, 0, 0, 0, 0, 0});
  call(func_8802d500, 1, 2, 4);
  EXPECT_EQ(reg32(R::v0), kArena);
  EXPECT_EQ(states(), (std::array<u8, 7>{0, 0, 3, 3, 3, 3, 0}));
  set_states({1, 0, 0, 0, 0, 0, 2});
  set(R::s0, 0x1234);
  set(R::s1, 0x5678);
  const Result r = call(func_8802d500, 2, 5, 2);  // overlaps the cached range in part
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg32(R::v0), 0u);
  EXPECT_EQ(states(), (std::array<u8, 7>{1, 0, 0, 0, 0, 3, 3}));
  EXPECT_EQ(reg(R::s0), 0x1234u);
  EXPECT_EQ(reg(R::s1), 0x5678u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(StoreCache, StateRoutines) {
  // Copy written: copy 1 keeps bit 1, any other copy keeps bit 0.
  struct Written {
    u32 copy, first, end;
    std::array<u8, 7> after;
  };
  for (const Written& c : {Written{1, 0, 7, {2, 0, 2, 0, 0, 2, 2}}, Written{2, 0, 7, {1, 1, 0, 0, 1, 1, 0}},
                           Written{3, 2, 4, {3, 1, 0, 0, 1, 3, 2}}, Written{1, 4, 4, {3, 1, 2, 0, 1, 3, 2}}}) {
    set_states({3, 1, 2, 0, 1, 3, 2});
    call(func_8802d6c4, c.copy, c.first, c.end);
    EXPECT_EQ(states(), c.after) << c.copy << " " << c.first;
  }

  // Count of lagging blocks.
  struct Lagging {
    u32 copy, first, end, v0;
  };
  set_states({3, 1, 2, 0, 0, 0, 2});
  for (const Lagging& c : {Lagging{2, 0, 7, 3}, Lagging{1, 0, 7, 2}, Lagging{2, 1, 2, 0}, Lagging{1, 2, 6, 0},
                           Lagging{0, 6, 7, 1}, Lagging{1, 3, 3, 0}, Lagging{1, 5, 2, 0}}) {
    call(func_8802d774, c.copy, c.first, c.end);
    EXPECT_EQ(reg(R::v0), c.v0) << c.copy << " " << c.first << " " << c.end;
  }

  // Test one block, mark modified and clear.
  for (u32 b = 0; b < 7; ++b) {
    call(func_8802d818, b);
    EXPECT_EQ(reg(R::v0), b == 3 || b == 4 || b == 5 ? 0u : 1u) << b;
  }
  call(func_8802d694, 3, 5);
  EXPECT_EQ(states(), (std::array<u8, 7>{3, 1, 2, 3, 3, 0, 2}));
  call(func_8802d694, 5, 5);
  EXPECT_EQ(states(), (std::array<u8, 7>{3, 1, 2, 3, 3, 0, 2}));
  poke8(kStoreBlockState + 7, 9);  // the byte after the seven is not theirs
  call(func_8802d660);
  EXPECT_EQ(states(), (std::array<u8, 7>{}));
  EXPECT_EQ(peek8(kStoreBlockState + 7), 9);
}

TEST_F(StoreCache, ListIndexOfATag) {
  struct Case {
    s32 tag, index;
  };
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{21, 10}, Case{22, 10}, Case{23, 0}, Case{0, 0},
                       Case{-5, -3}, Case{1000, 0}}) {
    call(func_8802d620, static_cast<u32>(c.tag));
    EXPECT_EQ(reg(R::v0), kit::sx32(static_cast<u32>(c.index))) << c.tag;
  }
}

}  // namespace
