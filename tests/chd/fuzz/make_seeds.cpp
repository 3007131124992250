// Writes seed images for the CHD fuzz target that the sample files lack: Zstandard, FLAC and
// stored hunks and copies from the test writer, small enough for quick mutation.
#include <fstream>
#include <string>

#include "tests/chd/support/chd_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const std::vector<std::uint8_t> disk = vt::test::mixed_disk(64 * 1024 + 700, 1024, 5);
  write("writer_zstd.chd", vt::test::write_chd(vt::test::plan_image(disk, 1024, {vt::test::kTagZstd, 0, 0, 0})).bytes);
  write("writer_mixed.chd",
        vt::test::write_chd(vt::test::plan_image(disk, 1024, {vt::test::kTagZstd, vt::test::kTagZlib, vt::test::kTagFlac, vt::test::kTagLzma}))
            .bytes);
  return 0;
}
