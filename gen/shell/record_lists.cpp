// The record-list screens: ranked rows of the record store's records under an unfolding title
// image, entries 1 to 3 of list_screen_table one at a time and scrolling, then entries 4 to 14
// in pairs over a streamed picture; the row drawer; and the record-store call stubs they use.
#include "gen/guest.h"
#include "gen/shell/sequence.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

constexpr u32 kEntrySize = 16;
constexpr u32 kRowBytes = 12;
constexpr u32 kHoldBit = 0x20;  // player 2's sixth attack button: read 0 (held) freezes the countdown
constexpr s32 kZoomFull = 4096;

// A record-store stub: ra in 8 bytes of stack, 16 more around the call of `fn`.
bool store_call(kit::Cpu& cpu, GuestFn fn, u32 back) {
  cpu.push_frame(8, {ra});
  cpu.set(sp, cpu.r(sp) - 16);
  cpu.charge(1);
  if (!cpu.call(fn, back)) return false;
  cpu.set(sp, cpu.r(sp) + 16);
  cpu.charge(1);
  cpu.pop_frame(8, {ra});
  return true;
}

// How a frame of the screens begins.
enum class Head { Draw, Ended, Restart, Gone };

// The vertical-blank wait and the page flip; then a restart or test-mode request closes the
// store and writes the cache back before the restart, and the break byte ends the screens.
Head frame_head(kit::Cpu& cpu, u32 back) {
  if (!shell::wait_and_flip(cpu, back)) return Head::Gone;
  cpu.charge(5);
  if ((cpu.ram32(kSoundStatusFlag) | cpu.ram32(kTestModeRequest)) != 0) {
    if (!cpu.call(func_88025fe0, back + 0x28)) return Head::Gone;
    if (!cpu.call(func_880125d4, back + 0x30)) return Head::Gone;
    cpu.charge(1);
    return Head::Restart;
  }
  cpu.charge(3);
  if (cpu.ram_s8(kCoinEventByte) != 0) {
    cpu.ram8(kCoinEventByte, 0);
    cpu.charge(1);
    return Head::Ended;
  }
  return Head::Draw;
}

// list_colour_phase one step on, which is also the level bias of the drawing.
void colour_phase_step(kit::Cpu& cpu) {
  const u32 phase = (cpu.ram32(kListColourPhase) + 4) & 0x3f;
  cpu.ram32(kListColourPhase, phase);
  cpu.ram32(kImageLevelBias, phase);
  cpu.charge(6);
}

// The fields of entry list_index, with the title's unfold and fade started again.
void load_entry(kit::Cpu& cpu) {
  cpu.ram32(kListReloadFlag, 0);
  const u32 entry = kListScreenTable + kEntrySize * cpu.ram32(kListIndex);
  cpu.ram32(kListRecordId, cpu.load32(entry + 0, 0x88026e20));
  cpu.ram32(kListRowCount, cpu.load32(entry + 4));
  cpu.ram32(kListObjectWord, cpu.load32(entry + 12));
  cpu.ram32(kListAuxWord, cpu.load32(entry + 8));
  cpu.ram16(kListZoom, 256);
  cpu.ram16(kListFade, 62);
  cpu.charge(18);
}

// The record's rows read into `buffer` (k0 = record id, k1 = destination).
bool read_rows(kit::Cpu& cpu, u32 record, u32 buffer, u32 back) {
  cpu.set(k0, record);
  cpu.set(k1, buffer);
  cpu.charge(3);
  return cpu.call(func_88026004, back);
}

// The title image of a list at y, unfolded by list_zoom, then its rows from first_y.
bool draw_list(kit::Cpu& cpu, u32 image, u32 y, u32 first_y, u32 pitch, u32 buffer, u32 back) {
  cpu.set(v1, image);
  cpu.set(a0, y);
  cpu.set(a1, static_cast<u32>(cpu.ram_s16(kListZoom)));
  cpu.charge(4);
  if (!cpu.call(func_880274c8, back)) return false;
  cpu.set(a0, static_cast<u32>(cpu.ram_s16(kListFade)));
  cpu.set(gp, first_y);
  cpu.set(t9, pitch);
  cpu.set(k0, 1);
  cpu.set(k1, buffer);
  cpu.charge(6);
  return cpu.call(func_88027390, back + 0x20);
}

// The unfold of the title image and the fade of the rows, one step each.
void unfold_step(kit::Cpu& cpu) {
  const s32 zoom = cpu.ram_s16(kListZoom);
  cpu.charge(3);
  if (zoom < kZoomFull) {
    cpu.ram16(kListZoom, static_cast<u16>(zoom + 256));
    cpu.charge(2);
  }
  const s32 fade = cpu.ram_s16(kListFade);
  cpu.charge(2);
  if (fade != 0) {
    cpu.ram16(kListFade, static_cast<u16>(fade - 2));
    cpu.charge(2);
  }
}

// The countdown: list_timer loses one while player 2's bit 5 reads 1, and a0 is its new value;
// while the bit reads 0, a0 keeps what the drawing left in it. Returns a0.
s32 countdown(kit::Cpu& cpu) {
  const u32 input = static_cast<u32>(cpu.io_load(kRegInput1SoundReset, 4));
  cpu.charge(4);
  if ((input & kHoldBit) != 0) {
    const s32 timer = cpu.ram_s32(kListTimer) - 1;
    cpu.ram32(kListTimer, static_cast<u32>(timer));
    cpu.set(a0, static_cast<u32>(timer));
    cpu.charge(4);
  }
  return cpu.s(a0);
}

// Any of the four press flags of the two players.
bool any_press(kit::Cpu& cpu) {
  cpu.charge(12);
  return (cpu.ram16(kPlayerShellBlocks + kButtonPressed) | cpu.ram16(kPlayerShellBlocks + kStartPressed) |
          cpu.ram16(kPlayer2ShellBlock + kButtonPressed) | cpu.ram16(kPlayer2ShellBlock + kStartPressed)) != 0;
}

}  // namespace

// Record-store stubs: open for reading on store_arena, close, and read record k0 into k1.
VT_ROUTINE(store_open_read, 0x88025ec4, 0x88025f6c) {
  set(a0, kStoreArena);
  charge(1);
  if (!store_call(*this, func_8802ea64, 0x88025ee0)) return in_turn();
  charge(1);
  return ret();
}
VT_ENTRY(88025ec4, store_open_read)

VT_ROUTINE(store_close, 0x88025fe0, 0x88026004) {
  if (!store_call(*this, func_8802eb4c, 0x88025ff4)) return in_turn();
  charge(1);
  return ret();
}
VT_ENTRY(88025fe0, store_close)

VT_ROUTINE(store_read_record, 0x88026004, 0x88026030) {
  move(a0, k0);
  move(a1, k1);
  charge(2);
  if (!store_call(*this, func_8802dd04, 0x88026020)) return in_turn();
  charge(1);
  return ret();
}
VT_ENTRY(88026004, store_read_record)

// First handler: entries 1 to 3, each held 149 frames, scrolled a pixel a frame until its last
// ten rows show, and held 150 more; then the second handler. Presses count after 60 frames.
VT_ROUTINE(record_lists, 0x88026cf8, 0x88027038) {
  ram8(kImageShadowDark, 0);
  ram8(kCoinEventByte, 0);
  push_frame(8, {ra});
  charge(4);
  if (!call(func_88024c48, 0x88026d14)) return in_turn();
  ram32(kImageColour, 0x7fff);
  ram16(kListInputGuard, 60);
  charge(6);
  if (!call(func_88025ec4, 0x88026d34)) return in_turn();
  ram32(kListIndex, 1);
  ram32(kListReloadFlag, 1);
  ram32(kImageClipBottom, 220);
  charge(8);

  while (true) {
    const Head head = frame_head(*this, 0x88026d5c);
    if (head == Head::Gone) return in_turn();
    if (head == Head::Restart) return tail(func_88000294);
    if (head == Head::Ended) break;
    set(v1, 0);
    set(a1, kListBackground);
    charge(3);
    if (!call(func_8802c624, 0x88026dc0)) return in_turn();
    colour_phase_step(*this);
    charge(3);
    if (ram32(kListReloadFlag) != 0) {
      load_entry(*this);
      if (!read_rows(*this, ram32(kListRecordId), kRecordListBuffer, 0x88026e6c)) return in_turn();
      ram32(kListScroll, 0);
      ram32(kListTimer, 149);
      charge(4);
    }
    if (!draw_list(*this, ram32(kListObjectWord), 30, 51, 17, kRecordListBuffer, 0x88026e94)) return in_turn();
    unfold_step(*this);

    s32 a0_value = countdown(*this);
    charge(1);
    if (a0_value < 0) {
      // The hold is over: one pixel a frame until the last ten rows show, then 300 frames.
      ram32(kListTimer, 0);
      const s32 rows = ram_s32(kListRowCount);
      const s32 limit = (rows > 10 ? rows - 10 : 0) * 17;
      const s32 scroll = ram_s32(kListScroll) + 1;
      charge(12);
      if (scroll > limit) {
        ram32(kListScroll, static_cast<u32>(limit));
        ram32(kListTimer, 300);
        set(a0, 300);
        a0_value = 300;
        charge(4);
      } else {
        ram32(kListScroll, static_cast<u32>(scroll));
        charge(2);
      }
    }
    charge(2);
    if (a0_value == 150) {
      ram32(kListReloadFlag, 1);
      const u32 next = ram32(kListIndex) + 1;
      charge(6);
      if (next == 4) {
        if (!call(func_88027038, 0x88026f9c)) return in_turn();
        break;
      }
      ram32(kListIndex, next);
      charge(2);
    }

    charge(1);
    if (!call(func_88024c48, 0x88026fc0)) return in_turn();
    const s32 guard = ram_s16(kListInputGuard);
    charge(3);
    if (guard != 0) {
      ram16(kListInputGuard, static_cast<u16>(guard - 1));
      charge(2);
    } else if (any_press(*this)) {
      break;
    }
    flush();
    check(0x88027018);
  }

  if (!call(func_88025fe0, 0x88027020)) return in_turn();
  if (!call(func_880125d4, 0x88027028)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88027028);
}
VT_ENTRY(88026cf8, record_lists)

// Second handler: over frame 0 of the shell picture's stream, entries 4 and 5, 6 and 7, ...,
// 12 and 13, and 14 alone, each pair for 301 frames; a press ends it at once.
VT_ROUTINE(record_list_pairs, 0x88027038, 0x88027390) {
  push_frame(8, {ra});
  set(a1, ram32(kListStream));
  charge(4);
  if (!call(func_8802cd58, 0x88027050)) return in_turn();
  ram32(kImageClipBottom, 240);
  ram32(kListIndex, 4);
  ram32(kListReloadFlag, 1);
  charge(8);

  while (true) {
    const Head head = frame_head(*this, 0x88027078);
    if (head == Head::Gone) return in_turn();
    if (head == Head::Restart) return tail(func_88000294);
    if (head == Head::Ended) break;
    set(a0, 0);
    charge(2);
    if (!call(func_8802cdbc, 0x880270d8)) return in_turn();
    colour_phase_step(*this);
    charge(3);
    if (ram32(kListReloadFlag) != 0) {
      load_entry(*this);
      const bool partner = ram32(kListIndex) + 1 < 15;
      charge(3);
      if (partner) {
        const u32 entry = kListScreenTable + kEntrySize * (ram32(kListIndex) + 1);
        ram32(kListSecondRecordId, load32(entry + 0, 0x88027174));
        ram32(kListSecondObjectWord, load32(entry + 12));
        charge(8);
      } else {
        ram32(kListPairFlag, 0);
        charge(2);
      }
      if (!read_rows(*this, ram32(kListRecordId), kRecordListBuffer, 0x880271b0)) return in_turn();
      charge(2);
      if (partner) {
        if (!read_rows(*this, ram32(kListSecondRecordId), kRecordListBuffer2, 0x880271d0)) return in_turn();
      }
      ram32(kListScroll, 0);
      ram32(kListTimer, 300);
      charge(4);
    }
    if (!draw_list(*this, ram32(kListObjectWord), 27, 44, 15, kRecordListBuffer, 0x880271f8)) return in_turn();
    charge(4);
    if (ram32(kListIndex) + 1 < 15) {
      if (!draw_list(*this, ram32(kListSecondObjectWord), 135, 152, 15, kRecordListBuffer2, 0x88027248)) {
        return in_turn();
      }
    }
    unfold_step(*this);

    charge(1);
    if (countdown(*this) < 0) {
      ram32(kListTimer, 300);
      ram32(kListReloadFlag, 1);
      const u32 next = ram32(kListIndex) + 2;
      charge(8);
      if (next >= 15) break;
      ram32(kListIndex, next);
      charge(1);
    }

    charge(1);
    if (!call(func_88024c48, 0x88027338)) return in_turn();
    if (any_press(*this)) break;
    flush();
    check(0x88027370);
  }

  return pop_frame_and_return(8, {ra}, 0x88027378);
}
VT_ENTRY(88027038, record_list_pairs)

// Row drawer: the rows at k1 from y = gp - list_scroll, t9 apart, each inside rows 0 to 240
// drawn as rank, initials and value in the record's format; a0 is left at the y after the last
// row, and ra, t9, k0, k1 and gp come back.
VT_ROUTINE(record_rows, 0x88027390, 0x880274c8) {
  ram32(kImageLevelBias, r(a0));
  ram32(kImageStyle, 1);
  charge(4);
  push_frame(24, {ra, t9, k0, k1, gp});
  ram32(kImageClipTop, r(gp));
  set(a1, 0);
  set(a3, 25);
  move(t2, k1);
  set(v0, ram32(kListRowCount));
  set(a0, r(gp) - ram32(kListScroll));
  charge(10);

  do {
    const s32 y = s(a0);
    charge(3);
    if (y >= 0 && y < 241) {
      // Rank, counting every row before this one.
      set(v1, 35);
      set(a2, ram32(kListRowCount) - r(v0) + 1);
      charge(5);
      if (!call(func_880222fc, 0x8802740c)) return in_turn();
      // Initials: the packed letters as text.
      set(v1, 75);
      set(a2, kInitialsText);
      charge(3);
      if (!call(func_88026128, 0x88027420)) return in_turn();
      charge(1);
      if (!call(func_880226a4, 0x88027428)) return in_turn();
      // The value, in the format of the record id's signed low halfword.
      const s32 format = ram_s16(kListRecordId);
      charge(5);
      if (format == 1) {
        set(a2, load32(r(t2) + 4, 0x88027430));
        set(v1, 115);
        charge(3);
        if (!call(func_8802220c, 0x88027450)) return in_turn();
      } else if (format != 0 && format < 6) {
        set(v1, 155);
        set(a2, load32(r(t2) + 8, 0x88027430));
        charge(3);
        if (!call(func_8802229c, 0x88027468)) return in_turn();
        set(a2, load32(r(t2) + 4, 0x88027468));
        charge(2);
        if (!call(func_8802232c, 0x88027474)) return in_turn();
      } else {
        set(a2, load32(r(t2) + 4, 0x88027430));
        set(v1, 139);
        charge(3);
        if (!call(func_8802232c, 0x88027488)) return in_turn();
      }
    }
    set(v0, r(v0) - 1);
    set(fp, kRowBytes);
    set(t2, r(t2) + kRowBytes);
    set(a0, r(a0) + r(t9));
    charge(5);
    flush();
    if (r64(v0) != 0) check(0x8802749c);
  } while (r64(v0) != 0);

  at_pc(0x880274a4);
  pop_frame(24, {ra, t9, k0, k1, gp});
  set(t2, 240);
  ram32(kImageClipBottom, 240);
  charge(3);
  return ret();
}
VT_ENTRY(88027390, record_rows)

}  // namespace vt::gen
