// Not a test: `random_play [first seed] [seeds] [frames]` plays the random keys of each seed on
// the whole synthetic set for the given frames (defaults 1, 20 and 100,000) and prints, per seed,
// how the run ended and how far the game went round: the game modes fought in, rounds decided,
// after-fight screens, the ladder's tops reached and new games begun, frames per second; and a
// total line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "runtime/runtime.h"
#include "tests/whole/game_run.h"
#include "tests/whole/random_keys.h"

int main(int argc, char** argv) {
  using namespace vt;
  using namespace vt::whole;
  if (const std::string shortfall = ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  const u32 first = argc > 1 ? static_cast<u32>(std::strtoul(argv[1], nullptr, 10)) : 1;
  const u32 seeds = argc > 2 ? static_cast<u32>(std::strtoul(argv[2], nullptr, 10)) : 20;
  const u64 frames = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100000;
  u32 faults = 0;
  for (u32 seed = first; seed < first + seeds; ++seed) {
    RandomKeys random(seed);
    const auto start = std::chrono::steady_clock::now();
    GameRun g(frames, [&random](const GameRun&, u64 frame) { return random.keys(frame); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    u32 tops = 0, new_games = 0;
    for (std::size_t i = 0; i < g.ladder.size(); ++i) {
      tops += g.ladder[i] == 10;
      new_games += i > 0 && g.ladder[i] < g.ladder[i - 1];
    }
    std::printf("seed %u: %llu frames", seed, static_cast<unsigned long long>(g.end.frames));
    if (g.end.fault) {
      faults += 1;
      std::printf(", guest fault %u at pc %08x address %08x", static_cast<u32>(g.end.fault->kind), g.end.fault->pc,
                  g.end.fault->address);
    }
    if (g.end.returned) std::printf(", returned to the host");
    std::set<u32> modes;
    for (const Decided& d : g.decided) modes.insert(d.mode);
    std::printf("; game modes");
    for (const u32 m : modes) std::printf(" %u", m);
    std::printf("; %zu rounds decided, %u after-fight screens, ladder top %u times, %u new games; %.0f frames/s\n",
                g.decided.size(), g.result_stages, tops, new_games, static_cast<double>(g.end.frames) / seconds);
    std::fflush(stdout);
  }
  std::printf("%u of %u seeds ended in a guest fault\n", faults, seeds);
  return faults == 0 ? 0 : 1;
}
