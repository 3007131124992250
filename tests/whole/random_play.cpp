// Not a test: `random_play [--arena picture|scene|both] [--test-key] [--entries FILE] [first seed]
// [seeds] [frames]` plays the random keys of each seed (defaults 1, 20 and 100,000 frames) on the
// whole synthetic set, in the picture arena, the 3-D one or each in turn (the default), with the
// test key among the keys when asked, and prints a line per run: how it ended (a guest fault, a
// game that stopped, a frame too long), how far the game went round (the game modes fought in,
// rounds decided, after-fight screens, the ladder's tops reached and new games begun), the
// resident memory early in the run and at its end, frames per second. A total line follows, with
// the entries that the runs entered as functions (calls, continuations and the ring of recent
// entries; code that runs as a copy inside another entry's function is counted by the entry
// coverage tool), and `--entries` writes those of the game's listed entries to FILE, one a line.
// scripts/long-random-play runs it over many seeds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "tests/whole/entry_recorder.h"
#include "tests/whole/random_run.h"

int main(int argc, char** argv) {
  using namespace vt;
  using namespace vt::whole;
  if (const std::string shortfall = ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  std::vector<synthetic::Arena> arenas = {synthetic::Arena::kPicture, synthetic::Arena::kScene};
  bool test_key = false;
  std::string entries_file;
  std::vector<std::string> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--arena" && i + 1 < argc) {
      const std::string which = argv[++i];
      if (which == "picture") arenas = {synthetic::Arena::kPicture};
      else if (which == "scene") arenas = {synthetic::Arena::kScene};
      else if (which != "both") {
        std::fprintf(stderr, "random_play: --arena takes picture, scene or both, not %s\n", which.c_str());
        return 2;
      }
    } else if (arg == "--test-key") {
      test_key = true;
    } else if (arg == "--entries" && i + 1 < argc) {
      entries_file = argv[++i];
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
      numbers.push_back(arg);
    } else {
      std::fprintf(stderr,
                   "usage: random_play [--arena picture|scene|both] [--test-key] [--entries FILE] [first seed] [seeds] "
                   "[frames]\n");
      return 2;
    }
  }
  const u32 first = numbers.size() > 0 ? static_cast<u32>(std::strtoul(numbers[0].c_str(), nullptr, 10)) : 1;
  const u32 seeds = numbers.size() > 1 ? static_cast<u32>(std::strtoul(numbers[1].c_str(), nullptr, 10)) : 20;
  const u64 frames = numbers.size() > 2 ? std::strtoull(numbers[2].c_str(), nullptr, 10) : 100000;

  EntryRecorder recorder;
  kit::install_seam(&recorder);
  u32 runs = 0, faults = 0, stuck = 0, long_frames = 0, returned = 0;
  u64 played = 0;
  long long growth = 0;  // the largest growth of resident memory within a run, KiB
  for (u32 seed = first; seed != first + seeds; ++seed) {
    for (const synthetic::Arena arena : arenas) {
      const RandomOutcome o = random_run(seed, arena, test_key, frames);
      runs += 1;
      played += o.frames;
      faults += o.fault.has_value();
      returned += o.returned;
      stuck += !o.stuck.empty();
      long_frames += !o.long_frame.empty();
      growth = std::max(growth, static_cast<long long>(o.end_kib) - static_cast<long long>(o.early_kib));
      std::printf("%s\n", describe(seed, arena, test_key, o).c_str());
      std::fflush(stdout);
    }
  }
  kit::install_seam(nullptr);
  const std::set<u32> entered = recorder.entered();
  std::printf("%u runs, %llu frames: %u guest faults, %u stuck, %u long frames, %u returned to the host; resident memory "
              "grew by at most %lld KiB in a run; %u of %zu entries entered as functions\n",
              runs, static_cast<unsigned long long>(played), faults, stuck, long_frames, returned, growth,
              game_entries_in(entered), gen::kListedGameEntries);
  if (!entries_file.empty()) {
    std::ofstream out(entries_file);
    for (std::size_t i = 0; i < gen::kListedGameEntries; ++i) {
      if (entered.count(gen::kListedEntries[i]) == 0) continue;
      char hex[10];
      std::snprintf(hex, sizeof hex, "%08x", gen::kListedEntries[i]);
      out << hex << '\n';
    }
  }
  return faults + stuck + long_frames + returned == 0 ? 0 : 1;
}
