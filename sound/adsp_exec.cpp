// ADSP-2105 instruction handlers, one per instruction group of the decode table.
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "sound/adsp_decode.h"
#include "sound/adsp_units.h"

namespace adsp {

// One address register with its modifier, as a run of reads steps it.
struct Dag {
  Dag(const State& s, int n, int modifier) : n(n), i(s.i[n]), m(s.m[modifier]) {}
  // i + m in 14 bits; outside the buffer of length l from base (below its base, the offset wraps
  // to a large value), back by one length. A length of 0 is no buffer: every address lies
  // outside it.
  [[gnu::always_inline]] static u32 modified(u32 i, s32 m, u32 l, u32 base) {
    u32 next = (i + u32(m)) & 0x3fff;
    if (next - base >= l) [[unlikely]] {
      if (l == 0) return next;
      if (next < base)
        next += l;
      else
        next -= l;
    }
    return next;
  }
  // How many reads, at most `limit` (1 or more), start from i, which lies in the memory
  // [lo, hi), with every step between them i + m itself inside that memory and the register's
  // buffer (or the address space without one, State::buffer_low).
  u32 straight_reads(const State& s, u32 lo, u32 hi, u32 limit) const {
    const u32 low = std::max(lo, s.buffer_low[n]);
    const u32 high = std::min(hi, s.buffer_low[n] + s.buffer_span[n]);
    if (i < low || i >= high) return 1;
    u32 steps;  // after the first read
    if (m == 1)
      steps = high - 1 - i;
    else if (m > 0)
      steps = (high - 1 - i) / u32(m);
    else if (m < 0)
      steps = (i - low) / u32(-m);
    else
      return limit;
    return std::min(limit, steps + 1);
  }
  // Steps from the address last read, which may wrap in the buffer.
  void step_from(const State& s, u32 last) { i = modified(last, m, s.l[n], s.buffer_base[n]); }
  int n;
  u32 i;
  s32 m;
};

[[gnu::always_inline]] inline void Adsp2105::post_modify(int i, int m) {
  State& s = state;
  const u32 next = s.i[i] + u32(s.m[m]);
  if (next - s.buffer_low[i] < s.buffer_span[i]) [[likely]]
    s.i[i] = next;
  else
    s.i[i] = Dag::modified(s.i[i], s.m[m], s.l[i], s.buffer_base[i]);
}

namespace {

constexpr int cond_field(u32 op) { return int(op & 15); }
constexpr u32 address_field(u32 op) { return (op >> 4) & 0x3fff; }
constexpr int dreg_dst(u32 op) { return int((op >> 4) & 15); }
constexpr int dreg_src(u32 op) { return int(op & 15); }
// The I and M registers of a DAG1 (base 0) or DAG2 (base 4) transfer.
constexpr int i_field(u32 op, int base) { return base + int((op >> 2) & 3); }
constexpr int m_field(u32 op, int base) { return base + int(op & 3); }
constexpr int sign_extend14(u32 value) { return int(s32((value & 0x3fff) ^ 0x2000) - 0x2000); }

// The dual read's destinations: DM to AX0, AX1, MX0, MX1 by bits 18-19, PM to AY0, AY1, MY0,
// MY1 by bits 20-21.
constexpr Reg kDualDmDest[4] = {AX0, AX1, MX0, MX1};
constexpr Reg kDualPmDest[4] = {AY0, AY1, MY0, MY1};

// A group 0 register that a word writes, as the decoder keeps it: its number, plus kWideWrite
// for SE, MR1 and MR2, whose writes do more than store 16 bits (and form a pending MV first). A
// fixed word that writes one of these runs its general path (decode()), so that the fast path
// stores 16 bits.
constexpr u32 kWideWrite = 0x10;
constexpr u8 dest_code(int number) {
  return u8(number | (number == SE || number == MR1 || number == MR2 ? kWideWrite : 0));
}

template <bool kFast = false>
[[gnu::always_inline]] inline void write_dest(Adsp2105& c, u32 code, u32 value) {
  if (!kFast && (code & kWideWrite)) [[unlikely]]
    c.write_reg0(int(code), int(value));
  else
    c.state.regs.r[code] = u16(value);
}

// The fields of a word as its handler takes them (Word): operands for the groups with an ALU or
// MAC operation (bit 17 selects the ALU) or a shift; the destinations of a dual read; a register
// move's destination and source, as a destination code beside an operation or shift; a
// transfer's register (as a destination code) and its I and M registers beside an operation or
// shift.
constexpr Word word_fields(u32 op) {
  const u32 top = (op >> 16) & 0xff;
  Word w{op};
  if (top >= 0x20 && (top < 0x80 || top >= 0xc0)) {
    const Operation o = (op & 0x20000) ? alu_operation(op) : mac_operation(op);
    w.x = u8(o.x);
    w.y = u8(o.y);
  } else if (top >= 0x0e && top <= 0x13) {
    w.x = u8(kShiftX[(op >> 8) & 7]);
  }
  if (top >= 0xc0) {
    w.reg = u8(kDualDmDest[(op >> 18) & 3]);
    w.pm_reg = u8(kDualPmDest[(op >> 20) & 3]);
    w.i = u8(i_field(op, 0));
    w.m = u8(m_field(op, 0));
    w.pm_i = u8(4 + ((op >> 6) & 3));
    w.pm_m = u8(4 + ((op >> 4) & 3));
  } else if (top == 0x0d) {
    w.reg = u8(dreg_dst(op));
    w.src = u8(dreg_src(op));
  } else if (top == 0x10 || (top >= 0x28 && top <= 0x2f)) {
    w.reg = dest_code(dreg_dst(op));
    w.src = u8(dreg_src(op));
  } else if ((top >= 0x11 && top <= 0x13) || (top >= 0x50 && top <= 0x7f)) {
    const int base = top == 0x12 || (top >= 0x60 && top <= 0x6f) ? 0 : 4;
    w.reg = dest_code(dreg_dst(op));
    w.i = u8(i_field(op, base));
    w.m = u8(m_field(op, base));
  }
  return w;
}

// The ALU or MAC operation of a multifunction word: bit 17 selects the ALU, bit 18 the
// feedback register (AF, MF) as the result, bits 13-16 the function. kSel holds bits 13-18 when
// the decoder fixed them for the word; -1 takes them from the word (the selection cut by `mask`).
// With kModesOff the caller knows the modes that the operation looks at (compute_modes) off.
template <int kSel, bool kModesOff = false>
[[gnu::always_inline]] inline void compute(Adsp2105& c, Word w, u32 mask = 0x3f) {
  const u32 sel = kSel < 0 ? (w.op >> 13) & mask : u32(kSel);
  const Operation o{sel & 15, w.x, w.y};
  switch (sel >> 4) {
    case 0: c.mac_op_mr<kModesOff>(o); break;
    case 1: c.alu_op_ar<kModesOff>(o); break;
    case 2: c.mac_op_mf<kModesOff>(o); break;
    default: c.alu_op_af<kModesOff>(o); break;
  }
}

// The MSTAT modes that the operation of a fixed selection looks at: the AV latch and AR
// saturation for an ALU function that leaves its flags to be formed later (not ABS), integer
// mode for a MAC function.
constexpr u32 compute_modes(int sel) {
  const bool alu = (sel >> 4) & 1;
  const int function = sel & 15;
  if (alu) return function != 15 ? kAvLatch | kArSaturate : 0;
  return function != 0 ? kIntegerMode : 0;
}

// A fixed word runs its fast path (kFast) in a chain that runs while every mode that the fast
// paths take to be off is off (Adsp2105::kModes; its group's kModes are the ones it looks at):
// bit reversal for a DAG1 address, the AV latch and AR saturation for an ALU operation, integer
// mode for the MAC; and where its handler found every memory access of it in memory that the
// core reaches directly (its group's `reaches`). Elsewhere each access goes directly where it can
// and through the bus where it must, and the modes are looked at.
template <bool kFast>
[[gnu::always_inline]] inline u16 read_data(Adsp2105& c, u32 address) {
  return kFast ? c.memory.direct_data_read(address) : c.data_read(address);
}
template <bool kFast>
[[gnu::always_inline]] inline void write_data(Adsp2105& c, u32 address, u16 value) {
  if constexpr (kFast)
    c.memory.data[address - 0x3800] = value;
  else
    c.data_write(address, value);
}
template <bool kFast>
[[gnu::always_inline]] inline u32 read_program(Adsp2105& c, u32 address) {
  return kFast ? c.memory.direct_program_read(address) : c.program_read(address);
}

// Program-memory transfers carry a group 0 register in the upper 16 bits and PX in the low 8.
template <bool kFast>
[[gnu::always_inline]] inline void pm_read(Adsp2105& c, int dreg, int i, int m) {
  const u32 word = read_program<kFast>(c, c.state.i[i]);
  write_dest<kFast>(c, u32(dreg), word >> 8);
  c.state.px = word & 0xff;
  c.post_modify(i, m);
}

// Program writes always go through the bus, which reports the changed word.
[[gnu::always_inline]] inline void pm_write(Adsp2105& c, int dreg, int i, int m) {
  c.program_write(c.state.i[i], (c.read_reg0(dreg) & 0xffff) << 8 | c.state.px);
  c.post_modify(i, m);
}

template <bool kFast>
[[gnu::always_inline]] inline void dm_read(Adsp2105& c, int dreg, int i, int m) {
  write_dest<kFast>(c, u32(dreg), read_data<kFast>(c, c.dag_address<kFast>(i)));
  c.post_modify(i, m);
}

template <bool kFast>
[[gnu::always_inline]] inline void dm_write(Adsp2105& c, int dreg, int i, int m) {
  write_data<kFast>(c, c.dag_address<kFast>(i), u16(c.read_reg0(dreg)));
  c.post_modify(i, m);
}

// The groups whose words the decoder keeps with their operation or shift function fixed, each
// with one body, a template over the selection (kSel as in compute, -1 taking it from the word)
// and over its path (kFast). A group whose fixed words look at modes names them (kModes); a
// group with memory accesses says in `reaches` whether the core reaches all of a word's directly,
// asked only while its modes are off. Neither looks at what the word's operation or shift
// changes, so both hold before the word as in it. A group whose words write their `reg` says so
// (kWritesReg).

// The conditional groups keep words whose COND is TRUE apart, with the bit above their selection
// (kAlways) set: those skip the condition.
struct CondCompute {
  static constexpr int kAlways = 64;
  template <int kSel>
  static constexpr u32 kModes = compute_modes(kSel & (kAlways - 1));
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    if constexpr (kSel < 0 || !(kSel & kAlways))
      if (!c.condition(cond_field(w.op))) return;
    compute<(kSel < 0 ? kSel : kSel & (kAlways - 1)), kFast>(c, w);
  }
};

struct ComputeMove {
  template <int kSel>
  static constexpr u32 kModes = compute_modes(kSel);
  template <int kSel>
  static constexpr bool kWritesReg = true;
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    const u32 value = c.read_reg0(w.src);  // read before the operation
    compute<kSel, kFast>(c, w);
    write_dest<kFast>(c, w.reg, value);
  }
};

// Multifunction transfers: a read runs after the operation, a write before it.
struct ComputePmRead {
  template <int kSel>
  static constexpr u32 kModes = compute_modes(kSel);
  template <int kSel>
  static constexpr bool kWritesReg = true;
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    return c.memory.program_direct(c.state.i[w.i]);
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    compute<kSel, kFast>(c, w);
    pm_read<kFast>(c, w.reg, w.i, w.m);
  }
};

struct ComputePmWrite {
  template <int kSel>
  static constexpr u32 kModes = compute_modes(kSel);
  template <int kSel>
  static bool reaches(const Adsp2105&, Word) {
    return false;
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    pm_write(c, w.reg, w.i, w.m);
    compute<kSel, kFast>(c, w);
  }
};

template <int kBase>
struct ComputeDmRead {
  template <int kSel>
  static constexpr u32 kModes = compute_modes(kSel) | (kBase == 0 ? kBitReverse : 0);
  template <int kSel>
  static constexpr bool kWritesReg = true;
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    return c.memory.data_direct(c.dag_address<true>(w.i));
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    compute<kSel, kFast>(c, w);
    dm_read<kFast>(c, w.reg, w.i, w.m);
  }
};

template <int kBase>
struct ComputeDmWrite {
  template <int kSel>
  static constexpr u32 kModes = compute_modes(kSel) | (kBase == 0 ? kBitReverse : 0);
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    return c.memory.data_write_direct(c.dag_address<true>(w.i));
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    dm_write<kFast>(c, w.reg, w.i, w.m);
    compute<kSel, kFast>(c, w);
  }
};

// The shifter groups: kSel holds the shift function (bits 11-14) and, for the groups with a
// memory transfer, its direction (bit 15, write).
template <int kSel>
constexpr u32 shift_function(u32 op) {
  return kSel < 0 ? (op >> 11) & 15 : u32(kSel) & 15;
}
template <int kSel>
constexpr bool shift_writes(u32 op) {
  return kSel < 0 ? (op & 0x8000) != 0 : (kSel & 16) != 0;
}

struct CondShift {
  static constexpr int kAlways = 16;
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    if constexpr (kSel < 0 || !(kSel & kAlways))
      if (!c.condition(cond_field(w.op))) return;
    c.shift_op(w.x, shift_function<kSel>(w.op));
  }
};

struct ShiftImm {
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    c.shift_op_imm(w.x, shift_function<kSel>(w.op), w.op);
  }
};

struct ShiftMove {
  template <int kSel>
  static constexpr bool kWritesReg = true;
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    c.shift_op(w.x, shift_function<kSel>(w.op));
    // The source is read after the shift, so SR0 or SR1 moves the new result.
    write_dest<kFast>(c, w.reg, c.read_reg0(w.src));
  }
};

// A shift with a PM transfer (kProgram, through DAG2) or a DM transfer through the DAG whose
// first register is kBase: a write runs before the shift, a read after it.
template <bool kProgram, int kBase>
struct ShiftTransfer {
  template <int kSel>
  static constexpr u32 kModes = kProgram || kBase != 0 ? 0 : kBitReverse;
  template <int kSel>
  static constexpr bool kWritesReg = !shift_writes<kSel>(0);
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    const int i = w.i;
    if constexpr (kProgram)
      return !shift_writes<kSel>(w.op) && c.memory.program_direct(c.state.i[i]);
    else if (shift_writes<kSel>(w.op))
      return c.memory.data_write_direct(c.dag_address<true>(i));
    else
      return c.memory.data_direct(c.dag_address<true>(i));
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    const u32 op = w.op;
    const int dreg = w.reg, i = w.i, m = w.m;
    if (shift_writes<kSel>(op)) {
      if constexpr (kProgram)
        pm_write(c, dreg, i, m);
      else
        dm_write<kFast>(c, dreg, i, m);
      c.shift_op(w.x, shift_function<kSel>(op));
    } else {
      c.shift_op(w.x, shift_function<kSel>(op));
      if constexpr (kProgram)
        pm_read<kFast>(c, dreg, i, m);
      else
        dm_read<kFast>(c, dreg, i, m);
    }
  }
};
using ShiftPm = ShiftTransfer<true, 4>;
template <int kBase>
using ShiftDm = ShiftTransfer<false, kBase>;

// Direct data-memory transfers, kSel the register group (bits 18-19) or -1 taking it from the
// word. The register is read and written with every side effect of its group; a word of group 3
// may move CNTR or the PC stack, which a loop's repeated passes cannot take, so it does not
// repeat, and may reach the bus (the serial ports, MSTAT's timer enable), so it runs its general
// path (kReachesBus).
template <int kSel>
constexpr int reg_group(u32 op) {
  return kSel < 0 ? int((op >> 18) & 3) : kSel;
}
template <int kSel>
[[gnu::always_inline]] inline u32 read_group(Adsp2105& c, u32 op) {
  if constexpr (kSel == 0) return c.read_reg0(dreg_src(op));
  return c.read_reg(reg_group<kSel>(op), dreg_src(op));
}
template <int kSel>
[[gnu::always_inline]] inline void write_group(Adsp2105& c, u32 op, u32 value) {
  if constexpr (kSel == 0)
    c.write_reg0(dreg_src(op), int(value));
  else
    c.write_reg(reg_group<kSel>(op), dreg_src(op), int(value));
}

struct DmReadDirect {
  template <int kSel>
  static constexpr bool kRepeats = kSel != 3;
  template <int kSel>
  static constexpr bool kReachesBus = kSel == 3;
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    return c.memory.data_direct(address_field(w.op));
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    write_group<kSel>(c, w.op, read_data<kFast>(c, address_field(w.op)));
  }
};

struct DmWriteDirect {
  template <int kSel>
  static constexpr bool kRepeats = kSel != 3;
  template <int kSel>
  static constexpr bool kReachesBus = kSel == 3;
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    return c.memory.data_write_direct(address_field(w.op));
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    const u32 value = read_group<kSel>(c, w.op);
    write_data<kFast>(c, address_field(w.op), u16(value));
  }
};

// Register moves, kSel bits 6-11 of the word: the destination group (bits 10-11), the source
// group (bits 8-9) and the destination number's upper bits (6-7), which say which DAG register
// (I, M, L) a destination of group 1 or 2 is. The source is read and the destination written
// with every side effect of their groups. A word with a group 3 side may move CNTR or the PC
// stack, so it does not repeat, and may reach the bus, so it runs its general path.
struct Move {
  template <int kSel>
  static constexpr int kDestination = kSel >> 4;
  template <int kSel>
  static constexpr int kSource = (kSel >> 2) & 3;
  template <int kSel>
  static constexpr bool kRepeats = kSource<kSel> != 3 && kDestination<kSel> != 3;
  template <int kSel>
  static constexpr bool kReachesBus = !kRepeats<kSel>;
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    constexpr int group = kDestination<kSel>;
    const u32 value = c.read_reg(kSource<kSel>, w.src);
    if constexpr (group == 1 || group == 2)
      c.write_dag((group == 1 ? 0 : 4) + (w.reg & 3), kSel & 3, int(value));
    else
      c.write_reg(group, w.reg, int(value));
  }
};

// The dual read's operation is the ALU to AR or the MAC to MR (bit 17), since bit 18 belongs to
// the DM destination: its selection is bits 13-17.
struct DualRead {
  template <int kSel>
  static constexpr u32 kModes = (compute_modes(kSel) | kBitReverse);
  template <int kSel>
  static bool reaches(const Adsp2105& c, Word w) {
    return c.memory.data_direct(c.dag_address<true>(w.i)) &&
           c.memory.program_direct(c.state.i[w.pm_i]);
  }
  template <int kSel, bool kFast = false>
  [[gnu::always_inline]] static void body(Adsp2105& c, Word w) {
    compute<kSel, kFast>(c, w, 0x1f);
    // The DM half, then the PM half: the upper 16 bits into its register, the low 8 into PX.
    c.state.regs.r[w.reg] = read_data<kFast>(c, c.dag_address<kFast>(w.i));
    c.post_modify(w.i, w.m);
    const u32 word = read_program<kFast>(c, c.state.i[w.pm_i]);
    c.state.regs.r[w.pm_reg] = u16(word >> 8);
    c.state.px = word & 0xff;
    c.post_modify(w.pm_i, w.pm_m);
  }

  // The passes of a repeated MAC to MR (see repeat_fixed) while both reads lie in memory that
  // the core reaches directly: the FIR filter of the sound programs. They run in stretches over
  // which both address registers step straight, with MR, PX, the addresses and the operands
  // (where they are the registers that the reads load) held in locals, MR without its sign
  // extension, which only the stored bits 0-47 and MV (bits 31-39) see. Returns how many passes
  // ran; none for other words, for an X operand that is part of MR and while DAG1 addresses are
  // bit-reversed.
  template <int kSel>
  static u32 direct_passes(Adsp2105& c, const Word& w, u32 passes) {
    if constexpr (kSel > 0 && kSel < 16) {
      if ((w.x >= MR0 && w.x <= MR2) || (c.state.mstat & kBitReverse)) return 0;
      if (w.x == w.reg && w.y == w.pm_reg) return mac_passes<kSel, true>(c, w, passes);
      return mac_passes<kSel, false>(c, w, passes);
    }
    return 0;
  }

  template <int kSel, bool kOperandsRead>
  static u32 mac_passes(Adsp2105& c, const Word& w, u32 passes) {
    State& s = c.state;
    Bank& b = s.regs;
    const Memories& memory = c.memory;
    const int rx = w.x, ry = w.y, dm_reg = w.reg, pm_reg = w.pm_reg;
    Dag dm(s, w.i, w.m), pm(s, w.pm_i, w.pm_m);
    const u32 mstat = s.mstat;
    u64 mr = load_mr(b);
    u16 x = b.r[rx], y = b.r[ry];
    u32 px = s.px;
    // One stretch: n passes reading data word `read(a)` and program word `pm_word[p]`, the
    // addresses signed, as indices.
    const auto stretch = [&](u32 n, auto read) {
      s64 a = dm.i, p = pm.i;
      const s64 dm_step = dm.m, pm_step = pm.m;
      const u32* const pm_word = memory.program;
      for (u32 j = n; j != 0; --j) {
        if constexpr (!kOperandsRead) {
          x = b.r[rx];
          y = b.r[ry];
        }
        mr = mac_result(u32(kSel), x, y, mstat, mr);
        const u16 data = read(a);
        const u16 upper = u16(pm_word[p] >> 8);
        a += dm_step;
        p += pm_step;
        if constexpr (kOperandsRead) {
          x = data;
          y = upper;
        } else {
          b.r[dm_reg] = data;
          b.r[pm_reg] = upper;
        }
      }
      const s64 last_pm = p - pm_step;
      px = pm_word[last_pm] & 0xff;
      dm.step_from(s, u32(a - dm_step));
      pm.step_from(s, u32(last_pm));
    };
    u32 k = 0;
    while (k < passes && memory.program_direct(pm.i)) {
      const u32 reads = pm.straight_reads(s, 0, memory.program_words, passes - k);
      u32 n;
      if (dm.i - 0x3800 < memory.data_words) {
        n = dm.straight_reads(s, 0x3800, 0x3800 + memory.data_words, reads);
        stretch(n, [&](s64 a) { return memory.data[a - 0x3800]; });
      } else if (dm.i < memory.shared_end) {
        n = dm.straight_reads(s, 0, memory.shared_end, reads);
        stretch(n, [&](s64 a) { return u16(memory.shared[u32(a) & memory.shared_mask] >> 8); });
      } else {
        break;
      }
      k += n;
    }
    if (k == 0) return 0;
    store_mr(b, mr);
    c.mv_pending = true;
    if constexpr (kOperandsRead) {
      b.r[dm_reg] = x;
      b.r[pm_reg] = y;
    }
    s.px = px;
    s.i[dm.n] = dm.i;
    s.i[pm.n] = pm.i;
    return k;
  }
};

// Groups without passes of their own.
template <class Group, int kSel>
constexpr u32 direct_passes(Adsp2105& c, const Word& w, u32 passes) {
  if constexpr (requires { Group::template direct_passes<kSel>(c, w, passes); })
    return Group::template direct_passes<kSel>(c, w, passes);
  return 0;
}

// A decoded word of these groups: the instance with the word's selection fixed, on its fast
// path, or on its general path, which a chain runs while a mode is on, and the fast path calls
// last where a memory access cannot be direct, so that the fast path makes no call and saves no
// registers.
template <class Group, int kSel>
[[gnu::noinline, gnu::cold]] void run_fixed_general(Adsp2105& c, const Decoded* d) {
  c.chain_word = d;
  Group::template body<kSel, false>(c, d->word);
  c.go_on_general(d);
}

template <class Group, int kSel>
void run_fixed(Adsp2105& c, const Decoded* d) {
  const Word w = d->word;
  if constexpr (requires { Group::template kModes<kSel>; })
    static_assert((Group::template kModes<kSel> & ~Adsp2105::kModes) == 0);
  if constexpr (requires { Group::template reaches<kSel>(c, w); })
    if (!Group::template reaches<kSel>(c, w)) [[unlikely]]
      return run_fixed_general<Group, kSel>(c, d);
  Group::template body<kSel, true>(c, w);
  c.go_on(d);
}

// The same word as the only one of a loop body that goes on after each pass: up to `passes`
// passes at once, `left` cycles being left in the slice before the first, pc and current_pc at
// the word. Each pass counts CNTR down first where the loop is counted (NOT CE), as the loop's
// sequencing does. After a pass that reached the bus it stops when the bus ended the slice or
// changed the word.
template <class Group, int kSel>
u32 repeat_passes(Adsp2105& c, Word w, u32 k, u32 passes, s32 left);

template <class Group, int kSel>
u32 repeat_fixed(Adsp2105& c, const Word& w, u32 passes, s32 left, bool ends) {
  State& s = c.state;
  const u32 k = direct_passes<Group, kSel>(c, w, passes);
  if (s.loop_condition == 14) s.cntr = (s.cntr - k) & 0x3fff;
  if (k == passes) return k;
  // The final pass through the bus is left to the loop's end.
  return repeat_passes<Group, kSel>(c, w, k, ends ? passes - 1 : passes, left);
}

// The passes from pass k on, each a whole word.
template <class Group, int kSel>
[[gnu::noinline]] u32 repeat_passes(Adsp2105& c, Word w, u32 k, u32 passes, s32 left) {
  State& s = c.state;
  const bool counted = s.loop_condition == 14;
  for (; k < passes; ++k) {
    c.cycles_left = left - s32(k);
    if (counted) s.cntr = (s.cntr - 1) & 0x3fff;
    Group::template body<kSel>(c, w);
    if (c.bus_reached) [[unlikely]] {
      c.bus_reached = false;
      if (c.slice_break || c.decoded[s.current_pc].exec == op_decode) return k + 1;
    }
  }
  return passes;
}

// The handler of a group as the decode table has it, for words decoded without fixed fields,
// and for the words that end a run (ends_run), which look at the sequencer: with pc, current_pc
// and cycles_left brought up to date first.
template <Handler kGroup>
void run_group(Adsp2105& c, const Decoded* d) {
  c.chain_word = d;
  kGroup(c, d->word.op);
  c.go_on_general(d);
}
// A word that ends its run is the last of every chain that it stands in: it goes on to no other.
template <Handler kGroup>
void run_group_synced(Adsp2105& c, const Decoded* d) {
  c.sync_last();
  kGroup(c, d->word.op);
}
struct GroupHandlers {
  std::array<Exec, 256> plain;
  std::array<Exec, 256> synced;
};
template <std::size_t... kTop>
constexpr GroupHandlers group_handlers(std::index_sequence<kTop...>) {
  return {{&run_group<kDecode.handler[kTop]>...}, {&run_group_synced<kDecode.handler[kTop]>...}};
}
constexpr GroupHandlers kGroupHandlers = group_handlers(std::make_index_sequence<256>());

// The instances of a group for every selection 0 to n - 1.
struct Fixed {
  Exec exec;
  Exec general;  // the general path alone
  Repeat repeat;
  bool writes_reg;
};
template <class Group, int kSel>
constexpr bool writes_reg() {
  if constexpr (requires { Group::template kWritesReg<kSel>; })
    return Group::template kWritesReg<kSel>;
  return false;
}
template <class Group, int kSel>
constexpr Repeat fixed_repeat() {
  if constexpr (requires { Group::template kRepeats<kSel>; })
    if constexpr (!Group::template kRepeats<kSel>) return nullptr;
  return &repeat_fixed<Group, kSel>;
}
// A word that may reach the bus runs its general path, which tells the core its word.
template <class Group, int kSel>
constexpr Exec exec_of() {
  if constexpr (requires { Group::template kReachesBus<kSel>; })
    if constexpr (Group::template kReachesBus<kSel>) return &run_fixed_general<Group, kSel>;
  return &run_fixed<Group, kSel>;
}
template <class Group, std::size_t... kSel>
constexpr std::array<Fixed, sizeof...(kSel)> fixed_handlers(std::index_sequence<kSel...>) {
  return {Fixed{exec_of<Group, int(kSel)>(), &run_fixed_general<Group, int(kSel)>,
                fixed_repeat<Group, int(kSel)>(), writes_reg<Group, int(kSel)>()}...};
}
template <class Group, std::size_t kCount>
constexpr std::array<Fixed, kCount> kFixed =
    fixed_handlers<Group>(std::make_index_sequence<kCount>());

// Per top byte: where the fixed instances of its group start in the table of all of them (0 for
// a group without), where the selection lies in the word (its lowest bit and width), for a group
// whose words have a condition (COND, bits 0-3) the selection bit of the instances for COND TRUE,
// else 0.
struct FixedGroup {
  u32 first = 0;
  u32 shift = 0;
  u32 mask = 0;
  u32 always = 0;
};

struct FixedTables {
  std::array<Fixed, 1024> all{};  // every group's instances, one group after the other, from 1
  std::array<FixedGroup, 256> group{};
};

consteval FixedTables make_fixed_tables() {
  FixedTables t;
  u32 next = 1;
  const auto set = [&t, &next](int first, int last, const auto& handlers, u32 shift, u32 mask,
                               u32 always = 0) {
    const u32 start = next;
    for (const Fixed& fixed : handlers) t.all[next++] = fixed;
    for (int top = first; top <= last; ++top) t.group[top] = {start, shift, mask, always};
  };
  set(0x0d, 0x0d, kFixed<Move, 64>, 6, 0x3f);
  set(0x0e, 0x0e, kFixed<CondShift, 32>, 11, 0x0f, CondShift::kAlways);
  set(0x0f, 0x0f, kFixed<ShiftImm, 16>, 11, 0x0f);
  set(0x10, 0x10, kFixed<ShiftMove, 16>, 11, 0x0f);
  set(0x11, 0x11, kFixed<ShiftPm, 32>, 11, 0x1f);
  set(0x12, 0x12, kFixed<ShiftDm<0>, 32>, 11, 0x1f);
  set(0x13, 0x13, kFixed<ShiftDm<4>, 32>, 11, 0x1f);
  set(0x20, 0x27, kFixed<CondCompute, 128>, 13, 0x3f, CondCompute::kAlways);
  set(0x28, 0x2f, kFixed<ComputeMove, 64>, 13, 0x3f);
  set(0x50, 0x57, kFixed<ComputePmRead, 64>, 13, 0x3f);
  set(0x58, 0x5f, kFixed<ComputePmWrite, 64>, 13, 0x3f);
  set(0x60, 0x67, kFixed<ComputeDmRead<0>, 64>, 13, 0x3f);
  set(0x68, 0x6f, kFixed<ComputeDmWrite<0>, 64>, 13, 0x3f);
  set(0x70, 0x77, kFixed<ComputeDmRead<4>, 64>, 13, 0x3f);
  set(0x78, 0x7f, kFixed<ComputeDmWrite<4>, 64>, 13, 0x3f);
  set(0x80, 0x8f, kFixed<DmReadDirect, 4>, 18, 0x3);
  set(0x90, 0x9f, kFixed<DmWriteDirect, 4>, 18, 0x3);
  set(0xc0, 0xff, kFixed<DualRead, 32>, 13, 0x1f);
  if (next > t.all.size()) throw "the table of fixed instances is too small";
  return t;
}

constexpr FixedTables kFixedTables = make_fixed_tables();

// The AZ, AN, AV and AC of a pending ALU operation of one function.
template <u32 kFunction>
void form_alu_flags(Adsp2105& c) {
  const Adsp2105::PendingAlu p = c.pending_alu;
  c.pending_alu.function = 0;
  u32 flags = 0;
  alu_result(kFunction, p.x, p.y, (p.function >> 4) & 1, flags);
  c.state.astat = (c.state.astat & ~(kAZ | kAN | kAV | kAC)) | flags;
}

template <std::size_t... kFunction>
constexpr std::array<Adsp2105::FlagFormer, 16> alu_flag_formers(std::index_sequence<kFunction...>) {
  return {&form_alu_flags<u32(kFunction)>...};
}

}  // namespace

const std::array<Adsp2105::FlagFormer, 16> Adsp2105::kAluFlagFormers =
    alu_flag_formers(std::make_index_sequence<16>());

void Adsp2105::form_mv() {
  mv_pending = false;
  state.astat = (state.astat & ~kMV) | mac_overflow(load_mr(state.regs));
}

void op_nop(Adsp2105&, u32) {}

void op_idle_flags(Adsp2105& c, u32 op) {
  if (op & 0x8000) {
    // IDLE: the slice ends here and counts one cycle beyond its length; pc already points
    // behind the IDLE, where the next slice continues after its interrupt checks.
    c.leave_slice();
    return;
  }
  if (!c.condition(cond_field(op))) return;
  // FLAG_OUT, FL0, FL1, FL2 from bits 5-4, 7-6, 9-8, 11-10: clear, then toggle.
  u32 flags = c.state.flag_out;
  for (int k = 0; k < 4; ++k) {
    const u32 bits = op >> (4 + 2 * k);
    if (bits & 2) flags &= ~(1u << k);
    if (bits & 1) flags ^= 1u << k;
  }
  c.state.flag_out = u8(flags);
}

void op_flag_in_jump(Adsp2105& c, u32 op) {
  // FLAG_IN always reads 0: IF FLAG_IN never jumps, IF NOT FLAG_IN always does.
  if (op & 2) return;
  if (op & 1) c.pc_push(c.state.pc);
  c.state.pc = ((op >> 2) & 3) << 12 | ((op >> 4) & 0xfff);
}

void op_stack_control(Adsp2105& c, u32 op) {
  if (op & 0x10) c.pc_pop();
  if (op & 0x08) c.loop_pop();
  if (op & 0x04) c.cntr_pop();
  if (op & 0x02) {
    if (op & 0x01)
      c.stat_stack_pop();
    else
      c.stat_stack_push();
  }
}

void op_sat_mr(Adsp2105& c, u32) {
  Bank& b = c.state.regs;
  c.settle_mv();
  if (!(c.state.astat & kMV)) return;
  if (b.r[MR2] & 0x80) {
    b.r[MR2] = 0xffff;
    b.r[MR1] = 0x8000;
    b.r[MR0] = 0;
  } else {
    b.r[MR2] = 0;
    b.r[MR1] = 0x7fff;
    b.r[MR0] = 0xffff;
  }
}

void op_divs(Adsp2105& c, u32 op) { c.divs(op); }
void op_divq(Adsp2105& c, u32 op) { c.divq(op); }

void op_modify(Adsp2105& c, u32 op) {
  const int i = int((op >> 2) & 7);
  const int m = int(op & 3) | (op & 0x10 ? 4 : 0);
  c.post_modify(i, m);
}

void op_return(Adsp2105& c, u32 op) {
  if (!c.condition(cond_field(op))) return;
  c.state.pc = c.pc_pop();
  if (op & 0x10) c.stat_stack_pop();  // RTI
}

void op_jump_indirect(Adsp2105& c, u32 op) {
  if (!c.condition(cond_field(op))) return;
  if (op & 0x10) c.pc_push(c.state.pc);
  c.state.pc = c.state.i[4 + ((op >> 6) & 3)] & 0x3fff;
}

void op_mode_control(Adsp2105& c, u32 op) {
  // Each mode has an enable bit and a value bit in the word.
  struct Mode {
    u32 enable, value, mstat_bit;
  };
  constexpr Mode kModes[] = {
      {1u << 3, 1u << 2, kGoMode},        {1u << 13, 1u << 12, kIntegerMode},
      {1u << 15, 1u << 14, kTimerEnable}, {1u << 5, 1u << 4, kSecondaryBank},
      {1u << 7, 1u << 6, kBitReverse},    {1u << 9, 1u << 8, kAvLatch},
      {1u << 11, 1u << 10, kArSaturate},
  };
  u32 mstat = c.state.mstat;
  for (const Mode& mode : kModes)
    if (op & mode.enable)
      mstat = (op & mode.value) ? mstat | mode.mstat_bit : mstat & ~mode.mstat_bit;
  c.set_mstat(mstat);
}

void op_move(Adsp2105& c, u32 op) {
  const u32 value = c.read_reg(int((op >> 8) & 3), dreg_src(op));
  c.write_reg(int((op >> 10) & 3), dreg_dst(op), int(value));
}

void op_cond_shift(Adsp2105& c, u32 op) { CondShift::body<-1>(c, word_fields(op)); }
void op_shift_imm(Adsp2105& c, u32 op) { ShiftImm::body<-1>(c, word_fields(op)); }
void op_shift_move(Adsp2105& c, u32 op) { ShiftMove::body<-1>(c, word_fields(op)); }
void op_shift_pm(Adsp2105& c, u32 op) { ShiftPm::body<-1>(c, word_fields(op)); }
void op_shift_dm1(Adsp2105& c, u32 op) { ShiftDm<0>::body<-1>(c, word_fields(op)); }
void op_shift_dm2(Adsp2105& c, u32 op) { ShiftDm<4>::body<-1>(c, word_fields(op)); }

void op_do(Adsp2105& c, u32 op) {
  c.loop_push(op & 0x3ffff);
  // The loop's first instruction goes onto the PC stack even when the loop stack was full.
  c.pc_push(c.state.pc);
}

void op_jump(Adsp2105& c, u32 op) {
  if (!c.condition(cond_field(op))) return;
  const u32 target = address_field(op);
  c.state.pc = target;
  // A jump to itself waits for an interrupt: end the slice as IDLE does.
  if (target == c.state.current_pc) c.leave_slice();
}

void op_call(Adsp2105& c, u32 op) {
  if (!c.condition(cond_field(op))) return;
  c.pc_push(c.state.pc);
  c.state.pc = address_field(op);
}

void op_load_reg0(Adsp2105& c, u32 op) { c.write_reg0(dreg_src(op), sign_extend14(op >> 4)); }
void op_load_reg1(Adsp2105& c, u32 op) { c.write_reg1(dreg_src(op), int(address_field(op))); }
void op_load_reg2(Adsp2105& c, u32 op) { c.write_reg2(dreg_src(op), int(address_field(op))); }
void op_load_reg3(Adsp2105& c, u32 op) { c.write_reg3(dreg_src(op), sign_extend14(op >> 4)); }
void op_load_dreg(Adsp2105& c, u32 op) { c.write_reg0(dreg_src(op), int((op >> 4) & 0xffff)); }

void op_cond_compute(Adsp2105& c, u32 op) { CondCompute::body<-1>(c, word_fields(op)); }
void op_compute_move(Adsp2105& c, u32 op) { ComputeMove::body<-1>(c, word_fields(op)); }
void op_compute_pm_read(Adsp2105& c, u32 op) { ComputePmRead::body<-1>(c, word_fields(op)); }
void op_compute_pm_write(Adsp2105& c, u32 op) { ComputePmWrite::body<-1>(c, word_fields(op)); }
void op_compute_dm1_read(Adsp2105& c, u32 op) {
  ComputeDmRead<0>::body<-1>(c, word_fields(op));
}
void op_compute_dm1_write(Adsp2105& c, u32 op) {
  ComputeDmWrite<0>::body<-1>(c, word_fields(op));
}
void op_compute_dm2_read(Adsp2105& c, u32 op) {
  ComputeDmRead<4>::body<-1>(c, word_fields(op));
}
void op_compute_dm2_write(Adsp2105& c, u32 op) {
  ComputeDmWrite<4>::body<-1>(c, word_fields(op));
}
void op_dual_read(Adsp2105& c, u32 op) { DualRead::body<-1>(c, word_fields(op)); }

void op_dm_read_direct(Adsp2105& c, u32 op) { DmReadDirect::body<-1>(c, word_fields(op)); }
void op_dm_write_direct(Adsp2105& c, u32 op) { DmWriteDirect::body<-1>(c, word_fields(op)); }

void op_dm1_write_imm(Adsp2105& c, u32 op) {
  const int i = i_field(op, 0), m = m_field(op, 0);
  c.data_write(c.dag_address(i), u16(op >> 4));
  c.post_modify(i, m);
}

void op_dm2_write_imm(Adsp2105& c, u32 op) {
  const int i = i_field(op, 4), m = m_field(op, 4);
  c.data_write(c.dag_address(i), u16(op >> 4));
  c.post_modify(i, m);
}

Decoded decode(u32 op) {
  const u32 top = (op >> 16) & 0xff;
  const FixedGroup& group = kFixedTables.group[top];
  // The words that end a run look at the sequencer: their group's handler, synced first.
  if (!group.first || ends_run(op)) {
    const Exec exec = ends_run(op) ? kGroupHandlers.synced[top] : kGroupHandlers.plain[top];
    return {exec, exec, Word{op}};
  }
  const u32 cond = cond_field(op);
  const u32 index = group.first + (((op >> group.shift) & group.mask) | (cond == 15 ? group.always : 0));
  const Fixed& fixed = kFixedTables.all[index];
  Word w = word_fields(op);
  // NOT CE counts CNTR down, which a loop's repeated passes count themselves.
  if (fixed.repeat && !(group.always && cond == 14)) w.repeat = u16(index);
  // A word that writes SE, MR1 or MR2 runs its general path, so that the fast path stores 16 bits.
  const Exec exec = fixed.writes_reg && (w.reg & kWideWrite) ? fixed.general : fixed.exec;
  return {exec, fixed.general, w};
}

Repeat repeat_of(const Word& word) { return kFixedTables.all[word.repeat].repeat; }

const Decoded kUndecoded = {op_decode, op_decode, Word{0}};

void op_decode(Adsp2105& c, const Decoded* d) {
  // A chain's stop whose word the chain changed.
  if (d == c.stop_word) return;
  // Inside a chain the word executing is known by its place; its address is current_pc then.
  c.chain_word = d;
  if (c.in_chain) c.sync();
  const Decoded word[2] = {c.decode_at(c.state.current_pc),
                           {&Adsp2105::op_stop, &Adsp2105::op_stop, {}}};
  // The run was measured over the word's old form: the next one is looked up from wherever
  // this word leads. The chain ends with this word, which runs on its own.
  c.break_slice();
  c.handler(word[0])(c, word);
}

}  // namespace adsp
