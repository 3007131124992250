// The boot ROM at guest 0xbfc00000: coprocessor 0, TLB, FPU, cache and board initialisation, the
// clear of the video RAM, and the unpacker that decodes the game program carried in the boot ROM
// image into RAM before the jump to the game's entry. The ROM's machine code is never run: only
// its data (the packed stream and four flag tables) is read, through the board's ROM window.
//
// The routines are written from their behaviour; each block charges the instructions it stands
// for, and service checks sit at the back-edges with the pc of the branch that closes the loop.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/boot.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kTreeCount = 24;  // trees in the tree table

// Where the progress line starts: frame page 0, uncached.
constexpr u64 kProgressPixels = 0x7c007c007c007c00;

// Return points of the routines that the reset entry runs inline (kseg1 form).
constexpr u32 kAfterCop0Init = 0xbfc00390;
constexpr u32 kAfterBoardInit = 0xbfc00398;
constexpr u32 kAfterCacheInit1 = 0xbfc003a0;
constexpr u32 kAfterCacheInit2 = 0xbfc003a8;
constexpr u32 kAfterAliasSwitch = 0xbfc003b0;
constexpr u32 kAfterVideoClear = 0xbfc003b8;
constexpr u32 kAfterReads = 0xbfc003c0;
constexpr u32 kAfterFinalReads = 0xbfc00ca0;
constexpr u32 kAfterFinalCacheInit2 = 0xbfc00ca8;

// The pc of the return (jr ra) of each inlined routine.
constexpr u32 kCop0InitReturn = 0xbfc005a4;
constexpr u32 kBoardInitReturn = 0xbfc003e0;
constexpr u32 kCacheInit1Return = 0xbfc00428;
constexpr u32 kCacheInit2Return = 0xbfc00464;
constexpr u32 kAliasSwitchReturn = 0xbfc00478;
constexpr u32 kVideoClearReturn = 0xbfc00494;
constexpr u32 kReadsReturn = 0xbfc004b4;

// A call from the JAL at `jal_pc` to another routine (ra := jal_pc + 8); false when the guest
// did not come back to the return address.
bool jal(kit::Cpu& c, GuestFn fn, u32 jal_pc) { return c.call(fn, jal_pc + 8); }

// The 8 bytes at `address` by the unaligned pair LDL/LDR (little-endian), into `rt`.
void load_unaligned64(kit::Cpu& c, Reg rt, Reg base, u32 pc) {
  c.ldl(rt, 7, base, pc);
  c.ldr(rt, 0, base, pc + 4);
}

// ---- The initialisation routines, run inline by the reset entry and alone from their entries --

// Coprocessor 0: Status, the 48 TLB entries written invalid, every other register cleared, and
// the FPU's control register.
void cop0_init(kit::Cpu& c) {
  // Status: coprocessor 0 and 1 usable, FR, BEV; Wired 0; a0 the first EntryHi, v1 the index.
  c.set(v0, 0x34400000);
  c.charge(2);  // lui, then mtc0 of Status with the clock up to date
  c.mtc0(v0, kit::Status);
  c.mtc0(zero, kit::Wired);
  c.set(a0, 0xff);
  c.set(v1, 47);
  c.charge(3);
  c.flush();
  // One invalid entry per pass, from the top index down.
  for (;;) {
    c.mtc0(zero, kit::EntryLo0);
    c.mtc0(zero, kit::EntryLo1);
    c.mtc0(zero, kit::PageMask);
    c.mtc0(a0, kit::EntryHi);
    c.mtc0(v1, kit::Index);
    c.at_pc(0xbfc004e4);
    c.tlbwi();
    c.set(a0, c.r(a0) + 0x2000);
    c.set(v1, c.r(v1) - 1);
    c.charge(11);
    c.flush();
    if (c.s(v1) < 0) break;
    c.check(0xbfc004f4);
  }
  // Register clears; Count (the block's 8th instruction) and Compare (its 10th) are written
  // with the clock up to date.
  c.mtc0(zero, kit::Index);
  c.mtc0(zero, kit::EntryLo0);
  c.mtc0(zero, kit::EntryLo1);
  c.mtc0(zero, kit::ContextReg);
  c.mtc0(zero, kit::PageMask);
  c.mtc0(zero, kit::Wired);
  c.mtc0(zero, kit::BadVAddr);
  c.charge(8);
  c.mtc0(zero, kit::Count);
  c.mtc0(zero, kit::EntryHi);
  c.charge(2);
  c.mtc0(v1, kit::Compare);
  c.set(v0, 0x38);
  c.mtc0(v0, kit::Cause);
  c.mtc0(zero, kit::EPC);
  c.set(v0, 3);
  c.mtc0(v0, kit::Config);
  c.mtc0(zero, kit::LLAddr);
  c.mtc0(zero, kit::XContext);
  c.mtc0(zero, kit::ECC);
  c.mtc0(zero, kit::CacheErr);
  c.mtc0(zero, kit::TagLo);
  c.mtc0(zero, kit::TagHi);
  c.mtc0(zero, kit::ErrorEPC);
  // FCSR.
  c.set(v0, 0x01000000);
  c.ctc1(v0, 31);
  c.charge(34);
}

// The board: gp at its register base, the word 1 at the base and frame page 0 selected.
void board_init(kit::Cpu& c) {
  c.set(gp, kBoardRegBase);
  c.set(v0, 1);
  c.io_store(kBoardRegBase, 4, c.r(v0));
  c.set(v1, kRegInput0Video);
  c.io_store(kRegInput0Video, 4, 0);
  c.charge(7);
}

// The walk of both cache inits: TagLo cleared, then for each of the 256 lines of both 8 KiB halves
// (v0 from 0x80000000 up a line at a time, v1 counting down from 255) `line` and the loop's
// `cost`; the loop starts at `top_pc` and branches back at `branch_pc`.
template <typename Line>
void cache_lines(kit::Cpu& c, u32 top_pc, u32 branch_pc, u32 cost, Line line) {
  c.mtc0(zero, kit::TagLo);
  c.set(v0, 0x80000000);
  c.set(v1, 255);
  c.charge(3);
  c.flush();
  for (;;) {
    c.at_pc(top_pc);
    line();
    c.set(v0, c.r(v0) + 32);
    c.set(v1, c.r(v1) - 1);
    c.charge(cost);
    c.flush();
    if (c.s(v1) < 0) break;
    c.check(branch_pc);
  }
  c.charge(2);
}

// Cache init 1: per line an index store of the tag, a load and another index store on both
// halves. The loads read RAM; the cache operations cost time only.
void cache_init_1(kit::Cpu& c) {
  cache_lines(c, 0xbfc003f4, 0xbfc00420, 13, [&] {
    c.cache(9, 0, v0);
    c.cache(9, 0x2000, v0);
    c.lw(zero, 0, v0);
    c.lw(zero, 0x2000, v0);
    c.cache(9, 0, v0);
    c.cache(9, 0x2000, v0);
  });
}

// Cache init 2: per line index and hit operations on both halves.
void cache_init_2(kit::Cpu& c) {
  cache_lines(c, 0xbfc0043c, 0xbfc0045c, 10, [&] {
    c.cache(8, 0, v0);
    c.cache(8, 0x2000, v0);
    c.cache(20, 0, v0);
    c.cache(20, 0x2000, v0);
    c.cache(8, 0, v0);
    c.cache(8, 0x2000, v0);
  });
}

// The return address moves to the cached alias (kseg0) of the boot ROM.
void alias_switch(kit::Cpu& c) {
  c.set(v1, 0xdfffffff);
  c.and_(ra, ra, v1);
  c.charge(5);
}

// Both frame pages and the RAM above them cleared, a doubleword at a time.
void video_clear(kit::Cpu& c) {
  c.set(a0, kFramePage0);
  c.set(a1, 0x80080000);
  c.charge(2);
  c.flush();
  for (;;) {
    c.sd(zero, 0, a0, 0xbfc00490);
    c.set(a0, c.r(a0) + 8);
    c.charge(3);
    c.flush();
    if (c.r(a0) == c.r(a1)) break;
    c.check(0xbfc0048c);
  }
  c.charge(2);
}

// 8192 word reads from 0x80000000 up (the values are dropped).
void cache_reads(kit::Cpu& c) {
  c.set(v0, 0x80000000);
  c.set(v1, 8192);
  c.charge(2);
  c.flush();
  for (;;) {
    c.lw(zero, 0, v0, 0xbfc004a4);
    c.set(v1, c.r(v1) - 1);
    c.set(v0, c.r(v0) + 4);
    c.charge(4);
    c.flush();
    if (c.r64(v1) == 0) break;
    c.check(0xbfc004ac);
  }
  c.charge(2);
}

// ---- The unpacker's word decoder -------------------------------------------------------------

// The symbol of tree k from the JAL at `jal_pc`: v0 := the tree's address (entry k of the tree
// table), the walk, and the symbol byte at the leaf (read in the block after the call).
bool symbol(kit::Cpu& c, u32 k, u32 jal_pc, u32& out) {
  c.set(v0, c.load32(c.r(t3) + kUnpackTreeTable + 4 * k, jal_pc - 4));
  if (!jal(c, func_bfc00dec, jal_pc)) return false;
  out = c.load8(c.r(v0), jal_pc + 8);
  return true;
}

// n raw stream bits into v0 from the JAL at `jal_pc` (a0 := n in its slot).
bool raw_bits(kit::Cpu& c, u32 n, u32 jal_pc) {
  c.set(a0, n);
  return jal(c, func_bfc00d5c, jal_pc);
}

// A flag word of the table at `base`, indexed by a decoded symbol (no bound check).
u32 flag_word(kit::Cpu& c, u32 base, u32 index, u32 pc) { return c.load16(base + 2 * index, pc); }

// A register field through a recency list (list A at t3, list B at t3 + 0x20): the rank from
// tree k, the register number at that rank, then the list update moving it to the end.
bool from_list(kit::Cpu& c, u32 k, u32 list, u32 jal_pc, u32& value) {
  c.charge(2);
  u32 rank;
  if (!symbol(c, k, jal_pc, rank)) return false;
  value = c.load8(c.r(t3) + list + rank, jal_pc + 12);
  c.set(a1, c.r(t3) + list);
  c.set64(a2, value);
  c.charge(list == 0 ? 7 : 8);
  if (!jal(c, func_bfc00cd4, jal_pc + 0x18)) return false;
  c.charge(list == 0 ? 1 : 2);
  return true;
}

// A plain field from tree 8.
bool from_tree8(kit::Cpu& c, u32 jal_pc, u32 after, u32& value) {
  c.charge(2);
  if (!symbol(c, 8, jal_pc, value)) return false;
  c.charge(after);
  return true;
}

// The high and low bytes of an immediate from trees `high` and `low` into t4.
bool immediate(kit::Cpu& c, u32 high, u32 low, u32 jal_pc, u32 tail) {
  u32 sym;
  c.charge(2);
  if (!symbol(c, high, jal_pc, sym)) return false;
  c.set64(t4, c.r64(t4) | (u64{sym} << 8));
  c.charge(5);
  if (!symbol(c, low, jal_pc + 0x14, sym)) return false;
  c.set64(t4, c.r64(t4) | sym);
  c.charge(tail);
  return true;
}

// Ors a value into a field register.
void or_into(kit::Cpu& c, Reg field, u64 value) { c.set64(field, c.r64(field) | value); }

// One word of the game program into t0, from the op symbol through the field steps.
bool decode_word(kit::Cpu& c) {
  u32 sym;
  // All fields start at 0; the op symbol.
  c.set64(t0, 0);
  c.set64(t4, 0);
  c.set64(t5, 0);
  c.set64(t6, 0);
  c.set64(t7, 0);
  c.set64(s3, 0);
  c.charge(8);
  if (!symbol(c, 0, 0xbfc007a0, sym)) return false;
  c.set64(t1, sym);
  c.set64(s4, flag_word(c, kOpFlagTable, sym, 0xbfc007b0));

  if (c.r64(t1) == 0) {
    // Opcode 0: the function field and its flags; flags 0 is the fixed form of 20 raw bits.
    c.charge(10);
    if (!symbol(c, 1, 0xbfc007c8, sym)) return false;
    c.set64(t4, sym);
    c.set64(s4, flag_word(c, kSpecialFlagTable, sym, 0xbfc007d4));
    c.charge(8);
    c.charge(2);
    if (c.r64(s4) == 0) {
      if (!raw_bits(c, 20, 0xbfc007f0)) return false;
      c.set64(t0, c.r64(t0) | (c.r64(v0) << 6));
      c.charge(5);
    }
  } else if (c.r64(t1) == 1) {
    // Opcode 1: the rt sub-operation and its flags; flags 0 is the fixed form rs, immediate.
    c.charge(12);
    if (!symbol(c, 2, 0xbfc00818, sym)) return false;
    c.set64(t6, sym);
    c.set64(s4, flag_word(c, kRegimmFlagTable, sym, 0xbfc00824));
    c.charge(8);
    c.charge(2);
    if (c.r64(s4) == 0) {
      if (!symbol(c, 21, 0xbfc00848, sym)) return false;
      or_into(c, t5, sym);
      c.charge(4);
      if (!symbol(c, 9, 0xbfc0085c, sym)) return false;
      or_into(c, t4, u64{sym} << 8);
      c.charge(5);
      if (!symbol(c, 10, 0xbfc00874, sym)) return false;
      or_into(c, t4, sym);
      c.charge(4);
    }
  } else if (c.r64(s4) == 0xffff) {
    // A coprocessor opcode: the rs sub-operation and its flags from the coprocessor table.
    c.charge(14);
    if (!symbol(c, 22, 0xbfc00894, sym)) return false;
    c.set64(t5, sym);
    c.set64(s4, flag_word(c, kCopFlagTable, sym, 0xbfc008a0));
    c.charge(9);
    if (c.r64(s4) == 0) {
      // The fixed form: rt, then the immediate from trees 9 and 10.
      c.charge(2);
      if (!symbol(c, 21, 0xbfc008c4, sym)) return false;
      or_into(c, t6, sym);
      c.charge(4);
      if (!symbol(c, 9, 0xbfc008d8, sym)) return false;
      or_into(c, t4, u64{sym} << 8);
      c.charge(5);
      if (!symbol(c, 10, 0xbfc008f0, sym)) return false;
      or_into(c, t4, sym);
      c.charge(2);
    }
    c.charge(3);
    if (c.r64(s4) == 0x0c00) {
      // A branch condition in rt: conditions 4 and up take the fixed immediate, 0 to 3 keep
      // the flags so that the immediate comes from class 3.
      c.charge(2);
      if (!symbol(c, 23, 0xbfc00910, sym)) return false;
      or_into(c, t6, sym);
      c.charge(5);
      if (c.r64(t6) >= 4) {
        c.charge(2);
        if (!symbol(c, 9, 0xbfc00930, sym)) return false;
        or_into(c, t4, u64{sym} << 8);
        c.charge(5);
        if (!symbol(c, 10, 0xbfc00948, sym)) return false;
        or_into(c, t4, sym);
        c.set64(s4, 0);
        c.charge(3);
      }
    }
    c.charge(3);
    if (c.r64(s4) == 0xffff) {
      // A 21-bit raw field.
      c.charge(2);
      if (!raw_bits(c, 21, 0xbfc00968)) return false;
      or_into(c, t0, c.r64(v0));
      c.set64(s4, 0);
      c.charge(4);
    }
  } else {
    // Any other opcode: 26 raw bits for flags 0, the two whole-word forms, or the field steps.
    c.charge(16);
    if (c.r64(s4) == 0) {
      if (!raw_bits(c, 26, 0xbfc009b8)) return false;
      or_into(c, t0, c.r64(v0));
      c.charge(3);
    } else if (c.r64(s4) == 0x4000) {
      c.set64(t0, 0x03e00008);
      c.set64(t1, 0);
      c.charge(4);
    } else if (c.r64(s4) == 0x2000) {
      c.set64(t0, 0);
      c.set64(t1, 0);
      c.charge(5);
    } else {
      c.charge(4);
    }
  }

  const u64 flags = c.r64(s4);
  u32 value;
  // rt: through list A, or a plain value.
  if ((flags & 0x0004) != 0) {
    c.charge(3);
    if (!from_list(c, 4, 0, 0xbfc009f0, value)) return false;
    or_into(c, t6, value);
  } else if ((flags & 0x0008) != 0) {
    c.charge(6);
    if (!from_tree8(c, 0xbfc00a2c, 2, value)) return false;
    or_into(c, t6, value);
  } else {
    c.charge(6);
  }
  // rs: through list B (bit 9) or list A, or a plain value.
  if ((flags & 0x0001) != 0) {
    c.charge(6);
    if ((flags & 0x0200) != 0) {
      if (!from_list(c, 7, kUnpackListB, 0xbfc00a88, value)) return false;
    } else {
      if (!from_list(c, 3, 0, 0xbfc00a50, value)) return false;
    }
    or_into(c, t5, value);
  } else if ((flags & 0x0002) != 0) {
    c.charge(6);
    if (!from_tree8(c, 0xbfc00ac8, 2, value)) return false;
    or_into(c, t5, value);
  } else {
    c.charge(6);
  }
  // rd: through list A, or a plain value.
  if ((flags & 0x0010) != 0) {
    c.charge(3);
    if (!from_list(c, 5, 0, 0xbfc00ae8, value)) return false;
    or_into(c, t7, value);
  } else if ((flags & 0x0020) != 0) {
    c.charge(6);
    if (!from_tree8(c, 0xbfc00b24, 2, value)) return false;
    or_into(c, t7, value);
  } else {
    c.charge(6);
  }
  // sa: from tree 6, or a plain value.
  if ((flags & 0x0040) != 0) {
    c.charge(3);
    c.charge(2);
    if (!symbol(c, 6, 0xbfc00b40, value)) return false;
    c.set64(s3, value);
    c.charge(2);
  } else if ((flags & 0x0080) != 0) {
    c.charge(6);
    if (!from_tree8(c, 0xbfc00b60, 1, value)) return false;
    c.set64(s3, value);
  } else {
    c.charge(6);
  }
  // The 26-bit jump target from trees 11 to 14.
  c.charge(3);
  if ((flags & 0x0100) != 0) {
    c.charge(2);
    if (!symbol(c, 11, 0xbfc00b7c, value)) return false;
    or_into(c, t0, u64{value} << 20);
    c.charge(5);
    if (!symbol(c, 12, 0xbfc00b90, value)) return false;
    or_into(c, t0, u64{value} << 14);
    c.charge(5);
    if (!symbol(c, 13, 0xbfc00ba4, value)) return false;
    or_into(c, t0, u64{value} << 7);
    c.charge(5);
    if (!symbol(c, 14, 0xbfc00bb8, value)) return false;
    or_into(c, t0, value);
    c.charge(2);
  }
  // The immediate by its class: each class is tested in turn.
  const u64 klass = flags & 0x0c00;
  c.charge(4);
  if (klass == 0x0400 && !immediate(c, 15, 16, 0xbfc00bd4, 2)) return false;
  c.charge(4);
  if (klass == 0x0800 && !immediate(c, 17, 18, 0xbfc00c08, 2)) return false;
  c.charge(4);
  if (klass == 0x0c00 && !immediate(c, 19, 20, 0xbfc00c3c, 2)) return false;
  // The low field ORed with a plain value.
  c.charge(3);
  if ((flags & 0x1000) != 0) {
    c.charge(2);
    if (!symbol(c, 8, 0xbfc00c58, value)) return false;
    or_into(c, t4, value);
    c.charge(2);
  }
  // The word, each field shifted into place in 32 bits.
  const u32 word = c.r(t4) | c.r(t0) | c.r(t5) << 21 | c.r(t6) << 16 | c.r(t7) << 11 | c.r(s3) << 6 |
                   c.r(t1) << 26;
  c.set(t0, word);
  return true;
}

// The recency lists' reset, the list update, and the reader routines are called routines; the
// reset entry runs the rest of the unpacker inline.

// An initialisation routine that the reset entry calls locally and runs inline: its entry, its
// body and the pc of its JR ra.
struct InlineCall {
  u32 entry;
  void (*body)(kit::Cpu&);
  u32 jr;
};
constexpr InlineCall kCop0Init{0xbfc004bc, cop0_init, kCop0InitReturn};
constexpr InlineCall kBoardInit{0xbfc003cc, board_init, kBoardInitReturn};
constexpr InlineCall kCacheInit1{0xbfc003e8, cache_init_1, kCacheInit1Return};
constexpr InlineCall kCacheInit2{0xbfc00430, cache_init_2, kCacheInit2Return};
constexpr InlineCall kAliasSwitch{0xbfc0046c, alias_switch, kAliasSwitchReturn};
constexpr InlineCall kVideoClear{0xbfc00480, video_clear, kVideoClearReturn};
constexpr InlineCall kCacheReads{0xbfc0049c, cache_reads, kReadsReturn};
static_assert(is_listed(kCop0Init.entry) && is_listed(kBoardInit.entry) && is_listed(kCacheInit1.entry) &&
                  is_listed(kCacheInit2.entry) && is_listed(kAliasSwitch.entry) && is_listed(kVideoClear.entry) &&
                  is_listed(kCacheReads.entry),
              "the inline routines are entries of their own");

// The local call of `routine` by the JAL before `after` (ra := after): the JAL and its slot, its
// service check in place of the routine's entry check, then the routine inline. The pc of the
// routine's JR ra, whose return lands on the step that ra names.
u32 call_inline(kit::Cpu& c, const InlineCall& routine, u32 after) {
  c.link(ra, after);
  c.charge(2);
  c.flush();
  c.check(after - 8);
  VT_HELD_ENTRY_IN(c, routine.entry);
  routine.body(c);
  return routine.jr;
}

}  // namespace

// ---- Reset entry: the whole boot program ---------------------------------------------------
VT_ROUTINE(boot_reset, 0xbfc00000, 0xbfc00cb0) {
  u32 jr_pc = 0;
  // Reset vector: the jump to the call sequence and its slot.
  charge(2);
  flush();

  // Each step is a local call of a routine run inline; its return lands on the step that ra names.
  jr_pc = call_inline(*this, kCop0Init, kAfterCop0Init);
  goto returned;
step_board_init:
  jr_pc = call_inline(*this, kBoardInit, kAfterBoardInit);
  goto returned;
step_cache_init_1:
  jr_pc = call_inline(*this, kCacheInit1, kAfterCacheInit1);
  goto returned;
step_cache_init_2:
  jr_pc = call_inline(*this, kCacheInit2, kAfterCacheInit2);
  goto returned;
step_alias_switch:
  jr_pc = call_inline(*this, kAliasSwitch, kAfterAliasSwitch);
  goto returned;
step_video_clear:
  jr_pc = call_inline(*this, kVideoClear, kAfterVideoClear);
  goto returned;
step_reads:
  jr_pc = call_inline(*this, kCacheReads, kAfterReads);
  goto returned;

step_unpack: {
  // Read the switches (the value is dropped) and jump to the unpacker.
  io_load(kRegDipSwitches, 4);
  charge(3);
  flush();
  // The progress pointer, the reader started on the stream and its record at the work area.
  set(t8, kProgressStart);
  set(a0, kBootReaderState);
  set(a1, kBootStream);
  set64(s6, 0);
  set(t3, kUnpackLists);
  charge(11);
  if (!jal(*this, func_bfc00d14, 0xbfc006cc)) return in_turn();
  charge(2);
  if (!jal(*this, func_bfc00d38, 0xbfc006d4)) return in_turn();
  charge(2);
  if (!jal(*this, func_bfc00d50, 0xbfc006dc)) return in_turn();
  // The magic.
  charge(3);
  flush();
  if (r64(v0) != 0x7262) {
    at_pc(0xbfc006f0);
    syscall_();
  }
  // The section count (0xbfc00d58 inline: a0 := 8 ahead of the read).
  charge(3);
  VT_HELD_ENTRY(bfc00d58);
  set(a0, 8);
  if (!jal(*this, func_bfc00d5c, 0xbfc006f4)) return in_turn();
  move(s5, v0);
  charge(3);
  flush();

  for (;;) {
    // Section header: a zero marker, the length and the load address; the first non-zero load
    // address is the entry.
    charge(3);
    VT_HELD_ENTRY(bfc00d58);
    set(a0, 8);
    if (!jal(*this, func_bfc00d5c, 0xbfc00708)) return in_turn();
    charge(2);
    flush();
    if (r64(v0) != 0) {
      at_pc(0xbfc00718);
      syscall_();
    }
    charge(2);
    if (!jal(*this, func_bfc00d48, 0xbfc0071c)) return in_turn();
    move(t2, v0);
    charge(2);
    if (!jal(*this, func_bfc00d48, 0xbfc00724)) return in_turn();
    move(a3, v0);
    charge(3);
    if (r64(s6) == 0) {
      move(s6, a3);
      charge(1);
    }
    charge(2);
    flush();
    if (r64(t2) != 0) {
      // Tree block: the lists reset, then 24 trees, each byte-aligned behind its length.
      charge(2);
      if (!jal(*this, func_bfc00cb0, 0xbfc00744)) return in_turn();
      set(t1, r(t3) + kUnpackTreeTable);
      charge(2);
      flush();
      for (;;) {
        set(a0, (0u - r(s2)) & 7);
        charge(3);
        if (!jal(*this, func_bfc00da0, 0xbfc00758)) return in_turn();
        charge(2);
        if (!jal(*this, func_bfc00d50, 0xbfc00760)) return in_turn();
        move(t0, v0);
        charge(2);
        if (!jal(*this, func_bfc00ddc, 0xbfc00768)) return in_turn();
        store32(r(t1), r(v0), 0xbfc00770);
        set(v0, r(v0) + r(t0));
        charge(3);
        if (!jal(*this, func_bfc00dc8, 0xbfc00774)) return in_turn();
        set(t1, r(t1) + 4);
        charge(3);
        flush();
        if (r(t1) == r(t3) + kUnpackTreeTable + 4 * kTreeCount) break;
        check(0xbfc00780);
      }
      // Word loop: decode, a progress step at every 32-byte boundary, store.
      for (;;) {
        if (!decode_word(*this)) return in_turn();
        charge(13);
        flush();
        if ((r(a3) & 0x1f) == 0) {
          io_load(kRegDipSwitches, 4);
          store64(r(t8), kProgressPixels, 0xbfc00c5c);
          addiu(t8, t8, 8);
          charge(9);
          flush();
        }
        at_pc(0xbfc00c64);
        addi(t2, t2, -4);
        sw(t0, 0, a3, 0xbfc00c68);
        at_pc(0xbfc00c70);
        addi(a3, a3, 4);
        charge(4);
        flush();
        if (r64(t2) == 0) break;
        check(0xbfc00c6c);
      }
    }
    // Section end.
    at_pc(0xbfc00c74);
    addi(s5, s5, -1);
    charge(3);
    flush();
    if (r64(s5) == 0) break;
    check(0xbfc00c78);
  }
  charge(11);
}

  // The unpacker ends by repeating the cache reads and cache init 2.
  jr_pc = call_inline(*this, kCacheReads, kAfterFinalReads);
  goto returned;
step_final_cache_init_2:
  jr_pc = call_inline(*this, kCacheInit2, kAfterFinalCacheInit2);
  goto returned;

step_enter_game:
  // ra := the entry (in the slot of the jump back to the register clear), every other register
  // cleared, and the jump to ra through the function tables.
  move(ra, s6);
  charge(2);
  flush();
  check(0xbfc00ca8);
  for (const Reg x : {at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, s0, s1, s2, s3, s4, s5, s6, s7,
                      t8, t9, k0, k1, gp, sp, fp}) {
    set64(x, 0);
  }
  for (u32 f = 0; f < 32; ++f) mtc1(zero, static_cast<Fpr>(f));
  charge(63);
  flush();
  return jr(r(ra), 0xbfc006a0);

returned:
  // The return of an inline routine: on at the step its ra names, in either alias of the ROM.
  flush();
  {
    u32 to = r(ra);
    if ((to >> 20) == 0x9fc) to |= 0x20000000;
    switch (to) {
      case kAfterCop0Init: goto step_board_init;
      case kAfterBoardInit: goto step_cache_init_1;
      case kAfterCacheInit1: goto step_cache_init_2;
      case kAfterCacheInit2: goto step_alias_switch;
      case kAfterAliasSwitch: goto step_video_clear;
      case kAfterVideoClear: goto step_reads;
      case kAfterReads: goto step_unpack;
      case kAfterFinalReads: goto step_final_cache_init_2;
      case kAfterFinalCacheInit2: goto step_enter_game;
      default: return jr(r(ra), jr_pc);
    }
  }
}
VT_ENTRY(bfc00000, boot_reset)

// ---- Stand-alone copies of the inline routines ----------------------------------------------

namespace {

// An inline routine of the reset code entered at its own address: its body, then JR ra.
template <const InlineCall& Call, u32 End>
struct Alone final : kit::Routine<Call.entry, End> {
  using kit::Routine<Call.entry, End>::Routine;
  VT_INLINE kit::Exit run() {
    Call.body(*this);
    return this->ret();
  }
};

using BoardInitAlone = Alone<kBoardInit, 0xbfc003e8>;
using CacheInit1Alone = Alone<kCacheInit1, 0xbfc00430>;
using CacheInit2Alone = Alone<kCacheInit2, 0xbfc0046c>;
using AliasSwitchAlone = Alone<kAliasSwitch, 0xbfc00480>;
using VideoClearAlone = Alone<kVideoClear, 0xbfc0049c>;
using CacheReadsAlone = Alone<kCacheReads, 0xbfc004bc>;
using Cop0InitAlone = Alone<kCop0Init, 0xbfc005ac>;

}  // namespace

VT_ENTRY(bfc003cc, BoardInitAlone)
VT_ENTRY(bfc003e8, CacheInit1Alone)
VT_ENTRY(bfc00430, CacheInit2Alone)
VT_ENTRY(bfc0046c, AliasSwitchAlone)
VT_ENTRY(bfc00480, VideoClearAlone)
VT_ENTRY(bfc0049c, CacheReadsAlone)
VT_ENTRY(bfc004bc, Cop0InitAlone)

// ---- Recency lists --------------------------------------------------------------------------

// Both lists at t3 set to 31, 30, ... 0.
VT_ROUTINE(lists_reset, 0xbfc00cb0, 0xbfc00cd4) {
  move(a1, t3);
  set(v1, 31);
  charge(2);
  flush();
  for (;;) {
    sb(v1, 0, a1, 0xbfc00cb8);
    sb(v1, 32, a1, 0xbfc00cbc);
    set(v1, r(v1) - 1);
    set(a1, r(a1) + 1);
    charge(5);
    flush();
    if (s(v1) < 0) break;
    check(0xbfc00cc4);
  }
  charge(2);
  return ret();
}
VT_ENTRY(bfc00cb0, lists_reset)

// The value a2 moves to the end (index 31) of the list at a1: found by a signed byte compare,
// the entries after it each move down by one.
VT_ROUTINE(list_update, 0xbfc00cd4, 0xbfc00d14) {
  set(v1, static_cast<u32>(-31));
  charge(1);
  flush();
  for (;;) {
    lb(v0, 0, a1, 0xbfc00cd8);
    if (r64(v0) == r64(a2)) break;
    set(a1, r(a1) + 1);
    set(v1, r(v1) + 1);
    charge(6);
    flush();
    check(0xbfc00ce8);
  }
  charge(4 + 1);
  flush();
  while (s(v1) < 0) {
    lb(v0, 1, a1, 0xbfc00cf8);
    sb(v0, 0, a1, 0xbfc00d00);
    set(a1, r(a1) + 1);
    set(v1, r(v1) + 1);
    charge(7);
    flush();
    if (s(v1) < 0) check(0xbfc00d04);
  }
  sb(a2, 0, a1, 0xbfc00d10);
  charge(2);
  return ret();
}
VT_ENTRY(bfc00cd4, list_update)

// ---- The bit reader -------------------------------------------------------------------------
// s0 holds the buffered bits (the next one in bit 0), s1 the address of the next 8 bytes to
// merge, s2 minus the number of buffered bits; all stream loads are unaligned doublewords.

// The start record at a0 for the stream at a1: its first 8 bytes, the refill address a1 + 7 and
// the bit count -56.
VT_ROUTINE(reader_store_start, 0xbfc00d14, 0xbfc00d38) {
  load_unaligned64(*this, at, a1, 0xbfc00d14);
  sd(at, 0, a0, 0xbfc00d1c);
  addiu(at, a1, 7);
  sw(at, 8, a0, 0xbfc00d24);
  addiu(at, zero, -56);
  sb(at, 12, a0, 0xbfc00d34);
  charge(9);
  return ret();
}
VT_ENTRY(bfc00d14, reader_store_start)

// The reader from the record at a0.
VT_ROUTINE(reader_load, 0xbfc00d38, 0xbfc00d48) {
  ld(s0, 0, a0, 0xbfc00d38);
  lw(s1, 8, a0, 0xbfc00d3c);
  lb(s2, 12, a0, 0xbfc00d44);
  charge(4);
  return ret();
}
VT_ENTRY(bfc00d38, reader_load)

// v0 := the next a0 bits (1 to 32) of the stream; entries for 32, 16 and 8 bits set a0 first.
VT_ROUTINE(reader_read, 0xbfc00d48, 0xbfc00da0) {
  switch (pc()) {
    case 0xbfc00d48:
      set(a0, 32);
      charge(2);
      flush();
      break;
    case 0xbfc00d50:
      set(a0, 16);
      charge(2);
      flush();
      break;
    case 0xbfc00d58:
      // Falls into the general entry.
      set(a0, 8);
      charge(1);
      return tail(func_bfc00d5c);
    default:
      break;
  }
  // The next 8 bytes merged above the buffered bits, and the field taken from the bottom.
  load_unaligned64(*this, v1, s1, 0xbfc00d5c);
  const u32 buffered = 0u - r(s2);
  const u32 n = r(a0);
  set64(s0, r64(s0) | (r64(v1) << (buffered & 63)));
  set64(v0, r64(s0) & ((u64{1} << (n & 63)) - 1));
  if (s(a0) <= static_cast<s32>(buffered)) {
    set64(s0, r64(s0) >> (n & 63));
    set(s2, r(s2) + n);
    charge(13);
  } else {
    // The field reaches into the merged bytes: they become the buffer.
    set(s1, r(s1) + 7);
    set64(s0, r64(v1) >> ((n - buffered) & 63));
    set(s2, n - buffered - 56);
    charge(15);
  }
  return ret();
}
VT_ENTRY(bfc00d48, reader_read)
VT_ENTRY(bfc00d50, reader_read)
VT_ENTRY(bfc00d58, reader_read)
VT_ENTRY(bfc00d5c, reader_read)

// Skips a0 bits, refilling when they run past the buffer.
VT_ROUTINE(reader_skip, 0xbfc00da0, 0xbfc00dc8) {
  set(s2, r(s2) + r(a0));
  set64(s0, r64(s0) >> (r(a0) & 63));
  charge(3);
  flush();
  if (s(s2) > 0) {
    load_unaligned64(*this, s0, s1, 0xbfc00dac);
    set64(s0, r64(s0) >> (r(s2) & 63));
    set(s1, r(s1) + 7);
    set(s2, r(s2) - 56);
    charge(7);
  } else {
    charge(2);
  }
  return ret();
}
VT_ENTRY(bfc00da0, reader_skip)

// The reader started at the stream address v0.
VT_ROUTINE(reader_start, 0xbfc00dc8, 0xbfc00ddc) {
  load_unaligned64(*this, s0, v0, 0xbfc00dc8);
  set(s1, r(v0) + 7);
  set(s2, static_cast<u32>(-56));
  charge(5);
  return ret();
}
VT_ENTRY(bfc00dc8, reader_start)

// v0 := the address of the next unread byte (exact on a byte boundary).
VT_ROUTINE(reader_position, 0xbfc00ddc, 0xbfc00dec) {
  set64(v0, (0 - r64(s2)) >> 3);
  set(v0, r(s1) - r(v0));
  charge(4);
  return ret();
}
VT_ENTRY(bfc00ddc, reader_position)

// Walks the coding tree at v0 by stream bits (1 the first child, 0 the second) and returns v0 =
// the address of the leaf's symbol byte.
VT_ROUTINE(tree_walk, 0xbfc00dec, 0xbfc00e48) {
  for (;;) {
    lb(a0, 0, v0, 0xbfc00dec);
    set(v0, r(v0) + 1);
    set64(a1, r64(s0) & 1);
    if (r64(a0) == 0) {
      charge(8);
      return ret();
    }
    u32 cost = 9;
    if (s(a0) < 0) {
      // A two-byte size of the first child.
      const u32 low = load8(r(v0), 0xbfc00e08);
      set(a0, ((r(a0) & 0x7f) << 8) + low);
      set(v0, r(v0) + 1);
      cost = 15;
    }
    // Take the bit.
    set(s2, r(s2) + 1);
    set64(s0, r64(s0) >> 1);
    if (s(s2) > 0) {
      charge(cost);
      flush();
      cost = 5;
      load_unaligned64(*this, s0, s1, 0xbfc00e20);
      set64(s0, r64(s0) >> (r(s2) & 63));
      set(s1, r(s1) + 7);
      set(s2, r(s2) - 56);
    }
    if (r64(a1) == 0) {
      set(v0, r(v0) + r(a0));
      cost += 2;
    }
    charge(cost);
    flush();
    check(0xbfc00e3c);
  }
}
VT_ENTRY(bfc00dec, tree_walk)

}  // namespace vt::gen
