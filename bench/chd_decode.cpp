// Decodes a CHD disk image to standard output and prints the time taken on standard error, for
// comparing this reader with others. Usage: chd_decode FILE [THREADS]  (THREADS 0: one per core)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chd/chd.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [THREADS]\n", argv[0]);
    return 2;
  }
  const unsigned threads = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
  const auto start = std::chrono::steady_clock::now();
  vt::ChdFile* opened = nullptr;
  if (const vt::ChdError e = vt::chd_open(argv[1], &opened); e != vt::ChdError::None) {
    std::fprintf(stderr, "%s: %s\n", argv[1], vt::chd_error_string(e));
    return 1;
  }
  vt::ChdHandle chd(opened);
  std::vector<std::uint8_t> image;
  std::uint32_t failed = 0;
  if (const vt::ChdError e = vt::chd_read_image(chd.get(), image, threads, &failed); e != vt::ChdError::None) {
    std::fprintf(stderr, "%s: hunk %u: %s\n", argv[1], failed, vt::chd_error_string(e));
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the output\n", argv[0]);
    return 1;
  }
  std::fprintf(stderr, "%s: %zu bytes decoded in %.3f ms (%.1f MiB/s, %u thread%s)\n", argv[1], image.size(),
               seconds * 1e3, static_cast<double>(image.size()) / (1 << 20) / seconds, threads,
               threads == 1 ? "" : "s");
  return 0;
}
