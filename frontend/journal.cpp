#include "frontend/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "board/board.h"
#include "frontend/file_writer.h"
#include "frontend/printable.h"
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

// Calls `each` with every whole record of `journal` in order; returns the bytes after the last.
template <typename Each>
u64 each_record(std::span<const u8> journal, const Each& each) {
  std::size_t at = 0;
  for (; journal.size() - at >= kJournalRecordBytes; at += kJournalRecordBytes) each(journal.data() + at);
  return journal.size() - at;
}

// The same for the open file `fd`, read from its start a batch at a time, so that a long journal
// costs no memory; the bytes after the last whole record, or nothing when the file cannot be read
// from its start.
template <typename Each>
std::optional<u64> each_record(int fd, const Each& each) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
  constexpr std::size_t kBatch = 64;
  std::vector<u8> buffer(kBatch * kJournalRecordBytes);
  for (;;) {
    const std::size_t got = read_fully(fd, buffer.data(), buffer.size());
    const std::size_t records = got / kJournalRecordBytes;
    for (std::size_t i = 0; i < records; ++i) each(buffer.data() + i * kJournalRecordBytes);
    if (got < buffer.size()) return got - records * kJournalRecordBytes;
  }
}

// The replay in two passes over the records (`for_each` runs one): the first counts each sector's
// records, the second applies those of sectors that occur once.
template <typename ForEach>
std::vector<u32> replay_records(const ForEach& for_each, std::vector<u8>& disk, ReplayDamage* damage) {
  ReplayDamage found;
  // 0, 1, or 2 for a sector with more than one record.
  std::vector<u8> seen(disk.size() / kJournalSectorBytes, 0);
  const std::optional<u64> trailing = for_each([&](const u8* record) {
    const u32 lba = read_le32(record);
    if (!sector_inside(lba, disk.size())) {
      found.beyond_disk += 1;
      return;
    }
    if (seen[lba] == 1) found.repeated_sectors += 1;
    if (seen[lba] < 2) seen[lba] += 1;
  });
  std::vector<u32> applied;
  if (!trailing) return applied;
  found.trailing_bytes = *trailing;
  for_each([&](const u8* record) {
    const u32 lba = read_le32(record);
    if (!sector_inside(lba, disk.size())) return;
    if (seen[lba] != 1) {
      found.repeated_records += 1;
      return;
    }
    std::memcpy(disk.data() + std::size_t{lba} * kJournalSectorBytes, record + 4, kJournalSectorBytes);
    applied.push_back(lba);
  });
  if (damage != nullptr) {
    damage->beyond_disk += found.beyond_disk;
    damage->trailing_bytes += found.trailing_bytes;
    damage->repeated_records += found.repeated_records;
    damage->repeated_sectors += found.repeated_sectors;
  }
  return applied;
}

}  // namespace

std::string journal_path(const std::string& pref_dir) { return pref_dir + kJournalFileName; }

std::vector<u32> replay_journal_bytes(std::span<const u8> journal, std::vector<u8>& disk, ReplayDamage* damage) {
  const auto for_each = [journal](const auto& each) -> std::optional<u64> { return each_record(journal, each); };
  return replay_records(for_each, disk, damage);
}

std::vector<u32> replay_journal(const std::string& path, std::vector<u8>& disk, ReplayDamage* damage) {
  const int fd = open_regular_file(path);
  if (fd < 0) return {};
  const auto for_each = [fd](const auto& each) { return each_record(fd, each); };
  std::vector<u32> applied = replay_records(for_each, disk, damage);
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
  // A journal without the file that names its disk was written before the program named it (or
  // that file was lost): it is taken as this disk's, which is what the user most likely has, and
  // tied to it at the first flush; its file as it was is kept, so that nothing is lost if not.
  const bool untied = has_journal && !has_disk_file && !journal.disk_sha1.empty() && regular_file_size(journal.path) > 0;
  ReplayDamage damage;
  journal.journal_lbas = replay_journal(journal.path, disk, &damage);
  if (!untied && !damage.any()) return lines;
  // The first flush rewrites it (with the good records alone) beside the file that names this
  // disk, so the next start finds it whole; the file as it was stays under another name.
  journal.rewrite_required = true;
  const std::string kept = free_names(journal.path, damage.any() ? "damaged" : "untied").first;
  const bool linked = ::link(journal.path.c_str(), kept.c_str()) == 0;
  const std::string kept_clause = linked ? "; the file as it was is kept as " + file_name(kept)
                                         : "; the file as it was cannot be kept (" + std::string(std::strerror(errno)) + ")";
  const std::size_t good = journal.journal_lbas.size();
  const std::string good_records = std::to_string(good) + (good == 1 ? " good record" : " good records");
  if (untied) {
    lines.push_back(std::string(kJournalFileName) + " has no " + kJournalDiskFileName +
                    " beside it to name the disk it was written for: its " + good_records +
                    " applied to this disk (SHA1 " + journal.disk_sha1 + "), to which it is now tied" +
                    (damage.any() ? "" : kept_clause));
  }
  if (!damage.any()) return lines;
  std::vector<std::string> what;
  if (damage.trailing_bytes != 0) what.push_back(std::to_string(damage.trailing_bytes) + " bytes after its last whole record");
  if (damage.beyond_disk != 0) {
    what.push_back(std::to_string(damage.beyond_disk) + " records for sectors past the end of the disk (" +
                   std::to_string(disk.size() / kJournalSectorBytes) + " sectors)");
  }
  if (damage.repeated_records != 0) {
    what.push_back(std::to_string(damage.repeated_records) + " records of " + std::to_string(damage.repeated_sectors) +
                   (damage.repeated_sectors == 1 ? " sector" : " sectors") +
                   " that occur more than once, where the program writes each sector once (none of them applied)");
  }
  std::string listed;
  for (std::size_t i = 0; i < what.size(); ++i) {
    if (i != 0) listed += i + 1 == what.size() ? " and " : ", ";
    listed += what[i];
  }
  lines.push_back(std::string(kJournalFileName) + " holds " + listed + ": they are ignored, its " + good_records +
                  " applied" + kept_clause);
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

JournalWriteResult write_journal_files(const JournalSnapshot& snapshot) {
  JournalWriteResult result;
  // The file that names the disk comes first: a journal in place always has it beside it.
  if (!snapshot.disk_line.empty()) {
    ReplacingFile named;
    if (!named.open(journal_disk_path(snapshot.path), ".tmp", result.error) ||
        !named.write(snapshot.disk_line.data(), snapshot.disk_line.size(), result.error) ||
        !named.commit(result.error)) {
      return result;
    }
    result.disk_named = true;
  }
  ReplacingFile file;
  if (file.open(snapshot.path, ".tmp", result.error) &&
      file.write(snapshot.bytes.data(), snapshot.bytes.size(), result.error)) {
    file.commit(result.error);
  }
  return result;
}

std::optional<JournalSnapshot> take_journal_snapshot(JournalState& journal, std::span<const u8> disk,
                                                     std::span<const u32> written_lbas, u64 sectors_written) {
  if (journal.path.empty()) return std::nullopt;
  if (!journal.rewrite_required && sectors_written == journal.last_flushed_writes) return std::nullopt;
  JournalSnapshot snapshot;
  snapshot.path = journal.path;
  if (!journal.disk_sha1.empty() && !journal.disk_named) snapshot.disk_line = journal.disk_sha1 + "\n";
  snapshot.bytes = build_journal(journal.journal_lbas, written_lbas, disk);
  snapshot.sectors_written = sectors_written;
  snapshot.rewrite = std::exchange(journal.rewrite_required, false);
  return snapshot;
}

FlushResult finish_journal_flush(JournalState& journal, const JournalSnapshot& snapshot,
                                 const JournalWriteResult& result) {
  if (result.disk_named) journal.disk_named = true;
  if (!result.error.empty()) {
    // Not counted as done: the next try, or the one at the end, writes it again.
    print_line("journal: disk writes not saved: " + result.error);
    journal.last_error = result.error;
    journal.failures += 1;
    if (snapshot.rewrite) journal.rewrite_required = true;
    return FlushResult::Failed;
  }
  journal.last_error.clear();
  journal.last_flushed_writes = snapshot.sectors_written;
  return FlushResult::Written;
}

FlushResult flush_journal(JournalState& journal, std::span<const u8> disk,
                          std::span<const u32> written_lbas, u64 sectors_written) {
  const std::optional<JournalSnapshot> snapshot = take_journal_snapshot(journal, disk, written_lbas, sectors_written);
  if (!snapshot) return FlushResult::Skipped;
  return finish_journal_flush(journal, *snapshot, journal.write_files(*snapshot));
}

FlushResult flush_journal(JournalState& journal, const VorthBoard& board) {
  return flush_journal(journal, board.ide.image, board.ide.written_lbas, board.ide.sectors_written);
}

namespace {

// Hands `snapshot` to the writer; its result comes back to `journal` on the main thread.
void submit_snapshot(JournalState& journal, FileWriter& writer, JournalSnapshot snapshot) {
  const auto shared = std::make_shared<const JournalSnapshot>(std::move(snapshot));
  const auto result = std::make_shared<JournalWriteResult>();
  journal.in_flight = true;
  writer.submit(
      [write = journal.write_files, shared, result] {
        *result = write(*shared);
        return result->error;
      },
      [&journal, shared, result](const std::string&) {
        journal.in_flight = false;
        if (finish_journal_flush(journal, *shared, *result) == FlushResult::Failed) journal.just_failed = true;
      });
}

}  // namespace

void journal_frame(JournalState& journal, FileWriter& writer, std::span<const u8> disk,
                   std::span<const u32> written_lbas, u64 sectors_written, u64 frame) {
  writer.poll();
  if (journal.path.empty()) return;
  if (sectors_written != journal.seen_writes) {
    journal.seen_writes = sectors_written;
    journal.quiet_since = frame;
    // After a failure, new writes start the wait afresh rather than wait out the retry.
    if (!journal.due_since || journal.retry_frame != 0) journal.due_since = frame;
    journal.retry_frame = 0;
  }
  if (journal.just_failed) {
    journal.just_failed = false;
    if (!journal.due_since) journal.due_since = frame;
    if (journal.retry_frame == 0) journal.retry_frame = frame + kJournalRetryFrames;
  }
  if (journal.rewrite_required && !journal.due_since) journal.due_since = frame;
  if (!journal.due_since || journal.in_flight || frame < journal.retry_frame) return;
  const bool quiet = frame - journal.quiet_since >= kJournalQuietFrames;
  const bool waited = frame - *journal.due_since >= kJournalLongestWaitFrames;
  if (!quiet && !waited) return;
  journal.due_since.reset();
  journal.retry_frame = 0;
  if (std::optional<JournalSnapshot> snapshot = take_journal_snapshot(journal, disk, written_lbas, sectors_written)) {
    submit_snapshot(journal, writer, std::move(*snapshot));
  }
}

void journal_frame(JournalState& journal, FileWriter& writer, const VorthBoard& board, u64 frame) {
  journal_frame(journal, writer, board.ide.image, board.ide.written_lbas, board.ide.sectors_written, frame);
}

bool journal_final_flush(JournalState& journal, FileWriter& writer, std::span<const u8> disk,
                         std::span<const u32> written_lbas, u64 sectors_written) {
  // A snapshot with the writer comes back first: the last one must not race it for the file.
  writer.wait();
  journal.just_failed = false;
  if (std::optional<JournalSnapshot> snapshot = take_journal_snapshot(journal, disk, written_lbas, sectors_written)) {
    submit_snapshot(journal, writer, std::move(*snapshot));
    writer.wait();
  }
  // A failure stays due, so whatever failed was tried once more just now.
  return journal.last_error.empty();
}

bool journal_final_flush(JournalState& journal, FileWriter& writer, const VorthBoard& board) {
  return journal_final_flush(journal, writer, board.ide.image, board.ide.written_lbas, board.ide.sectors_written);
}

}  // namespace vt
