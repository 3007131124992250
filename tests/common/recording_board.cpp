/*
 * Answers guest reads from the values queued for an address, or from one fixed value, and logs
 * reads and writes in order with the guest clock, so that a test can compare the whole sequence.
 */
#include "tests/common/recording_board.h"

#include <cstdio>
#include <ostream>

namespace vt::test {

std::ostream& operator<<(std::ostream& out, const Access& a) {
  char text[96];
  std::snprintf(text, sizeof text, "{%c %08x size %d value %llx at cycle %llu}", a.kind, a.address, a.size,
                static_cast<unsigned long long>(a.value), static_cast<unsigned long long>(a.cycles));
  return out << text;
}

u64 RecordingBoard::read(Context& ctx, u32 address, int size) {
  u64 value = read_value;
  auto queued = replies.find(address);
  if (queued != replies.end() && !queued->second.empty()) {
    value = queued->second.front();
    queued->second.pop_front();
  }
  // A shift by 64 bits is undefined, so an 8-byte read skips the mask. A 2-byte read of 0x12345
  // answers and logs 0x2345.
  if (size < 8) value &= (u64{1} << (8 * size)) - 1;
  log.push_back({'r', address, size, value, ctx.cycles});
  return value;
}

void RecordingBoard::write(Context& ctx, u32 address, int size, u64 value) {
  log.push_back({'w', address, size, value, ctx.cycles});
}

}  // namespace vt::test
