// The disk-write journal's cost in the paced frame: the journal step of a frame in which nothing
// waits (every frame but a few), the step that hands a snapshot of N sectors to the file writer
// (the main thread's share of a save: building the journal's bytes), and, off the frame, the
// writer's own write, fsync and rename of that journal into a temporary folder, which the frame
// used to wait for.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/file_writer.h"
#include "frontend/journal.h"

namespace {

using vt::u32;
using vt::u64;
using vt::u8;

constexpr std::size_t kDiskSectors = 65'536;  // a 32 MiB disk image

// A temporary folder for the journal, removed at the end.
struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt_journal_bench_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// Sectors 0, 64, 128, ... as the game's record store spreads its blocks.
std::vector<u32> written_sectors(std::size_t n) {
  std::vector<u32> lbas;
  for (std::size_t i = 0; i < n; ++i) lbas.push_back(static_cast<u32>(i * 64 % kDiskSectors));
  return lbas;
}

// A frame's journal step when the board's count has not moved: what nearly every frame costs.
void BM_JournalStepQuiet(benchmark::State& state) {
  Folder folder;
  vt::JournalState journal;
  journal.path = vt::journal_path(folder.path + "/");
  vt::FileWriter writer;
  const std::vector<u8> disk(kDiskSectors * vt::kJournalSectorBytes, 0x5a);
  const std::vector<u32> written = written_sectors(8);
  u64 frame = 0;
  for (auto _ : state) {
    vt::journal_frame(journal, writer, disk, written, 0, ++frame);
  }
}
BENCHMARK(BM_JournalStepQuiet);

// The step of the frame that hands a snapshot of `range(0)` sectors to the writer (whose write is
// a no-op here, waited for outside the timing).
void BM_JournalStepSnapshot(benchmark::State& state) {
  Folder folder;
  vt::JournalState journal;
  journal.path = vt::journal_path(folder.path + "/");
  journal.write_files = [](const vt::JournalSnapshot&) { return vt::JournalWriteResult{}; };
  vt::FileWriter writer;
  const std::vector<u8> disk(kDiskSectors * vt::kJournalSectorBytes, 0x5a);
  const std::vector<u32> written = written_sectors(static_cast<std::size_t>(state.range(0)));
  u64 frame = 0;
  u64 count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    writer.wait();
    // A write kJournalQuietFrames ago: this frame's step takes the snapshot.
    vt::journal_frame(journal, writer, disk, written, ++count, frame += 100);
    frame += vt::kJournalQuietFrames;
    state.ResumeTiming();
    vt::journal_frame(journal, writer, disk, written, count, frame);
  }
  writer.wait();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JournalStepSnapshot)->Arg(8)->Arg(64)->Arg(1024);

// The writer's share, off the frame: the journal of `range(0)` sectors written, synced and renamed
// into place (the wall time, as the disk takes it).
void BM_JournalWriteOffTheFrame(benchmark::State& state) {
  Folder folder;
  vt::JournalState journal;
  journal.path = vt::journal_path(folder.path + "/");
  const std::vector<u8> disk(kDiskSectors * vt::kJournalSectorBytes, 0x5a);
  const std::vector<u32> written = written_sectors(static_cast<std::size_t>(state.range(0)));
  vt::JournalSnapshot snapshot = *vt::take_journal_snapshot(journal, disk, written, 1);
  for (auto _ : state) {
    const vt::JournalWriteResult result = vt::write_journal_files(snapshot);
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
  }
}
BENCHMARK(BM_JournalWriteOffTheFrame)->Arg(8)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
