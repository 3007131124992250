// The store checksum and the generator step against known values and the model, the registers
// they leave, and the sealing, re-sealing and validation of copy headers.
#include <random>

#include "tests/gen/store/fixture.h"

namespace store_checksum_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

// Guest checksum routines read bytes placed in guest memory, and their results are compared with
// fixed values and a host model. A copy's header keeps the checksums of data blocks 1 to 5 in
// words 1 to 5 and, at byte 504, a checksum of the 504 bytes before it, so the block sums must be
// in place before the header's is taken. Sealing writes all of them, re-sealing renews the sums of
// blocks with a state, and validation recomputes the header's alone.
constexpr u32 kData = 0x88100000;

class StoreChecksum : public StoreTest {};

TEST_F(StoreChecksum, KnownSumsAndTheRegistersTheyLeave) {
  struct Case {
    std::vector<u8> bytes;
    u64 v0;
  };
  // The two-zero sum can be traced by hand. The state after the first byte is 0x100001000; halved
  // it is 0x80000800, XOR with its low word shifted left by 12 gives 0x81000800, and XOR with the
  // top twelve bits, 0x810, gives 0x81000010.
  const Case cases[] = {
      {{'a', 'b', 'c'}, 0xa187225a},
      {{0}, 0x1000},
      // Bit 32 of the first byte's state enters the second step; bit 31 stays zero-extended.
      {{0, 0}, 0x81000010},
  };
  for (const Case& c : cases) {
    write_bytes(kData, c.bytes);
    set(R::t3, 0x1111);
    set(R::t2, 0x2222);
    set(R::s0, 0x3333);
    const Result r = call(func_8802d560, kData, static_cast<u32>(c.bytes.size()));
    ASSERT_FALSE(r.fault);
    const std::size_t n = c.bytes.size();
    const u32 end = kData + static_cast<u32>(n);
    EXPECT_EQ(reg(R::v0), c.v0) << n;
    EXPECT_EQ(reg(R::a0), kit::sx32(end));
    EXPECT_EQ(reg(R::t1), kit::sx32(end));
    // Each case needs at least one byte, because back() and the n - 1 below have no meaning for an
    // empty run.
    EXPECT_EQ(reg(R::a3), c.bytes.back());
    EXPECT_EQ(reg(R::v1), checksum_state(c.bytes.data(), n - 1) >> 1) << n;
    // The shift drops bit 32 of the state. v0 holds the same low word zero-extended, so 0xa187225a
    // has clear upper bits despite its bit 31.
    EXPECT_EQ(reg(R::t0), checksum_state(c.bytes.data(), n) << 32) << n;
    EXPECT_EQ(reg(R::a1), n);
    EXPECT_EQ(reg(R::t3), 0x1111u);
    EXPECT_EQ(reg(R::t2), 0x2222u);
    EXPECT_EQ(reg(R::s0), 0x3333u);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

TEST_F(StoreChecksum, BlocksMatchTheModel) {
  std::mt19937 random(85);
  std::vector<u8> block(512);
  for (int round = 0; round < 4; ++round) {
    for (u8& b : block) b = static_cast<u8>(random());
    write_bytes(kData, block);
    // 512 is a whole block, 504 the part of a header under its checksum, and 1 the shortest run
    // tested.
    for (const u32 count : {512u, 504u, 1u}) {
      call(func_8802d560, kData, count);
      EXPECT_EQ(reg(R::v0), checksum(block.data(), count)) << count;
    }
  }
}

TEST_F(StoreChecksum, GeneratorStep) {
  set(R::a0, 0x12343214);
  // The input halves to the value in v1. XOR with the input shifted left by 12, 0x43214000, gives
  // a2, and XOR with the top twelve bits of a2, 0x4a3, gives v0.
  const Result r = run(func_8802d5b0);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 0x4a3b5da9u);
  EXPECT_EQ(reg(R::a2), 0x4a3b590au);
  EXPECT_EQ(reg(R::v1), 0x091a190au);
  // An odd state's low bit moves to bit 32.
  set(R::a0, 0x1);
  run(func_8802d5b0);
  EXPECT_EQ(reg(R::v0), 0x100001000u);
}

TEST_F(StoreChecksum, ValidationLooksAtTheHeaderChecksumAlone) {
  CopyImage image;
  image.pattern(3);
  image.stamps(9, 9, 9, 9);
  image.seal(0);
  struct Case {
    const char* name;
    std::function<void(CopyImage&)> change;
    u64 v0;
  };
  // 0 accepts the header and 0x200 refuses it. The checksum covers bytes 0 to 503, so changes at 0
  // and 8 count while one at 508 does not. An all-zero block is refused because the sum of 504
  // zero bytes is not 0.
  const Case cases[] = {
      {"zero block", [](CopyImage& c) { c.bytes.fill(0); }, 0x200},
      {"zero block with its checksum", [](CopyImage& c) {
         c.bytes.fill(0);
         c.set32(504, checksum(c.bytes.data(), 504));
       }, 0},
      {"sealed", [](CopyImage&) {}, 0},
      {"generation changed", [](CopyImage& c) { c.set32(0, 10); }, 0x200},
      {"generation tail changed", [](CopyImage& c) { c.set32(508, 10); }, 0},
      {"data block changed", [](CopyImage& c) { c.bytes[700] ^= 1; }, 0},
      {"a block checksum changed", [](CopyImage& c) { c.set32(8, c.get32(8) + 1); }, 0x200},
  };
  for (const Case& c : cases) {
    CopyImage changed = image;
    c.change(changed);
    write_bytes(kData, std::vector<u8>(changed.bytes.begin(), changed.bytes.begin() + 512));
    set(R::s0, 0x5555);
    const Result r = call(func_8802ec24, kData);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(reg(R::v0), c.v0) << c.name;
    EXPECT_EQ(reg(R::s0), 0x5555u) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
  }
  // A header whose checksum has bit 31 set matches its stored word.
  std::mt19937 random(5);
  // Varies the word after the block sums until bit 31 of the checksum is set, which takes about
  // two tries on average. A sign-extending 32-bit load of such a word differs from the
  // zero-extended sum in its upper half, so a plain 64-bit comparison would refuse a good header.
  for (;;) {
    image.set32(24, static_cast<u32>(random()));
    if ((checksum(image.bytes.data(), 504) & 0x80000000u) != 0) break;
  }
  image.seal(0);
  write_bytes(kData, std::vector<u8>(image.bytes.begin(), image.bytes.begin() + 512));
  call(func_8802ec24, kData);
  EXPECT_EQ(reg(R::v0), 0u);
}

TEST_F(StoreChecksum, SealingWritesTheFiveBlockChecksumsAndTheHeaderChecksum) {
  CopyImage image;
  image.pattern(11);
  image.stamps(0x11, 0x22, 0x33, 0x44);
  write_bytes(kData, std::vector<u8>(image.bytes.begin(), image.bytes.end()));
  CopyImage expected = image;
  // 3072 is the start of block 6, the second header; the data address is the same in both calls.
  for (const u32 header : {0u, 3072u}) {
    const Result r = call(func_8802ecbc, kData, kData + header);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    // Block checksums of the image's blocks 1 to 5 in either header.
    for (u32 i = 1; i <= 5; ++i) expected.set32(header + 4 * i, checksum(image.bytes.data() + 512 * i, 512));
    // Must follow the loop, since the header checksum covers the five words just set.
    expected.set32(header + 504, checksum(expected.bytes.data() + header, 504));
  }
  const std::vector<u8> after = read_bytes(kData, kCopyBytes);
  for (u32 i = 0; i < kCopyBytes; ++i) ASSERT_EQ(after[i], expected.bytes[i]) << i;
  // The same checksum words in both headers; the generations are not rewritten.
  for (u32 i = 1; i <= 5; ++i) EXPECT_EQ(peek32(kData + 4 * i), peek32(kData + 3072 + 4 * i));
  // Byte 508 lies outside the checksum and keeps its stamp.
  EXPECT_EQ(peek32(kData + 508), 0x22u);
  EXPECT_EQ(reg32(R::sp), kStack);
}

// Blocks without a state keep their old checksum words, and the header checksum is then taken over
// old and new words together.
TEST_F(StoreChecksum, ResealingRenewsOnlyTheBlocksWithAState) {
  // Block i of the open store lies at kArena + 512 i; the fetch is a recorder.
  stub(func_8802d040, [](Context& c) {
    c.gpr[R::v0] = kit::sx32(kArena + 512 * static_cast<u32>(c.gpr[R::a1]));
  });
  CopyImage image;
  image.pattern(21);
  write_bytes(kArena, std::vector<u8>(image.bytes.begin(), image.bytes.end()));
  constexpr u32 kHeader = 0x88100000;
  for (u32 i = 0; i < 128; ++i) poke32(kHeader + 4 * i, 0xa0a00000 + i);
  struct Case {
    std::array<u8, 7> states;
    std::vector<u32> renewed;
  };
  // Blocks 0 and 6 are headers and are skipped even in state 3. Among 1 to 5 any non-zero state
  // counts, so the second case renews 1, 3 and 5.
  const Case cases[] = {
      {{3, 0, 0, 0, 0, 0, 3}, {}},
      {{3, 1, 0, 2, 0, 3, 3}, {1, 3, 5}},
      {{0, 3, 3, 3, 3, 3, 0}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    // Marker words show which words were left alone, and they wipe out what the previous case
    // wrote.
    for (u32 i = 0; i < 128; ++i) poke32(kHeader + 4 * i, 0xa0a00000 + i);
    set_states(c.states);
    // The recorder still holds the calls of earlier cases, so this case's fetches start at index
    // `before`.
    const std::size_t before = calls_of(func_8802d040).size();
    set(R::s0, 0x7777);
    const Result r = call(func_8802f0b8, 2, kHeader);
    ASSERT_FALSE(r.fault);
    const auto& fetches = calls_of(func_8802d040);
    ASSERT_EQ(fetches.size() - before, c.renewed.size());
    std::array<u32, 128> expected;
    for (u32 i = 0; i < 128; ++i) expected[i] = 0xa0a00000 + i;
    for (std::size_t k = 0; k < c.renewed.size(); ++k) {
      const u32 block = c.renewed[k];
      EXPECT_EQ(fetches[before + k].reg(R::a0), 2u);
      EXPECT_EQ(fetches[before + k].reg(R::a1), block);
      EXPECT_EQ(fetches[before + k].reg(R::a2), 1u);
      expected[block] = checksum(image.bytes.data() + 512 * block, 512);
    }
    std::vector<u8> header_bytes(504);
    for (u32 i = 0; i < 126; ++i) write_le<u32>(header_bytes.data() + 4 * i, expected[i]);
    // Word 126 is renewed even in the first case, where no block is fetched, while word 127 keeps
    // its marker.
    expected[126] = checksum(header_bytes.data(), 504);
    for (u32 i = 0; i < 128; ++i) EXPECT_EQ(peek32(kHeader + 4 * i), expected[i]) << i;
    EXPECT_EQ(reg(R::s0), 0x7777u);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

}  // namespace
