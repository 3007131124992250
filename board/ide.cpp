// The board's IDE disk: one ATA device with programmed-I/O transfers of 512-byte sectors over the
// in-memory disk image, modelled seek and transfer times, its interrupt request and the record of
// every sector written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "board/board.h"

namespace vt {

namespace {

// ATA status values.
constexpr u8 kStatusReady = 0x50;     // DRDY | DSC
constexpr u8 kStatusDataReq = 0x58;   // DRDY | DSC | DRQ
constexpr u8 kStatusBusy = 0x90;      // BSY | DSC
constexpr u8 kStatusError = 0x51;     // DRDY | DSC | ERR
constexpr u8 kErrorAbort = 0x04;

constexpr u8 kDriveHeadLba = 0x40;    // bit 6 of drive/head: logical block addressing
constexpr u8 kDriveHeadDev1 = 0x10;   // bit 4 of drive/head: device 1 selected

constexpr std::size_t kSectorBytes = 512;
constexpr int kSectorWords = 256;

// Busy times in guest cycles.
constexpr u64 kCommandCycles = 1'000;
constexpr u64 kNextSectorCycles = 40;
constexpr u64 kWriteSectorCycles = 10'000;
constexpr u64 kSameCylinderSeek = 40;
constexpr u64 kSeekBase = 130'000;
constexpr u64 kFullStrokeCycles = 1'300'000;  // over the drive's 419 cylinders

// The geometry the drive reports about itself.
constexpr u16 kCylinders = 419;
constexpr u16 kHeads = 13;
constexpr u16 kSectorsPerTrack = 47;
constexpr u32 kTotalSectors = 256'009;

// Looked up once per process, when the first command is written.
bool trace_ide() {
  static const bool enabled = std::getenv("VT_TRACE_IDE") != nullptr;
  return enabled;
}

// An ATA text field: two characters a word, the first in the high byte, padded with blanks.
void put_ata_string(u16* words, std::size_t word_count, std::string_view text) {
  const auto at = [&](std::size_t k) -> u16 { return k < text.size() ? u8(text[k]) : u8(' '); };
  for (std::size_t i = 0; i < word_count; ++i) {
    words[i] = static_cast<u16>((at(2 * i) << 8) | at(2 * i + 1));
  }
}

}  // namespace

void VorthBoard::build_identify() {
  u16* w = identify_data;
  std::fill(w, w + kSectorWords, u16{0});
  w[0] = 0x045a;
  w[1] = kCylinders;
  w[3] = kHeads;
  w[6] = kSectorsPerTrack;
  put_ata_string(w + 10, 10, "00000000000000000000");
  w[22] = 0x0004;
  put_ata_string(w + 23, 4, "1.0");
  put_ata_string(w + 27, 20, "ST9150AG");
  w[47] = 0x8010;
  w[49] = 0x0f03;
  w[51] = 0x0002;
  w[52] = 0x0002;
  w[53] = 0x0003;
  w[54] = kCylinders;
  w[55] = kHeads;
  w[56] = kSectorsPerTrack;
  w[57] = kTotalSectors & 0xffff;
  w[58] = kTotalSectors >> 16;
  w[60] = kTotalSectors & 0xffff;
  w[61] = kTotalSectors >> 16;
  w[62] = 0x0007;
  w[63] = 0x0407;
  w[64] = 0x0003;
  w[65] = 120;
  w[66] = 120;
  w[67] = 333;
  w[68] = 120;
}

u32 VorthBoard::ide_read(int r, bool clear_interrupt) {
  switch (r) {
    case 0: return ide_data_read();
    case 1: return ide_error;
    case 2: return ide_sector_count;
    case 3: return ide_sector;
    case 4: return ide_cylinder_low;
    case 5: return ide_cylinder_high;
    case 6: return ide_drive_head | 0xa0u;
    default:  // 7: status
      if (clear_interrupt) ide_irq = false;
      return ide_status;
  }
}

u32 VorthBoard::ide_data_read() {
  // Outside a data-in phase, or between sectors once the whole buffer has been taken, the
  // data register floats high.
  if (transfer != kDataIn || buffer_index < 0 || buffer_index >= kSectorWords) return 0xffff;
  const u16 word = sector_buffer[buffer_index++];
  if (buffer_index < kSectorWords) return word;
  // The host took the sector's last word.
  sectors_left -= 1;
  if (sectors_left == 0) {
    transfer = kNoTransfer;
    ide_status = kStatusReady;
  } else {
    current_lba += 1;
    track_head_position();
    ide_irq = false;
    start_busy(kNextSectorCycles, Pending::read_ready);
  }
  return word;
}

void VorthBoard::ide_write(int r, u16 value) {
  const u8 byte = static_cast<u8>(value);
  switch (r) {
    case 0:  // data
      if (transfer != kDataOut || buffer_index < 0 || buffer_index >= kSectorWords) return;
      sector_buffer[buffer_index++] = value;
      if (buffer_index == kSectorWords) ide_finish_write_sector();
      return;
    case 1: ide_features = byte; return;
    case 2: ide_sector_count = byte; return;
    case 3: ide_sector = byte; return;
    case 4: ide_cylinder_low = byte; return;
    case 5: ide_cylinder_high = byte; return;
    case 6: ide_drive_head = byte; return;
    default: ide_command(byte); return;  // 7: command
  }
}

void VorthBoard::ide_command(u8 command) {
  if (trace_ide()) {
    std::fprintf(stderr,
                 "[ide] cmd %02x sel %02x nsect %u sector %u cyl %u -> lba %u  frame %llu  "
                 "cycle %llu\n",
                 command, ide_drive_head, unsigned{ide_sector_count}, unsigned{ide_sector},
                 ide_cylinder_high * 256u + ide_cylinder_low, ide_lba(),
                 static_cast<unsigned long long>(frame_count),
                 static_cast<unsigned long long>(now_cycle));
  }
  ide_error = 0;
  if (ide_drive_head & kDriveHeadDev1) {  // no device 1 on this cable
    ide_status = 0;
    return;
  }
  const u32 count = ide_sector_count == 0 ? 256 : ide_sector_count;
  switch (command) {
    case 0x20: case 0x21: case 0xc4: {  // READ SECTORS, READ MULTIPLE
      current_lba = ide_lba();
      sectors_left = count;
      transfer = kDataIn;
      const u32 old_cylinder = head_cylinder;
      track_head_position();
      const u64 distance = head_cylinder > old_cylinder ? head_cylinder - old_cylinder
                                                        : old_cylinder - head_cylinder;
      const u64 delay = distance == 0 ? kSameCylinderSeek
                                      : distance * kFullStrokeCycles / kCylinders + kSeekBase;
      start_busy(delay, Pending::read_ready);
      return;
    }
    case 0x30: case 0x31: case 0xc5:  // WRITE SECTORS, WRITE MULTIPLE: no seek, no busy time
      current_lba = ide_lba();
      sectors_left = count;
      transfer = kDataOut;
      buffer_index = 0;
      ide_status = kStatusDataReq;
      return;
    case 0xec:  // IDENTIFY DEVICE
      std::copy(identify_data, identify_data + kSectorWords, sector_buffer);
      buffer_index = 0;
      transfer = kDataIn;
      sectors_left = 1;
      start_busy(kCommandCycles, Pending::command_done);
      return;
    case 0x91:  // INITIALIZE DEVICE PARAMETERS
      ide_sectors_per_track = count;
      ide_heads = (ide_drive_head & 0x0fu) + 1;
      [[fallthrough]];
    case 0x10:  // RECALIBRATE
    case 0x70:  // SEEK
    case 0xc6:  // SET MULTIPLE MODE
    case 0xe0:  // STANDBY IMMEDIATE
    case 0xe1:  // IDLE IMMEDIATE
    case 0xe5:  // CHECK POWER MODE
    case 0xef:  // SET FEATURES
      transfer = kNoTransfer;
      start_busy(kCommandCycles, Pending::command_done);
      return;
    case 0xf9:  // answered at once
      transfer = kNoTransfer;
      ide_status = kStatusReady;
      ide_irq = true;
      return;
    default:
      std::fprintf(stderr, "[ide] unsupported command %02x\n", command);
      transfer = kNoTransfer;
      ide_error = kErrorAbort;
      ide_status = kStatusError;
      ide_irq = true;
      return;
  }
}

void VorthBoard::ide_reset() {
  ide_status = kStatusReady;
  ide_error = 1;
  ide_sector_count = 1;
  ide_sector = 1;
  ide_cylinder_low = 0;
  ide_cylinder_high = 0;
  transfer = kNoTransfer;
  ide_irq = false;
}

u32 VorthBoard::ide_lba() const {
  const u32 head = ide_drive_head & 0x0fu;
  if (ide_drive_head & kDriveHeadLba) {
    return (u32{ide_cylinder_high} << 16) | (head << 24) | (u32{ide_cylinder_low} << 8) |
           ide_sector;
  }
  const u32 cylinder = ide_cylinder_high * 256u + ide_cylinder_low;
  return (cylinder * ide_heads + head) * ide_sectors_per_track + ide_sector - 1u;
}

void VorthBoard::start_busy(u64 delay, Pending kind) {
  ide_status = kStatusBusy;
  pending = kind;
  pending_cycle = now_cycle + delay;
}

void VorthBoard::complete_pending() {
  const Pending kind = pending;
  pending = Pending::none;
  switch (kind) {
    case Pending::none:
      return;
    case Pending::command_done:
      ide_status = static_cast<u8>(0x40 | (ide_status & 0x3f) | (transfer == kDataIn ? 0x08 : 0));
      ide_irq = true;
      return;
    case Pending::read_ready:
      ide_load_sector();
      return;
    case Pending::write_done:
      ide_irq = true;
      ide_status = transfer == kDataOut ? kStatusDataReq : kStatusReady;
      return;
  }
}

void VorthBoard::ide_load_sector() {
  // Byte offsets are 64-bit: a large sector number must not wrap onto a low sector.
  const u64 base = u64{current_lba} * kSectorBytes;
  const u64 size = disk_image.size();
  for (int i = 0; i < kSectorWords; ++i) {
    const u64 at = base + 2 * static_cast<u64>(i);
    sector_buffer[i] = at + 2 <= size
                           ? static_cast<u16>(disk_image[at] | (disk_image[at + 1] << 8))
                           : u16{0};
  }
  buffer_index = 0;
  ide_status = kStatusDataReq;
  ide_irq = true;
}

void VorthBoard::ide_finish_write_sector() {
  const u64 base = u64{current_lba} * kSectorBytes;
  const u64 size = disk_image.size();
  for (int i = 0; i < kSectorWords; ++i) {
    const u64 at = base + 2 * static_cast<u64>(i);
    if (at + 2 > size) break;  // the rest of the sector lies beyond the image
    disk_image[at] = static_cast<u8>(sector_buffer[i]);
    disk_image[at + 1] = static_cast<u8>(sector_buffer[i] >> 8);
  }
  const auto slot = std::lower_bound(written_lbas.begin(), written_lbas.end(), current_lba);
  if (slot == written_lbas.end() || *slot != current_lba) written_lbas.insert(slot, current_lba);
  sectors_written += 1;
  current_lba += 1;
  buffer_index = 0;
  if (sectors_left >= 2) {
    track_head_position();
    sectors_left -= 1;
  } else {
    sectors_left = 0;
    transfer = kNoTransfer;
  }
  start_busy(kWriteSectorCycles, Pending::write_done);
}

void VorthBoard::track_head_position() {
  const u32 per_cylinder = ide_heads * ide_sectors_per_track;
  head_cylinder = per_cylinder == 0 ? 0 : current_lba / per_cylinder;
}

}  // namespace vt
