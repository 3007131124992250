// The board's IDE disk: one ATA device with programmed-I/O transfers of 512-byte sectors over the
// in-memory disk image, modelled seek and transfer times, its interrupt request and the record of
// every sector written.
//
// The board holds it as `VorthBoard::ide`; the board-level names of its operations and fields are
// these. Operations: ide_read and ide_write (the task-file register read and write) are read and
// write, ide_command is command, ide_reset (the soft reset of the device control register) is
// reset, ide_lba is lba, ide_load_sector is load_sector, ide_finish_write_sector is
// finish_write_sector; build_identify, start_busy, complete_pending, track_head_position and the
// completion kind Pending (none, command_done, read_ready, write_done) keep their names.
// Fields: the task file ide_error, ide_features, ide_sector_count, ide_sector, ide_cylinder_low,
// ide_cylinder_high, ide_drive_head, ide_status and ide_device_control are ide.regs.error,
// .features, .sector_count, .sector, .cylinder_low, .cylinder_high, .drive_head, .status and
// .device_control; ide_heads, ide_sectors_per_track and ide_irq are ide.heads,
// ide.sectors_per_track and ide.irq; disk_image is ide.image; pending, pending_cycle,
// head_cylinder, now_cycle, transfer, current_lba, sectors_left, sector_buffer, buffer_index,
// identify_data, written_lbas and sectors_written keep their names under ide.
#pragma once

#include <vector>

#include "board/trace.h"
#include "runtime/context.h"

namespace vt {

// The task file and control register as the guest sees them.
struct IdeRegisters {
  u8 error = 1;
  u8 features = 0;
  u8 sector_count = 1;
  u8 sector = 1;
  u8 cylinder_low = 0;
  u8 cylinder_high = 0;
  u8 drive_head = 0;
  u8 status = 0x50;
  u8 device_control = 0;
};

// A plain value, like the board that holds it.
class IdeDisk {
 public:
  enum class Pending : u32 { none = 0, command_done = 1, read_ready = 2, write_done = 3 };

  // Values of `transfer`.
  static constexpr u32 kNoTransfer = 0;
  static constexpr u32 kDataIn = 1;
  static constexpr u32 kDataOut = 2;

  std::vector<u8> image;
  std::vector<u32> written_lbas;  // ascending, each sector once
  u64 sectors_written = 0;
  IdeRegisters regs;
  // The translation geometry for cylinder/head/sector addresses.
  u32 heads = 13;
  u32 sectors_per_track = 47;
  bool irq = false;
  Pending pending = Pending::none;
  u64 pending_cycle = 0;
  u32 head_cylinder = 0;
  u64 now_cycle = 0;
  u32 transfer = kNoTransfer;
  u32 current_lba = 0;
  u32 sectors_left = 0;
  u16 sector_buffer[256] = {};
  s32 buffer_index = 0;
  u16 identify_data[256] = {};

  explicit IdeDisk(std::vector<u8> disk);

  // Register `r` (0 data .. 7 status) of the task file; a status read clears the interrupt
  // when `clear_interrupt` is set.
  u32 read(int r, bool clear_interrupt);
  // Register `r` (0 data .. 7 command); `frame` is only for the trace line of a command.
  void write(int r, u16 value, const BoardTrace& trace, u64 frame);
  // The device control register: a rising soft-reset bit resets the drive.
  void write_device_control(u8 control);
  // Sets the drive's present and runs a completion that has fallen due. Inline, since the board
  // calls it before every register access.
  void catch_up(u64 cycle) {
    now_cycle = cycle;
    if (pending != Pending::none && now_cycle >= pending_cycle) complete_pending();
  }
  // The cycle of the pending completion, if any, else `otherwise`.
  u64 next_event(u64 otherwise) const;

  void build_identify();
  void command(u8 command, const BoardTrace& trace, u64 frame);
  void reset();
  u32 lba() const;
  void start_busy(u64 delay, Pending kind);
  void complete_pending();
  void load_sector();
  void finish_write_sector();
  void track_head_position();

 private:
  u32 data_read();
};

}  // namespace vt
