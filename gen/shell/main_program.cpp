// The main program's entries and the order of its parts.
#include "gen/shell/main_program.h"

namespace vt::gen {

using shell::MainProgram;

kit::Exit MainProgram::run() {
  const u32 entry = pc();
  u32 part = entry;
  for (;;) {
    switch (part) {
      case kHead:
        part = head();
        break;
      case kAttract:
        part = attract();
        // The entry at the attract-cycle head holds only the attract cycle.
        if (part == kTitle && entry == kAttract) return tail(func_8802af78);
        break;
      case kTitle:
        part = title();
        if (part == kAttract) {
          // The title loop's own entry falls back through the attract-cycle entry; the whole
          // routine jumps back inside itself.
          if (entry == kTitle) return tail(func_8802ad28);
          check(back_edge_);
        }
        break;
      case kSelection:
        part = selection();
        break;
      default:
        return in_turn();
    }
  }
}

VT_ENTRY(8802aa24, MainProgram)
VT_ENTRY(8802ad28, MainProgram)
VT_ENTRY(8802af78, MainProgram)

// Placeholder until the head is written.
u32 MainProgram::head() { return kAttract; }

}  // namespace vt::gen
