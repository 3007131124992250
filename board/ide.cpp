// The board's IDE disk: one ATA device with programmed-I/O transfers of 512-byte sectors over the
// in-memory disk image, modelled seek and transfer times, its interrupt request and the record of
// every sector written.
#include "board/ide.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace vt {

namespace {

// ATA status values.
constexpr u8 kStatusReady = 0x50;     // DRDY | DSC
constexpr u8 kStatusDataReq = 0x58;   // DRDY | DSC | DRQ
constexpr u8 kStatusBusy = 0x90;      // BSY | DSC
constexpr u8 kStatusError = 0x51;     // DRDY | DSC | ERR
constexpr u8 kErrorAbort = 0x04;

// Bit 2 of the device control register starts the disk's soft reset.
constexpr u8 kSoftReset = 0x4;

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

// An ATA text field: two characters a word, the first in the high byte, padded with blanks.
void put_ata_string(u16* words, std::size_t word_count, std::string_view text) {
  const auto at = [&](std::size_t k) -> u16 { return k < text.size() ? u8(text[k]) : u8(' '); };
  for (std::size_t i = 0; i < word_count; ++i) {
    words[i] = static_cast<u16>((at(2 * i) << 8) | at(2 * i + 1));
  }
}

}  // namespace

IdeDisk::IdeDisk(std::vector<u8> disk) : image(std::move(disk)) { build_identify(); }

void IdeDisk::build_identify() {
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

u32 IdeDisk::read(int r, bool clear_interrupt) {
  switch (r) {
    case 0: return data_read();
    case 1: return regs.error;
    case 2: return regs.sector_count;
    case 3: return regs.sector;
    case 4: return regs.cylinder_low;
    case 5: return regs.cylinder_high;
    case 6: return regs.drive_head | 0xa0u;
    default:  // 7: status
      if (clear_interrupt) irq = false;
      return regs.status;
  }
}

u32 IdeDisk::data_read() {
  // Outside a data-in phase, or between sectors once the whole buffer has been taken, the
  // data register floats high.
  if (transfer != kDataIn || buffer_index < 0 || buffer_index >= kSectorWords) return 0xffff;
  const u16 word = sector_buffer[buffer_index++];
  if (buffer_index < kSectorWords) return word;
  // The host took the sector's last word.
  sectors_left -= 1;
  if (sectors_left == 0) {
    transfer = kNoTransfer;
    regs.status = kStatusReady;
  } else {
    current_lba += 1;
    track_head_position();
    irq = false;
    start_busy(kNextSectorCycles, Pending::read_ready);
  }
  return word;
}

void IdeDisk::write(int r, u16 value, const BoardTrace& trace, u64 frame) {
  const u8 byte = static_cast<u8>(value);
  switch (r) {
    case 0:  // data
      if (transfer != kDataOut || buffer_index < 0 || buffer_index >= kSectorWords) return;
      sector_buffer[buffer_index++] = value;
      if (buffer_index == kSectorWords) finish_write_sector();
      return;
    case 1: regs.features = byte; return;
    case 2: regs.sector_count = byte; return;
    case 3: regs.sector = byte; return;
    case 4: regs.cylinder_low = byte; return;
    case 5: regs.cylinder_high = byte; return;
    case 6: regs.drive_head = byte; return;
    default: command(byte, trace, frame); return;  // 7: command
  }
}

void IdeDisk::command(u8 command, const BoardTrace& trace, u64 frame) {
  trace.line(BoardTrace::kDiskCommand,
             "[ide] cmd %02x sel %02x nsect %u sector %u cyl %u -> lba %u  frame %llu  cycle %llu",
             command, regs.drive_head, unsigned{regs.sector_count}, unsigned{regs.sector},
             regs.cylinder_high * 256u + regs.cylinder_low, lba(), static_cast<unsigned long long>(frame),
             static_cast<unsigned long long>(now_cycle));
  regs.error = 0;
  if (regs.drive_head & kDriveHeadDev1) {  // no device 1 on this cable
    regs.status = 0;
    return;
  }
  const u32 count = regs.sector_count == 0 ? 256 : regs.sector_count;
  switch (command) {
    case 0x20: case 0x21: case 0xc4: {  // READ SECTORS, READ MULTIPLE
      current_lba = lba();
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
      current_lba = lba();
      sectors_left = count;
      transfer = kDataOut;
      buffer_index = 0;
      regs.status = kStatusDataReq;
      return;
    case 0xec:  // IDENTIFY DEVICE
      std::copy(identify_data, identify_data + kSectorWords, sector_buffer);
      buffer_index = 0;
      transfer = kDataIn;
      sectors_left = 1;
      start_busy(kCommandCycles, Pending::command_done);
      return;
    case 0x91:  // INITIALIZE DEVICE PARAMETERS
      sectors_per_track = count;
      heads = (regs.drive_head & 0x0fu) + 1;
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
      regs.status = kStatusReady;
      irq = true;
      return;
    default:
      trace.line(BoardTrace::kUnsupported, "[ide] unsupported command %02x", command);
      transfer = kNoTransfer;
      regs.error = kErrorAbort;
      regs.status = kStatusError;
      irq = true;
      return;
  }
}

void IdeDisk::reset() {
  regs.status = kStatusReady;
  regs.error = 1;
  regs.sector_count = 1;
  regs.sector = 1;
  regs.cylinder_low = 0;
  regs.cylinder_high = 0;
  transfer = kNoTransfer;
  irq = false;
}

u32 IdeDisk::lba() const {
  const u32 head = regs.drive_head & 0x0fu;
  if (regs.drive_head & kDriveHeadLba) {
    return (u32{regs.cylinder_high} << 16) | (head << 24) | (u32{regs.cylinder_low} << 8) |
           regs.sector;
  }
  const u32 cylinder = regs.cylinder_high * 256u + regs.cylinder_low;
  return (cylinder * heads + head) * sectors_per_track + regs.sector - 1u;
}

void IdeDisk::write_device_control(u8 control) {
  if ((control & kSoftReset) && !(regs.device_control & kSoftReset)) reset();
  regs.device_control = control;
}

u64 IdeDisk::next_event(u64 otherwise) const {
  return pending != Pending::none && pending_cycle < otherwise ? pending_cycle : otherwise;
}

void IdeDisk::start_busy(u64 delay, Pending kind) {
  regs.status = kStatusBusy;
  pending = kind;
  pending_cycle = now_cycle + delay;
}

void IdeDisk::complete_pending() {
  const Pending kind = pending;
  pending = Pending::none;
  switch (kind) {
    case Pending::none:
      return;
    case Pending::command_done:
      regs.status = static_cast<u8>(0x40 | (regs.status & 0x3f) | (transfer == kDataIn ? 0x08 : 0));
      irq = true;
      return;
    case Pending::read_ready:
      load_sector();
      return;
    case Pending::write_done:
      irq = true;
      regs.status = transfer == kDataOut ? kStatusDataReq : kStatusReady;
      return;
  }
}

void IdeDisk::load_sector() {
  // Byte offsets are 64-bit: a large sector number must not wrap onto a low sector.
  const u64 base = u64{current_lba} * kSectorBytes;
  const u64 size = image.size();
  for (int i = 0; i < kSectorWords; ++i) {
    const u64 at = base + 2 * static_cast<u64>(i);
    sector_buffer[i] = at + 2 <= size
                           ? static_cast<u16>(image[at] | (image[at + 1] << 8))
                           : u16{0};
  }
  buffer_index = 0;
  regs.status = kStatusDataReq;
  irq = true;
}

void IdeDisk::finish_write_sector() {
  const u64 base = u64{current_lba} * kSectorBytes;
  const u64 size = image.size();
  for (int i = 0; i < kSectorWords; ++i) {
    const u64 at = base + 2 * static_cast<u64>(i);
    if (at + 2 > size) break;  // the rest of the sector lies beyond the image
    image[at] = static_cast<u8>(sector_buffer[i]);
    image[at + 1] = static_cast<u8>(sector_buffer[i] >> 8);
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

void IdeDisk::track_head_position() {
  const u32 per_cylinder = heads * sectors_per_track;
  head_cylinder = per_cylinder == 0 ? 0 : current_lba / per_cylinder;
}

}  // namespace vt
