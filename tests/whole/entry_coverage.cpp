// Entry coverage of the whole-program scenarios and of long random play: runs the whole-program
// tests (GoogleTest's own arguments select them; --list-missing lists the entries they never
// entered), then random play (random_run.h; --random-seeds and --random-frames set how much), each
// with a kit seam that records every translated entry entered (entry_recorder.h), and prints how
// many of the game's entries each ran and both together, a row per gen/ folder, and the source
// files none of whose entries the scenarios ran. The seam only watches, so the runs are the
// tests' own; the program itself records nothing.
//
// An entry counts when the guest reached its pc, whichever function ran the code there: the
// tool's own build of the sources that hold other entries' code (the sprite renderer's entry
// holds most of the module, a routine of several entries runs on into the next one's lines)
// reports where the guest arrives at a listed entry inside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "gen/kit.h"
#include "runtime/runtime.h"
#include "tests/whole/entry_recorder.h"
#include "tests/whole/random_run.h"

namespace {

using namespace vt;
using whole::EntryRecorder;

// Each listed entry's source file below gen/ (as "folder/file.cpp"), from its VT_ENTRY.
std::map<u32, std::string> entry_sources(const std::filesystem::path& gen) {
  std::map<u32, std::string> sources;
  const std::regex entry(R"(VT_ENTRY\(([0-9a-f]{8}),)");
  for (const auto& file : std::filesystem::recursive_directory_iterator(gen)) {
    if (!file.is_regular_file() || file.path().extension() != ".cpp") continue;
    std::ifstream in(file.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = std::filesystem::relative(file.path(), gen).generic_string();
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
      sources[static_cast<u32>(std::stoul((*it)[1].str(), nullptr, 16))] = name;
    }
  }
  return sources;
}

// What the scenarios entered, and beside it what a long random run entered (none when it was not
// played) and both together; the lists of what was never entered are the scenarios'.
void report(const EntryRecorder& scenarios, const EntryRecorder& random, const std::string& random_play,
            bool list_missing) {
  const std::map<u32, std::string> sources = entry_sources(VT_SOURCE_DIR "/gen");
  const std::set<u32> entered = scenarios.entered();
  const std::set<u32> played = random.entered();
  std::set<u32> together = entered;
  together.insert(played.begin(), played.end());
  std::printf("%u of %zu entries entered by the scenarios\n", whole::game_entries_in(entered), gen::kListedGameEntries);
  if (!random_play.empty()) {
    std::printf("%u of %zu entries entered by %s; %u by both\n", whole::game_entries_in(played),
                gen::kListedGameEntries, random_play.c_str(), whole::game_entries_in(together));
  }

  struct Tally {
    u32 entered = 0;
    u32 played = 0;
    u32 together = 0;
    u32 total = 0;
  };
  std::map<std::string, Tally> folders;
  std::map<std::string, Tally> files;
  for (const u32 pc : gen::kListedEntries) {
    const auto it = sources.find(pc);
    const std::string file = it != sources.end() ? it->second : "(no source)";
    const std::string folder = file.substr(0, file.find('/'));
    for (Tally* t : {&folders[folder], &files[file]}) {
      t->entered += entered.count(pc);
      t->played += played.count(pc);
      t->together += together.count(pc);
      t->total += 1;
    }
  }
  std::printf("\n%-12s %9s %9s %9s %6s\n", "folder", "scenarios", "random", "both", "of");
  for (const auto& [folder, tally] : folders) {
    std::printf("%-12s %9u %9u %9u %6u\n", folder.c_str(), tally.entered, tally.played, tally.together, tally.total);
  }
  std::printf("\nsource files none of whose entries the scenarios ran:\n");
  for (const auto& [file, tally] : files) {
    if (tally.entered == 0) std::printf("  %s (%u)\n", file.c_str(), tally.total);
  }
  if (list_missing) {
    std::printf("\nentries the scenarios never entered, by source file (* entered by random play):\n");
    std::string last;
    for (const u32 pc : gen::kListedEntries) {
      if (entered.count(pc) != 0) continue;
      const auto it = sources.find(pc);
      const std::string file = it != sources.end() ? it->second : "(no source)";
      if (file != last) std::printf("%s  %s:", last.empty() ? "" : "\n", file.c_str());
      last = file;
      std::printf(" %08x%s", pc, played.count(pc) != 0 ? "*" : "");
    }
    std::printf("\n");
  }
  for (const EntryRecorder* recorder : {&scenarios, &random}) {
    if (recorder->overruns() == 0) continue;
    std::printf("\n(the ring of recent entries turned over between two reads %llu times in the %s: entries may be missing)\n",
                static_cast<unsigned long long>(recorder->overruns()), recorder == &scenarios ? "scenarios" : "random play");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string shortfall = vt::ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  // --list-missing: also list every entry the scenarios never entered, by source file.
  // --random-seeds N, --random-frames N: the long random run after the scenarios, seeds 1 to N
  // (default 2), each in both arenas with the test key, N frames a run (default 50,000); 0 seeds
  // plays none.
  bool list_missing = false;
  u32 random_seeds = 2;
  u64 random_frames = 50000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list-missing") list_missing = true;
    else if (arg == "--random-seeds" && i + 1 < argc) random_seeds = static_cast<u32>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--random-frames" && i + 1 < argc) random_frames = std::strtoull(argv[++i], nullptr, 10);
  }
  whole::EntryRecorder scenarios;
  kit::install_seam(&scenarios);
  const int result = RUN_ALL_TESTS();
  kit::install_seam(nullptr);

  whole::EntryRecorder random;
  std::string random_play;
  bool random_clean = true;
  if (random_seeds > 0 && random_frames > 0) {
    kit::install_seam(&random);
    for (u32 seed = 1; seed <= random_seeds; ++seed) {
      for (const synthetic::Arena arena : {synthetic::Arena::kPicture, synthetic::Arena::kScene}) {
        const whole::RandomOutcome o = whole::random_run(seed, arena, true, random_frames);
        random_clean = random_clean && o.clean();
        std::printf("%s\n", whole::describe(seed, arena, true, o).c_str());
      }
    }
    kit::install_seam(nullptr);
    random_play = "random play (seeds 1 to " + std::to_string(random_seeds) + ", both arenas, the test key, " +
                  std::to_string(random_frames) + " frames a run)";
  }
  std::printf("\n");
  report(scenarios, random, random_play, list_missing);
  return result != 0 || !random_clean ? 1 : 0;
}
