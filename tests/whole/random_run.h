// One run of random play on the synthetic set, for the tools that play long: a seed's random keys
// (random_keys.h) in either arena, with or without the test key, and what came of it: how the
// run ended (a guest fault, the guest returning, a game that stopped or a frame too long, or all
// its frames played), how far the game went round, and the host's resident memory early in the
// run and at its end.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "gen/vars/testmode.h"
#include "tests/synthetic/test_menu.h"
#include "tests/whole/game_run.h"
#include "tests/whole/random_keys.h"

namespace vt::whole {

// The process's resident memory in KiB: its present size where /proc tells it, else the peak so
// far (getrusage), which shows a growth as well.
inline u64 resident_kib() {
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0, resident = 0;
    const int read = std::fscanf(statm, "%llu %llu", &pages, &resident);
    std::fclose(statm);
    if (read == 2) return resident * static_cast<u64>(sysconf(_SC_PAGESIZE)) / 1024;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
#if defined(__APPLE__)
  return static_cast<u64>(usage.ru_maxrss) / 1024;  // bytes there
#else
  return static_cast<u64>(usage.ru_maxrss);
#endif
}

struct RandomOutcome {
  u64 frames = 0;  // the frames played (up to the one that ended the run)
  std::optional<GuestFault> fault;
  bool returned = false;
  std::string stuck;       // what Stuck said, when the game stopped
  std::string long_frame;  // what LongFrame said, when a frame lasted too long
  std::set<u32> modes;     // the game modes of the rounds decided
  std::size_t decided = 0;
  u32 result_stages = 0;
  u32 ladder_tops = 0;
  u32 new_games = 0;
  u64 early_kib = 0;  // resident memory at frame kEarlyFrame (or the run's end, if sooner)
  u64 end_kib = 0;    // and at the run's end (at its last thousandth frame, when it ended in an exception)
  double seconds = 0;

  // The frame from which the memory is compared: the run's allocations made, its pages touched.
  static constexpr u64 kEarlyFrame = 2000;
  bool clean() const { return !fault && !returned && stuck.empty() && long_frame.empty(); }
};

// The keys of a run: the seed's random keys, but none of the buttons while the test menu's root
// page has MEMORY TEST selected, nor while an entry beside it is selected and a stick is pushed up
// or down (the menu moves the selection and then takes the button, in one frame). Its burn-in
// runs until the machine is reset, so a run that went into it would play nothing more (the test
// mode's own tests run it). The menu words keep their values outside the test mode, which is
// left through EXIT, the other entry.
inline std::vector<u32> random_keys(RandomKeys& random, const GameRun& g, u64 frame) {
  std::vector<u32> keys = random.keys(frame);
  if (word(g.run, kMenuPage) != kRootMenuPage) return keys;
  const u32 selected = word(g.run, kMenuValue);
  const bool beside = selected + 1 == synthetic::kMemoryEntry || selected == synthetic::kMemoryEntry + 1;
  if (selected == synthetic::kMemoryEntry || (beside && std::any_of(keys.begin(), keys.end(), &RandomKeys::up_or_down))) {
    std::erase_if(keys, &RandomKeys::button);
  }
  return keys;
}

inline RandomOutcome random_run(u32 seed, synthetic::Arena arena, bool test_key, u64 frames) {
  RandomOutcome out;
  RandomKeys random(seed, test_key);
  const auto start = std::chrono::steady_clock::now();
  const auto seen = [&out](const GameRun& g, u64 frame) {
    out.frames = frame;
    if (frame == RandomOutcome::kEarlyFrame) out.early_kib = resident_kib();
    if (frame % 1000 == 0) out.end_kib = resident_kib();
    out.decided = g.decided.size();
    out.result_stages = g.result_stages;
  };
  try {
    GameRun g(frames, [&random](const GameRun& run, u64 frame) { return random_keys(random, run, frame); },
              synthetic::game_files(arena), seen);
    out.end_kib = resident_kib();
    out.frames = g.end.frames;
    out.fault = g.end.fault;
    out.returned = g.end.returned;
    for (const Decided& d : g.decided) out.modes.insert(d.mode);
    for (std::size_t i = 0; i < g.ladder.size(); ++i) {
      out.ladder_tops += g.ladder[i] == 10;
      out.new_games += i > 0 && g.ladder[i] < g.ladder[i - 1];
    }
  } catch (const synthetic::Stuck& e) {
    out.stuck = e.what();
  } catch (const synthetic::LongFrame& e) {
    out.long_frame = e.what();
  }
  if (out.early_kib == 0) out.early_kib = out.end_kib;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

// One line on the run: the seed and arena, how it ended, how far it went round, the memory and
// the speed.
inline std::string describe(u32 seed, synthetic::Arena arena, bool test_key, const RandomOutcome& o) {
  char text[512];
  std::string line;
  std::snprintf(text, sizeof text, "seed %u, %s arena%s: %llu frames", seed,
                arena == synthetic::Arena::kScene ? "3-D" : "picture", test_key ? ", the test key" : "",
                static_cast<unsigned long long>(o.frames));
  line += text;
  if (o.fault) {
    std::snprintf(text, sizeof text, ", guest fault %u at pc %08x address %08x", static_cast<u32>(o.fault->kind),
                  o.fault->pc, o.fault->address);
    line += text;
  }
  if (o.returned) line += ", returned to the host";
  if (!o.stuck.empty()) line += ", stuck: " + o.stuck;
  if (!o.long_frame.empty()) line += ", long frame: " + o.long_frame;
  line += "; game modes";
  for (const u32 m : o.modes) line += " " + std::to_string(m);
  std::snprintf(text, sizeof text,
                "; %zu rounds decided, %u after-fight screens, ladder top %u times, %u new games; resident %llu KiB at "
                "frame %llu, %llu KiB at the end; %.0f frames/s",
                o.decided, o.result_stages, o.ladder_tops, o.new_games, static_cast<unsigned long long>(o.early_kib),
                static_cast<unsigned long long>(RandomOutcome::kEarlyFrame), static_cast<unsigned long long>(o.end_kib),
                static_cast<double>(o.frames) / o.seconds);
  line += text;
  return line;
}

}  // namespace vt::whole
