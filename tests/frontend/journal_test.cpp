#include "frontend/journal.h"

#include "board/board.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/frontend/support/game_files_support.h"

namespace vt {
namespace {

using test::TempDir;

constexpr std::size_t kSector = kJournalSectorBytes;

std::vector<u8> sector_fill(u8 value) { return std::vector<u8>(kSector, value); }

void append_record(std::vector<u8>& journal, u32 lba, const std::vector<u8>& data) {
  for (int i = 0; i < 4; ++i) journal.push_back(static_cast<u8>(lba >> (8 * i)));
  journal.insert(journal.end(), data.begin(), data.end());
}

struct Record {
  u32 lba;
  u8 fill;
};

// The journal's records as (lba, first byte of the sector), checking that each sector is filled.
std::vector<std::pair<u32, u8>> parse(const std::vector<u8>& journal) {
  std::vector<std::pair<u32, u8>> out;
  EXPECT_EQ(journal.size() % kJournalRecordBytes, 0u);
  for (std::size_t at = 0; at + kJournalRecordBytes <= journal.size(); at += kJournalRecordBytes) {
    const u32 lba = journal[at] | journal[at + 1] << 8 | journal[at + 2] << 16 | u32{journal[at + 3]} << 24;
    out.emplace_back(lba, journal[at + 4]);
    for (std::size_t i = 0; i < kSector; ++i) EXPECT_EQ(journal[at + 4 + i], journal[at + 4]) << lba;
  }
  return out;
}

struct ReplayCase {
  const char* name;
  std::vector<Record> records;
  std::size_t trailing_bytes;  // a partial record after the complete ones
  std::size_t disk_bytes;
  std::vector<u32> expected_lbas;
  std::vector<u8> expected_fills;  // first byte of each whole sector of the disk afterwards
};

class JournalReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(JournalReplay, AppliesRecordsInsideTheDiskInFileOrder) {
  const ReplayCase& c = GetParam();
  std::vector<u8> journal;
  for (const Record& r : c.records) append_record(journal, r.lba, sector_fill(r.fill));
  journal.insert(journal.end(), c.trailing_bytes, 0xee);

  TempDir dir;
  const std::string path = dir.sub("prefs/") + kJournalFileName;
  test::write_file(path, journal);
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file" : "bytes");
    std::vector<u8> disk(c.disk_bytes, 0x11);
    const std::vector<u32> lbas = from_file ? replay_journal(path, disk) : replay_journal_bytes(journal, disk);
    EXPECT_EQ(lbas, c.expected_lbas);
    ASSERT_EQ(disk.size(), c.disk_bytes);  // nothing is ever appended
    for (std::size_t s = 0; s < c.expected_fills.size(); ++s) {
      for (std::size_t i = 0; i < kSector && s * kSector + i < disk.size(); ++i) {
        ASSERT_EQ(disk[s * kSector + i], c.expected_fills[s]) << "sector " << s << " byte " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalReplay,
    ::testing::Values(
        ReplayCase{"Empty", {}, 0, 4 * kSector, {}, {0x11, 0x11, 0x11, 0x11}},
        ReplayCase{"TwoRecordsAndOneStrayByte", {{2, 0xa2}, {0, 0xa0}}, 1, 4 * kSector, {2, 0},
                   {0xa0, 0x11, 0xa2, 0x11}},
        ReplayCase{"PartialRecordOnly", {}, kJournalRecordBytes - 1, 2 * kSector, {}, {0x11, 0x11}},
        ReplayCase{"RepeatedSectorLaterWins", {{1, 0x01}, {3, 0x33}, {1, 0x02}}, 0, 4 * kSector, {1, 3, 1},
                   {0x11, 0x02, 0x11, 0x33}},
        ReplayCase{"LastSectorKeptNextDropped", {{3, 0x33}, {4, 0x44}}, 0, 4 * kSector, {3},
                   {0x11, 0x11, 0x11, 0x33}},
        // A sector number whose byte offset overflows 32 bits lies far beyond any disk.
        ReplayCase{"HugeSectorNumbersDropped", {{0xffffffffu, 0x55}, {0x00800000u, 0x66}, {1, 0x77}}, 0,
                   2 * kSector, {1}, {0x11, 0x77}},
        // On a disk whose size is not whole sectors, the partial last sector is never written.
        ReplayCase{"PartialLastSectorOfDiskDropped", {{1, 0x99}, {0, 0x98}}, 0, kSector + 100, {0},
                   {0x98, 0x11}}),
    [](const auto& info) { return info.param.name; });

TEST(JournalReplayFile, MissingOrNonRegularFileReplaysNothing) {
  TempDir dir;
  std::vector<u8> disk(2 * kSector, 0x11);
  EXPECT_TRUE(replay_journal(dir.str() + "/none.bin", disk).empty());
  // A folder in place of the journal neither blocks nor changes the disk.
  std::filesystem::create_directories(dir.str() + "/dir.bin");
  EXPECT_TRUE(replay_journal(dir.str() + "/dir.bin", disk).empty());
  ASSERT_EQ(::mkfifo((dir.str() + "/fifo.bin").c_str(), 0600), 0);
  EXPECT_TRUE(replay_journal(dir.str() + "/fifo.bin", disk).empty());
  EXPECT_EQ(disk, std::vector<u8>(2 * kSector, 0x11));
}

TEST(JournalReplayFile, LongJournalOfRepeatsIsStreamed) {
  // Many more records than one read batch, all for a few sectors.
  std::vector<u8> journal;
  for (u32 i = 0; i < 1000; ++i) append_record(journal, i % 3, sector_fill(static_cast<u8>(i)));
  TempDir dir;
  test::write_file(dir.str() + "/j.bin", journal);
  std::vector<u8> disk(3 * kSector, 0);
  const auto lbas = replay_journal(dir.str() + "/j.bin", disk);
  ASSERT_EQ(lbas.size(), 1000u);
  EXPECT_EQ(disk[0], static_cast<u8>(999));
  EXPECT_EQ(disk[kSector], static_cast<u8>(997));
  EXPECT_EQ(disk[2 * kSector], static_cast<u8>(998));
}

TEST(JournalBuild, UnionAscendingOnceWithinDisk) {
  std::vector<u8> disk(6 * kSector);
  for (std::size_t s = 0; s < 6; ++s) std::fill_n(disk.begin() + s * kSector, kSector, static_cast<u8>(0x40 + s));
  const std::vector<u32> replayed = {5, 2, 5, 9};  // 9 lies beyond the disk
  const std::vector<u32> written = {0, 2, 4, 6, 0xffffffffu};
  const auto records = parse(build_journal(replayed, written, disk));
  const std::vector<std::pair<u32, u8>> expected = {{0, 0x40}, {2, 0x42}, {4, 0x44}, {5, 0x45}};
  EXPECT_EQ(records, expected);
}

class JournalFlush : public ::testing::Test {
 protected:
  JournalFlush() {
    journal.path = journal_path(dir.sub("prefs/"));
    for (std::size_t s = 0; s < 8; ++s) std::fill_n(disk.begin() + s * kSector, kSector, static_cast<u8>(s));
  }
  FlushResult flush(u64 count) { return flush_journal(journal, disk, written, count); }
  std::vector<std::pair<u32, u8>> on_disk() { return parse(test::read_file(journal.path)); }

  TempDir dir;
  JournalState journal;
  std::vector<u8> disk = std::vector<u8>(8 * kSector);
  std::vector<u32> written;
};

TEST_F(JournalFlush, PathIsPreferencesFolderAndFileName) {
  EXPECT_EQ(journal_path("/p/q/"), "/p/q/disk_writes.bin");
  EXPECT_EQ(journal_path("./"), "./disk_writes.bin");
}

TEST_F(JournalFlush, NothingWrittenUntilTheGameWrites) {
  EXPECT_EQ(flush(0), FlushResult::Skipped);
  EXPECT_FALSE(test::exists(journal.path));
}

TEST_F(JournalFlush, NoJournalInDeveloperMode) {
  const std::string would_be = journal.path;
  journal.path.clear();
  written = {1};
  EXPECT_EQ(flush(1), FlushResult::Skipped);
  note_state_loaded(journal);
  EXPECT_EQ(flush(1), FlushResult::Skipped);
  EXPECT_FALSE(test::exists(would_be));
}

TEST_F(JournalFlush, WritesReplayedAndWrittenSectorsAndRoundTrips) {
  journal.journal_lbas = {6, 3, 6};
  written = {1, 3, 7, 40};  // 40 lies beyond the disk: counted, never recorded
  ASSERT_EQ(flush(5), FlushResult::Written);
  const std::vector<std::pair<u32, u8>> expected = {{1, 1}, {3, 3}, {6, 6}, {7, 7}};
  EXPECT_EQ(on_disk(), expected);
  EXPECT_EQ(journal.last_flushed_writes, 5u);
  EXPECT_FALSE(test::exists(journal.path + ".tmp"));

  std::vector<u8> fresh(8 * kSector, 0xff);
  EXPECT_EQ(replay_journal(journal.path, fresh), (std::vector<u32>{1, 3, 6, 7}));
  for (const u32 s : {1u, 3u, 6u, 7u}) EXPECT_EQ(fresh[s * kSector], s);
  EXPECT_EQ(fresh[2 * kSector], 0xff);
}

TEST_F(JournalFlush, SameCountSkipsNewCountRewrites) {
  written = {2};
  ASSERT_EQ(flush(1), FlushResult::Written);
  disk[2 * kSector] = 0x77;
  std::filesystem::remove(journal.path);
  EXPECT_EQ(flush(1), FlushResult::Skipped);
  EXPECT_FALSE(test::exists(journal.path));
  ASSERT_EQ(flush(2), FlushResult::Written);
  EXPECT_EQ(test::read_file(journal.path)[4], 0x77);
}

TEST_F(JournalFlush, FailedFlushKeepsOldJournalAndStaysDue) {
  written = {1};
  ASSERT_EQ(flush(1), FlushResult::Written);
  const auto old = test::read_file(journal.path);

  // A non-empty folder in the temporary's place can be neither removed nor replaced.
  std::filesystem::create_directories(journal.path + ".tmp/x");
  written = {1, 2};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(flush(2), FlushResult::Failed);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("journal"), std::string::npos) << err;
  EXPECT_EQ(test::read_file(journal.path), old);
  EXPECT_EQ(journal.last_flushed_writes, 1u);

  // The same count is retried by the next call once the obstacle is gone.
  std::filesystem::remove_all(journal.path + ".tmp");
  EXPECT_EQ(flush(2), FlushResult::Written);
  EXPECT_EQ(on_disk().size(), 2u);
}

TEST_F(JournalFlush, MissingFolderFailsWithoutCountingAsDone) {
  journal.path = dir.str() + "/no/such/folder/" + kJournalFileName;
  written = {1};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(flush(1), FlushResult::Failed);
  EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(journal.last_flushed_writes, 0u);
}

TEST_F(JournalFlush, PlantedLinkNeverRedirectsTheWrite) {
  const std::string victim = dir.str() + "/victim";
  test::write_text(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), (journal.path + ".tmp").c_str()), 0);
  written = {4};
  ASSERT_EQ(flush(1), FlushResult::Written);
  EXPECT_EQ(test::read_text(victim), "keep me");
  EXPECT_EQ(on_disk(), (std::vector<std::pair<u32, u8>>{{4, 4}}));
  EXPECT_FALSE(test::exists(journal.path + ".tmp"));
}

// A save-state load rolls the board's count back; a later count equal to the one last flushed
// must still rewrite the journal from the restored disk.
TEST_F(JournalFlush, RewritesAfterStateLoadEvenWhenCountsMatch) {
  written = {1};
  ASSERT_EQ(flush(3), FlushResult::Written);  // snapshot taken at count 3
  written = {1, 5};
  disk[5 * kSector] = 0x55;
  ASSERT_EQ(flush(6), FlushResult::Written);  // sector 5 written after the snapshot

  // The load restores the disk, record and count 3; the game then writes sector 2 three times.
  disk[5 * kSector] = 5;
  written = {1, 2};
  note_state_loaded(journal);
  EXPECT_EQ(flush(6), FlushResult::Written);
  EXPECT_EQ(on_disk(), (std::vector<std::pair<u32, u8>>{{1, 1}, {2, 2}}));
  EXPECT_EQ(flush(6), FlushResult::Skipped);

  // Right after a load with no writes at all, the journal follows the restored disk too.
  note_state_loaded(journal);
  written = {1};
  EXPECT_EQ(flush(6), FlushResult::Written);
  EXPECT_EQ(on_disk(), (std::vector<std::pair<u32, u8>>{{1, 1}}));
}

TEST_F(JournalFlush, FromTheBoardsRecord) {
  VorthBoard board(disk, {});
  std::fill_n(board.ide.image.begin() + 3 * kSector, kSector, 0x33);
  board.ide.written_lbas = {3};
  board.ide.sectors_written = 2;
  ASSERT_EQ(flush_journal(journal, board), FlushResult::Written);
  EXPECT_EQ(on_disk(), (std::vector<std::pair<u32, u8>>{{3, 0x33}}));
  EXPECT_EQ(journal.last_flushed_writes, 2u);
  EXPECT_EQ(flush_journal(journal, board), FlushResult::Skipped);
}

// The journal at start-up, tied to the disk it was written for by the file beside it.
class JournalOpen : public ::testing::Test {
 protected:
  JournalOpen() {
    journal.path = journal_path(prefs);
    journal.disk_sha1 = kThisDisk;
    append_record(records, 2, sector_fill(0x22));
    test::write_file(journal.path, records);
  }
  std::vector<std::string> open() { return open_journal(journal, disk); }
  void name_disk(const std::string& text) { test::write_text(prefs + kJournalDiskFileName, text); }

  static constexpr const char* kThisDisk = "1111111111111111111111111111111111111111";
  static constexpr const char* kOtherDisk = "2222222222222222222222222222222222222222";
  TempDir dir;
  const std::string prefs = dir.sub("prefs/");
  JournalState journal;
  std::vector<u8> records;
  std::vector<u8> disk = std::vector<u8>(4 * kSector, 0);
};

TEST_F(JournalOpen, AppliedWithoutTheFileBesideItOrForThisDisk) {
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(journal.journal_lbas, std::vector<u32>{2});
  EXPECT_FALSE(journal.disk_named);
  disk.assign(disk.size(), 0);
  name_disk(std::string(kThisDisk) + "\n");
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(journal.journal_lbas, std::vector<u32>{2});
  EXPECT_EQ(disk[2 * kSector], 0x22);
  EXPECT_TRUE(journal.disk_named);
}

TEST_F(JournalOpen, AJournalForAnotherDiskIsSetAsideUnapplied) {
  name_disk(std::string(kOtherDisk) + "\n");
  EXPECT_EQ(open(), std::vector<std::string>{"disk_writes.bin was written for another disk (SHA1 " +
                                             std::string(kOtherDisk) +
                                             "), not this one: set aside as disk_writes-222222222222.bin, not applied"});
  EXPECT_TRUE(journal.journal_lbas.empty());
  EXPECT_EQ(disk, std::vector<u8>(4 * kSector, 0));
  EXPECT_FALSE(test::exists(journal.path));
  EXPECT_EQ(test::read_file(prefs + "disk_writes-222222222222.bin"), records);
  EXPECT_EQ(test::read_text(prefs + "disk_writes-222222222222.disk"), std::string(kOtherDisk) + "\n");

  // Another one for the same disk takes the next free name; one beside a file that names no disk
  // it could be is set aside too.
  test::write_file(journal.path, records);
  name_disk(std::string(kOtherDisk) + "\n");
  EXPECT_EQ(open().size(), 1u);
  EXPECT_EQ(test::read_file(prefs + "disk_writes-222222222222-2.bin"), records);
  test::write_file(journal.path, records);
  name_disk("not a digest\n");
  EXPECT_EQ(open().size(), 1u);
  EXPECT_EQ(test::read_file(prefs + "disk_writes-unknown.bin"), records);
  EXPECT_TRUE(journal.journal_lbas.empty());

  // The first flush then names this disk beside the new journal.
  journal.journal_lbas.clear();
  const std::vector<u32> written = {1};
  ASSERT_EQ(flush_journal(journal, disk, written, 1), FlushResult::Written);
  EXPECT_EQ(test::read_text(prefs + kJournalDiskFileName), std::string(kThisDisk) + "\n");
  EXPECT_EQ(parse(test::read_file(journal.path)).size(), 1u);
}

TEST_F(JournalOpen, ADamagedJournalIsAppliedForItsGoodRecordsAndKeptAsItWas) {
  append_record(records, 4, sector_fill(0x44));  // past the end of a disk of four sectors
  append_record(records, 9, sector_fill(0x99));
  records.insert(records.end(), 7, 0xee);
  test::write_file(journal.path, records);
  EXPECT_EQ(open(), std::vector<std::string>{
                        "disk_writes.bin holds 7 bytes after its last whole record and 2 records for sectors past the "
                        "end of the disk (4 sectors): they are ignored, its 1 good record applied; the file as it was "
                        "is kept as disk_writes-damaged.bin"});
  EXPECT_EQ(journal.journal_lbas, std::vector<u32>{2});
  EXPECT_EQ(disk[2 * kSector], 0x22);
  // The first flush rewrites it with the good record even when the game wrote nothing; the copy
  // keeps the file as it was.
  ASSERT_EQ(flush_journal(journal, disk, {}, 0), FlushResult::Written);
  EXPECT_EQ(parse(test::read_file(journal.path)), (std::vector<std::pair<u32, u8>>{{2, 0x22}}));
  EXPECT_EQ(test::read_file(prefs + "disk_writes-damaged.bin"), records);
  EXPECT_TRUE(open().empty());
}

TEST_F(JournalOpen, NoJournalIsWrittenWhereTheDiskCannotBeNamed) {
  EXPECT_TRUE(open().empty());
  std::filesystem::create_directories(prefs + kJournalDiskFileName + ".tmp/x");
  const std::vector<u32> written = {1};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(flush_journal(journal, disk, written, 1), FlushResult::Failed);
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(journal.last_error.find("disk_writes.disk.tmp"), std::string::npos) << journal.last_error;
  EXPECT_EQ(test::read_file(journal.path), records);
}

}  // namespace
}  // namespace vt
