#include "frontend/journal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "frontend/safe_file.h"

namespace vt {

namespace {

// Sector `lba` lies wholly inside a disk of `disk_size` bytes; computed in 64 bits so that no
// sector number wraps around.
bool sector_inside(u32 lba, std::size_t disk_size) {
  return u64{lba} * kJournalSectorBytes + kJournalSectorBytes <= u64{disk_size};
}

u32 read_le32(const u8* p) {
  return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24;
}

void apply_record(const u8* record, std::vector<u8>& disk, std::vector<u32>& applied) {
  const u32 lba = read_le32(record);
  if (!sector_inside(lba, disk.size())) return;
  std::memcpy(disk.data() + std::size_t{lba} * kJournalSectorBytes, record + 4, kJournalSectorBytes);
  applied.push_back(lba);
}

}  // namespace

std::string journal_path(const std::string& pref_dir) { return pref_dir + kJournalFileName; }

std::vector<u32> replay_journal_bytes(std::span<const u8> journal, std::vector<u8>& disk) {
  std::vector<u32> applied;
  for (std::size_t at = 0; journal.size() - at >= kJournalRecordBytes; at += kJournalRecordBytes) {
    apply_record(journal.data() + at, disk, applied);
  }
  return applied;
}

std::vector<u32> replay_journal(const std::string& path, std::vector<u8>& disk) {
  std::vector<u32> applied;
  const int fd = open_regular_file(path);
  if (fd < 0) return applied;
  // Records are streamed a batch at a time, so a journal full of repeats costs no memory.
  constexpr std::size_t kBatch = 64;
  std::vector<u8> buffer(kBatch * kJournalRecordBytes);
  for (;;) {
    const std::size_t got = read_fully(fd, buffer.data(), buffer.size());
    const std::size_t records = got / kJournalRecordBytes;
    for (std::size_t i = 0; i < records; ++i) {
      apply_record(buffer.data() + i * kJournalRecordBytes, disk, applied);
    }
    if (got < buffer.size()) break;
  }
  ::close(fd);
  return applied;
}

std::vector<u8> build_journal(std::span<const u32> journal_lbas, std::span<const u32> written_lbas,
                              std::span<const u8> disk) {
  std::vector<u32> lbas(journal_lbas.begin(), journal_lbas.end());
  lbas.insert(lbas.end(), written_lbas.begin(), written_lbas.end());
  std::sort(lbas.begin(), lbas.end());
  lbas.erase(std::unique(lbas.begin(), lbas.end()), lbas.end());

  std::vector<u8> out;
  out.reserve(lbas.size() * kJournalRecordBytes);
  for (const u32 lba : lbas) {
    // The board records writes beyond the image too; they have no contents to keep.
    if (!sector_inside(lba, disk.size())) continue;
    const u8 number[4] = {static_cast<u8>(lba), static_cast<u8>(lba >> 8), static_cast<u8>(lba >> 16),
                          static_cast<u8>(lba >> 24)};
    out.insert(out.end(), number, number + 4);
    const auto sector = disk.subspan(std::size_t{lba} * kJournalSectorBytes, kJournalSectorBytes);
    out.insert(out.end(), sector.begin(), sector.end());
  }
  return out;
}

FlushResult flush_journal(JournalState& journal, std::span<const u8> disk,
                          std::span<const u32> written_lbas, u64 sectors_written) {
  if (journal.path.empty()) return FlushResult::Skipped;
  if (!journal.rewrite_required && sectors_written == journal.last_flushed_writes) {
    return FlushResult::Skipped;
  }
  const std::vector<u8> bytes = build_journal(journal.journal_lbas, written_lbas, disk);
  std::string error;
  ReplacingFile file;
  if (!file.open(journal.path, ".tmp", error) || !file.write(bytes.data(), bytes.size(), error) ||
      !file.commit(error)) {
    // Not counted as done: the next periodic flush, or the one at quit, tries again.
    std::fprintf(stderr, "journal: disk writes not saved: %s\n", error.c_str());
    return FlushResult::Failed;
  }
  journal.last_flushed_writes = sectors_written;
  journal.rewrite_required = false;
  return FlushResult::Written;
}

FlushResult flush_journal(JournalState& journal, const VorthBoard& board) {
  return flush_journal(journal, board.ide.image, board.ide.written_lbas, board.ide.sectors_written);
}

}  // namespace vt
