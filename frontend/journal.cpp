#include "frontend/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

void apply_record(const u8* record, std::vector<u8>& disk, std::vector<u32>& applied, ReplayDamage* damage) {
  const u32 lba = read_le32(record);
  if (!sector_inside(lba, disk.size())) {
    if (damage != nullptr) damage->beyond_disk += 1;
    return;
  }
  std::memcpy(disk.data() + std::size_t{lba} * kJournalSectorBytes, record + 4, kJournalSectorBytes);
  applied.push_back(lba);
}

}  // namespace

std::string journal_path(const std::string& pref_dir) { return pref_dir + kJournalFileName; }

std::vector<u32> replay_journal_bytes(std::span<const u8> journal, std::vector<u8>& disk, ReplayDamage* damage) {
  std::vector<u32> applied;
  std::size_t at = 0;
  for (; journal.size() - at >= kJournalRecordBytes; at += kJournalRecordBytes) {
    apply_record(journal.data() + at, disk, applied, damage);
  }
  if (damage != nullptr) damage->trailing_bytes += journal.size() - at;
  return applied;
}

std::vector<u32> replay_journal(const std::string& path, std::vector<u8>& disk, ReplayDamage* damage) {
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
      apply_record(buffer.data() + i * kJournalRecordBytes, disk, applied, damage);
    }
    if (got < buffer.size()) {
      if (damage != nullptr) damage->trailing_bytes += got - records * kJournalRecordBytes;
      break;
    }
  }
  ::close(fd);
  return applied;
}

std::string journal_disk_path(const std::string& journal_path) {
  const std::string name = kJournalFileName;
  const std::size_t folder = journal_path.size() >= name.size() ? journal_path.size() - name.size() : 0;
  if (journal_path.compare(folder, std::string::npos, name) == 0) {
    return journal_path.substr(0, folder) + kJournalDiskFileName;
  }
  return journal_path + ".disk";
}

namespace {

bool exists_at(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The journal's path with `tag` before its extension, numbered where that name is taken:
// ".../disk_writes-<tag>.bin", ".../disk_writes-<tag>-2.bin", ... The file that names the disk
// takes the same name with its own extension, so both names are checked.
std::pair<std::string, std::string> free_names(const std::string& journal_path, const std::string& tag) {
  const std::string disk_path = journal_disk_path(journal_path);
  const auto stem = [](const std::string& path) { return path.substr(0, path.rfind('.')); };
  const auto ext = [](const std::string& path) { return path.substr(path.rfind('.')); };
  for (int n = 1;; ++n) {
    std::string suffix = "-";
    suffix += tag;
    if (n > 1) {
      suffix += '-';
      suffix += std::to_string(n);
    }
    std::pair<std::string, std::string> names{stem(journal_path) + suffix + ext(journal_path),
                                              stem(disk_path) + suffix + ext(disk_path)};
    if (!exists_at(names.first) && !exists_at(names.second)) return names;
  }
}

// The digest the file beside the journal names, or empty when it names none it could be.
std::string named_disk(const std::string& disk_path) {
  std::vector<u8> bytes;
  if (read_regular_file(disk_path, 4096, bytes) != ReadStatus::Ok) return "";
  std::string text(bytes.begin(), bytes.end());
  text = text.substr(0, text.find('\n'));
  const bool digest = text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                      });
  return digest ? text : "";
}

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

std::vector<std::string> open_journal(JournalState& journal, std::vector<u8>& disk) {
  std::vector<std::string> lines;
  journal.journal_lbas.clear();
  journal.disk_named = false;
  if (journal.path.empty()) return lines;
  const std::string disk_path = journal_disk_path(journal.path);
  const bool has_journal = exists_at(journal.path);
  const bool has_disk_file = exists_at(disk_path);
  if (has_journal && has_disk_file && !journal.disk_sha1.empty()) {
    const std::string named = named_disk(disk_path);
    if (named != journal.disk_sha1) {
      // Written for another disk (or damaged past knowing which): its records belong to that
      // disk and are kept with the file that names it, under names the program never writes.
      const auto [aside, aside_disk] = free_names(journal.path, named.empty() ? "unknown" : named.substr(0, 12));
      if (std::rename(journal.path.c_str(), aside.c_str()) != 0) {
        lines.push_back(std::string(kJournalFileName) + " was written for another disk and cannot be set aside (" +
                        std::strerror(errno) + "): it is not applied, and this run's disk writes are not kept");
        journal.path.clear();
        return lines;
      }
      std::rename(disk_path.c_str(), aside_disk.c_str());
      lines.push_back(std::string(kJournalFileName) + " was written for another disk (SHA1 " +
                      (named.empty() ? std::string("unknown") : named) + "), not this one: set aside as " +
                      file_name(aside) + ", not applied");
      return lines;
    }
    journal.disk_named = true;
  }
  ReplayDamage damage;
  journal.journal_lbas = replay_journal(journal.path, disk, &damage);
  if (!damage.any()) return lines;
  std::string what;
  if (damage.trailing_bytes != 0) {
    what = std::to_string(damage.trailing_bytes) + " bytes after its last whole record";
  }
  if (damage.beyond_disk != 0) {
    if (!what.empty()) what += " and ";
    what += std::to_string(damage.beyond_disk) + " records for sectors past the end of the disk (" +
            std::to_string(disk.size() / kJournalSectorBytes) + " sectors)";
  }
  // The next rewrite keeps only the good records: the file as it was stays under another name.
  const std::string kept = free_names(journal.path, "damaged").first;
  const bool linked = ::link(journal.path.c_str(), kept.c_str()) == 0;
  // The first flush rewrites it with the good records, so the next start finds it whole.
  journal.rewrite_required = true;
  const std::size_t good = journal.journal_lbas.size();
  lines.push_back(std::string(kJournalFileName) + " holds " + what + ": they are ignored, its " + std::to_string(good) +
                  (good == 1 ? " good record applied" : " good records applied") +
                  (linked ? "; the file as it was is kept as " + file_name(kept)
                          : "; the file as it was cannot be kept (" + std::string(std::strerror(errno)) + ")"));
  return lines;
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
  // The file that names the disk comes first: a journal in place always has it beside it.
  if (!journal.disk_sha1.empty() && !journal.disk_named) {
    const std::string line = journal.disk_sha1 + "\n";
    ReplacingFile named;
    if (named.open(journal_disk_path(journal.path), ".tmp", error) && named.write(line.data(), line.size(), error) &&
        named.commit(error)) {
      journal.disk_named = true;
    }
  }
  ReplacingFile file;
  if (!error.empty() || !file.open(journal.path, ".tmp", error) || !file.write(bytes.data(), bytes.size(), error) ||
      !file.commit(error)) {
    // Not counted as done: the next periodic flush, or the one at quit, tries again.
    std::fprintf(stderr, "journal: disk writes not saved: %s\n", error.c_str());
    journal.last_error = error;
    return FlushResult::Failed;
  }
  journal.last_error.clear();
  journal.last_flushed_writes = sectors_written;
  journal.rewrite_required = false;
  return FlushResult::Written;
}

FlushResult flush_journal(JournalState& journal, const VorthBoard& board) {
  return flush_journal(journal, board.ide.image, board.ide.written_lbas, board.ide.sectors_written);
}

}  // namespace vt
