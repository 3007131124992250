// ADSP-2105 instruction handlers, one per instruction group of the decode table.
#include <array>
#include <cstddef>
#include <utility>

#include "sound/adsp_decode.h"
#include "sound/adsp_units.h"

namespace adsp {

namespace {

constexpr int cond_field(u32 op) { return int(op & 15); }
constexpr u32 address_field(u32 op) { return (op >> 4) & 0x3fff; }
constexpr int dreg_dst(u32 op) { return int((op >> 4) & 15); }
constexpr int dreg_src(u32 op) { return int(op & 15); }
// The I and M registers of a DAG1 (base 0) or DAG2 (base 4) transfer.
constexpr int i_field(u32 op, int base) { return base + int((op >> 2) & 3); }
constexpr int m_field(u32 op, int base) { return base + int(op & 3); }
constexpr int sign_extend14(u32 value) { return int(s32((value & 0x3fff) ^ 0x2000) - 0x2000); }

// The ALU or MAC operation of a multifunction word: bit 17 selects the ALU, bit 18 the
// feedback register (AF, MF) as the result, bits 13-16 the function. kSel holds bits 13-18 when
// the decoder fixed them for the word, with the operands in `fields`; -1 takes everything from
// the word (the selection cut by `mask`).
template <int kSel>
[[gnu::always_inline]] inline void compute(Adsp2105& c, u32 op, u32 fields, u32 mask = 0x3f) {
  const u32 sel = kSel < 0 ? (op >> 13) & mask : u32(kSel);
  const bool alu = sel & 0x10;
  const Operation o = kSel >= 0 ? Operation{sel & 15, fields & 0xff, (fields >> 8) & 0xff}
                      : alu     ? alu_operation(op)
                                : mac_operation(op);
  switch (sel >> 4) {
    case 0: c.mac_op_mr(o); break;
    case 1: c.alu_op_ar(o); break;
    case 2: c.mac_op_mf(o); break;
    default: c.alu_op_af(o); break;
  }
}

// Program-memory transfers carry a group 0 register in the upper 16 bits and PX in the low 8.
inline void pm_read(Adsp2105& c, int dreg, int i, int m) {
  const u32 word = c.program_read(c.state.i[i]);
  c.write_reg0(dreg, int(word >> 8));
  c.state.px = word & 0xff;
  c.post_modify(i, m);
}

inline void pm_write(Adsp2105& c, int dreg, int i, int m) {
  c.bus.program_write(c.state.i[i], (c.read_reg0(dreg) & 0xffff) << 8 | c.state.px);
  c.post_modify(i, m);
}

inline void dm_read(Adsp2105& c, int dreg, int i, int m) {
  c.write_reg0(dreg, c.data_read(c.dag_address(i)));
  c.post_modify(i, m);
}

inline void dm_write(Adsp2105& c, int dreg, int i, int m) {
  c.data_write(c.dag_address(i), u16(c.read_reg0(dreg)));
  c.post_modify(i, m);
}

// The groups with an ALU or MAC operation, each as a handler template over the operation's
// selection (kSel as in compute). The group handlers of the decode table take it from the word;
// decode() picks the instance with the word's selection fixed.
struct CondCompute {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    if (!c.condition(cond_field(op))) return;
    compute<kSel>(c, op, fields);
  }
};

struct ComputeMove {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    const u32 value = c.read_reg0(dreg_src(op));  // read before the operation
    compute<kSel>(c, op, fields);
    c.write_reg0(dreg_dst(op), int(value));
  }
};

// Multifunction transfers: a read runs after the operation, a write before it.
struct ComputePmRead {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    compute<kSel>(c, op, fields);
    pm_read(c, dreg_dst(op), i_field(op, 4), m_field(op, 4));
  }
};

struct ComputePmWrite {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    pm_write(c, dreg_dst(op), i_field(op, 4), m_field(op, 4));
    compute<kSel>(c, op, fields);
  }
};

template <int kBase>
struct ComputeDmRead {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    compute<kSel>(c, op, fields);
    dm_read(c, dreg_dst(op), i_field(op, kBase), m_field(op, kBase));
  }
};

template <int kBase>
struct ComputeDmWrite {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    dm_write(c, dreg_dst(op), i_field(op, kBase), m_field(op, kBase));
    compute<kSel>(c, op, fields);
  }
};

// The shifter groups, each as a handler template over the shift function (bits 11-14) and, for
// the groups with a memory transfer, its direction (bit 15, write): kSel holds bits 11-15 when
// the decoder fixed them, -1 takes them from the word.
template <int kSel>
constexpr u32 shift_function(u32 op) {
  return kSel < 0 ? (op >> 11) & 15 : u32(kSel) & 15;
}
template <int kSel>
constexpr bool shift_writes(u32 op) {
  return kSel < 0 ? (op & 0x8000) != 0 : (kSel & 16) != 0;
}

struct CondShift {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32) {
    if (!c.condition(cond_field(op))) return;
    c.shift_op(op, shift_function<kSel>(op));
  }
};

struct ShiftImm {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32) {
    c.shift_op_imm(op, shift_function<kSel>(op));
  }
};

struct ShiftMove {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32) {
    c.shift_op(op, shift_function<kSel>(op));
    // The source is read after the shift, so SR0 or SR1 moves the new result.
    c.write_reg0(dreg_dst(op), int(c.read_reg0(dreg_src(op))));
  }
};

// A shift with a PM transfer (kProgram, through DAG2) or a DM transfer through the DAG whose
// first register is kBase: a write runs before the shift, a read after it.
template <bool kProgram, int kBase>
struct ShiftTransfer {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32) {
    const int dreg = dreg_dst(op), i = i_field(op, kBase), m = m_field(op, kBase);
    if (shift_writes<kSel>(op)) {
      if constexpr (kProgram)
        pm_write(c, dreg, i, m);
      else
        dm_write(c, dreg, i, m);
      c.shift_op(op, shift_function<kSel>(op));
    } else {
      c.shift_op(op, shift_function<kSel>(op));
      if constexpr (kProgram)
        pm_read(c, dreg, i, m);
      else
        dm_read(c, dreg, i, m);
    }
  }
};
using ShiftPm = ShiftTransfer<true, 4>;
template <int kBase>
using ShiftDm = ShiftTransfer<false, kBase>;

// The dual read's destinations: DM to AX0, AX1, MX0, MX1 by bits 18-19, PM to AY0, AY1, MY0,
// MY1 by bits 20-21.
constexpr Reg kDualDmDest[4] = {AX0, AX1, MX0, MX1};
constexpr Reg kDualPmDest[4] = {AY0, AY1, MY0, MY1};

// The dual read's operation is the ALU to AR or the MAC to MR (bit 17), since bit 18 belongs to
// the DM destination: its selection is bits 13-17.
struct DualRead {
  template <int kSel>
  static void run(Adsp2105& c, u32 op, u32 fields) {
    compute<kSel>(c, op, fields, 0x1f);
    const int i1 = i_field(op, 0), m1 = m_field(op, 0);
    const u16 data = c.data_read(c.dag_address(i1));
    c.state.regs.r[kSel < 0 ? u32(kDualDmDest[(op >> 18) & 3]) : (fields >> 16) & 0xff] = data;
    c.post_modify(i1, m1);
    const int i2 = 4 + int((op >> 6) & 3), m2 = 4 + int((op >> 4) & 3);
    const u32 word = c.program_read(c.state.i[i2]);
    c.state.regs.r[kSel < 0 ? u32(kDualPmDest[(op >> 20) & 3]) : fields >> 24] = u16(word >> 8);
    c.state.px = word & 0xff;
    c.post_modify(i2, m2);
  }
};

// A handler within a run of decoded words (RunHandler): the run loop's steps for the word, its
// handler inlined, then on to the next word by a jump, so that a run costs one indirect jump a
// word. A run is at most kMaxRun words long, so the calls nest no deeper where the compiler
// makes no jumps of them.
template <DecodedHandler kHandler>
s32 run_word(Adsp2105& c, const Decoded* d, u32 pc, u32 count, s32 left) {
  State& s = c.state;
  s.current_pc = pc;
  s.pc = pc + 1;
  c.cycles_left = left;
  kHandler(c, d->op, d->fields);
  if (c.slice_break) [[unlikely]] return left;
  if (--count == 0) return left - 1;
  // The next word as it is now: this one may have changed it.
  return d[1].run(c, d + 1, pc + 1, count, left - 1);
}

// A handler on its own and within a run.
struct Entry {
  DecodedHandler handler;
  RunHandler run;
};
template <DecodedHandler kHandler>
constexpr Entry entry() {
  return {kHandler, &run_word<kHandler>};
}

// The instances of a group for every selection 0 to n - 1.
template <class Group, std::size_t... kSel>
constexpr std::array<Entry, sizeof...(kSel)> fixed_handlers(std::index_sequence<kSel...>) {
  return {entry<&Group::template run<int(kSel)>>()...};
}
template <class Group, std::size_t kCount>
constexpr std::array<Entry, kCount> kFixed =
    fixed_handlers<Group>(std::make_index_sequence<kCount>());

// The handler of a group as the decode table has it, for words decoded without fixed fields.
template <Handler kGroup>
void run_group(Adsp2105& c, u32 op, u32) {
  kGroup(c, op);
}
template <std::size_t... kTop>
constexpr std::array<Entry, 256> group_handlers(std::index_sequence<kTop...>) {
  return {entry<&run_group<kDecode.handler[kTop]>>()...};
}
constexpr std::array<Entry, 256> kGroupHandlers =
    group_handlers(std::make_index_sequence<256>());

// Per top byte: the fixed instances of its group and where the selection lies in the word (its
// lowest bit and width), or none.
struct FixedGroup {
  const Entry* handlers = nullptr;
  u32 shift = 0;
  u32 mask = 0;
};

consteval std::array<FixedGroup, 256> make_fixed_groups() {
  std::array<FixedGroup, 256> t{};
  const auto set = [&t](int first, int last, const Entry* handlers, u32 shift, u32 mask) {
    for (int top = first; top <= last; ++top) t[top] = {handlers, shift, mask};
  };
  set(0x0e, 0x0e, kFixed<CondShift, 16>.data(), 11, 0x0f);
  set(0x0f, 0x0f, kFixed<ShiftImm, 16>.data(), 11, 0x0f);
  set(0x10, 0x10, kFixed<ShiftMove, 16>.data(), 11, 0x0f);
  set(0x11, 0x11, kFixed<ShiftPm, 32>.data(), 11, 0x1f);
  set(0x12, 0x12, kFixed<ShiftDm<0>, 32>.data(), 11, 0x1f);
  set(0x13, 0x13, kFixed<ShiftDm<4>, 32>.data(), 11, 0x1f);
  set(0x20, 0x27, kFixed<CondCompute, 64>.data(), 13, 0x3f);
  set(0x28, 0x2f, kFixed<ComputeMove, 64>.data(), 13, 0x3f);
  set(0x50, 0x57, kFixed<ComputePmRead, 64>.data(), 13, 0x3f);
  set(0x58, 0x5f, kFixed<ComputePmWrite, 64>.data(), 13, 0x3f);
  set(0x60, 0x67, kFixed<ComputeDmRead<0>, 64>.data(), 13, 0x3f);
  set(0x68, 0x6f, kFixed<ComputeDmWrite<0>, 64>.data(), 13, 0x3f);
  set(0x70, 0x77, kFixed<ComputeDmRead<4>, 64>.data(), 13, 0x3f);
  set(0x78, 0x7f, kFixed<ComputeDmWrite<4>, 64>.data(), 13, 0x3f);
  set(0xc0, 0xff, kFixed<DualRead, 32>.data(), 13, 0x1f);
  return t;
}

constexpr std::array<FixedGroup, 256> kFixedGroups = make_fixed_groups();

}  // namespace

void Adsp2105::post_modify(int i, int m) {
  State& s = state;
  u32 next = (s.i[i] + u32(s.m[m])) & 0x3fff;
  const u32 base = s.buffer_base[i];
  // Outside the buffer (below its base, the offset wraps to a large value): back by one length.
  if (next - base >= s.l[i]) [[unlikely]] {
    if (next < base)
      next += s.l[i];
    else
      next -= s.l[i];
  }
  s.i[i] = next;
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

void op_cond_shift(Adsp2105& c, u32 op) { CondShift::run<-1>(c, op, 0); }
void op_shift_imm(Adsp2105& c, u32 op) { ShiftImm::run<-1>(c, op, 0); }
void op_shift_move(Adsp2105& c, u32 op) { ShiftMove::run<-1>(c, op, 0); }
void op_shift_pm(Adsp2105& c, u32 op) { ShiftPm::run<-1>(c, op, 0); }
void op_shift_dm1(Adsp2105& c, u32 op) { ShiftDm<0>::run<-1>(c, op, 0); }
void op_shift_dm2(Adsp2105& c, u32 op) { ShiftDm<4>::run<-1>(c, op, 0); }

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

void op_cond_compute(Adsp2105& c, u32 op) { CondCompute::run<-1>(c, op, 0); }
void op_compute_move(Adsp2105& c, u32 op) { ComputeMove::run<-1>(c, op, 0); }
void op_compute_pm_read(Adsp2105& c, u32 op) { ComputePmRead::run<-1>(c, op, 0); }
void op_compute_pm_write(Adsp2105& c, u32 op) { ComputePmWrite::run<-1>(c, op, 0); }
void op_compute_dm1_read(Adsp2105& c, u32 op) { ComputeDmRead<0>::run<-1>(c, op, 0); }
void op_compute_dm1_write(Adsp2105& c, u32 op) { ComputeDmWrite<0>::run<-1>(c, op, 0); }
void op_compute_dm2_read(Adsp2105& c, u32 op) { ComputeDmRead<4>::run<-1>(c, op, 0); }
void op_compute_dm2_write(Adsp2105& c, u32 op) { ComputeDmWrite<4>::run<-1>(c, op, 0); }
void op_dual_read(Adsp2105& c, u32 op) { DualRead::run<-1>(c, op, 0); }

void op_dm_read_direct(Adsp2105& c, u32 op) {
  const u16 value = c.data_read(address_field(op));
  c.write_reg(int((op >> 18) & 3), dreg_src(op), value);
}

void op_dm_write_direct(Adsp2105& c, u32 op) {
  const u32 value = c.read_reg(int((op >> 18) & 3), dreg_src(op));
  c.data_write(address_field(op), u16(value));
}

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
  const FixedGroup& fixed = kFixedGroups[top];
  if (!fixed.handlers) return {kGroupHandlers[top].handler, kGroupHandlers[top].run, op, 0};
  const Entry e = fixed.handlers[(op >> fixed.shift) & fixed.mask];
  if (top < 0x20) return {e.handler, e.run, op, 0};  // the shifter groups have no operand fields
  const Operation o = (op & 0x20000) ? alu_operation(op) : mac_operation(op);
  u32 fields = o.x | o.y << 8;
  if (top >= 0xc0)
    fields |= u32(kDualDmDest[(op >> 18) & 3]) << 16 | u32(kDualPmDest[(op >> 20) & 3]) << 24;
  return {e.handler, e.run, op, fields};
}

const Decoded kUndecoded = {op_decode, &run_word<op_decode>, 0, 0};

void op_decode(Adsp2105& c, u32, u32) {
  const Decoded d = c.decode_at(c.state.current_pc);
  // The run was measured over the word's old form: the next one is looked up from wherever
  // this word leads.
  c.slice_break = true;
  d.handler(c, d.op, d.fields);
}

}  // namespace adsp
