#include "frontend/journal.h"

#include "board/board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "frontend/file_writer.h"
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
  ReplayDamage expected_damage;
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
    ReplayDamage damage;
    const std::vector<u32> lbas =
        from_file ? replay_journal(path, disk, &damage) : replay_journal_bytes(journal, disk, &damage);
    EXPECT_EQ(lbas, c.expected_lbas);
    EXPECT_EQ(damage.beyond_disk, c.expected_damage.beyond_disk);
    EXPECT_EQ(damage.trailing_bytes, c.expected_damage.trailing_bytes);
    EXPECT_EQ(damage.repeated_records, c.expected_damage.repeated_records);
    EXPECT_EQ(damage.repeated_sectors, c.expected_damage.repeated_sectors);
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
        ReplayCase{"Empty", {}, 0, 4 * kSector, {}, {0x11, 0x11, 0x11, 0x11}, {}},
        ReplayCase{"TwoRecordsAndOneStrayByte", {{2, 0xa2}, {0, 0xa0}}, 1, 4 * kSector, {2, 0},
                   {0xa0, 0x11, 0xa2, 0x11}, {0, 1, 0, 0}},
        ReplayCase{"PartialRecordOnly", {}, kJournalRecordBytes - 1, 2 * kSector, {}, {0x11, 0x11},
                   {0, kJournalRecordBytes - 1, 0, 0}},
        // The program writes each sector once: neither copy of a repeated one can be told to be
        // its own, and the disk keeps what it holds there, whichever copy comes first.
        ReplayCase{"RepeatedSectorAppliesNeitherCopy", {{1, 0x01}, {3, 0x33}, {1, 0x02}}, 0, 4 * kSector, {3},
                   {0x11, 0x11, 0x11, 0x33}, {0, 0, 2, 1}},
        ReplayCase{"RepeatsOfEqualCopiesAreDamageToo", {{0, 0x00}, {0, 0x00}, {0, 0x00}, {2, 0x22}, {2, 0x23}}, 0,
                   4 * kSector, {}, {0x11, 0x11, 0x11, 0x11}, {0, 0, 5, 2}},
        ReplayCase{"LastSectorKeptNextDropped", {{3, 0x33}, {4, 0x44}}, 0, 4 * kSector, {3},
                   {0x11, 0x11, 0x11, 0x33}, {1, 0, 0, 0}},
        // A sector number whose byte offset overflows 32 bits lies far beyond any disk.
        ReplayCase{"HugeSectorNumbersDropped", {{0xffffffffu, 0x55}, {0x00800000u, 0x66}, {1, 0x77}}, 0,
                   2 * kSector, {1}, {0x11, 0x77}, {2, 0, 0, 0}},
        // On a disk whose size is not whole sectors, the partial last sector is never written.
        ReplayCase{"PartialLastSectorOfDiskDropped", {{1, 0x99}, {0, 0x98}}, 0, kSector + 100, {0},
                   {0x98, 0x11}, {1, 0, 0, 0}}),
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

TEST(JournalReplayFile, ALongJournalIsStreamedAndItsRepeatsFoundAcrossBatches) {
  // Many more records than one read batch, one sector each, but for sector 3, repeated near the end.
  std::vector<u8> journal;
  for (u32 i = 0; i < 1000; ++i) append_record(journal, i, sector_fill(static_cast<u8>(i)));
  append_record(journal, 3, sector_fill(0xee));
  TempDir dir;
  test::write_file(dir.str() + "/j.bin", journal);
  std::vector<u8> disk(1000 * kSector, 0x11);
  ReplayDamage damage;
  const auto lbas = replay_journal(dir.str() + "/j.bin", disk, &damage);
  ASSERT_EQ(lbas.size(), 999u);
  EXPECT_EQ(lbas.front(), 0u);
  EXPECT_EQ(lbas[3], 4u);
  EXPECT_EQ(disk[2 * kSector], 2);
  EXPECT_EQ(disk[3 * kSector], 0x11);
  EXPECT_EQ(disk[999 * kSector], static_cast<u8>(999));
  EXPECT_EQ(damage.repeated_records, 2u);
  EXPECT_EQ(damage.repeated_sectors, 1u);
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

TEST_F(JournalOpen, AppliedSilentlyForThisDisk) {
  name_disk(std::string(kThisDisk) + "\n");
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(journal.journal_lbas, std::vector<u32>{2});
  EXPECT_EQ(disk[2 * kSector], 0x22);
  EXPECT_TRUE(journal.disk_named);
  EXPECT_FALSE(journal.rewrite_required);
}

// A journal without the file that names its disk (one written before the program named it, or
// copied without it) is taken as this disk's: applied, said, kept as it was, and tied to this disk
// by the first flush, after which it opens silently.
TEST_F(JournalOpen, AJournalWithoutTheFileBesideItIsAppliedSaidKeptAndTied) {
  EXPECT_EQ(open(), std::vector<std::string>{
                        "disk_writes.bin has no disk_writes.disk beside it to name the disk it was written for: its 1 "
                        "good record applied to this disk (SHA1 1111111111111111111111111111111111111111), to which "
                        "it is now tied; the file as it was is kept as disk_writes-untied.bin"});
  EXPECT_EQ(journal.journal_lbas, std::vector<u32>{2});
  EXPECT_EQ(disk[2 * kSector], 0x22);
  EXPECT_FALSE(journal.disk_named);
  EXPECT_EQ(test::read_file(prefs + "disk_writes-untied.bin"), records);

  // The first flush ties it even when the game wrote nothing.
  ASSERT_EQ(flush_journal(journal, disk, {}, 0), FlushResult::Written);
  EXPECT_EQ(test::read_text(prefs + kJournalDiskFileName), std::string(kThisDisk) + "\n");
  EXPECT_EQ(test::read_file(journal.path), records);
  disk.assign(disk.size(), 0);
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(disk[2 * kSector], 0x22);

  // An empty one has nothing to apply: nothing to say.
  std::filesystem::remove(prefs + kJournalDiskFileName);
  test::write_file(journal.path, {});
  EXPECT_TRUE(open().empty());
  EXPECT_FALSE(journal.rewrite_required);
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
  name_disk(std::string(kThisDisk) + "\n");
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

// Four thousand records of one sector, as a journal-sized run of zeros reads: damage, not four
// thousand good records, and sector 0 keeps the disk's own bytes.
TEST_F(JournalOpen, AJournalOfOneSectorOverAndOverIsDamageAndAppliesNothing) {
  name_disk(std::string(kThisDisk) + "\n");
  std::vector<u8> zeros(4000 * kJournalRecordBytes, 0);
  test::write_file(journal.path, zeros);
  disk.assign(disk.size(), 0x11);
  EXPECT_EQ(open(), std::vector<std::string>{
                        "disk_writes.bin holds 4000 records of 1 sector that occur more than once, where the program "
                        "writes each sector once (none of them applied): they are ignored, its 0 good records "
                        "applied; the file as it was is kept as disk_writes-damaged.bin"});
  EXPECT_TRUE(journal.journal_lbas.empty());
  EXPECT_EQ(disk, std::vector<u8>(4 * kSector, 0x11));
  // The damaged file is never overwritten: its copy stays while the journal is rewritten.
  ASSERT_EQ(flush_journal(journal, disk, {}, 0), FlushResult::Written);
  EXPECT_TRUE(test::read_file(journal.path).empty());
  EXPECT_EQ(test::read_file(prefs + "disk_writes-damaged.bin"), zeros);
  // A second damaged journal takes the next name; the first copy stays.
  test::write_file(journal.path, zeros);
  EXPECT_EQ(open().size(), 1u);
  EXPECT_EQ(test::read_file(prefs + "disk_writes-damaged-2.bin"), zeros);
  EXPECT_EQ(test::read_file(prefs + "disk_writes-damaged.bin"), zeros);
}

TEST_F(JournalOpen, NoJournalIsWrittenWhereTheDiskCannotBeNamed) {
  EXPECT_EQ(open().size(), 1u);  // not tied yet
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

namespace vt {
namespace {

// The frame callback's journal step, frame by frame, with a writer that records the snapshots it
// is handed (and writes them as the program does).
class JournalSchedule : public ::testing::Test {
 protected:
  JournalSchedule() {
    journal.path = journal_path(dir.sub("prefs/"));
    journal.write_files = [this](const JournalSnapshot& snapshot) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        written_counts.push_back(snapshot.sectors_written);
      }
      return fail ? JournalWriteResult{false, "the disk is full"} : write_journal_files(snapshot);
    };
  }
  // Frames `from` to `to`, the game writing sector 1 in each frame `writes` holds; each frame's
  // snapshot, if any, is written before the next frame, as a quick disk does. The frames at which
  // a snapshot went out, with the count it held.
  std::vector<std::pair<u64, u64>> frames(u64 from, u64 to, const std::function<bool(u64)>& writes) {
    std::vector<std::pair<u64, u64>> out;
    for (u64 f = from; f <= to; ++f) {
      if (writes(f)) {
        count += 1;
        written = {1};
      }
      const std::size_t before = snapshots();
      journal_frame(journal, writer, disk, written, count, f);
      writer.wait();
      if (snapshots() != before) out.emplace_back(f, written_counts.back());
    }
    return out;
  }
  std::size_t snapshots() {
    std::lock_guard<std::mutex> lock(mutex);
    return written_counts.size();
  }

  TempDir dir;
  JournalState journal;
  std::vector<u8> disk = std::vector<u8>(4 * kSector, 0x5a);
  std::vector<u32> written;
  u64 count = 0;
  bool fail = false;
  std::mutex mutex;
  std::vector<u64> written_counts;
  FileWriter writer;  // last: it ends before what its tasks refer to
};

TEST_F(JournalSchedule, WritesAreSavedOnceTheDiskIsQuietAndAtTheLatestAfterAboutASecond) {
  using Out = std::vector<std::pair<u64, u64>>;
  // Nothing written, nothing saved.
  EXPECT_EQ(frames(1, 200, [](u64) { return false; }), Out{});
  EXPECT_FALSE(test::exists(journal.path));
  // One write: saved once the disk has been quiet for kJournalQuietFrames.
  EXPECT_EQ(frames(201, 400, [](u64 f) { return f == 210; }), (Out{{210 + kJournalQuietFrames, 1}}));
  EXPECT_EQ(parse(test::read_file(journal.path)), (std::vector<std::pair<u32, u8>>{{1, 0x5a}}));
  // A burst of writes every other frame for two seconds: saved kJournalLongestWaitFrames after the
  // first write not yet saved, and once it ends.
  const Out burst = frames(401, 700, [](u64 f) { return f >= 410 && f < 530 && f % 2 == 0; });
  EXPECT_EQ(burst, (Out{{410 + kJournalLongestWaitFrames, 24}, {456 + kJournalLongestWaitFrames, 47},
                        {528 + kJournalQuietFrames, 61}}));
}

TEST_F(JournalSchedule, AWriteThatFailsIsTriedAgainLaterOrWithTheNextWrites) {
  using Out = std::vector<std::pair<u64, u64>>;
  fail = true;
  ::testing::internal::CaptureStderr();
  // The failure comes back after the frame of the write; the next try waits kJournalRetryFrames.
  EXPECT_EQ(frames(1, 700, [](u64 f) { return f == 10; }), (Out{{16, 1}, {17 + kJournalRetryFrames, 1}}));
  // New writes are tried as soon as the disk is quiet.
  EXPECT_EQ(frames(701, 720, [](u64 f) { return f == 705; }), (Out{{705 + kJournalQuietFrames, 2}}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "journal: disk writes not saved: the disk is full\n"
                     "journal: disk writes not saved: the disk is full\n"
                     "journal: disk writes not saved: the disk is full\n");
  EXPECT_EQ(journal.failures, 3u);
  // Once the disk takes it again, the next try saves everything.
  fail = false;
  EXPECT_EQ(frames(721, 1400, [](u64) { return false; }), (Out{{711 + 1 + kJournalRetryFrames, 2}}));
  EXPECT_TRUE(journal.last_error.empty());
  EXPECT_EQ(parse(test::read_file(journal.path)).size(), 1u);
}

// A write that takes as long as the test holds it: the frames go on meanwhile, one snapshot at a
// time is with the writer, and the writes made meanwhile follow once it is back.
TEST_F(JournalSchedule, ASlowWriteHoldsUpNoFrame) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<bool> held{true};
  journal.write_files = [&](const JournalSnapshot& snapshot) {
    most = std::max(most.load(), ++running);
    // Half a second at most, should the frames wait for it after all.
    if (released.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready) held = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      written_counts.push_back(snapshot.sectors_written);
    }
    const JournalWriteResult result = write_journal_files(snapshot);
    --running;
    return result;
  };
  count = 1;
  written = {1};
  for (u64 f = 1; f <= 100; ++f) {
    if (f == 50) count += 1;  // written while the first snapshot is with the writer
    journal_frame(journal, writer, disk, written, count, f);
  }
  EXPECT_EQ(writer.outstanding(), 1u);  // the frames went on while it was held
  EXPECT_TRUE(journal.in_flight);
  release.set_value();
  writer.wait();
  EXPECT_TRUE(held) << "a frame waited for the writer";
  for (u64 f = 101; f <= 110; ++f) {
    journal_frame(journal, writer, disk, written, count, f);
    writer.wait();
  }
  EXPECT_EQ(most, 1);
  EXPECT_EQ(written_counts, (std::vector<u64>{1, 2}));
  EXPECT_EQ(journal.last_flushed_writes, 2u);
}

// Every end of the run waits for a snapshot with the writer, then saves what came after it.
TEST_F(JournalSchedule, TheFinalFlushWaitsForTheWriterThenSavesTheRest) {
  journal.write_files = [this](const JournalSnapshot& snapshot) {
    std::this_thread::sleep_for(std::chrono::milliseconds(snapshot.sectors_written == 1 ? 500 : 0));
    {
      std::lock_guard<std::mutex> lock(mutex);
      written_counts.push_back(snapshot.sectors_written);
    }
    return write_journal_files(snapshot);
  };
  count = 1;
  written = {1};
  journal_frame(journal, writer, disk, written, count, 1);
  journal_frame(journal, writer, disk, written, count, 1 + kJournalQuietFrames);
  ASSERT_TRUE(journal.in_flight);
  count = 2;
  written = {1, 2};
  std::fill_n(disk.begin() + 2 * kSector, kSector, 0x77);
  EXPECT_TRUE(journal_final_flush(journal, writer, disk, written, count));
  EXPECT_EQ(written_counts, (std::vector<u64>{1, 2}));
  EXPECT_EQ(parse(test::read_file(journal.path)), (std::vector<std::pair<u32, u8>>{{1, 0x5a}, {2, 0x77}}));
  // Nothing left: the next end writes nothing.
  EXPECT_TRUE(journal_final_flush(journal, writer, disk, written, count));
  EXPECT_EQ(written_counts.size(), 2u);
  // One that fails says so.
  journal.write_files = [](const JournalSnapshot&) { return JournalWriteResult{false, "gone"}; };
  count = 3;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(journal_final_flush(journal, writer, disk, written, count));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "journal: disk writes not saved: gone\n");
}

}  // namespace
}  // namespace vt
