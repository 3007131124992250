// The disk test screen over a quiet board, the disk read, the chunk step and the both-page
// prints replaced by recorders: a copy of sector 1 that differs, a bad chunk, all chunks good, an
// abort by a held button; and one real chunk step through the kernel's disk read and the store
// checksum over the real board, and the step doing nothing past the last chunk.
#include <algorithm>
#include <memory>
#include <set>

#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace testmode_disktest_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

u32 expected_sum(u32 k) { return 0x1000 + 3 * k; }

class DiskTest : public MenuTest {
 protected:
  DiskTest() {
    ctx.io = &quiet;
    schedule(ctx);
    // Sector 0 a text, sector 1 and its copy the expected sums.
    std::vector<u8> sector0(512, 'x');
    sectors[0] = sector0;
    std::vector<u8> sums(512);
    for (u32 k = 0; k < 128; ++k) write_le<u32>(sums.data() + 4 * k, expected_sum(k));
    sectors[1] = sums;
    sectors[kDiskCopyLba] = sums;
    stub(func_8802d940, [this](Context& c) {
      const u32 lba = static_cast<u32>(c.gpr[R::a1]);
      reads.push_back(lba);
      const std::vector<u8>& data = sectors[lba];
      for (u32 i = 0; i < 512; ++i) poke8(static_cast<u32>(c.gpr[R::t0]) + i, data.empty() ? 0 : data[i]);
      c.gpr[R::v0] = 0;
    });
    // The chunk step stores the expected sum, but wrong ones for the chunks in `bad`.
    stub(func_8801e1c8, [this](Context&) {
      const u32 k = (peek32(kDiskTestResultPtr) - kDiskTestSums) / 4;
      poke32(peek32(kDiskTestResultPtr), bad.count(k) != 0 ? 0xbad : expected_sum(k));
      poke32(kDiskTestResultPtr, peek32(kDiskTestResultPtr) + 4);
      poke32(kDiskTestLba, peek32(kDiskTestLba) + kDiskChunkSectors);
      log.push_back("chunk");
    });
    stub(func_8801e104, [this](Context& c) { log.push_back("text " + text_at(static_cast<u32>(c.gpr[R::a0])).substr(0, 8)); });
    stub(func_8801e110, [this](Context& c) { log.push_back("decimal " + std::to_string(c.gpr[R::a0])); });
    stub(func_8801e11c, [this](Context& c) {
      log.push_back(console.back() + " hex " + hex(static_cast<u32>(c.gpr[R::a0])));
    });
    stub(func_88020654);
    stub(func_880125d4);
    stub(func_880132e4, [this](Context&) { log.push_back("new line"); });
    text(kTextDiskSector0After, "after");
    text(kTextDiskCopyMismatch, "mismatch");
    text(kTextDiskCheckStart, "checking");
    text(kTextDiskRowLead, "row");
    text(kTextDiskAborted, "aborted");
    text(kTextDiskAllGood, "all good");
    text(kTextDiskBadChunks, "bad");
    text(kTextDiskPrompt, "prompt");
  }
  // The log lines of the texts and numbers only.
  Lines prints() {
    Lines out;
    for (const std::string& line : log)
      if (line.rfind("text", 0) == 0 || line.rfind("decimal", 0) == 0) out.push_back(line);
    return out;
  }
  size_t count(const std::string& what) { return static_cast<size_t>(std::count(log.begin(), log.end(), what)); }

  QuietBoard quiet;
  std::map<u32, std::vector<u8>> sectors;
  std::set<u32> bad;
  std::vector<u32> reads;
  Lines log;
};

TEST_F(DiskTest, ACopyOfSector1ThatDiffersEndsTheCheckBeforeAnyChunk) {
  sectors[kDiskCopyLba][4 * 77] ^= 1;
  quiet.reply(kRegInput0Video, ~0u);  // the prompt's first sample: no button
  quiet.reply(kRegInput0Video, ~0x20u);
  const Result r = run(func_8801ddf4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reads, (std::vector<u32>{0, 1, kDiskCopyLba}));
  EXPECT_EQ(prints(), (Lines{"text xxxxxxxx", "text after", "text mismatch", "text prompt"}));
  EXPECT_EQ(count("chunk"), 0u);
  EXPECT_EQ(peek8(kDiskTestArea + 511), 0);
  // The mismatch in red at (5, 8), then the prompt in green at (9, 20), sampled twice after a
  // million switch reads each.
  EXPECT_EQ(Lines(console.end() - 4, console.end()), (Lines{"colours 1f 0", "cursor 5 8", "colours 3e0 0", "cursor 9 20"}));
  EXPECT_EQ(quiet.switch_reads, 2'000'000u);
}

TEST_F(DiskTest, EveryChunkIsShownInItsColourAndTheBadOnesCounted) {
  for (const bool with_bad : {true, false}) {
    log.clear(), console.clear(), bad.clear(), reads.clear();
    if (with_bad) bad.insert(5);
    // No button between the chunks; one at the prompt's first sample.
    for (int i = 0; i < 128; ++i) quiet.reply(kRegInput0Video, ~0u);
    quiet.reply(kRegInput0Video, ~0x1u);
    const Result r = run(func_8801ddf4);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(count("chunk"), 128u);
    EXPECT_EQ(count("new line"), 8u);
    EXPECT_EQ(count("text row"), 8u);
    for (u32 k = 0; k < 128; ++k) {
      const std::string colour = with_bad && k == 5 ? "colours 1f 0" : "colours ffff 0";
      EXPECT_EQ(count(colour + " hex " + hex(k)), 1u) << k;
    }
    Lines ending = with_bad ? Lines{"decimal 1", "text bad", "text prompt"} : Lines{"text all good", "text prompt"};
    const Lines all = prints();
    EXPECT_EQ(Lines(all.end() - static_cast<long>(ending.size()), all.end()), ending) << with_bad;
    const Lines cursor_at = with_bad ? Lines{"colours 1f 0", "cursor 14 9"} : Lines{"colours 3e0 0", "cursor 14 8"};
    EXPECT_NE(std::search(console.begin(), console.end(), cursor_at.begin(), cursor_at.end()), console.end());
    EXPECT_EQ(peek32(kDiskTestLba), kDiskChunkFirstLba + 128 * kDiskChunkSectors);
    EXPECT_EQ(peek32(kDiskTestResultPtr), kDiskTestSums + 512);
    EXPECT_EQ(quiet.switch_reads % 1'000'000, 0u);
    quiet.switch_reads = 0;
  }
}

TEST_F(DiskTest, AButtonHeldDuringTheFirstChunkAbortsAndEndsThePromptAtOnce) {
  quiet.value = ~0x2u;  // button 1 held throughout
  const Result r = run(func_8801ddf4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(count("chunk"), 1u);
  EXPECT_EQ(count("colours ffff 0 hex 0"), 1u);
  EXPECT_EQ(prints(), (Lines{"text xxxxxxxx", "text after", "text checking", "text row", "text aborted", "text prompt"}));
  EXPECT_EQ(quiet.switch_reads, 1'000'000u);
}

using RealDisk = TestModeTest;

TEST_F(RealDisk, OneRealChunkStepReadsItsSectorsAndStoresTheirChecksum) {
  constexpr u32 kSectors = kDiskChunkFirstLba + kDiskChunkSectors + 4;
  std::vector<u8> image(std::size_t{kSectors} * 512);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 7 + (i >> 9) * 13);
  auto real = std::make_unique<CountingBoard>(std::vector<u8>(image), std::vector<u8>{});
  ctx.io = real.get();
  schedule(ctx);
  set32(R::ra, kCaller);
  ASSERT_FALSE(run(func_8802d8d0).fault);  // the drive's geometry
  ASSERT_FALSE(run(func_8801e1a8).fault);
  EXPECT_EQ(reg32(R::t2), kDiskTestSums);
  EXPECT_EQ(reg32(R::t5), kDiskChunkFirstLba);
  for (const Reg x : {R::a2, R::a3, R::t0, R::t1, R::s4, R::s5}) set32(x, 0x1111u * x);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  Result r = run(func_8801e1c8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  for (const Reg x : {R::a2, R::a3, R::t0, R::t1, R::s4, R::s5}) EXPECT_EQ(reg32(x), 0x1111u * x) << int{x};
  EXPECT_EQ(reg32(R::sp), kStack);
  // The buffer holds the chunk's sectors; the stored word is their checksum.
  EXPECT_EQ(read_bytes(kDiskChunkBuffer, kDiskChunkSectors * 512),
            std::vector<u8>(image.begin() + kDiskChunkFirstLba * 512,
                            image.begin() + (kDiskChunkFirstLba + kDiskChunkSectors) * 512));
  const u32 stored = peek32(kDiskTestSums);
  EXPECT_EQ(peek32(kDiskTestResultPtr), kDiskTestSums + 4);
  EXPECT_EQ(peek32(kDiskTestLba), kDiskChunkFirstLba + kDiskChunkSectors);
  set32(R::a0, kDiskChunkBuffer);
  set32(R::a1, kDiskChunkSectors * 512);
  ASSERT_FALSE(run(func_8802d560).fault);
  EXPECT_EQ(reg32(R::v0), stored);

  // Past the last chunk nothing is read and v0 stays.
  poke32(kDiskTestLba, kDiskChunkLastLba + 1);
  set32(R::v0, 0x4242);
  const u32 pointer = peek32(kDiskTestResultPtr);
  poke32(kDiskChunkBuffer, 0xcafe);
  r = run(func_8801e1c8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg32(R::v0), 0x4242u);
  EXPECT_EQ(peek32(kDiskTestResultPtr), pointer);
  EXPECT_EQ(peek32(kDiskTestLba), kDiskChunkLastLba + 1);
  EXPECT_EQ(peek32(kDiskChunkBuffer), 0xcafeu);  // nothing read
  ctx.io = &board;
}

}  // namespace
