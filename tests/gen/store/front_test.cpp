// The player counters' front end: setters and resets, the place dispatcher's cases and shared
// epilogue, the qualification test against the other player, the writers, and a pass of a
// result loop over the real disk from the format to the lists read back.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_front_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

class StoreFront : public StoreListsTest {
 protected:
  s32 place_of(u32 p, u32 list) {
    const Result r = call(func_8803053c, p, list);
    EXPECT_FALSE(r.fault);
    return static_cast<s32>(reg32(R::v0));
  }
  u32 qualifies(u32 p, u32 list) {
    const Result r = call(func_88030400, p, list);
    EXPECT_FALSE(r.fault);
    return reg32(R::v0);
  }
};

TEST_F(StoreFront, SettersAndResets) {
  for (u32 i = 0; i < 10; ++i) poke32(kStoreSlots + 4 * i, 0x1000 + i);
  call(func_88030140);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(peek32(kStoreSlots + 4 * i), i == 6 || i == 7 ? 0xffffffffu : 0u) << i;

  // Naming the player counts its list-2 entries; a number other than 1 or 2 counts nothing.
  struct Name {
    u32 a0;
    u8 current;
    u32 count1, count2;
  };
  for (const Name n : {Name{1, 0, 1, 0}, Name{2, 1, 1, 1}, Name{2, 1, 1, 2}, Name{3, 2, 1, 2}, Name{0, 0xff, 1, 2}}) {
    call(func_8803022c, n.a0);
    EXPECT_EQ(peek8(kCurrentPlayer), n.current) << n.a0;
    EXPECT_EQ(peek32(kList2Count), n.count1) << n.a0;
    EXPECT_EQ(peek32(kList2Count + 4), n.count2) << n.a0;
  }
  call(func_8803022c, 2);
  call(func_88030294);
  EXPECT_EQ(peek8(kStoreFrontFlag), 1);
  EXPECT_EQ(peek32(kList4Count + 4), 1u);
  EXPECT_EQ(peek32(kList4Count), 0u);

  set(R::a1, 0x12345678);
  call(func_88030384, 0x1ff, 0x12345678);
  EXPECT_EQ(peek8(kPlayerRankKey), 0xff);
  EXPECT_EQ(peek32(kKeyedValue), 0x12345678u);
  call(func_880303a4, 0x80, 77);
  EXPECT_EQ(peek8(kPlayerRankKey + 1), 0x80);
  EXPECT_EQ(peek32(kKeyedValue + 4), 77u);
  call(func_88030354, 11);
  call(func_8803036c, 22);
  call(func_880303c4, 33);
  call(func_880301a4, 40);
  call(func_880301b0, 22);
  call(func_8803074c, 0, 0x55);
  call(func_8803074c, 7, 0x66);
  EXPECT_EQ(peek32(kList5Value), 11u);
  EXPECT_EQ(peek32(kList5Value + 4), 22u);
  EXPECT_EQ(peek32(kList1Value), 33u);
  EXPECT_EQ(peek32(kPlayerTag), 40u);
  EXPECT_EQ(peek32(kPlayerTag + 4), 22u);
  EXPECT_EQ(peek32(kPlayerCode), 0x55u);
  EXPECT_EQ(peek32(kPlayerCode + 4), 0x66u);
  call(func_880303d0);
  EXPECT_EQ(reg(R::v0), 0u);
  call(func_880303e4);
  EXPECT_EQ(reg(R::v0), 1u);

  // The player reset: any index other than 0 is player 2.
  call(func_880301bc, 5);
  EXPECT_EQ(peek32(kList2Count + 4), 0u);
  EXPECT_EQ(peek32(kList4Count + 4), 0u);
  EXPECT_EQ(peek32(kList5Value + 4), 0u);
  EXPECT_EQ(peek32(kPlayerCode + 4), 0xffffffffu);
  EXPECT_EQ(peek32(kList2Count), 1u);
  EXPECT_EQ(peek32(kPlayerCode), 0x55u);
  for (const GuestFn empty : {func_8803019c, func_88030224, func_880303f8}) {
    const Result r = call(empty);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

TEST_F(StoreFront, ThePlaceDispatcher) {
  put_list(1, {{30, packed(1, 1)}});
  put_list(2, {{9, packed(3, 1)}, {5, packed(3, 1)}});
  put_list(3, {{9, packed(3, 1)}});
  put_list(4, {{9, packed(3, 1)}, {8, packed(3, 1)}, {7, packed(3, 1)}});
  put_list(5, {{900, packed(3, 1)}});
  put_list(9, {{50, packed(7, 1), 3}});
  write_words(kList2Count, {6, 10});
  write_words(kList3Count, {1, 10});
  write_words(kList4Count, {1, 10});
  write_words(kList5Value, {1000, 10});
  poke32(kList1Value, 40);
  poke8(kCurrentPlayer, 0);
  write_words(kPlayerTag, {7, 8});
  poke32(kKeyedValue, 60);
  poke8(kPlayerRankKey, 3);
  struct Case {
    u32 p, list;
    s32 place;
  };
  const Case cases[] = {
      {0, 0, -1}, {0, 1, 1}, {1, 1, -1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 3}, {0, 5, 0},
      {0, 9, 0},   // the keyed list of tag 7
      {0, 8, -1},  // another keyed list
      {0, 0xffffffff, -1},
  };
  for (const Case& c : cases) {
    set(R::s0, 0x1111);
    set(R::s1, 0x2222);
    EXPECT_EQ(place_of(c.p, c.list), c.place) << c.p << " " << c.list;
    EXPECT_EQ(reg(R::s0), 0x1111u);
    EXPECT_EQ(reg(R::s1), 0x2222u);
    EXPECT_EQ(reg32(R::sp), kStack);
    // The player index and the list in the caller's argument slots.
    EXPECT_EQ(peek32(kStack), c.p);
    EXPECT_EQ(peek32(kStack + 4), c.list);
  }

  // A case entry run in a frame that the dispatcher's start would have opened: it reads the
  // player and the list from there and its epilogue restores ra, s0 and s1 from there.
  constexpr u32 kFrame = kStack - 40;
  write_words(kFrame + 20, {0xaaaa, 0xbbbb, 0x88004444});
  write_words(kStack, {0, 2});
  set32(R::sp, kFrame);
  set32(R::ra, 0x88009999);
  const Result r = run(func_880305b8, Mode::Trampoline);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 1u);
  EXPECT_EQ(reg32(R::s0), 0xaaaau);
  EXPECT_EQ(reg32(R::s1), 0xbbbbu);
  EXPECT_EQ(reg32(R::ra), 0x88004444u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, 0x88004444u);
}

TEST_F(StoreFront, TheQualificationTest) {
  // List 2 full with 90 down to 0, tag 3: a count of 5 takes place 9, the last.
  std::vector<E> descending;
  for (s32 v = 90; v >= 0; v -= 10) descending.push_back({v, packed(3, 1)});
  put_list(2, descending);
  // List 1 full with 10 up to 100: a value of 95 takes the last place.
  std::vector<E> ascending;
  for (s32 v = 10; v <= 100; v += 10) ascending.push_back({v, packed(3, 1)});
  put_list(1, ascending);
  // Keyed list 9 (tags 7 and 8): rank keys 9, 9, 9, 9, 1.
  put_list(9, {{0, packed(3, 1), 9}, {0, packed(3, 1), 9}, {0, packed(3, 1), 9}, {0, packed(3, 1), 9},
               {0, packed(3, 1), 1}});
  poke8(kCurrentPlayer, 0);
  poke32(kList1Value, 95);
  poke32(kKeyedValue, 0);
  poke8(kPlayerRankKey, 5);  // player 1 takes place 4, the last
  struct Case {
    const char* name;
    u32 p, list;
    s32 count;  // list2_count of player p
    u32 other_tag;
    u8 other_key;
    s32 other_value;
    u32 qualifies;
  };
  const Case cases[] = {
      {"list 2, an earlier place", 0, 2, 45, 4, 0, 0, 1},
      {"list 2, the last place", 0, 2, 5, 4, 0, 0, 1},
      {"list 2, no place", 0, 2, -5, 4, 0, 0, 0},
      {"list 1, the last place, other player has none", 0, 1, 0, 4, 0, 0, 1},
      {"list 1, not the current player", 1, 1, 0, 4, 0, 0, 0},
      {"keyed, other ahead", 0, 9, 0, 8, 9, 100, 0},
      {"keyed, other at the same place", 0, 9, 0, 8, 5, 0, 1},
      {"keyed, other takes no place", 0, 9, 0, 8, 0, -5, 1},
      {"keyed, other's tag odd", 0, 9, 0, 7, 9, 100, 1},
      {"keyed, other's tag odd but 23 or more", 0, 9, 0, 25, 9, 100, 1},
  };
  for (const Case& c : cases) {
    poke32(kList2Count + 4 * c.p, static_cast<u32>(c.count));
    write_words(kPlayerTag, {8, 8});
    poke32(kPlayerTag + (c.p == 0 ? 4 : 0), c.other_tag);
    poke8(kPlayerRankKey + 1, c.other_key);
    poke32(kKeyedValue + 4, static_cast<u32>(c.other_value));
    EXPECT_EQ(qualifies(c.p, c.list), c.qualifies) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(StoreFront, WritersInsertWithThePlayersTagCodeAndKey) {
  write_words(kPlayerTag, {8, 3});
  write_words(kPlayerCode, {0x111, 0x222});
  write_words(kKeyedValue, {500, 600});
  call(func_88030384, 0x80, 500);  // a rank key byte of 0x80 goes in sign-extended
  write_words(kList5Value, {70, 80});
  poke32(kList1Value, 9);
  write_words(kList2Count, {4, 1});
  write_words(kList4Count, {2, 1});
  write_words(kList3Count, {3, 1});
  poke8(kCurrentPlayer, 0);
  set(R::s0, 0x7777);
  set(R::s3, 0x3333);
  Result r = call(func_8803076c, 0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(get(9, 0), (E{500, packed(8, 0x111), 0xffffff80}));
  EXPECT_EQ(get(5, 0), (E{70, packed(8, 0x111)}));
  EXPECT_EQ(get(1, 0), (E{9, packed(8, 0x111)}));
  EXPECT_EQ(reg(R::s0), 0x7777u);
  EXPECT_EQ(reg(R::s3), 0x3333u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);

  // Player 2 is not the current player: no list-1 entry.
  call(func_8803076c, 1);
  EXPECT_EQ(get(7, 0), (E{600, packed(3, 0x222), 0}));
  EXPECT_EQ(get(5, 0), (E{80, packed(3, 0x222)}));
  EXPECT_EQ(get(1, 1).value, 0);

  // Counters into lists 2, 4 and 3, in that order, then cleared.
  stub(func_8802e110);
  r = call(func_88030958, 0);
  const auto& inserts = calls_of(func_8802e110);
  ASSERT_EQ(inserts.size(), 3u);
  const u32 lists[] = {2, 4, 3};
  const u32 values[] = {4, 2, 3};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(inserts[i].reg(R::a0), lists[i]);
    EXPECT_EQ(inserts[i].reg(R::a1), 8u);
    EXPECT_EQ(inserts[i].reg(R::a2), 0x111u);
    EXPECT_EQ(inserts[i].reg(R::a3), values[i]);
  }
  EXPECT_EQ(peek32(kList2Count), 0u);
  EXPECT_EQ(peek32(kList3Count), 0u);
  EXPECT_EQ(peek32(kList4Count), 0u);
  EXPECT_EQ(peek32(kList5Value), 0u);
  EXPECT_EQ(peek32(kPlayerCode), 0xffffffffu);
  EXPECT_EQ(peek32(kList2Count + 4), 1u);
  EXPECT_EQ(r.returned_to, kCaller);
}

class StoreResultLoop : public StoreDiskTest {};

TEST_F(StoreResultLoop, AResultLoopPassFromTheFormatToTheListsReadBack) {
  install_list_tables();
  insert_disk(CopyImage{}, CopyImage{});
  ASSERT_FALSE(call(func_8802e4b0, kArena).fault);  // both blank: formatted
  call(func_88030140);
  call(func_880301a4, 5);
  call(func_880301b0, 8);
  call(func_8803022c, 1);
  call(func_8803022c, 1);
  call(func_88030354, 45000);
  call(func_8803036c, 500);
  call(func_88030384, 7, 1234);
  call(func_880303a4, 0x80, 99);
  call(func_880303c4, 3);
  call(func_88030294);
  ASSERT_FALSE(call(func_8802eaa0, kArena).fault);
  struct Ask {
    u32 p, list, qualifies;
  };
  for (const Ask a : {Ask{0, 1, 1}, Ask{0, 2, 1}, Ask{0, 3, 0}, Ask{0, 5, 1}, Ask{0, 8, 1}, Ask{0, 9, 0},
                      Ask{1, 1, 0}, Ask{1, 5, 0}, Ask{1, 9, 1}}) {
    call(func_88030400, a.p, a.list);
    EXPECT_EQ(reg(R::v0), a.qualifies) << a.p << " " << a.list;
  }
  call(func_8803074c, 0, 0x222);
  call(func_8803076c, 0);
  call(func_88030958, 0);
  call(func_880301bc, 0);
  call(func_8803076c, 1);
  call(func_8802eb14);
  EXPECT_EQ(reg(R::v0), 2u);
  call(func_8802eb4c);

  // Read back from the disk in a new period.
  ASSERT_FALSE(call(func_8802ea64, kArena).fault);
  constexpr u32 kOut = 0x88550000;
  struct Row {
    u32 list, j, code, value, key;
  };
  const Row rows[] = {
      {1, 0, 0x222, 3, 0},         {1, 1, 1057, 0, 0},
      {2, 0, 0x222, 2, 0},         {2, 1, 1057, 1, 0},
      {3, 0, 1057, 1, 0},          {4, 0, 0x222, 1, 0},
      {5, 0, 1057, 50000, 0},      {5, 1, 0x222, 45000, 0},  {5, 2, 1057, 40000, 0}, {5, 9, 1057, 2000, 0},
      {8, 0, 0x222, 1234, 7},      {8, 1, 1057, 0, 3},
      {9, 0, 0x7fff, 99, 0xffffff80}, {9, 4, 1057, 0, 3},
  };
  for (const Row& row : rows) {
    call(func_8802dd04, row.list, kOut);
    EXPECT_EQ(peek32(kOut + 12 * row.j), row.code) << row.list << "/" << row.j;
    EXPECT_EQ(peek32(kOut + 12 * row.j + 4), row.value) << row.list << "/" << row.j;
    EXPECT_EQ(peek32(kOut + 12 * row.j + 8), row.key) << row.list << "/" << row.j;
  }
  // The commit wrote the lists to copy 2, from which this period read them.
  const u32 lists = fetch(2, 2, 4);
  EXPECT_EQ(std::vector<u8>(disk->ide.image.begin() + (kCopy2Block + 2) * 512,
                            disk->ide.image.begin() + (kCopy2Block + 6) * 512),
            read_bytes(lists, 2048));
  call(func_8802eb4c);
}

}  // namespace
