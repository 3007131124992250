#include "frontend/boot_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/printable.h"
#include "frontend/regular_file.h"
#include "runtime/boot_state.h"
#include "runtime/runtime.h"

namespace vt {

namespace {

// A register file is a few kilobytes; one larger than this is no register file.
constexpr u64 kMaxRegisterFileBytes = u64{1} << 20;

// The file of a part in the folder.
std::string part_path(const std::string& dir, BootPart part) {
  switch (part) {
    case BootPart::Sram: return dir + "/entry_sram.bin";
    case BootPart::Dram: return dir + "/entry_dram.bin";
    case BootPart::Registers: break;
  }
  return dir + "/entry_regs.txt";
}

// Ends a developer-mode run whose boot state cannot be used: one line on standard error.
[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
  print_line(path + ": " + reason);
  std::exit(2);
}

// A RAM image of exactly the part's size. The files are read as the other game files are: only
// regular files, no larger than they can be, so that a FIFO or a device never blocks or fills
// the memory.
std::vector<u8> read_ram_image(const std::string& dir, BootPart part) {
  const std::string path = part_path(dir, part);
  const std::size_t size = ram_image_size(part);
  std::vector<u8> image;
  const ReadStatus status = read_regular_file(path, size, image);
  if (status == ReadStatus::Ok && image.size() == size) return image;
  if (status != ReadStatus::Ok && status != ReadStatus::TooLarge) exit_refusing_file(path, status, size);
  u64 found = image.size();
  if (status == ReadStatus::TooLarge) check_regular_file(path, ~u64{0}, found);  // only for the message
  refuse(path, ram_image_size_reason(part, found));
}

}  // namespace

u32 load_boot_state(Context& ctx, const std::string& dir) {
  // A file given for the folder (the register file itself, say) would read as a folder without
  // its files.
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
    print_line("--boot takes a boot-state folder or the word rom: " + dir + " is not a folder");
    std::exit(2);
  }
  // Each part is checked as soon as it is read: of several faults, the first in the order
  // registers, SRAM, DRAM is the one reported.
  const std::string registers = part_path(dir, BootPart::Registers);
  const std::vector<u8> text = read_file_or_die(registers, kMaxRegisterFileBytes);
  const ParsedBootRegisters parsed =
      parse_boot_registers(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (parsed.problem) refuse(part_path(dir, parsed.problem->part), parsed.problem->reason);
  // The run starts by calling the entry's translation: without one it could not start at all.
  const u32 entry = static_cast<u32>(parsed.regs.pc);
  if (lookup_function(entry) == nullptr) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "pc %08x is no translated entry", entry);
    refuse(registers, reason);
  }
  const std::vector<u8> sram = read_ram_image(dir, BootPart::Sram);
  const std::vector<u8> dram = read_ram_image(dir, BootPart::Dram);
  const BootStart start = apply_boot_state(ctx, parsed.regs, sram, dram);
  if (start.problem) refuse(part_path(dir, start.problem->part), start.problem->reason);
  return start.entry;
}

}  // namespace vt
