#include "tests/frontend/stub_guest/stub_guest.h"

#include <signal.h>

#include <new>

#include "board/board.h"
#include "gen/vars/board.h"
#include "gen/vars/shell.h"
#include "runtime/runtime.h"
#include "tests/common/guest_memory.h"

namespace stub {

namespace {

using vt::Context;
using vt::FrameGuard;

constexpr u32 kMissing = 0x88001234;

u32 ram_word(Context& ctx, u32 address) { return vt::load<u32>(ctx, address, 0); }
void set_ram_word(Context& ctx, u32 address, u32 value) { vt::store<u32>(ctx, address, value, 0); }

void ide_reg(Context& ctx, u32 r, u32 value) {
  vt::store<u8>(ctx, vt::kKseg1 | vt::board_map::ide_reg(r), static_cast<u8>(value), 0);
}

// WRITE SECTORS of one sector in LBA mode, filled with sector_fill(lba).
void write_sector(Context& ctx, u32 lba) {
  ide_reg(ctx, 2, 1);
  ide_reg(ctx, 3, lba & 0xff);
  ide_reg(ctx, 4, (lba >> 8) & 0xff);
  ide_reg(ctx, 5, (lba >> 16) & 0xff);
  ide_reg(ctx, 6, 0xe0 | ((lba >> 24) & 0x0f));
  ide_reg(ctx, 7, 0x30);
  const u16 fill = static_cast<u16>(sector_fill(lba) * 0x0101);
  for (int i = 0; i < 256; ++i) vt::store<u16>(ctx, vt::gen::kIdeRegs, fill, 0);
}

// Into frame page 0, the page shown while bit 2 of video control is clear.
void draw(Context& ctx, u32 input0) {
  u8* page = vt::test::guest_bytes(ctx, vt::gen::kFramePage0, 320 * 240 * 2);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      vt::write_le<u16>(page + y * 640 + 2 * x, pattern_pixel(x, y, input0));
    }
  }
}

void func_880007e8(Context& ctx);
void func_880009a4(Context& ctx);

// The watched per-frame object update: counts the frame.
void func_88002038(Context& ctx) {
  FrameGuard guard(ctx, 0x88002038);
  set_ram_word(ctx, kFrames, ram_word(ctx, kFrames) + 1);
}

// The top of the frame loop: ends as scripted, else calls the object update and falls into the
// frame body.
void func_880007e8(Context& ctx) {
  FrameGuard guard(ctx, 0x880007e8);
  if (ram_word(ctx, kFrames) >= ram_word(ctx, kEndFrame)) {
    switch (static_cast<End>(ram_word(ctx, kEnd))) {
      case End::Never:
        break;
      case End::Return:
        return;
      case End::Fault:
        vt::raise_fault(ctx, vt::Fault::Break, 0x880007e8, 0);
      case End::BadAlloc:
        throw std::bad_alloc();
      case End::MissingTarget:
        vt::tail_indirect(ctx, kMissing, 0x880007e8);
        return;
      case End::Signal:
        set_ram_word(ctx, kEnd, static_cast<u32>(End::Never));
        ::raise(SIGTERM);
        break;
      case End::BootFault:
        break;
    }
  }
  ctx.gpr[31] = 0x880009a4;
  func_88002038(ctx);
  ctx.continuation = func_880009a4;
}

// The frame body: reads the inputs, draws, writes the scripted sector in the second frame and
// waits for the next frame event; then back to the top of the loop.
void func_880009a4(Context& ctx) {
  FrameGuard guard(ctx, 0x880009a4);
  const u32 input0 = vt::load<u32>(ctx, vt::gen::kRegInput0Video, 0x880009a4);
  const u32 input1 = vt::load<u32>(ctx, vt::gen::kRegInput1SoundReset, 0x880009a4);
  set_ram_word(ctx, kInput0, input0);
  set_ram_word(ctx, kInput1, input1);
  draw(ctx, input0);
  if (ram_word(ctx, kFrames) == 2 && ram_word(ctx, kSector) != kNoSector) write_sector(ctx, ram_word(ctx, kSector));
  auto& board = static_cast<vt::VorthBoard&>(*ctx.io);
  const vt::u64 frame = board.frame_count;
  while (board.frame_count == frame) {
    ctx.cycles += 10'000;
    if (ctx.cycles >= ctx.next_event_cycle) vt::service(ctx, 0x880009a4);
  }
  ctx.continuation = func_880007e8;
}

// The boot entry: copies the script from the boot ROM into RAM and enters the frame loop.
void func_bfc00000(Context& ctx) {
  FrameGuard guard(ctx, 0xbfc00000);
  set_ram_word(ctx, kEnd, vt::load<u32>(ctx, 0xbfc00000, 0xbfc00000));
  set_ram_word(ctx, kEndFrame, vt::load<u32>(ctx, 0xbfc00004, 0xbfc00000));
  set_ram_word(ctx, kSector, vt::load<u32>(ctx, 0xbfc00008, 0xbfc00000));
  if (static_cast<End>(ram_word(ctx, kEnd)) == End::BootFault) {
    auto& board = static_cast<vt::VorthBoard&>(*ctx.io);
    while (board.frame_count < ram_word(ctx, kEndFrame)) {
      ctx.cycles += 10'000;
      if (ctx.cycles >= ctx.next_event_cycle) vt::service(ctx, 0xbfc00000);
    }
    vt::raise_fault(ctx, vt::Fault::Break, 0xbfc00000, 0);
  }
  ctx.continuation = func_880007e8;
}

// Fills the rest of the boot table, which has the generated table's size.
void func_unused(Context& ctx) { vt::raise_fault(ctx, vt::Fault::Unsupported, 0, 0); }

}  // namespace

std::vector<u8> boot_rom(End end, u32 frames, u32 sector) {
  // As long as a boot ROM that holds a packed game program must be: normal mode refuses a
  // shorter one.
  std::vector<u8> rom(4096, 0);
  const u32 words[3] = {static_cast<u32>(end), frames, sector};
  for (int w = 0; w < 3; ++w) {
    for (int b = 0; b < 4; ++b) rom[4 * w + b] = static_cast<u8>(words[w] >> (8 * b));
  }
  return rom;
}

u16 pattern_pixel(int x, int y, u32 input0) {
  if (x < 64 && y < 64) return (input0 & 1) == 0 ? 0x7c00 : 0x7fff;
  return x < 160 ? 0x001f : 0x03e0;
}

}  // namespace stub

namespace vt {

const FuncEntry kFunctionTable[] = {
    {0x880007e8, stub::func_880007e8},
    {0x880009a4, stub::func_880009a4},
    {0x88002038, stub::func_88002038},
};
const std::size_t kFunctionTableSize = std::size(kFunctionTable);

const FuncEntry kBootFunctionTable[] = {
    {0xbfc00000, stub::func_bfc00000}, {0xbfc00004, stub::func_unused}, {0xbfc00008, stub::func_unused},
    {0xbfc0000c, stub::func_unused},   {0xbfc00010, stub::func_unused}, {0xbfc00014, stub::func_unused},
    {0xbfc00018, stub::func_unused},   {0xbfc0001c, stub::func_unused}, {0xbfc00020, stub::func_unused},
    {0xbfc00024, stub::func_unused},   {0xbfc00028, stub::func_unused}, {0xbfc0002c, stub::func_unused},
    {0xbfc00030, stub::func_unused},   {0xbfc00034, stub::func_unused}, {0xbfc00038, stub::func_unused},
    {0xbfc0003c, stub::func_unused},   {0xbfc00040, stub::func_unused}, {0xbfc00044, stub::func_unused},
    {0xbfc00048, stub::func_unused},   {0xbfc0004c, stub::func_unused},
};
const std::size_t kBootFunctionTableSize = std::size(kBootFunctionTable);
static_assert(std::size(kBootFunctionTable) == 20);

}  // namespace vt
