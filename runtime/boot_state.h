// A developer's boot state: the register set and both RAM images of a moment inside the game,
// from which a run starts without the boot ROM. The runtime takes it as bytes (the front-end
// reads them from a boot-state folder) and answers a malformed one with the problem, naming the
// part at fault, instead of starting; the Context changes only when every part is good.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/context.h"

namespace vt {

// The parts of a boot state.
enum class BootPart { Registers, Sram, Dram };

// Why a boot state cannot be used: the part at fault, and the reason as it reads after the part's
// name ("s4 is missing", "524287 bytes, expected 524288").
struct BootProblem {
  BootPart part;
  std::string reason;
};

// The register set of a boot state, as its text gives it.
struct BootRegisters {
  u64 gpr[32] = {};
  u64 hi = 0;
  u64 lo = 0;
  u64 fpr[32] = {};
  u64 fcr31 = 0;  // "ccr31"; the low 32 bits are taken
  u64 status = 0;
  u64 cause = 0;
  u64 epc = 0;
  u64 compare = 0;
  u64 count = 0;
  u64 pc = 0;
};

struct ParsedBootRegisters {
  BootRegisters regs;
  std::optional<BootProblem> problem;  // set when `regs` is no register set
};

// Parses the register text: whitespace-separated pairs of a name and a 64-bit hexadecimal value
// (an optional 0x prefix). A later pair replaces an earlier one of the same name, names that are
// not needed are ignored and a final name without a value is dropped. The problem is the first
// name, in the order of BootRegisters, that is missing ("<name> is missing") or whose value is
// no such number ("<name> is not a 64-bit hexadecimal number"), or a zero register that is not 0
// ("zero is not 0").
ParsedBootRegisters parse_boot_registers(std::string_view text);

// The size in bytes that the image of a RAM part (Sram or Dram) must have: the guest's memory
// paths rely on it.
std::size_t ram_image_size(BootPart part);

// The reason given for a RAM image of `found` bytes that is not of its part's size.
std::string ram_image_size_reason(BootPart part, u64 found);

struct BootStart {
  u32 entry = 0;                       // the guest address the run starts at
  std::optional<BootProblem> problem;  // set when nothing changed
};

// Puts the register set and both RAM images into the Context and gives the entry address (the
// low 32 bits of pc). Cause keeps no pending-interrupt bits, and Count goes on from the saved
// value at the Context's present cycles; everything else of the Context stays. A RAM image of the
// wrong size is the problem, and the Context is left as it was.
BootStart apply_boot_state(Context& ctx, const BootRegisters& regs, std::span<const u8> sram,
                           std::span<const u8> dram);

}  // namespace vt
