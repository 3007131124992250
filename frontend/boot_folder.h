// Developer mode's boot-state folder: entry_regs.txt (the registers as name/value pairs),
// entry_sram.bin and entry_dram.bin (the two RAM images), read as the other developer-mode files
// are and handed to the runtime as bytes. A folder that cannot be used ends the process with exit
// code 2 after one line on standard error.
#pragma once

#include <string>

#include "runtime/context.h"

namespace vt {

// Fills the Context from the boot state in `dir` and returns the guest's entry address. Every
// file is read and checked before the Context changes. The line for a `dir` that is there but no
// folder says that --boot takes one, for a file that cannot be opened it is "cannot open <path>",
// for one that is no regular file or too large "<path> cannot be used: <reason>.", and for a
// file of a malformed boot state "<path>: <what is wrong>" (a missing or malformed register, a pc
// that the function tables hold no translation for, a RAM image of the wrong size).
u32 load_boot_state(Context& ctx, const std::string& dir);

}  // namespace vt
