// A board for the runtime tests that records every access and answers with fixed values.
#pragma once

#include <string>
#include <vector>

#include "runtime/context.h"

namespace guest {

struct Access {
  char kind;  // 'r' or 'w'
  vt::u32 address;
  int size;
  vt::u64 value;  // written value, or the value answered
  vt::u64 cycles;  // guest time the board saw

  bool operator==(const Access&) const = default;
};

class RecordingBoard : public vt::IoHandler {
 public:
  std::vector<Access> log;
  vt::u64 read_value = 0x1122334455667788;
  vt::u32 lines = 0;
  vt::u64 next = ~vt::u64{0};
  int updates = 0;

  vt::u64 read(vt::Context& ctx, vt::u32 address, int size) override {
    const vt::u64 value = size == 8 ? read_value : read_value & ((vt::u64{1} << (8 * size)) - 1);
    log.push_back({'r', address, size, value, ctx.cycles});
    return value;
  }
  void write(vt::Context& ctx, vt::u32 address, int size, vt::u64 value) override {
    log.push_back({'w', address, size, value, ctx.cycles});
  }
  vt::u32 interrupt_lines(vt::Context&) override { return lines; }
  vt::u64 next_event(vt::Context&) override { return next; }
  void update(vt::Context&) override { updates += 1; }
};

}  // namespace guest
