// Guest frames per host (thread CPU) second of the whole game on the synthetic game set, headless
// and unpaced, through the real board, sound board and every translated function: the attract
// cycle playing its picture stream (also with the busy sound program, which keeps the DSP at work
// as a game's does), the selection screen with its choice streams, and the fight.
// Each case runs from power-on and times the frames after its warm-up, one iteration a frame;
// `x_real_time` is the rate as a multiple of the guest's frame rate.
#include <benchmark/benchmark.h>

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/guest_bench.h"
#include "board/board.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/sound_roms.h"
#include "tests/synthetic/whole_run.h"

namespace {

using vt::u32;
using vt::u64;
using vt::synthetic::WholeRun;

constexpr double kGuestFramesPerSecond = 100e6 / static_cast<double>(vt::kFrameCycles);

// The fight's set-up, which ends the selection screen.
constexpr u32 kFightContinuation = 0x88000398;

// The keys of a run's frames, given the run so far.
using Keys = std::function<std::vector<u32>(const WholeRun&, u64 frame)>;
Keys keys_of(std::function<std::vector<u32>(u64)> script) {
  return [script = std::move(script)](const WholeRun&, u64 frame) { return script(frame); };
}

// Runs the set from power-on with `keys`, and times the frames from vertical blank `from` on,
// counted from the first entry of `started_at` when it is not 0; the case fails if the guest
// enters `left_at` (when not 0), since it has then left the screen timed. The set's sound ROMs are
// `sound_roms` where given.
void run_frames(benchmark::State& state, Keys keys, u64 from, u32 left_at = 0, u32 started_at = 0,
                std::vector<std::vector<vt::u8>> sound_roms = {}) {
  vt::GameFiles files = vt::synthetic::game_files();
  if (!sound_roms.empty()) files.sound_roms = std::move(sound_roms);
  WholeRun run(std::move(files));
  if (keys) run.keys = [&run, &keys](u64 frame) { return keys(run, frame); };
  if (left_at != 0) run.watch(left_at);
  if (started_at != 0) run.watch(started_at);
  u64 first = 0;
  double began = 0;
  run.on_frame = [&](WholeRun&, u64 frame) {
    const std::optional<u64> start = started_at != 0 ? run.entered(started_at) : std::optional<u64>(0);
    if (!start || frame < *start + from) return true;
    if (first == 0) {
      first = frame;
      began = vt::bench::thread_seconds();
      vt::bench::toggle_collect();
    }
    if (state.KeepRunning()) return true;
    vt::bench::toggle_collect();
    return false;
  };
  WholeRun::End end;
  try {
    end = run.run(std::numeric_limits<u64>::max());
  } catch (const std::runtime_error& e) {  // a frame too long (LongFrame) or a game that stopped (Stuck)
    if (first != 0) vt::bench::toggle_collect();
    state.SkipWithError(e.what());
    return;
  }
  const double seconds = vt::bench::thread_seconds() - began;
  if (end.fault) {
    state.SkipWithError(("guest fault at pc " + std::to_string(end.fault->pc)).c_str());
    return;
  }
  if (left_at != 0 && run.entered(left_at)) {
    state.SkipWithError("the run left the screen it times");
    return;
  }
  const double frames = static_cast<double>(end.frames - first);
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["x_real_time"] = frames / seconds / kGuestFramesPerSecond;
  state.counters["guest_cycles_per_frame"] = static_cast<double>(vt::kFrameCycles);
}

// The attract cycle: its step plays the attract stream in its window, again and again.
void BM_AttractCycle(benchmark::State& state) { run_frames(state, {}, 100); }
BENCHMARK(BM_AttractCycle)->Iterations(2000)->Unit(benchmark::kMillisecond);

// The attract cycle with the busy sound program: the DSP mixes three quarters of its time.
void BM_AttractCycleBusySound(benchmark::State& state) {
  run_frames(state, {}, 100, 0, 0, vt::synthetic::busy_sound_roms());
}
BENCHMARK(BM_AttractCycleBusySound)->Iterations(2000)->Unit(benchmark::kMillisecond);

// The selection screen after a coin and a start, nobody choosing: both players' choice streams
// play until the choice timer runs out.
void BM_SelectionScreen(benchmark::State& state) {
  using namespace vt::synthetic;
  run_frames(state, keys_of(presses({{300, kCoinKey}, {400, kStartKey}})), 450, kFightContinuation);
}
BENCHMARK(BM_SelectionScreen)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The fight, from its tenth frame: player 1 walks up to the computer's fighter, lands the move
// three times and walks back, the computer's fighter follows, and both stand while the round
// timer runs; the frames timed end before the time is up.
void BM_Fight(benchmark::State& state) {
  using namespace vt::synthetic;
  const Keys keys = [](const WholeRun& run, u64 frame) { return fight_keys(frame, run.entered(kFightFrameLoop)); };
  run_frames(state, keys, 10, kNameEntryGridDraw, kFightFrameLoop);
}
BENCHMARK(BM_Fight)->Iterations(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
