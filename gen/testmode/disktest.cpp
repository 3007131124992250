// The disk test screen: the text of sector 0, sector 1 checked against its copy near the end of
// the disk, then 128 chunks of 1982 sectors read and their store checksums compared with the
// words of sector 1, each chunk's number shown white or red, a button between chunks aborting;
// the result, and a prompt that waits for a button. All text through the both-page print.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kSectorText = 0x7def;
constexpr u32 kPromptDelay = 1'000'000;
constexpr u32 kRows = 8;
constexpr u32 kChunksPerRow = 16;

// The console calls of the screen, each with its return address; text through both pages.
bool colours(kit::Cpu& c, u32 colour, u32 return_address) { return testmode::console_colours(c, colour, 0, return_address); }
bool cursor(kit::Cpu& c, u32 column, u32 row, u32 return_address) {
  return testmode::console_cursor(c, column, row, return_address);
}
bool print(kit::Cpu& c, u32 text, u32 return_address) {
  c.set(a0, text);
  c.charge(1);
  return c.call(func_8801e104, return_address);
}
bool flush_cache(kit::Cpu& c, u32 return_address) {
  c.charge(1);
  return c.call(func_880125d4, return_address);
}
bool read_sectors(kit::Cpu& c, u32 lba, u32 count, u32 buffer, u32 return_address) {
  c.set(a1, lba);
  c.set(a2, count);
  c.set(t0, buffer);
  c.charge(4);
  return c.call(func_8802d940, return_address);
}

// Both input words read, word 0 first: true when a button (bits 0 to 5) is down in either.
bool button_down(kit::Cpu& c) {
  c.flush();
  c.set(v0, static_cast<u32>(c.io_load(kRegInput0Video, 4)));
  c.charge(2);
  c.flush();
  c.set(v1, static_cast<u32>(c.io_load(kRegInput1SoundReset, 4)));
  c.set(v0, ~(c.r(v0) & c.r(v1)) & 0x3f);
  c.charge(5);
  return c.r(v0) != 0;
}

}  // namespace

// Set-up: the first chunk's sector and checksum slot (t5 and t2 keep them). No frame.
VT_ROUTINE(disk_test_setup, 0x8801e1a8, 0x8801e1c8) {
  set(t2, kDiskTestSums);
  set(t5, kDiskChunkFirstLba);
  ram32(kDiskTestResultPtr, kDiskTestSums);
  ram32(kDiskTestLba, kDiskChunkFirstLba);
  charge(8);
  return ret();
}
VT_ENTRY(8801e1a8, disk_test_setup)

// Chunk step: unless the next chunk lies past sector 255896, its 1982 sectors read into the
// chunk buffer, their store checksum stored at the result pointer, and both moved on; v0 = the
// read's status. Keeps ra, a2, a3, t0, t1, s4 and s5.
VT_ROUTINE(disk_test_chunk, 0x8801e1c8, 0x8801e274) {
  push_frame(32, {ra, a2, a3, t0, t1, s4, s5});
  set(t5, ram32(kDiskTestLba));
  charge(4);
  if (s(t5) <= static_cast<s32>(kDiskChunkLastLba)) {
    if (!read_sectors(*this, r(t5), kDiskChunkSectors, kDiskChunkBuffer, 0x8801e200)) return in_turn();
    set(s4, r(v0));
    set(a0, kDiskChunkBuffer);
    set(a1, kDiskChunkSectors * 512);
    charge(4);
    if (!call(func_8802d560, 0x8801e218)) return in_turn();
    set(t2, ram32(kDiskTestResultPtr));
    store32(r(t2), r(v0), 0x8801e220);
    set(t5, ram32(kDiskTestLba) + kDiskChunkSectors);
    ram32(kDiskTestLba, r(t5));
    set(t2, r(t2) + 4);
    ram32(kDiskTestResultPtr, r(t2));
    set(v0, r(s4));
    charge(10);
  }
  at_pc(0x8801e248);
  return pop_frame_and_return(32, {ra, a2, a3, t0, t1, s4, s5});
}
VT_ENTRY(8801e1c8, disk_test_chunk)

// Disk test screen: returns when a button is down at the closing prompt. s4 counts the bad
// chunks, s5 numbers them, a3 and a2 count the rows and the chunks of a row.
VT_ROUTINE(disk_test_screen, 0x8801ddf4, 0x8801e104) {
  push_frame(8, {ra});
  set(v0, kFramePage0);
  charge(2);
  if (!call(func_88020654, 0x8801de08)) return in_turn();
  set(v0, kFramePage1);
  charge(2);
  if (!call(func_88020654, 0x8801de14)) return in_turn();
  // Sector 0 as a text of at most 511 bytes.
  if (!read_sectors(*this, 0, 1, kDiskTestArea, 0x8801de2c)) return in_turn();
  ram8(kDiskTestArea + 511, 0);
  charge(2);
  if (!cursor(*this, 0, 0, 0x8801de40)) return in_turn();
  if (!colours(*this, kSectorText, 0x8801de4c)) return in_turn();
  if (!print(*this, kDiskTestArea, 0x8801de58)) return in_turn();
  if (!cursor(*this, 14, 6, 0x8801de64)) return in_turn();
  if (!colours(*this, kWhite, 0x8801de70)) return in_turn();
  if (!print(*this, kTextDiskSector0After, 0x8801de7c)) return in_turn();
  if (!flush_cache(*this, 0x8801de84)) return in_turn();

  const auto prompt = [&]() -> kit::Exit {
    if (!colours(*this, kGreen, 0x8801e090)) return in_turn();
    if (!cursor(*this, 9, 20, 0x8801e09c)) return in_turn();
    if (!print(*this, kTextDiskPrompt, 0x8801e0a8)) return in_turn();
    if (!flush_cache(*this, 0x8801e0b0)) return in_turn();
    for (;;) {
      switch_wait(*this, kPromptDelay, 0x8801e0bc);
      if (button_down(*this)) break;
      flush();
      check(0x8801e0b4);
    }
    return pop_frame_and_return(8, {ra}, 0x8801e0f0);
  };

  // Sector 1 against its copy, word by word.
  if (!read_sectors(*this, 1, 1, kDiskTestArea, 0x8801de98)) return in_turn();
  if (!read_sectors(*this, kDiskCopyLba, 1, kDiskTestArea + 0x200, 0x8801deac)) return in_turn();
  for (u32 k = 0; k < 128; ++k) {
    set(t0, load32(kDiskTestArea + 4 * k, 0x8801deb8));
    set(t1, load32(kDiskTestArea + 0x200 + 4 * k));
    charge(6);
    if (r(t0) != r(t1)) {
      if (!colours(*this, kRed, 0x8801ded8)) return in_turn();
      if (!cursor(*this, 5, 8, 0x8801dee4)) return in_turn();
      if (!print(*this, kTextDiskCopyMismatch, 0x8801def0)) return in_turn();
      return prompt();
    }
    flush();
    if (k != 127) check(0x8801deb8);
  }

  // The chunks, 8 rows of 16.
  if (!colours(*this, kGreen, 0x8801df04)) return in_turn();
  if (!cursor(*this, 9, 20, 0x8801df10)) return in_turn();
  if (!print(*this, kTextDiskCheckStart, 0x8801df1c)) return in_turn();
  if (!flush_cache(*this, 0x8801df24)) return in_turn();
  if (!call(func_8801e1a8, 0x8801df2c)) return in_turn();
  set(s4, 0);
  set(s5, 0);
  charge(2);
  if (!cursor(*this, 0, 10, 0x8801df40)) return in_turn();
  set(a3, kRows);
  charge(1);
  for (u32 row = 0; row < kRows; ++row) {
    if (!print(*this, kTextDiskRowLead, 0x8801df50)) return in_turn();
    set(a2, kChunksPerRow);
    charge(1);
    for (u32 k = 0; k < kChunksPerRow; ++k) {
      charge(1);
      if (!call(func_8801e1c8, 0x8801df60)) return in_turn();
      set(t0, load32(kDiskTestArea + 4 * r(s5), 0x8801df60));
      set(t1, load32(kDiskTestSums + 4 * r(s5)));
      charge(6);
      if (r(t0) == r(t1)) {
        if (!colours(*this, kWhite, 0x8801df8c)) return in_turn();
      } else {
        if (!colours(*this, kRed, 0x8801dfa0)) return in_turn();
        set(s4, r(s4) + 1);
        charge(1);
      }
      set(a0, r(s5));
      charge(1);
      if (!call(func_8801e11c, 0x8801dfb0)) return in_turn();
      if (button_down(*this)) {
        if (!colours(*this, kRed, 0x8801dfd4)) return in_turn();
        if (!cursor(*this, 5, 8, 0x8801dfe0)) return in_turn();
        if (!print(*this, kTextDiskAborted, 0x8801dfec)) return in_turn();
        return prompt();
      }
      if (!flush_cache(*this, 0x8801dff8)) return in_turn();
      set(s5, r(s5) + 1);
      set(a2, r(a2) - 1);
      charge(3);
      flush();
      if (k + 1 < kChunksPerRow) check(0x8801df58);
    }
    charge(1);
    if (!call(func_880132e4, 0x8801e014)) return in_turn();
    set(a3, r(a3) - 1);
    charge(2);
    flush();
    if (row + 1 < kRows) check(0x8801df48);
  }

  // The result.
  charge(2);
  if (r(s4) == 0) {
    if (!colours(*this, kGreen, 0x8801e034)) return in_turn();
    if (!cursor(*this, 14, 8, 0x8801e040)) return in_turn();
    if (!print(*this, kTextDiskAllGood, 0x8801e04c)) return in_turn();
  } else {
    if (!colours(*this, kRed, 0x8801e05c)) return in_turn();
    if (!cursor(*this, 14, 9, 0x8801e068)) return in_turn();
    set(a0, r(s4));
    charge(1);
    if (!call(func_8801e110, 0x8801e074)) return in_turn();
    if (!print(*this, kTextDiskBadChunks, 0x8801e080)) return in_turn();
  }
  return prompt();
}
VT_ENTRY(8801ddf4, disk_test_screen)

}  // namespace vt::gen
