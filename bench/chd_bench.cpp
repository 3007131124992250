// Start-up cost of the disk image: decoding a 64 MiB CHD of mixed hard-disk data into memory
// (on one thread and on several), the share of that time spent outside the codecs, and SHA-1
// over the decoded image.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chd/chd.h"
#include "chd/chd_codecs.h"
#include "frontend/sha1.h"
#include "tests/chd/support/chd_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDiskBytes = 64u << 20;
constexpr std::uint32_t kHunkBytes = 4096;

// The image, written once per process: zero, repeated, text-like, noise-like and audio-like
// hunks, each compressed with LZMA, Deflate, FLAC or Zstandard, whichever is smallest.
struct Fixture {
  std::vector<std::uint8_t> disk;
  vt::test::ChdPlan plan;
  vt::test::ChdLayout layout;
  fs::path path;
  std::string disk_sha1;

  Fixture() {
    disk = vt::test::mixed_disk(kDiskBytes, kHunkBytes, 2024);
    plan = vt::test::plan_image(disk, kHunkBytes, {vt::test::kTagLzma, vt::test::kTagZlib, vt::test::kTagFlac, vt::test::kTagZstd});
    layout = vt::test::write_chd(plan);
    path = fs::temp_directory_path() / ("vt_chd_bench_" + std::to_string(::getpid()) + ".chd");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(layout.bytes.data()), static_cast<std::streamsize>(layout.bytes.size()));
    disk_sha1 = vt::sha1_hex(disk);
    std::size_t counts[7] = {};
    for (const vt::test::HunkPlan& h : plan.hunks) counts[static_cast<int>(h.type)] += 1;
    std::fprintf(stderr, "bench image: %zu MiB in %zu hunks -> %zu KiB; lzma %zu, zlib %zu, flac %zu, zstd %zu, stored %zu, copies %zu\n",
                 disk.size() >> 20, plan.hunks.size(), layout.bytes.size() >> 10, counts[0], counts[1], counts[2],
                 counts[3], counts[4], counts[5]);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

vt::ChdHandle open_fixture(benchmark::State& state) {
  vt::ChdFile* chd = nullptr;
  const vt::ChdError e = vt::chd_open(fixture().path, &chd);
  if (e != vt::ChdError::None) state.SkipWithError(vt::chd_error_string(e));
  return vt::ChdHandle(chd);
}

// The whole image with chd_read_image on state.range(0) threads; checked against the source.
void BM_ChdDecodeImage(benchmark::State& state) {
  vt::ChdHandle chd = open_fixture(state);
  if (!chd) return;
  const auto threads = static_cast<unsigned>(state.range(0));
  std::vector<std::uint8_t> image;
  for (auto _ : state) {
    const vt::ChdError e = vt::chd_read_image(chd.get(), image, threads, nullptr);
    if (e != vt::ChdError::None) {
      state.SkipWithError(vt::chd_error_string(e));
      break;
    }
    benchmark::DoNotOptimize(image.data());
  }
  if (vt::sha1_hex(image) != fixture().disk_sha1) state.SkipWithError("decoded image differs from the source");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDiskBytes));
}
BENCHMARK(BM_ChdDecodeImage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Start-up as the loader sees it: each decode into a new, empty vector, so the allocation and
// the first touch of its pages are counted too.
void BM_ChdDecodeFreshImage(benchmark::State& state) {
  vt::ChdHandle chd = open_fixture(state);
  if (!chd) return;
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    std::vector<std::uint8_t> image;
    if (vt::chd_read_image(chd.get(), image, threads, nullptr) != vt::ChdError::None) {
      state.SkipWithError("chd_read_image failed");
      break;
    }
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDiskBytes));
}
BENCHMARK(BM_ChdDecodeFreshImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loader's plain loop: chd_read of every hunk in order into its place.
void BM_ChdReadHunkByHunk(benchmark::State& state) {
  vt::ChdHandle chd = open_fixture(state);
  if (!chd) return;
  const vt::ChdHeader* h = vt::chd_get_header(chd.get());
  std::vector<std::uint8_t> image(std::size_t{h->hunk_bytes} * h->total_hunks);
  for (auto _ : state) {
    for (std::uint32_t j = 0; j < h->total_hunks; ++j) {
      if (vt::chd_read(chd.get(), j, image.data() + std::size_t{j} * h->hunk_bytes) != vt::ChdError::None) {
        state.SkipWithError("chd_read failed");
        return;
      }
    }
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDiskBytes));
}
BENCHMARK(BM_ChdReadHunkByHunk)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the calling thread, which other programs on the machine do not inflate.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The codec calls alone, on blocks already in memory, as the one-thread decode makes them;
// counter outside_codec_pct is the rest of the one-thread decode's time (goal: under 5). Both
// are the best of the iterations in thread CPU time.
void BM_ChdTimeOutsideCodecs(benchmark::State& state) {
  vt::ChdHandle chd = open_fixture(state);
  if (!chd) return;
  const Fixture& f = fixture();
  vt::chd_detail::Codec codecs[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (f.plan.compressors[i] != 0) vt::chd_detail::codec_from_tag(f.plan.compressors[i], codecs[i]);
  }
  vt::chd_detail::HunkDecoder decoder;
  std::vector<std::uint8_t> image(kDiskBytes);
  double codec_best = 1e9;
  double full_best = 1e9;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    for (std::size_t i = 0; i < f.plan.hunks.size(); ++i) {
      const auto type = static_cast<unsigned>(f.plan.hunks[i].type);
      if (type > 3) continue;
      if (!decoder.decode(codecs[type], f.layout.bytes.data() + f.layout.block_offset[i], f.layout.block_length[i],
                          image.data() + i * kHunkBytes, kHunkBytes)) {
        state.SkipWithError("codec failed");
        return;
      }
    }
    const double t1 = thread_seconds();
    if (vt::chd_read_image(chd.get(), image, 1, nullptr) != vt::ChdError::None) {
      state.SkipWithError("chd_read_image failed");
      return;
    }
    const double t2 = thread_seconds();
    codec_best = std::min(codec_best, t1 - t0);
    full_best = std::min(full_best, t2 - t1);
    state.SetIterationTime(t2 - t1);
  }
  state.counters["codec_ms"] = benchmark::Counter(codec_best * 1e3);
  state.counters["decode_ms"] = benchmark::Counter(full_best * 1e3);
  state.counters["outside_codec_pct"] = benchmark::Counter(100.0 * (full_best - codec_best) / full_best);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDiskBytes));
}
BENCHMARK(BM_ChdTimeOutsideCodecs)->Unit(benchmark::kMillisecond)->UseManualTime();

double process_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Speed-up of n threads over one, divided by n, measured side by side (goal: at least 0.7); it
// needs n idle cores. work_ratio is the CPU time of all n threads over that of one thread, which
// a busy machine does not distort: at most 1 / 0.7 = 1.43 lets n idle cores reach the goal.
void BM_ChdParallelEfficiency(benchmark::State& state) {
  vt::ChdHandle chd = open_fixture(state);
  if (!chd) return;
  const auto threads = static_cast<unsigned>(state.range(0));
  std::vector<std::uint8_t> image;
  vt::chd_read_image(chd.get(), image, 1, nullptr);
  double one = 0;
  double many = 0;
  double one_cpu = 0;
  double many_cpu = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = process_seconds();
    vt::chd_read_image(chd.get(), image, 1, nullptr);
    const auto t1 = Clock::now();
    const double c1 = process_seconds();
    vt::chd_read_image(chd.get(), image, threads, nullptr);
    const auto t2 = Clock::now();
    const double c2 = process_seconds();
    one += std::chrono::duration<double>(t1 - t0).count();
    many += std::chrono::duration<double>(t2 - t1).count();
    one_cpu += c1 - c0;
    many_cpu += c2 - c1;
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["efficiency"] = benchmark::Counter(one / many / threads);
  state.counters["work_ratio"] = benchmark::Counter(many_cpu / one_cpu);
}
BENCHMARK(BM_ChdParallelEfficiency)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Sha1(benchmark::State& state) {
  const std::vector<std::uint8_t>& disk = fixture().disk;
  for (auto _ : state) benchmark::DoNotOptimize(vt::sha1_hex(disk));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * disk.size()));
}
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
