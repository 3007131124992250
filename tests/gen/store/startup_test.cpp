// The start-up pass over copies on the real board's disk: its decision table (newer copy,
// wrapping generations, ties, damaged copies, both damaged and formatted, a read error), what it
// records, and the power-on road through an open, a commit and a second pass.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_startup_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

class StoreStartup : public StoreDiskTest {
 protected:
  static CopyImage good(u32 generation, u8 tag) {
    CopyImage copy;
    copy.pattern(tag);
    copy.stamps(generation, generation, generation, generation);
    copy.seal();
    return copy;
  }
  Result startup() {
    set_states({3, 3, 1, 2, 0, 3, 3});
    poke8(kStoreCopy, 2);
    return call(func_8802e4b0, kArena);
  }
};

TEST_F(StoreStartup, TheDecisionTable) {
  CopyImage damaged = good(41, 5);
  damaged.bytes[100] ^= 0x10;
  const CopyImage zeros;
  struct Case {
    const char* name;
    CopyImage copy1, copy2;
    u32 verdict1, verdict2;
    u8 trusted;  // 0: both formatted
    u32 generation;
  };
  const Case cases[] = {
      {"copy 2 newer", good(5, 1), good(7, 2), 0, 0, 2, 8},
      {"copy 1 newer, unsigned", good(0xffffffff, 1), good(0, 2), 0, 0, 1, 0},
      {"equal generations", good(9, 1), good(9, 2), 0, 0, 2, 10},
      {"copy 1 damaged", damaged, good(3, 2), 0x200, 0, 2, 4},
      {"copy 2 damaged", good(3, 1), damaged, 0, 0x200, 1, 4},
      {"both blank", zeros, zeros, 0x200, 0x200, 0, 1},
      {"both damaged", damaged, damaged, 0x200, 0x200, 0, 42},
  };
  for (const Case& c : cases) {
    insert_disk(c.copy1, c.copy2);
    const Result r = startup();
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(peek32(kStoreCopyVerdicts + 4), c.verdict1) << c.name;
    EXPECT_EQ(peek32(kStoreCopyVerdicts + 8), c.verdict2) << c.name;
    EXPECT_EQ(peek32(kStoreCopyGenerations + 4), c.copy1.get32(0)) << c.name;
    EXPECT_EQ(peek32(kStoreCopyGenerations + 8), c.copy2.get32(0)) << c.name;
    EXPECT_EQ(peek8(kStoreCopy), c.trusted == 0 ? 1 : c.trusted) << c.name;
    EXPECT_EQ(peek32(kStoreGeneration), c.generation) << c.name;
    EXPECT_EQ(states(), (std::array<u8, 7>{})) << c.name;
    // Both copies hold the trusted image, or the default image after a format (which writes
    // each copy once, each sector twice, and no mirror after it).
    const CopyImage& expected = c.trusted == 1 ? c.copy1 : c.copy2;
    const CopyImage disk1 = copy_on_disk(1);
    EXPECT_EQ(disk1.bytes, copy_on_disk(2).bytes) << c.name;
    if (c.trusted != 0) {
      EXPECT_EQ(disk1.bytes, expected.bytes) << c.name;
      const u32 other_block = c.trusted == 1 ? kCopy2Block : kCopy1Block;
      std::vector<u32> lbas;
      for (u32 i = 0; i < 7; ++i) lbas.push_back(other_block + i);
      EXPECT_EQ(disk->ide.written_lbas, lbas) << c.name;
    } else {
      EXPECT_EQ(disk1.get32(2144), 50000u) << c.name;
      EXPECT_EQ(disk->ide.sectors_written, 28u) << c.name;
    }
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

TEST_F(StoreStartup, AReadErrorMakesACopyBadWhateverItsHeader) {
  const CopyImage copy1 = good(9, 1);
  const CopyImage copy2 = good(2, 2);
  insert_disk(copy1, copy2);
  // The disk read reports an error for copy 1 but still delivers its sectors.
  stub(func_8802d934, [this](Context& c) {
    const u32 block = static_cast<u32>(c.gpr[R::a0]);
    const u32 count = static_cast<u32>(c.gpr[R::a1]);
    const u32 to = static_cast<u32>(c.gpr[R::a2]);
    for (u32 i = 0; i < count * 512; ++i) poke8(to + i, disk->ide.image[block * 512 + i]);
    c.gpr[R::v0] = block == kCopy1Block ? 1 : 0;
  });
  const Result r = startup();
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(calls_of(func_8802d934).size(), 2u);
  EXPECT_EQ(peek32(kStoreCopyVerdicts + 4), 0x80000000u);
  EXPECT_EQ(peek32(kStoreCopyVerdicts + 8), 0u);
  EXPECT_EQ(peek8(kStoreCopy), 2);
  EXPECT_EQ(peek32(kStoreGeneration), 3u);
  EXPECT_EQ(copy_on_disk(1).bytes, copy2.bytes);
}

TEST_F(StoreStartup, TheArgumentSlotStoreKeepsA0AndA1AtSpAndReturns) {
  write_words(kStack, {1, 2, 3});
  const Result r = call(func_8802ec7c, 0x88087000, kStoreCopyVerdicts);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(peek32(kStack), 0x88087000u);
  EXPECT_EQ(peek32(kStack + 4), kStoreCopyVerdicts);
  EXPECT_EQ(peek32(kStack + 8), 3u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(StoreStartup, ThePowerOnRoad) {
  insert_disk(good(3, 1), good(3, 1));
  ASSERT_FALSE(startup().fault);
  EXPECT_EQ(peek8(kStoreCopy), 2);
  EXPECT_EQ(peek32(kStoreGeneration), 4u);

  // A settings change committed: open for update, fetch for write, commit, close.
  ASSERT_FALSE(call(func_8802eaa0, kArena).fault);
  call(func_8802d500, peek8(kStoreCopy), 1, 1);
  poke32(reg32(R::v0) + 8, 0x0badcafe);
  call(func_8802eb14);
  EXPECT_EQ(reg(R::v0), 1u);
  call(func_8802eb4c);
  const CopyImage committed = copy_on_disk(1);
  EXPECT_EQ(committed.get32(0), 4u);
  EXPECT_EQ(committed.get32(512 + 8), 0x0badcafeu);

  // The next power-on trusts the committed copy and mirrors it.
  disk->ide.written_lbas.clear();
  ASSERT_FALSE(startup().fault);
  EXPECT_EQ(peek32(kStoreCopyVerdicts + 4), 0u);
  EXPECT_EQ(peek32(kStoreCopyVerdicts + 8), 0u);
  EXPECT_EQ(peek32(kStoreCopyGenerations + 4), 4u);
  EXPECT_EQ(peek32(kStoreCopyGenerations + 8), 3u);
  EXPECT_EQ(peek8(kStoreCopy), 1);
  EXPECT_EQ(peek32(kStoreGeneration), 5u);
  EXPECT_EQ(copy_on_disk(2).bytes, committed.bytes);
  EXPECT_EQ(disk->ide.written_lbas, (std::vector<u32>{12, 13, 14, 15, 16, 17, 18}));
}

}  // namespace
