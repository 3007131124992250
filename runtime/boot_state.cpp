// Developer-mode boot state: a register set and both RAM images, starting inside the game.
#include "runtime/boot_state.h"

#include <map>
#include <utility>

namespace vt {

namespace {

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

// The register text's name/value pairs; a later pair replaces an earlier one of the same name.
class RegisterPairs {
 public:
  explicit RegisterPairs(std::string_view text) {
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
      std::string token(text.substr(start, i - start));
      if (have_name) {
        pairs_[name] = std::move(token);
      } else {
        name = std::move(token);
      }
      have_name = !have_name;
    }
  }

  // Reads a required name into `value`; after the first failure every further read does nothing,
  // so `problem` keeps the first one.
  void get(const std::string& name, u64& value, std::optional<BootProblem>& problem) const {
    if (problem) return;
    const auto it = pairs_.find(name);
    if (it == pairs_.end()) {
      problem = BootProblem{BootPart::Registers, name + " is missing"};
    } else if (!parse_hex(it->second, value)) {
      problem = BootProblem{BootPart::Registers, name + " is not a 64-bit hexadecimal number"};
    }
  }

 private:
  std::map<std::string, std::string> pairs_;
};

}  // namespace

ParsedBootRegisters parse_boot_registers(std::string_view text) {
  const RegisterPairs pairs(text);
  ParsedBootRegisters parsed;
  BootRegisters& r = parsed.regs;
  std::optional<BootProblem>& problem = parsed.problem;
  for (int i = 0; i < 32; ++i) pairs.get(kGpr[i], r.gpr[i], problem);
  // Register 0 reads as 0 in all guest code, so a state that says otherwise is not a valid one.
  if (!problem && r.gpr[0] != 0) problem = BootProblem{BootPart::Registers, "zero is not 0"};
  pairs.get("hi", r.hi, problem);
  pairs.get("lo", r.lo, problem);
  for (int i = 0; i < 32; ++i) pairs.get("fpr" + std::to_string(i), r.fpr[i], problem);
  pairs.get("ccr31", r.fcr31, problem);
  pairs.get("sr", r.status, problem);
  pairs.get("cause", r.cause, problem);
  pairs.get("epc", r.epc, problem);
  pairs.get("compare", r.compare, problem);
  pairs.get("count", r.count, problem);
  pairs.get("pc", r.pc, problem);
  return parsed;
}

std::size_t ram_image_size(BootPart part) { return part == BootPart::Sram ? kSramSize : kDramSize; }

std::string ram_image_size_reason(BootPart part, u64 found) {
  return std::to_string(found) + " bytes, expected " + std::to_string(ram_image_size(part));
}

BootStart apply_boot_state(Context& ctx, const BootRegisters& regs, std::span<const u8> sram,
                           std::span<const u8> dram) {
  // Everything is checked before the Context changes.
  for (const auto& [part, image] : {std::pair{BootPart::Sram, sram}, std::pair{BootPart::Dram, dram}}) {
    if (image.size() != ram_image_size(part)) return {0, BootProblem{part, ram_image_size_reason(part, image.size())}};
  }
  for (int i = 0; i < 32; ++i) ctx.gpr[i] = regs.gpr[i];
  ctx.hi = regs.hi;
  ctx.lo = regs.lo;
  for (int i = 0; i < 32; ++i) ctx.fpr[i] = regs.fpr[i];
  ctx.fcr31 = static_cast<u32>(regs.fcr31);
  ctx.cop0[12] = regs.status;
  ctx.cop0[13] = regs.cause & ~u64{0xff00};  // pending interrupts are not restored
  ctx.cop0[14] = regs.epc;
  ctx.cop0[11] = regs.compare;
  // Count goes on from the saved value.
  ctx.count_base = static_cast<u32>(regs.count);
  ctx.last_count = static_cast<u32>(regs.count);
  ctx.sram.assign(sram.begin(), sram.end());
  ctx.dram.assign(dram.begin(), dram.end());
  return {static_cast<u32>(regs.pc), std::nullopt};
}

}  // namespace vt
