// Writes the synthetic game set as the files a user gives the program, for its window tests:
//   <folder>/dev/   vt-l15d.u98, disk.img and the eight sound ROMs: developer mode's loose files
//   <folder>/data/  vorth.zip (the nine ROMs) and vorth.chd (the disk): normal mode's game folder
//   <folder>/attract-N.ppm  every picture the window shows in the attract cycle
//   <folder>/title-N.ppm    every picture it shows on the title screen after a coin
//   <folder>/start-up-writes  the sectors the game has written before the attract cycle, one a line
// The pictures come from a headless run of the same files, the displayed page converted as the
// front-end presents it. `--help` prints the usage; any other argument that starts with "-" is
// refused (exit code 2), so no option is ever taken for the folder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/game_digests.h"
#include "frontend/sha1.h"
#include "tests/chd/support/chd_writer.h"
#include "tests/frontend/support/zip_writer.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
namespace fs = std::filesystem;

// The run that the pictures are taken from: the attract cycle's pictures from its first full
// pass of the stream on (past the boot's unpacking of the program image and the start-up's
// writes, with room for a longer image), a coin, and the title screen's pictures once its opening
// effect is over.
constexpr u64 kAttractFrom = 150;
constexpr u64 kCoinFrame = 400;
constexpr u64 kTitleFrom = kCoinFrame + 100;
constexpr u64 kTitleTo = kTitleFrom + 600;
// The disk image's hunk size in the CHD file.
constexpr u32 kHunkBytes = 4096;

void write_file(const fs::path& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw std::runtime_error("cannot write " + path.string());
}

// A picture as a binary PPM file.
void write_ppm(const fs::path& path, const std::vector<u8>& rgb) {
  const std::string header = "P6\n" + std::to_string(kScreenWidth) + " " + std::to_string(kScreenHeight) + "\n255\n";
  std::vector<u8> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), rgb.begin(), rgb.end());
  write_file(path, bytes);
}

void write_game_files(const fs::path& folder, const GameFiles& files) {
  const fs::path dev = folder / "dev";
  const fs::path data = folder / "data";
  fs::create_directories(dev);
  fs::create_directories(data);
  std::vector<std::pair<std::string, std::vector<u8>>> roms = {{std::string(kBootRom.name), files.boot_rom}};
  for (std::size_t i = 0; i < files.sound_roms.size(); ++i) roms.emplace_back(kSoundRoms[i].name, files.sound_roms[i]);
  for (const auto& [name, bytes] : roms) write_file(dev / name, bytes);
  write_file(dev / "disk.img", files.disk_image);
  test::write_zip((data / "vorth.zip").string(), roms);
  test::ChdPlan plan = test::plan_image(files.disk_image, kHunkBytes);
  plan.raw_sha1 = test::digest_bytes(sha1_hex(files.disk_image));
  write_file(data / "vorth.chd", test::write_chd(plan).bytes);
}

// Runs the files headless and writes the distinct pictures of the attract cycle and the title, and
// the sectors written at start-up.
void write_headless_run(const fs::path& folder, GameFiles files) {
  synthetic::WholeRun run(std::move(files));
  run.keys = synthetic::presses({{kCoinFrame, synthetic::kCoinKey}});
  std::set<std::vector<u8>> attract;
  std::set<std::vector<u8>> title;
  std::vector<u32> start_up_writes;
  run.on_frame = [&](synthetic::WholeRun& r, u64 frame) {
    if (frame == kAttractFrom) start_up_writes = r.board->ide.written_lbas;
    if (frame >= kAttractFrom && frame < kCoinFrame) attract.insert(r.board->framebuffer_rgb(r.ctx));
    if (frame >= kTitleFrom) title.insert(r.board->framebuffer_rgb(r.ctx));
    return true;
  };
  const synthetic::WholeRun::End end = run.run(kTitleTo);
  if (end.fault || end.frames != kTitleTo) throw std::runtime_error("the headless run did not reach the title");
  if (start_up_writes.empty()) throw std::runtime_error("the headless run wrote nothing at start-up");
  // A screenshot must tell the two screens apart.
  for (const std::vector<u8>& rgb : attract) {
    if (title.contains(rgb)) throw std::runtime_error("the title screen shows a picture of the attract cycle");
  }
  std::string lines;
  for (const u32 lba : start_up_writes) lines += std::to_string(lba) + "\n";
  write_file(folder / "start-up-writes", std::vector<u8>(lines.begin(), lines.end()));
  u32 n = 0;
  for (const std::vector<u8>& rgb : attract) write_ppm(folder / ("attract-" + std::to_string(n++) + ".ppm"), rgb);
  n = 0;
  for (const std::vector<u8>& rgb : title) write_ppm(folder / ("title-" + std::to_string(n++) + ".ppm"), rgb);
}

}  // namespace

int main(int argc, char** argv) {
  const auto usage = [argv](std::FILE* out) {
    std::fprintf(out, "usage: %s <folder>\nWrites the synthetic game set, as files, and the pictures of its run into <folder>.\n",
                 argv[0]);
  };
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  // An option is never taken for the folder (a folder whose name starts with "-" is given as ./-name).
  if (argc == 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "unknown option '%s'\n", argv[1]);
    usage(stderr);
    return 2;
  }
  if (argc != 2) {
    usage(stderr);
    return 2;
  }
  try {
    const fs::path folder = argv[1];
    GameFiles files = synthetic::game_files();
    write_game_files(folder, files);
    write_headless_run(folder, std::move(files));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
