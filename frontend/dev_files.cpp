#include "frontend/dev_files.h"

#include "frontend/safe_file.h"

namespace vt {

namespace {

// True when the file opens (without blocking on a FIFO), whatever it turns out to be.
bool opens(const std::string& path) {
  u64 size = 0;
  const ReadStatus status = check_regular_file(path, ~u64{0}, size);
  return status != ReadStatus::CannotOpen && status != ReadStatus::Unopenable;
}

}  // namespace

std::vector<std::vector<u8>> read_sound_roms_or_die(const std::string& folder) {
  std::vector<std::vector<u8>> roms;
  roms.reserve(kSoundRoms.size());
  for (const Expected& e : kSoundRoms) {
    roms.push_back(read_file_or_die(join_path(folder, std::string(e.name)), kMaxRomBytes));
  }
  return roms;
}

std::string sound_rom_folder(const std::string& sound_roms, const std::string& rom_path) {
  if (!sound_roms.empty()) return sound_roms;
  const std::size_t slash = rom_path.rfind('/');
  return slash == std::string::npos ? "." : rom_path.substr(0, slash);
}

GameFiles load_developer_files(const std::string& disk_path, const std::string& rom_path,
                               const std::string& sound_roms) {
  GameFiles files;
  files.disk_image = read_file_or_die(disk_path, kMaxDiskBytes);
  files.boot_rom = read_file_or_die(rom_path, kMaxRomBytes);
  const std::string folder = sound_rom_folder(sound_roms, rom_path);
  // The first sound ROM decides whether the run has sound at all.
  if (opens(join_path(folder, std::string(kSoundRoms[0].name)))) files.sound_roms = read_sound_roms_or_die(folder);
  return files;
}

}  // namespace vt
