// A board with its Context, driven the way translated guest code drives it: register accesses
// at physical addresses, and guest time that only moves forward, with the board's update run
// whenever its next event has come (as the runtime's service does).
#pragma once

#include <utility>
#include <vector>

#include "board/board.h"
#include "runtime/context.h"
#include "tests/common/guest_value.h"

namespace vt::test {

// Physical addresses of the registers the tests use.
inline constexpr u32 kInput0Video = 0x10000080;
inline constexpr u32 kInput1SoundReset = 0x10000088;
inline constexpr u32 kSoundControl = 0x10000090;
inline constexpr u32 kSoundData = 0x10000098;
inline constexpr u32 kDipSwitches = 0x100000a0;
inline constexpr u32 kIdeData = 0x10000100;
inline constexpr u32 kIdeError = 0x10000108;
inline constexpr u32 kIdeSectorCount = 0x10000110;
inline constexpr u32 kIdeSector = 0x10000118;
inline constexpr u32 kIdeCylinderLow = 0x10000120;
inline constexpr u32 kIdeCylinderHigh = 0x10000128;
inline constexpr u32 kIdeDriveHead = 0x10000130;
inline constexpr u32 kIdeStatusCommand = 0x10000138;
inline constexpr u32 kIdeAltStatus = 0x10000170;
inline constexpr u32 kBootRom = 0x1fc00000;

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
