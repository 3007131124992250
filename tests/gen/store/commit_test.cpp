// Writing copies on the real board's disk: commits after an open for update (headers re-sealed
// and mirrored, the lagging blocks written to the other copy, copies alternating), the format's
// default image, and the byte fill and copy.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_commit_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

CopyImage default_image() { return synthetic::default_store_copy(); }

class StoreCommit : public StoreDiskTest {
 protected:
  // Two identical good copies with all stamps `generation`, copy 1 current.
  void two_good_copies(u32 generation) {
    CopyImage copy;
    copy.pattern(60);
    copy.stamps(generation, generation, generation, generation);
    copy.seal();
    insert_disk(copy, copy);
    poke8(kStoreCopy, 1);
    set_states({0, 0, 0, 0, 0, 0, 0});
  }
  // Written sectors since the last call.
  std::vector<u32> written() {
    std::vector<u32> out = disk->ide.written_lbas;
    disk->ide.written_lbas.clear();
    return out;
  }
  // The copy on the disk has sealed headers that match its blocks, and block 6 equals block 0.
  void expect_sealed(u32 copy, u32 generation) {
    const CopyImage image = copy_on_disk(copy);
    CopyImage sealed = image;
    sealed.seal(0);
    for (u32 i = 0; i < 512; ++i) {
      ASSERT_EQ(image.bytes[i], sealed.bytes[i]) << "copy " << copy << " header byte " << i;
      ASSERT_EQ(image.bytes[3072 + i], image.bytes[i]) << "copy " << copy << " block 6 byte " << i;
    }
    EXPECT_EQ(image.get32(0), generation) << copy;
    EXPECT_EQ(image.get32(508), generation) << copy;
  }
};

TEST_F(StoreCommit, ACommitAfterAnUnchangedOpenWritesTheTwoHeadersToTheOtherCopy) {
  two_good_copies(5);
  ASSERT_FALSE(call(func_8802eaa0, kArena).fault);
  set(R::s0, 0x5050);
  const Result r = call(func_8802eb14);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 2u);
  EXPECT_EQ(peek8(kStoreCopy), 2);
  EXPECT_EQ(written(), (std::vector<u32>{12, 18}));
  EXPECT_EQ(states(), (std::array<u8, 7>{1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(read_bytes(kArena + 512, 512), read_bytes(kArena, 512));  // block 6 in RAM
  expect_sealed(2, 6);
  EXPECT_EQ(copy_on_disk(1).get32(0), 5u);  // the copy that was current is not touched
  EXPECT_EQ(reg(R::s0), 0x5050u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(StoreCommit, TwoCommitsAfterOneChangeWriteTheBlockOnceToEachCopy) {
  two_good_copies(5);
  const CopyImage before = copy_on_disk(1);
  ASSERT_FALSE(call(func_8802eaa0, kArena).fault);
  call(func_8802d500, 1, 3, 1);
  const u32 block3 = reg32(R::v0);
  ASSERT_NE(block3, 0u);
  poke32(block3 + 40, 0xfeedface);
  call(func_8802eb14);
  call(func_8802eb4c);
  EXPECT_EQ(written(), (std::vector<u32>{12, 12 + 3, 18}));
  EXPECT_EQ(states(), (std::array<u8, 7>{1, 0, 0, 1, 0, 0, 1}));
  expect_sealed(2, 6);

  // The next open for update loads from copy 2 what copy 1 lacks, the record lists included.
  ASSERT_FALSE(call(func_8802eaa0, kArena).fault);
  EXPECT_EQ(entry(1), (Entry{2, 2, 6}));
  EXPECT_EQ(read_bytes(kArena + 0x200, 2048),
            std::vector<u8>(disk->ide.image.begin() + (12 + 2) * 512, disk->ide.image.begin() + (12 + 6) * 512));
  const Result r = call(func_8802eb14);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 1u);
  EXPECT_EQ(peek8(kStoreCopy), 1);
  EXPECT_EQ(written(), (std::vector<u32>{5, 5 + 3, 11}));
  EXPECT_EQ(states(), (std::array<u8, 7>{2, 0, 0, 0, 0, 0, 2}));
  expect_sealed(1, 7);

  // Both copies now hold the change and otherwise the blocks they had.
  for (const u32 copy : {1u, 2u}) {
    const CopyImage image = copy_on_disk(copy);
    EXPECT_EQ(image.get32(3 * 512 + 40), 0xfeedfaceu) << copy;
    for (u32 i = 512; i < 3072; ++i) {
      if (i < 3 * 512 + 40 || i >= 3 * 512 + 44) {
        ASSERT_EQ(image.bytes[i], before.bytes[i]) << copy << " " << i;
      }
    }
  }
}

TEST_F(StoreCommit, TheFormatWritesTheDefaultImageToBothCopies) {
  two_good_copies(5);
  for (u32 i = 0; i < 7168; i += 4) poke32(kArena + i, 0xdeadbeef);
  set_states({3, 1, 2, 0, 0, 0, 2});
  poke8(kStoreCopy, 2);
  poke32(kStoreGeneration, 77);
  set(R::s0, 0x1234);
  const Result r = call(func_8802ec88, kArena);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(written(), (std::vector<u32>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  const CopyImage expected = default_image();
  const std::vector<u8> buffer = read_bytes(kArena, kCopyBytes);
  for (u32 i = 0; i < kCopyBytes; ++i) {
    ASSERT_EQ(buffer[i], expected.bytes[i]) << "buffer byte " << i;
    ASSERT_EQ(copy_on_disk(1).bytes[i], expected.bytes[i]) << "copy 1 byte " << i;
    ASSERT_EQ(copy_on_disk(2).bytes[i], expected.bytes[i]) << "copy 2 byte " << i;
  }
  EXPECT_EQ(peek32(kArena + kCopyBytes), 0xdeadbeefu);  // only one image long
  EXPECT_EQ(peek8(kStoreCopy), 2);
  EXPECT_EQ(peek32(kStoreGeneration), 77u);
  EXPECT_EQ(states(), (std::array<u8, 7>{3, 1, 2, 0, 0, 0, 2}));
  EXPECT_EQ(reg(R::s0), 0x1234u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kCaller);
}

class StoreBytes : public StoreTest {};

TEST_F(StoreBytes, FillAndCopy) {
  constexpr u32 kAt = 0x88100000;
  write_bytes(kAt, {'a', 'b', 'c', 'd', 'e', 'f'});
  call(func_88030088, kAt, 0x1234, 0);
  EXPECT_EQ(read_bytes(kAt, 6), (std::vector<u8>{'a', 'b', 'c', 'd', 'e', 'f'}));
  call(func_880300dc, kAt + 1, kAt, 0);
  EXPECT_EQ(read_bytes(kAt, 6), (std::vector<u8>{'a', 'b', 'c', 'd', 'e', 'f'}));
  // An overlap ahead of the source repeats its first byte, as the forward byte loop does.
  call(func_880300dc, kAt + 1, kAt, 4);
  EXPECT_EQ(read_bytes(kAt, 6), (std::vector<u8>{'a', 'a', 'a', 'a', 'a', 'f'}));
  write_bytes(kAt, {'a', 'b', 'c', 'd', 'e', 'f'});
  call(func_880300dc, kAt, kAt + 2, 4);
  EXPECT_EQ(read_bytes(kAt, 6), (std::vector<u8>{'c', 'd', 'e', 'f', 'e', 'f'}));
  call(func_88030088, kAt + 1, 0x1234, 3);
  EXPECT_EQ(read_bytes(kAt, 6), (std::vector<u8>{'c', 0x34, 0x34, 0x34, 'e', 'f'}));
  // A fill that runs into an unmapped address faults there, the bytes before it written.
  const Result r = call(func_88030088, 0xffe, 7, 4);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->address, 0x1000u);
  EXPECT_EQ(peek8(0x88090fff), 7);
}

}  // namespace
