// Opening and closing the store: the init, the areas preloaded for each current copy, and the
// update count reconciled and advanced from the stamps of a copy on the real board's disk.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_open_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

struct Read {
  u32 block, count;
  bool operator==(const Read&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Read& r) { return out << "(" << r.block << ", " << r.count << ")"; }

class StoreOpen : public StoreTest {
 protected:
  std::vector<Read> reads() {
    std::vector<Read> out;
    for (const Call& c : calls_of(func_8802d934)) out.push_back({static_cast<u32>(c.reg(R::a0)), static_cast<u32>(c.reg(R::a1))});
    return out;
  }
};

TEST_F(StoreOpen, OpenForReadingWithNoLaggingBlockReadsOnlyTheTwoHeaders) {
  stub(func_8802d934);
  set_states({0, 0, 0, 0, 0, 0, 0});
  // Left over from an earlier period: a cache entry, slot counts and the update flag.
  poke32(kStoreBlockCache + 12 * 5, 9);
  poke8(kStoreSlotUse + 0, 4);
  poke8(kStoreUpdateFlag, 1);
  set(R::s0, 0xabc);
  const Result r = call(func_8802ea64, kArena);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reads(), (std::vector<Read>{{5, 1}, {11, 1}}));
  EXPECT_EQ(entry(0), (Entry{1, 0, 1}));
  EXPECT_EQ(entry(1), (Entry{2, 6, 7}));
  EXPECT_EQ(entry(5), (Entry{0, 0, 0}));
  EXPECT_EQ(slot_use(0), 1);
  EXPECT_EQ(slot_use(1), 1);
  EXPECT_EQ(peek8(kStoreOpenFlag), 1);
  EXPECT_EQ(peek8(kStoreUpdateFlag), 0);
  EXPECT_EQ(peek32(kStoreArenaBase), kArena);
  EXPECT_EQ(states(), (std::array<u8, 7>{}));
  EXPECT_EQ(reg(R::s0), 0xabcu);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);

  // The close ends the period and keeps the cache and the update flag as they are.
  poke8(kStoreUpdateFlag, 1);
  call(func_8802eb4c);
  EXPECT_EQ(peek32(kStoreArenaBase), 0u);
  EXPECT_EQ(peek8(kStoreOpenFlag), 0);
  EXPECT_EQ(peek8(kStoreUpdateFlag), 1);
  EXPECT_EQ(entry(1), (Entry{2, 6, 7}));
  EXPECT_EQ(reads().size(), 2u);
}

TEST_F(StoreOpen, TheAreasThatTheOtherCopyLagsBehindArePreloaded) {
  stub(func_8802d934);
  struct Case {
    u8 copy;
    std::array<u8, 7> states;
    std::vector<Read> reads;  // the areas, then the headers that the reconcile still misses
  };
  const Case cases[] = {
      {1, {3, 0, 2, 0, 0, 0, 2}, {{5, 1}, {7, 4}, {11, 1}}},
      {2, {3, 0, 2, 0, 0, 0, 2}, {{12, 1}, {18, 1}}},
      {1, {1, 3, 0, 0, 0, 0, 0}, {{6, 1}, {5, 1}, {11, 1}}},
      {2, {0, 1, 0, 0, 1, 0, 1}, {{13, 1}, {14, 4}, {18, 1}, {12, 1}}},
  };
  for (const Case& c : cases) {
    const std::size_t before = calls_of(func_8802d934).size();
    poke8(kStoreCopy, c.copy);
    set_states(c.states);
    call(func_8802ea64, kArena);
    const std::vector<Read> all = reads();
    EXPECT_EQ(std::vector<Read>(all.begin() + static_cast<long>(before), all.end()), c.reads) << int{c.copy};
    EXPECT_EQ(states(), c.states);
  }
}

class StoreStamps : public StoreDiskTest {};

TEST_F(StoreStamps, TheUpdateCountIsReconciledAndAdvancedFromTheCurrentCopysStamps) {
  struct Case {
    u32 stamps[4];  // block 0 +0, +508, block 6 +0, +508
    u32 chosen;
    u32 generation;
  };
  const Case cases[] = {
      {{5, 5, 4, 4}, 5, 4},
      {{7, 7, 7, 7}, 7, 7},
      {{16, 16, 256, 256}, 256, 16},  // a tie takes the largest, the count the smallest
      {{16, 16, 16, 256}, 16, 16},
      // Sums x + 4 sign-extended: 0x7ffffffc + 4 lies above every stamp, so all four are near
      // both ends (a plain unsigned comparison would choose the smallest).
      {{0x7ffffffc, 0x7ffffffc, 0x7ffffffc, 0x90000000}, 0x90000000, 0x7ffffffc},
      {{0xfffffffe, 0xffffffff, 0xffffffff, 1}, 1, 1},
  };
  for (const u8 current : {1, 2}) {
    for (const Case& c : cases) {
      CopyImage copy;
      copy.pattern(static_cast<u8>(40 + current));
      copy.stamps(c.stamps[0], c.stamps[1], c.stamps[2], c.stamps[3]);
      CopyImage other;
      other.pattern(7);
      insert_disk(current == 1 ? copy : other, current == 1 ? other : copy);
      poke8(kStoreCopy, current);
      set_states({0, 0, 0, 0, 0, 0, 0});
      const std::string name = std::to_string(current) + "/" + std::to_string(c.stamps[3]);

      // For reading: block 0's stamps in the cache become the chosen one, block 6 keeps its own.
      Result r = call(func_8802ea64, kArena);
      ASSERT_FALSE(r.fault) << name;
      EXPECT_EQ(peek32(kArena + 0), c.chosen) << name;
      EXPECT_EQ(peek32(kArena + 508), c.chosen) << name;
      EXPECT_EQ(peek32(kArena + 512 + 0), c.stamps[2]) << name;
      EXPECT_EQ(peek32(kArena + 512 + 508), c.stamps[3]) << name;
      EXPECT_EQ(read_bytes(kArena + 4, 504), std::vector<u8>(copy.bytes.begin() + 4, copy.bytes.begin() + 508)) << name;
      EXPECT_EQ(read_bytes(kArena + 512 + 4, 504),
                std::vector<u8>(copy.bytes.begin() + 3072 + 4, copy.bytes.begin() + 3072 + 508)) << name;
      EXPECT_EQ(peek32(kStoreGeneration), c.generation) << name;
      EXPECT_EQ(states(), (std::array<u8, 7>{})) << name;

      // For update: one more, in all four stamps, and both headers marked modified.
      r = call(func_8802eaa0, kArena);
      ASSERT_FALSE(r.fault) << name;
      const u32 next = c.generation + 1;
      for (const u32 at : {0u, 508u, 512u, 1020u}) EXPECT_EQ(peek32(kArena + at), next) << name << " +" << at;
      EXPECT_EQ(peek32(kStoreGeneration), next) << name;
      EXPECT_EQ(states(), (std::array<u8, 7>{3, 0, 0, 0, 0, 0, 3})) << name;
      EXPECT_EQ(peek8(kStoreUpdateFlag), 1) << name;
      EXPECT_EQ(peek8(kStoreOpenFlag), 1) << name;
      EXPECT_EQ(entry(2), (Entry{0, 0, 0})) << name;
      EXPECT_EQ(disk->ide.sectors_written, 0u) << name;
      EXPECT_EQ(reg32(R::sp), kStack);
    }
  }
}

}  // namespace
