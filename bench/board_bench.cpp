// The conversion of the displayed 320 x 240 page to RGB24, once per iteration: the time per
// iteration is the time per presented frame (goal: well under 0.1 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "board/board.h"

// Every allocation of the program is counted, so that the benchmarks can report allocations per
// frame.
namespace {
std::size_t g_allocations = 0;
}

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
// GCC takes the malloc inside the replaced operator new for a mismatch with this free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void report_allocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
}

// A page of varied pixels, so that no channel is constant.
void fill_page(vt::Context& ctx, std::size_t page) {
  vt::u32 x = 0x12345678;
  for (std::size_t i = 0; i < 320 * 240 * 2; ++i) {
    x = x * 1664525 + 1013904223;
    ctx.sram[page + i] = static_cast<vt::u8>(x >> 24);
  }
}

// The steady state of a front-end that keeps one buffer: nothing is allocated per frame.
void BM_FramebufferRgbIntoBuffer(benchmark::State& state) {
  vt::Context ctx;
  vt::VorthBoard board({}, {});
  fill_page(ctx, 0x58000);
  board.video_control = 4;
  std::vector<vt::u8> rgb(vt::kRgbFrameBytes);
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    board.framebuffer_rgb(ctx, std::span<vt::u8, vt::kRgbFrameBytes>(rgb));
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  report_allocations(state, before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 320 * 240 * 2);
}
BENCHMARK(BM_FramebufferRgbIntoBuffer)->Unit(benchmark::kNanosecond);

// The form that returns a new vector each frame, allocation included.
void BM_FramebufferRgbNewVector(benchmark::State& state) {
  vt::Context ctx;
  vt::VorthBoard board({}, {});
  fill_page(ctx, 0x30000);
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    std::vector<vt::u8> rgb = board.framebuffer_rgb(ctx);
    benchmark::DoNotOptimize(rgb.data());
  }
  report_allocations(state, before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 320 * 240 * 2);
}
BENCHMARK(BM_FramebufferRgbNewVector)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
