// The disk-write journal: every sector the game has written, with its latest contents, kept in
// the preferences folder and replayed over the freshly decompressed disk image at start-up.
//
// File format: a plain sequence of 516-byte records, no header: the sector number (u32,
// little-endian), then the sector's 512 bytes. Written in ascending sector order, each sector
// once; read in any order, a later record for a sector replacing an earlier one.
//
// Beside it, disk_writes.disk names the disk the journal was written for: one line, the SHA-1 of
// the disk image before any replay. A journal for another disk is set aside, not applied.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runtime/context.h"

namespace vt {

class VorthBoard;

inline constexpr std::size_t kJournalSectorBytes = 512;
inline constexpr std::size_t kJournalRecordBytes = 4 + kJournalSectorBytes;
inline constexpr const char* kJournalFileName = "disk_writes.bin";
inline constexpr const char* kJournalDiskFileName = "disk_writes.disk";

// The journal's state for the whole run.
struct JournalState {
  std::string path;               // empty in developer mode: no journal
  std::vector<u32> journal_lbas;  // sectors applied at start, in file order (repeats kept)
  u64 last_flushed_writes = 0;    // the board's sector-write count at the last good flush
  // Set after a save-state load: the board's write count went back with the snapshot, so an
  // equal count no longer means the journal matches the disk.
  bool rewrite_required = false;
  // The SHA-1 of the disk image before the replay, written beside the journal before its first
  // rewrite; empty where the journal is not tied to a disk.
  std::string disk_sha1;
  bool disk_named = false;  // the file beside the journal names this disk
  std::string last_error;   // why the last flush failed
};

// The journal's path: the preferences folder text (ending in a separator) + "disk_writes.bin".
std::string journal_path(const std::string& pref_dir);

// The file beside the journal at `journal_path` that names its disk.
std::string journal_disk_path(const std::string& journal_path);

// What a replay found besides the records it applied.
struct ReplayDamage {
  u64 beyond_disk = 0;     // records whose sector lies past the end of the disk
  u64 trailing_bytes = 0;  // bytes after the last whole record
  bool any() const { return beyond_disk != 0 || trailing_bytes != 0; }
};

// Applies the complete records of `journal` to `disk` in order and returns the sector numbers
// applied. A record whose sector lies beyond the disk changes nothing and is not returned; a
// trailing partial record is ignored. Both are counted in `damage` when it is given.
std::vector<u32> replay_journal_bytes(std::span<const u8> journal, std::vector<u8>& disk,
                                      ReplayDamage* damage = nullptr);

// Replays the file at `path` over `disk`; a file that is missing or cannot be read as a regular
// file counts as empty.
std::vector<u32> replay_journal(const std::string& path, std::vector<u8>& disk, ReplayDamage* damage = nullptr);

// Start-up's replay for `journal.path`, tied to the disk `journal.disk_sha1` names: a journal
// whose file beside it names another disk is set aside under a new name (with that file) and not
// applied; one without that file is applied as it is. A journal with a partial record or records
// past the end of the disk is applied for its good records and its file kept under another name;
// the first flush then rewrites it with the good records alone. Sets `journal.journal_lbas` and
// returns a line for standard error for each of these cases. Where a journal cannot be set aside,
// it is neither applied nor written: `journal.path` is cleared.
std::vector<std::string> open_journal(JournalState& journal, std::vector<u8>& disk);

// The journal's bytes for the union of `journal_lbas` and `written_lbas`: ascending, each sector
// once, sectors not wholly inside `disk` skipped.
std::vector<u8> build_journal(std::span<const u32> journal_lbas, std::span<const u32> written_lbas,
                              std::span<const u8> disk);

enum class FlushResult { Skipped, Written, Failed };

// Rewrites the journal from the disk when the board's count of sector writes moved since the last
// good flush (or a save-state load asked for it). The new journal is written to path + ".tmp" and
// renamed into place only when complete, after the file that names its disk; a failed flush
// leaves the old journal, prints one line on standard error, keeps the reason in
// `journal.last_error` and stays due, so the next call tries again.
FlushResult flush_journal(JournalState& journal, std::span<const u8> disk,
                          std::span<const u32> written_lbas, u64 sectors_written);

// The same from the live board's disk image, written-sector record and count of sector writes.
FlushResult flush_journal(JournalState& journal, const VorthBoard& board);

// Called after a save-state load has put the board back: the next flush rewrites the journal.
inline void note_state_loaded(JournalState& journal) { journal.rewrite_required = true; }

}  // namespace vt
