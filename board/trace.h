// The board's one trace sink: a line for each traced event of a kind that is turned on.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "runtime/context.h"

namespace vt {

// kVideoControl is the board's trace_vram, which the front end turns on when VT_TRACE_VRAM is set.
struct BoardTrace {
  enum Kind : u32 {
    kUnsupported = 0x1,   // a disk command the drive does not know
    kDiskCommand = 0x2,   // every disk command with its task file
    kVideoControl = 0x4,  // every write of the video control register
  };

  u32 kinds = kUnsupported;
  std::FILE* out = stderr;  // not owned

  bool on(Kind kind) const { return (kinds & kind) != 0 && out != nullptr; }

  // Writes one line of `kind` when that kind is on; `format` holds the line without its end.
  [[gnu::format(printf, 3, 4)]] void line(Kind kind, const char* format, ...) const {
    if (!on(kind)) return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
  }
};

}  // namespace vt
