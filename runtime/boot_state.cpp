// Developer-mode boot state: a register file and both RAM images, starting inside the game.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "runtime/regular_file.h"
#include "runtime/runtime.h"

namespace vt {

namespace {

// Ends a developer-mode run whose boot state cannot be used: one line on standard error.
[[noreturn]] void fail(const char* format, const std::string& a, const std::string& b = {}) {
  std::fprintf(stderr, format, a.c_str(), b.c_str());
  std::exit(2);
}

// Parses an unsigned 64-bit hexadecimal number with an optional 0x prefix.
bool parse_hex(const std::string& text, u64& value) {
  std::size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
  if (i == text.size()) return false;
  value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    u64 digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<u64>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<u64>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<u64>(c - 'A' + 10);
    } else {
      return false;
    }
    if (value >> 60 != 0) return false;  // a further digit would not fit 64 bits
    value = value << 4 | digit;
  }
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The register file's name/value pairs; a later pair replaces an earlier one of the same name.
class RegisterFile {
 public:
  RegisterFile(std::string path, const std::string& text) : path_(std::move(path)) {
    std::string name;
    bool have_name = false;
    std::size_t i = 0;
    while (i < text.size()) {
      if (is_space(text[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && !is_space(text[i])) ++i;
      std::string token = text.substr(start, i - start);
      if (have_name) {
        pairs_[name] = std::move(token);
      } else {
        name = std::move(token);
      }
      have_name = !have_name;
    }
  }

  // The value of a required name.
  u64 get(const std::string& name) const {
    const auto it = pairs_.find(name);
    if (it == pairs_.end()) fail("%s: %s is missing\n", path_, name);
    u64 value;
    if (!parse_hex(it->second, value)) fail("%s: %s is not a 64-bit hexadecimal number\n", path_, name);
    return value;
  }

 private:
  std::string path_;
  std::map<std::string, std::string> pairs_;
};

// A register file is a few kilobytes; one larger than this is no register file.
constexpr u64 kMaxRegisterFileBytes = u64{1} << 20;

// The files are read as the other game files are: only regular files, no larger than they can
// be, so that a FIFO or a device never blocks or fills the memory.
std::string read_register_text(const std::string& dir) {
  const std::vector<u8> bytes = read_file_or_die(dir + "/entry_regs.txt", kMaxRegisterFileBytes);
  return std::string(bytes.begin(), bytes.end());
}

// A RAM image of exactly `size` bytes; the guest's memory paths rely on it.
std::vector<u8> read_ram_image(const std::string& path, std::size_t size) {
  std::vector<u8> image;
  const ReadStatus status = read_regular_file(path, size, image);
  if (status == ReadStatus::Ok && image.size() == size) return image;
  if (status != ReadStatus::Ok && status != ReadStatus::TooLarge) exit_refusing_file(path, status, size);
  u64 found = image.size();
  if (status == ReadStatus::TooLarge) check_regular_file(path, ~u64{0}, found);  // only for the message
  std::fprintf(stderr, "%s: %llu bytes, expected %zu\n", path.c_str(), static_cast<unsigned long long>(found), size);
  std::exit(2);
}

}  // namespace

u32 load_boot_state(Context& ctx, const std::string& dir) {
  // Everything is read and checked before the Context changes.
  const RegisterFile regs(dir + "/entry_regs.txt", read_register_text(dir));
  u64 gpr[32];
  for (int i = 0; i < 32; ++i) gpr[i] = regs.get(kGpr[i]);
  // Register 0 reads as 0 in all guest code, so a file that says otherwise is not a valid state.
  if (gpr[0] != 0) fail("%s/entry_regs.txt: zero is not 0\n", dir);
  const u64 hi = regs.get("hi");
  const u64 lo = regs.get("lo");
  u64 fpr[32];
  for (int i = 0; i < 32; ++i) fpr[i] = regs.get("fpr" + std::to_string(i));
  const u64 fcr31 = regs.get("ccr31");
  const u64 status = regs.get("sr");
  const u64 cause = regs.get("cause");
  const u64 epc = regs.get("epc");
  const u64 compare = regs.get("compare");
  const u64 count = regs.get("count");
  const u64 pc = regs.get("pc");
  std::vector<u8> sram = read_ram_image(dir + "/entry_sram.bin", kSramSize);
  std::vector<u8> dram = read_ram_image(dir + "/entry_dram.bin", kDramSize);

  for (int i = 0; i < 32; ++i) ctx.gpr[i] = gpr[i];
  ctx.hi = hi;
  ctx.lo = lo;
  for (int i = 0; i < 32; ++i) ctx.fpr[i] = fpr[i];
  ctx.fcr31 = static_cast<u32>(fcr31);
  ctx.cop0[12] = status;
  ctx.cop0[13] = cause & ~u64{0xff00};  // pending interrupts are not restored
  ctx.cop0[14] = epc;
  ctx.cop0[11] = compare;
  // Count goes on from the saved value.
  ctx.count_base = static_cast<u32>(count);
  ctx.last_count = static_cast<u32>(count);
  ctx.sram = std::move(sram);
  ctx.dram = std::move(dram);
  return static_cast<u32>(pc);
}

}  // namespace vt
