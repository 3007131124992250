// Whole-file reads for the developer-mode files.
#include <cstdio>
#include <cstdlib>

#include "runtime/runtime.h"

namespace vt {

std::vector<u8> read_file_or_die(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<u8> bytes;
  u8 chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());  // a folder, or an unreadable file
    std::exit(2);
  }
  return bytes;
}

}  // namespace vt
