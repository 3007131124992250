// libFuzzer target for the CHD reader: any file must open or fail with an error code, every hunk
// must read or fail, and the parallel whole-image decode must agree with reading hunk by hunk.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chd/chd.h"

namespace {

const std::string& scratch_path() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/vt_chd_fuzz_" + std::to_string(::getpid()) + ".chd";
  }();
  return path;
}

// Hunk-by-hunk reads of small images are compared with the parallel decode.
constexpr std::uint32_t kCompareHunks = 4096;
constexpr std::uint64_t kCompareBytes = 4u << 20;
// Larger images: only their first hunks are read.
constexpr std::uint32_t kProbeHunks = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = scratch_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  vt::ChdFile* opened = nullptr;
  const vt::ChdError open_error = vt::chd_open(path, &opened);
  if (open_error != vt::ChdError::None) {
    if (opened != nullptr) std::abort();
    return 0;
  }
  vt::ChdHandle chd(opened);
  const vt::ChdHeader& h = *vt::chd_get_header(chd.get());
  const bool compare = h.total_hunks <= kCompareHunks && h.logical_bytes <= kCompareBytes;

  std::vector<std::uint8_t> sequential;
  std::vector<std::uint8_t> hunk(h.hunk_bytes);
  vt::ChdError first_error = vt::ChdError::None;
  std::uint32_t first_hunk = vt::kChdNoHunk;
  const std::uint32_t hunks = compare ? h.total_hunks : std::min(h.total_hunks, kProbeHunks);
  for (std::uint32_t j = 0; j < hunks; ++j) {
    const vt::ChdError e = vt::chd_read(chd.get(), j, hunk.data());
    if (e != vt::ChdError::None) {
      first_error = e;
      first_hunk = j;
      break;
    }
    if (compare) sequential.insert(sequential.end(), hunk.begin(), hunk.end());
  }
  if (vt::chd_read(chd.get(), h.total_hunks, hunk.data()) != vt::ChdError::HunkOutOfRange) std::abort();
  if (!compare) return 0;

  if (first_error == vt::ChdError::None) sequential.resize(h.logical_bytes);
  std::vector<std::uint8_t> image;
  std::uint32_t failed = 0;
  const vt::ChdError e = vt::chd_read_image(chd.get(), image, 2, &failed);
  if (e != first_error || failed != first_hunk) std::abort();
  if (e == vt::ChdError::None && image != sequential) std::abort();
  return 0;
}
