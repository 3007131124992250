// The record lists: list addresses through the jump table, the order each kind of list keeps,
// the insert with its remapping, moves and packed words, the read into rows, and the settings
// record accessors.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_records_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

class StoreRecords : public StoreListsTest {};

TEST_F(StoreRecords, ListAddresses) {
  struct Case {
    u32 list, offset;
  };
  for (const Case c : {Case{0, 0}, Case{1, 800}, Case{2, 880}, Case{3, 960}, Case{4, 1040}, Case{5, 1120},
                       Case{6, 1200}, Case{16, 1800}, Case{0xffffffff, 780}}) {
    const Result r = call(func_8802dc94, c.list, 0x88100000);
    ASSERT_FALSE(r.fault) << c.list;
    EXPECT_EQ(reg32(R::v0), 0x88100000 + c.offset) << c.list;
    EXPECT_EQ(r.returned_to, kCaller);
  }
  // Each case entry is a function of its own.
  const GuestFn cases[] = {func_8802dcb8, func_8802dcc0, func_8802dcc8, func_8802dcd0, func_8802dcd8, func_8802dce0};
  for (u32 k = 0; k < 6; ++k) {
    const Result r = call(cases[k], 99, 0x88100000);
    EXPECT_EQ(reg32(R::v0), 0x88100000 + (k == 0 ? 0 : 720 + 80 * k)) << k;
    EXPECT_EQ(r.returned_to, kCaller);
  }
  // A table word that is no case entry is jumped to: here an address without a translation.
  poke32(kStoreListJumpTable + 12, 0x88001238);
  Result r = call(func_8802dc94, 3, 0x88100000);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->address, 0x88001238u);
  // ... and one with a translation is continued at.
  poke32(kStoreListJumpTable + 12, 0x8802dc70);
  stub(func_8802dc70);
  r = call(func_8802dc94, 3, 0x88100000);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(calls_of(func_8802dc70).size(), 1u);
}

TEST_F(StoreRecords, ThePlaceOfANewEntry) {
  put_list(2, {{9, packed(3, 1)}, {5, packed(3, 1)}, {5, packed(3, 1)}, {2, packed(3, 1)}});
  put_list(1, {{30, packed(1, 1)}, {45, 0}});
  put_list(9, {{100, packed(7, 1), 3}, {40, packed(7, 1), 3}, {900, packed(7, 1), 2}});
  put_list(10, {{1, packed(1, 1), 9}, {1, packed(1, 1), 9}, {1, packed(1, 1), 9}, {1, packed(1, 1), 9},
                {1, packed(1, 1), 9}});
  struct Case {
    u32 list;
    s32 value;
    u32 key;
    s32 place;
  };
  const Case cases[] = {
      {2, 5, 0, 1},       // ahead of both 5s
      {2, 1, 0, 4},       // the empty entry after them
      {2, 10, 0, 0},      {2, 2, 0, 3},      {2, -3, 0, 4},
      {1, 45, 0, 1},      {1, 50, 0, 2},     {1, 10, 0, 0},  // list 1 ascends; value 0 is empty
      {9, 40, 3, 1},      {9, 1000, 2, 2},   {9, 0, 4, 0},   {9, 100, 3, 0}, {9, 5, 1, 3},
      {9, 40, 0xffffffff, 0},                                // rank keys compare unsigned
      {10, -100, 0, -1},  {10, 1, 9, 0},     {10, 0, 9, -1},  // a full keyed list
  };
  for (const Case& c : cases) EXPECT_EQ(place(c.list, c.value, c.key), c.place) << c.list << " " << c.value;
  poke8(kListSizes + 2, 4);
  EXPECT_EQ(place(2, 1), -1);
  poke8(kListSizes + 2, 0);
  EXPECT_EQ(place(2, 100), -1);
  // The head searched by the rule of lists 2 to 5.
  poke8(kListSizes + 0, 3);
  put_list(0, {{8, packed(1, 0)}, {4, packed(1, 0)}, {3, 0}});
  EXPECT_EQ(place(0, 5), 1);
}

TEST_F(StoreRecords, InsertsMoveTheEntriesDownAndKeepTheSlotsHighBits) {
  put_list(9, {{40, packed(5, 3, 0x7f), 3}, {900, packed(6, 3), 2}});
  // List 6 with tag 7 means list 9 (list index 3).
  Result r = insert(6, 7, 0x1234, 100, 3);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg32(R::v0), 0u);
  EXPECT_EQ(get(9, 0), (E{100, 0xfe48d007, 3}));
  EXPECT_EQ(get(9, 1), (E{40, packed(5, 3, 0x7f), 3}));
  EXPECT_EQ(get(9, 2), (E{900, packed(6, 3), 2}));
  EXPECT_EQ(states(), (std::array<u8, 7>{0, 0, 3, 3, 3, 3, 0}));
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);

  // Tag and code are cut to their fields; the fifth slot falls out of a full list.
  put_list(2, {{50, packed(1, 1)}, {40, packed(1, 2)}, {30, packed(1, 3)}, {20, packed(1, 4)}, {10, packed(1, 5)},
               {9, packed(1, 6)}, {8, packed(1, 7)}, {7, packed(1, 8)}, {6, packed(1, 9)}, {5, packed(1, 10, 0x41)}});
  r = insert(2, 0x7ff, 0x1ffff, 35);
  EXPECT_EQ(reg32(R::v0), 2u);
  EXPECT_EQ(get(2, 2), (E{35, packed(0x3ff, 0x7fff)}));
  EXPECT_EQ(get(2, 3), (E{30, packed(1, 3)}));
  EXPECT_EQ(get(2, 9), (E{6, packed(1, 9)}));
  // At the last index only the last entry changes, keeping its high bits.
  poke32(entry_at(2, 9) + 4, packed(1, 9, 0x55));
  r = insert(2, 2, 77, 6);
  EXPECT_EQ(reg32(R::v0), 9u);
  EXPECT_EQ(get(2, 8), (E{7, packed(1, 8)}));
  EXPECT_EQ(get(2, 9), (E{6, packed(2, 77, 0x55)}));

  // No place: nothing changes, but the blocks are marked all the same.
  set_states({0, 0, 0, 0, 0, 0, 0});
  const std::vector<u8> before = read_bytes(kLists, 2048);
  r = insert(2, 2, 77, 0);
  EXPECT_EQ(reg(R::v0), ~u64{0});
  EXPECT_EQ(read_bytes(kLists, 2048), before);
  EXPECT_EQ(states(), (std::array<u8, 7>{0, 0, 3, 3, 3, 3, 0}));

  // List 0 is refused before any fetch.
  set_states({0, 0, 0, 0, 0, 0, 0});
  const u8 uses = slot_use(0);
  r = insert(0, 2, 77, 1000);
  EXPECT_EQ(reg(R::v0), ~u64{0});
  EXPECT_EQ(states(), (std::array<u8, 7>{}));
  EXPECT_EQ(slot_use(0), uses);
  EXPECT_EQ(read_bytes(kLists, 2048), before);

  // Tags 23 and 0 remap list 16 to list 6.
  for (const u32 tag : {23u, 0u}) {
    r = insert(16, tag, 1, 5, 1);
    EXPECT_EQ(reg32(R::v0), 0u) << tag;
    EXPECT_EQ(get(6, 0).value, 5) << tag;
  }
}

TEST_F(StoreRecords, ReadsGiveCodeValueAndRankKey) {
  put_list(3, {{7, 0x00108418}, {6, packed(9, 0x7fff, 0x7f)}});
  put_list(8, {{-4, packed(3, 12), 0xffffff80}});
  constexpr u32 kOut = 0x88550000;
  for (u32 i = 0; i < 40; ++i) poke32(kOut + 4 * i, 0xeeeeeeee);
  Result r = call(func_8802dd04, 3, kOut);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 10u);
  EXPECT_EQ(peek32(kOut + 0), 1057u);
  EXPECT_EQ(peek32(kOut + 4), 7u);
  EXPECT_EQ(peek32(kOut + 8), 0u);
  EXPECT_EQ(peek32(kOut + 12), 0x7fffu);
  EXPECT_EQ(peek32(kOut + 16), 6u);
  EXPECT_EQ(peek32(kOut + 120), 0xeeeeeeeeu);  // ten rows
  EXPECT_EQ(r.returned_to, kCaller);

  for (u32 i = 0; i < 40; ++i) poke32(kOut + 4 * i, 0xeeeeeeee);
  r = call(func_8802dd04, 8, kOut);
  EXPECT_EQ(reg(R::v0), 5u);
  EXPECT_EQ(peek32(kOut + 0), 12u);
  EXPECT_EQ(peek32(kOut + 4), 0xfffffffcu);
  EXPECT_EQ(peek32(kOut + 8), 0xffffff80u);
  EXPECT_EQ(peek32(kOut + 60), 0xeeeeeeeeu);

  for (u32 i = 0; i < 40; ++i) poke32(kOut + 4 * i, 0xeeeeeeee);
  r = call(func_8802dd04, 0, kOut);
  EXPECT_EQ(reg(R::v0), 1u);
  EXPECT_EQ(peek32(kOut), 0xeeeeeeeeu);
  EXPECT_EQ(states(), (std::array<u8, 7>{}));  // reads mark nothing
}

TEST_F(StoreRecords, TheSettingsRecordForReadingAndForWriting) {
  stub(func_8802d934);
  poke8(kStoreCopy, 2);
  call(func_8802e0dc);
  EXPECT_EQ(reg32(R::v0), kArena + 0x800);  // a miss into slot 4
  ASSERT_EQ(calls_of(func_8802d934).size(), 1u);
  EXPECT_EQ(calls_of(func_8802d934)[0].reg(R::a0), kCopy2Block + 1u);
  EXPECT_EQ(states(), (std::array<u8, 7>{}));
  const Result r = call(func_8802e3f4);
  EXPECT_EQ(reg32(R::v0), kArena + 0x800);
  EXPECT_EQ(calls_of(func_8802d934).size(), 1u);
  EXPECT_EQ(states(), (std::array<u8, 7>{0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.returned_to, kCaller);
}

}  // namespace
