// A board for tests that records every access of the guest: reads answer the values queued for
// their address, else `read_value`; the interrupt lines and the next event are what the test sets.
#pragma once

#include <deque>
#include <iosfwd>
#include <map>
#include <vector>

#include "runtime/context.h"
#include "runtime/ram_map.h"

namespace vt::test {

// One access of the guest to the board.
struct Access {
  char kind;  // 'r' or 'w'
  u32 address;  // physical, as the board sees it
  int size;
  u64 value;  // written, or answered
  u64 cycles;  // the guest clock the board saw
  bool operator==(const Access&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Access& access);

// `next` is what next_event reports: 0 makes every service check fire; with `every` set, each
// update moves it that many cycles past the update.
class RecordingBoard : public IoHandler {
 public:
  RecordingBoard() = default;
  explicit RecordingBoard(u64 answer) : read_value(answer) {}

  std::vector<Access> log;
  std::map<u32, std::deque<u64>> replies;
  u64 read_value = 0;
  u32 lines = 0;
  u64 next = ~u64{0};
  u64 every = 0;
  int updates = 0;

  void reply(u32 address, u64 value) { replies[kseg_physical(address)].push_back(value); }

  u64 read(Context& ctx, u32 address, int size) override;
  void write(Context& ctx, u32 address, int size, u64 value) override;
  u32 interrupt_lines(Context&) override { return lines; }
  u64 next_event(Context&) override { return next; }
  void update(Context& ctx) override {
    updates += 1;
    if (every != 0) next = ctx.cycles + every;
  }
  // `lines` changes only where a test changes it: never inside a polling loop's turns.
  u64 lines_steady_until(Context&, u64) override { return ~u64{0}; }
};

}  // namespace vt::test
