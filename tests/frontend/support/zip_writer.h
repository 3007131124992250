// A writer of ZIP archives for tests and test tools: the members are staged as files in a fresh
// temporary folder and packed with the zip tool, each under its name, so that the archives are
// those a user would make. Throws std::runtime_error when the archive cannot be written.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/context.h"

namespace vt::test {

// Packs `members` (name -> contents) into a new archive at `archive` (replaced when it exists);
// `stored` keeps their bytes as they are (no compression).
inline void write_zip(const std::string& archive, const std::vector<std::pair<std::string, std::vector<u8>>>& members,
                      bool stored = false) {
  namespace fs = std::filesystem;
  std::string staging = (fs::temp_directory_path() / "vt_zip_XXXXXX").string();
  if (::mkdtemp(staging.data()) == nullptr) throw std::runtime_error("no staging folder for " + archive);
  const fs::path absolute = fs::absolute(archive);
  fs::create_directories(absolute.parent_path());
  fs::remove(absolute);
  std::string command = "cd '" + staging + "' && zip -q -X " + (stored ? "-0 '" : "'") + absolute.string() + "'";
  bool written = true;
  for (const auto& [name, bytes] : members) {
    const fs::path path = fs::path(staging) / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    written = written && out.good();
    command += " '" + name + "'";
  }
  const int status = written ? std::system(command.c_str()) : -1;
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (status != 0) throw std::runtime_error("could not write " + archive + " (" + command + ")");
}

}  // namespace vt::test
