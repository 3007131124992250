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

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/context.h"

namespace vt {

class FileWriter;
class VorthBoard;

inline constexpr std::size_t kJournalSectorBytes = 512;
inline constexpr std::size_t kJournalRecordBytes = 4 + kJournalSectorBytes;
inline constexpr const char* kJournalFileName = "disk_writes.bin";
inline constexpr const char* kJournalDiskFileName = "disk_writes.disk";

// One rewrite of the journal as the main thread takes it: everything the writing needs, copied,
// so that it can run on the file writer's thread while the game goes on.
struct JournalSnapshot {
  std::string path;
  std::string disk_line;  // the line of the file that names the disk, when it is still to be written
  std::vector<u8> bytes;  // the whole journal
  u64 sectors_written = 0;
  bool rewrite = false;  // a rewrite was asked for (rewrite_required)
};

// What writing a snapshot came to.
struct JournalWriteResult {
  bool disk_named = false;  // the file that names the disk is in place
  std::string error;        // why the journal could not be written; empty when it was
};

// Writes a snapshot: the file that names the disk first (when the snapshot has its line), then the
// journal, each to its path + ".tmp", synced and renamed into place only when complete. Any thread.
JournalWriteResult write_journal_files(const JournalSnapshot& snapshot);

// The journal's state for the whole run.
struct JournalState {
  std::string path;               // empty in developer mode: no journal
  std::vector<u32> journal_lbas;  // sectors applied at start, in file order
  u64 last_flushed_writes = 0;    // the board's sector-write count at the last good flush
  // Set after a save-state load: the board's write count went back with the snapshot, so an
  // equal count no longer means the journal matches the disk. Set too when the journal found at
  // start is to be rewritten at once (damaged, or now tied to this disk).
  bool rewrite_required = false;
  // The SHA-1 of the disk image before the replay, written beside the journal before its first
  // rewrite; empty where the journal is not tied to a disk.
  std::string disk_sha1;
  bool disk_named = false;  // the file beside the journal names this disk
  std::string last_error;   // why the last flush failed
  u64 failures = 0;         // flushes that failed in this run

  // The frame callback's schedule (journal_frame).
  u64 seen_writes = 0;           // the board's count at the last step
  u64 quiet_since = 0;           // the frame since which that count has not moved
  std::optional<u64> due_since;  // the frame since which unsaved writes (or a rewrite) wait
  u64 retry_frame = 0;           // after a failure and no writes since: the frame of the next try
  bool in_flight = false;        // a snapshot is with the file writer
  bool just_failed = false;      // a failure came back since the last step

  // How a snapshot is written; tests put a slow or failing writer here.
  std::function<JournalWriteResult(const JournalSnapshot&)> write_files = write_journal_files;
};

// The journal step's timing, in frames (about 60 a second): writes are saved once the disk has
// been quiet this long after a write, and at the latest this long after the first unsaved one,
// so that a hard kill loses at most about a second of them; a failed save is tried again after
// kJournalRetryFrames unless the game writes again first.
inline constexpr u64 kJournalQuietFrames = 6;
inline constexpr u64 kJournalLongestWaitFrames = 45;
inline constexpr u64 kJournalRetryFrames = 600;

// The journal's path: the preferences folder text (ending in a separator) + "disk_writes.bin".
std::string journal_path(const std::string& pref_dir);

// The file beside the journal at `journal_path` that names its disk.
std::string journal_disk_path(const std::string& journal_path);

// What a replay found besides the records it applied.
struct ReplayDamage {
  u64 beyond_disk = 0;       // records whose sector lies past the end of the disk
  u64 trailing_bytes = 0;    // bytes after the last whole record
  u64 repeated_records = 0;  // records of sectors that occur more than once
  u64 repeated_sectors = 0;  // those sectors
  bool any() const { return beyond_disk != 0 || trailing_bytes != 0 || repeated_records != 0; }
};

// Applies the complete records of `journal` to `disk` in order and returns the sector numbers
// applied. A record whose sector lies beyond the disk changes nothing and is not returned; a
// trailing partial record is ignored. A sector with more than one record is damage too, since the
// journal is written with each sector once: none of its records is applied, for none can be told
// to be the one the program wrote, and the disk keeps its own contents there. All three are
// counted in `damage` when it is given.
std::vector<u32> replay_journal_bytes(std::span<const u8> journal, std::vector<u8>& disk,
                                      ReplayDamage* damage = nullptr);

// Replays the file at `path` over `disk`; a file that is missing or cannot be read as a regular
// file counts as empty.
std::vector<u32> replay_journal(const std::string& path, std::vector<u8>& disk, ReplayDamage* damage = nullptr);

// Start-up's replay for `journal.path`, tied to the disk `journal.disk_sha1` names: a journal
// whose file beside it names another disk is set aside under a new name (with that file) and not
// applied. One without that file (as the program wrote them before it named the disk) is applied
// and tied to this disk, said in a line, its file as it was kept under another name. A journal
// with a partial record, records past the end of the disk or repeated sectors is applied for its
// good records and its file kept under another name. In both cases the first flush rewrites it
// (with the good records alone) and names this disk beside it. Sets `journal.journal_lbas` and
// returns a line for standard error for each of these cases. Where a journal cannot be set aside,
// it is neither applied nor written: `journal.path` is cleared.
std::vector<std::string> open_journal(JournalState& journal, std::vector<u8>& disk);

// The journal's bytes for the union of `journal_lbas` and `written_lbas`: ascending, each sector
// once, sectors not wholly inside `disk` skipped.
std::vector<u8> build_journal(std::span<const u32> journal_lbas, std::span<const u32> written_lbas,
                              std::span<const u8> disk);

enum class FlushResult { Skipped, Written, Failed };

// The snapshot of a rewrite when one is due: the board's count of sector writes moved since the
// last good flush, or a rewrite was asked for (which this clears); none otherwise or without a
// journal.
std::optional<JournalSnapshot> take_journal_snapshot(JournalState& journal, std::span<const u8> disk,
                                                     std::span<const u32> written_lbas, u64 sectors_written);

// Takes in what writing `snapshot` came to: a good write counts its writes as flushed; a failed
// one leaves the old journal, prints one line on standard error, keeps the reason in
// `journal.last_error` and stays due.
FlushResult finish_journal_flush(JournalState& journal, const JournalSnapshot& snapshot,
                                 const JournalWriteResult& result);

// Rewrites the journal at once, on this thread, when it is due (take, write with
// `journal.write_files`, finish).
FlushResult flush_journal(JournalState& journal, std::span<const u8> disk,
                          std::span<const u32> written_lbas, u64 sectors_written);

// The same from the live board's disk image, written-sector record and count of sector writes.
FlushResult flush_journal(JournalState& journal, const VorthBoard& board);

// The frame callback's journal step at frame `frame`, which never waits for the disk: when the
// game's writes (or a rewrite) wait and the board's count has not moved for kJournalQuietFrames,
// or the first of them has waited kJournalLongestWaitFrames, a snapshot goes to `writer`, one at a
// time; its result is taken in by a later poll of the writer.
void journal_frame(JournalState& journal, FileWriter& writer, std::span<const u8> disk,
                   std::span<const u32> written_lbas, u64 sectors_written, u64 frame);
void journal_frame(JournalState& journal, FileWriter& writer, const VorthBoard& board, u64 frame);

// The flush at an end of the run: waits for `writer`, then writes what is still unsaved and waits
// for that too. False when the journal could not be saved.
bool journal_final_flush(JournalState& journal, FileWriter& writer, std::span<const u8> disk,
                         std::span<const u32> written_lbas, u64 sectors_written);
bool journal_final_flush(JournalState& journal, FileWriter& writer, const VorthBoard& board);

// Called after a save-state load has put the board back: the next flush rewrites the journal.
inline void note_state_loaded(JournalState& journal) { journal.rewrite_required = true; }

}  // namespace vt
