// A board with its Context, driven the way translated guest code drives it: register accesses
// at physical addresses, and guest time that only moves forward, with the board's update run
// whenever its next event has come (as the runtime's service does).
#pragma once

#include <utility>
#include <vector>

#include "board/board.h"
#include "board/registers.h"
#include "runtime/context.h"
#include "tests/common/guest_value.h"

namespace vt::test {

// The registers at the physical addresses the board decodes, and the task-file registers by name.
using namespace board_map;
inline constexpr u32 kIdeData = ide_reg(0);
inline constexpr u32 kIdeError = ide_reg(1);
inline constexpr u32 kIdeSectorCount = ide_reg(2);
inline constexpr u32 kIdeSector = ide_reg(3);
inline constexpr u32 kIdeCylinderLow = ide_reg(4);
inline constexpr u32 kIdeCylinderHigh = ide_reg(5);
inline constexpr u32 kIdeDriveHead = ide_reg(6);
inline constexpr u32 kIdeStatusCommand = ide_reg(7);

// A disk image of `sectors` sectors whose word i of sector n is disk_word(n, i).
inline u16 disk_word(u32 sector, u32 i) { return static_cast<u16>(sector * 0x9e37u + i * 0x0101u + 1); }
inline std::vector<u8> make_disk(u32 sectors, std::size_t extra_bytes = 0) {
  std::vector<u8> disk(std::size_t{sectors} * 512 + extra_bytes, 0xee);
  for (u32 n = 0; n < sectors; ++n) {
    for (u32 i = 0; i < 256; ++i) {
      disk[n * 512 + 2 * i] = static_cast<u8>(disk_word(n, i));
      disk[n * 512 + 2 * i + 1] = static_cast<u8>(disk_word(n, i) >> 8);
    }
  }
  return disk;
}

struct BoardRig {
  Context ctx;
  VorthBoard board;

  explicit BoardRig(std::vector<u8> disk = {}, std::vector<u8> rom = {})
      : board(std::move(disk), std::move(rom)) {
    ctx.io = &board;
  }

  // Register reads, which print in hex with the register's name when an assert fails.
  GuestValue<u32> r32(u32 address) { return {static_cast<u32>(board.read(ctx, address, 4)), Origin::memory(address)}; }
  GuestValue<u32> r16(u32 address) { return {static_cast<u32>(board.read(ctx, address, 2)), Origin::memory(address)}; }
  void w32(u32 address, u32 value) { board.write(ctx, address, 4, value); }
  void w16(u32 address, u32 value) { board.write(ctx, address, 2, value); }

  // Moves guest time forward by `n` cycles and lets the board catch up when its event is due.
  void advance(u64 n) {
    ctx.cycles += n;
    if (ctx.cycles >= board.next_event(ctx)) board.update(ctx);
  }
  bool disk_line() { return (board.interrupt_lines(ctx) & kDiskLine) != 0; }
  GuestValue<u32> alt_status() { return {r32(kIdeAltStatus) & 0xff, Origin::named("IDE alternate status")}; }
  GuestValue<u32> status() { return {r32(kIdeStatusCommand) & 0xff, Origin::named("IDE status")}; }
};

}  // namespace vt::test
