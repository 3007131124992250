#include "frontend/dev_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/printable.h"
#include "frontend/safe_file.h"

namespace vt {

namespace {

// True when the file opens (without blocking on a FIFO), whatever it turns out to be.
bool opens(const std::string& path) {
  u64 size = 0;
  const ReadStatus status = check_regular_file(path, ~u64{0}, size);
  return status != ReadStatus::CannotOpen && status != ReadStatus::Unopenable;
}

// What a file is when it starts with a container's signature, or null for raw data.
const char* container_kind(const std::vector<u8>& bytes) {
  const auto starts = [&bytes](const char* signature, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
  };
  if (starts("MComprHD", 8)) return "a CHD image";
  if (starts("PK\x03\x04", 4) || starts("PK\x05\x06", 4)) return "a ZIP archive";
  return nullptr;
}

// Developer mode takes raw data only: a CHD or a ZIP would run as garbage until a guest fault.
void refuse_container(const std::string& path, const std::vector<u8>& bytes, const char* option, const char* takes) {
  const char* kind = container_kind(bytes);
  if (kind == nullptr) return;
  print_line(path + " is " + kind + ": developer mode takes " + takes + " (" + option +
             ") as a plain file (normal mode reads vorth.zip and vorth.chd: --data <folder>)");
  std::exit(2);
}

}  // namespace

std::vector<std::vector<u8>> read_sound_roms_or_die(const std::string& folder) {
  std::vector<std::vector<u8>> roms;
  roms.reserve(kSoundRoms.size());
  for (const Expected& e : kSoundRoms) {
    const std::string path = join_path(folder, std::string(e.name));
    roms.push_back(read_file_or_die(path, kMaxRomBytes));
    // Developer mode runs what it is given: a size the sound board cannot use is only named.
    const std::string refusal = rom_size_refusal(RomSlot::Sound, path, roms.back().size());
    if (!refusal.empty()) print_line(refusal + ": taken as it is");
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
  refuse_container(disk_path, files.disk_image, "--disk", "the disk image");
  files.boot_rom = read_file_or_die(rom_path, kMaxRomBytes);
  refuse_container(rom_path, files.boot_rom, "--rom", "the boot ROM");
  const std::string folder = sound_rom_folder(sound_roms, rom_path);
  if (!sound_roms.empty()) {
    // A folder named on the command line that is not there would leave the run silent unsaid.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(sound_roms, ec);
    if (!std::filesystem::is_directory(status)) {
      print_line("the sound ROM folder " + sound_roms + " " +
                 (std::filesystem::exists(status) ? "is not a folder" : "does not exist") + ": no sound");
      return files;
    }
  }
  // The first sound ROM decides whether the run has sound at all.
  if (opens(join_path(folder, std::string(kSoundRoms[0].name)))) files.sound_roms = read_sound_roms_or_die(folder);
  return files;
}

}  // namespace vt
