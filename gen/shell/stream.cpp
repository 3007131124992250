// Disk runs and picture streams of the shell's screens: the loads of a stream_directory entry
// (plain, or with its leading offset words turned into addresses), the relocation block, and the
// decode of a whole picture stream into consecutive frames of picture_stream_buffer with the
// copy of one frame to the draw page.
#include "gen/guest.h"
#include "gen/shell/screen.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kSectorShift = 9;

// A do-while loop over the words from `first` that adds `base` to each: `count` turns, where a
// count of 0 is 2^32 (the loop tests after its decrement); its accesses fault at `access_pc`,
// its back-edge is at `pc`. Returns the last word stored.
u32 relocate_words(kit::Cpu& cpu, u32 first, u32 count, u32 base, u32 cost, u32 access_pc, u32 pc) {
  cpu.at_pc(access_pc);
  u32 last = 0;
  const auto add_base = [&](u32 start, u32 turns) {
    kit::run_spans(cpu, turns, cost, pc, [&](u32 i, u32 n) {
      cpu.transform<u32>(start + 4 * i, start + 4 * i, n, [&](u32 word) { return last = word + base; });
    });
  };
  if (count == 0) {
    add_base(first, 0xffffffffu);
    cpu.check(pc);
    add_base(first + 4 * 0xffffffffu, 1);
  } else {
    add_base(first, count);
  }
  return last;
}

// The entry of stream_directory that a0 numbers, in a3 (a0 shifted by 4 on the way); a1 its
// first sector and a2 its sector count; `pc` is the fault pc of the reads.
void directory_entry(kit::Cpu& cpu, u32 pc) {
  cpu.set(a0, cpu.r(a0) << 4);
  cpu.set(a3, kStreamDirectory + cpu.r(a0));
  cpu.set(a2, cpu.load32(cpu.r(a3) + 4, pc));
  cpu.set(a1, cpu.load32(cpu.r(a3)));
  cpu.charge(5);
}

}  // namespace

// The run of entry a0 loaded at v1 onward; v1 ends just past it, a1 as the caller passed it.
VT_ROUTINE(stream_load, 0x8802ccf4, 0x8802cd58) {
  push_frame(8, {ra, a1});
  directory_entry(*this, 0x8802cd00);
  at_pc(0x8802cd14);
  push_frame(16, {ra, v1, a2});
  set(t0, r(v1));
  charge(2);
  if (!call(func_8802d940, 0x8802cd2c)) return in_turn();
  at_pc(0x8802cd2c);
  pop_frame(16, {ra, v1, a2});
  pop_frame(8, {ra, a1});
  set(v1, r(v1) + (r(a2) << kSectorShift));
  charge(3);
  return ret();
}
VT_ENTRY(8802ccf4, stream_load)

// The run of entry a0 loaded at v1, then its leading offset words (entry word +8 of them, at
// least one) made absolute by adding v1. Leaves v1, a3 = the entry, a0 past the last word.
VT_ROUTINE(stream_load_relocated, 0x8802cc7c, 0x8802ccf4) {
  push_frame(8, {ra});
  directory_entry(*this, 0x8802cc84);
  at_pc(0x8802cc98);
  push_frame(16, {ra, a3, v1});
  set(t0, r(v1));
  charge(2);
  if (!call(func_8802d940, 0x8802ccb0)) return in_turn();
  at_pc(0x8802ccb0);
  pop_frame(16, {ra, a3, v1});
  const u32 count = load32(r(a3) + 8);
  const u32 base = r(v1);
  charge(2);
  set(a1, relocate_words(*this, base, count, base, 7, 0x8802ccc8, 0x8802ccd8));
  set(a0, base + 4 * count);
  set(a2, 0);
  return pop_frame_and_return(8, {ra}, 0x8802cce4);
}
VT_ENTRY(8802cc7c, stream_load_relocated)

// The relocation block: the words from its base (count word + 1 of them) get the base added;
// then the done byte is set.
VT_ROUTINE(relocation_block, 0x8802cc14, 0x8802cc54) {
  const u32 count = ram32(kRelocationCount) + 1;
  const u32 base = ram32(kRelocationBase);
  set(t0, base);
  charge(6);
  set(t2, relocate_words(*this, base, count, base, 7, 0x8802cc2c, 0x8802cc40));
  set(t1, base + 4 * count);
  set(a3, 0);
  ram8(kRelocationDone, 1);
  charge(4);
  return ret();
}
VT_ENTRY(8802cc14, relocation_block)

// Every frame of the picture stream at a1 decoded into picture_stream_buffer, one screen
// after another from its start; the switch word is read and dropped before each frame.
VT_ROUTINE(stream_decode_all, 0x8802cd58, 0x8802cdbc) {
  push_frame(8, {ra});
  charge(1);
  if (!call(func_88031170, 0x8802cd68)) return in_turn();
  set(k0, kPictureStreamBuffer);
  set(at, kPageBytes);
  charge(3);
  for (;;) {
    at_pc(0x8802cd74);
    (void)io_load(kRegDipSwitches, 4);
    push_frame(16, {ra, k0, v0});
    charge(3);
    if (!call(func_88031250, 0x8802cd90)) return in_turn();
    at_pc(0x8802cd90);
    pop_frame(16, {ra, k0, v0});
    set(k0, r(k0) + kPageBytes);
    set(v0, r(v0) - 1);
    charge(3);
    flush();
    if (r64(v0) == 0) break;
    check(0x8802cda8);
  }
  return pop_frame_and_return(8, {ra}, 0x8802cdb0);
}
VT_ENTRY(8802cd58, stream_decode_all)

// Frame a0 of picture_stream_buffer copied to the page at draw_page. Leaves v0 at the page's
// end, v1 = a0 at the frame's end, a1 the last doubleword, HI/LO the frame's offset.
VT_ROUTINE(stream_frame_show, 0x8802cdbc, 0x8802ce00) {
  set(at, kPageBytes);
  mult(a0, at);
  const u32 frame = kPictureStreamBuffer + static_cast<u32>(lo_value());
  const u32 page = ram32(kDrawPage);
  charge(8);
  set64(a1, shell::copy_doublewords(*this, page, frame, shell::kPageDoublewords, 6, 0x8802cddc, 0x8802cdf0));
  set(v0, page + kPageBytes);
  set(v1, frame + kPageBytes);
  set(a0, frame + kPageBytes);
  charge(2);
  return ret();
}
VT_ENTRY(8802cdbc, stream_frame_show)

}  // namespace vt::gen
