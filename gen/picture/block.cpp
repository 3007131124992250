// The picture decoder's 8 by 8 block: the DC symbol, the AC symbols (a step through the scan order
// and a level each) up to the terminating 0, every coefficient multiplied by its dequantiser entry
// and placed at a3 + picture_scan_order[k]; then the inverse transform over the columns into the
// scratch area 256 bytes on and over the scratch columns back into the block. Its calls of the
// symbol decode and of the transform (the JAL and its slot, then the call) run them in place.
#include <cstring>

#include "gen/guest.h"
#include "gen/picture/lanes.h"
#include "gen/picture/symbol.h"
#include "gen/picture/transform.h"

namespace vt::gen {
namespace {

// The bytes the column passes touch from a3: the block's rows and the scratch rows 256 on.
constexpr u32 kPassBytes = 256 + 7 * 32 + 16;

// The sixteen column passes (the block's columns 0 to 7, then the scratch columns), each 17
// lines from pass_line(column): the seven sample loads and the JAL of the transform with the
// eighth in its slot, then the eight stores of its outputs behind the call. The epilogue follows
// the last pass.
constexpr u32 kPasses = 16;
constexpr u32 kPassCallLines = 9;
constexpr u32 kPassStoreLines = 8;
constexpr u32 pass_line(u32 column) { return 0x88031d20 + 4 * (kPassCallLines + kPassStoreLines) * column; }
constexpr u32 pass_return(u32 column) { return pass_line(column) + 4 * kPassCallLines; }
// Where a pass loads its column (rows 32 bytes apart) and stores its row, from a3.
constexpr u32 pass_from(u32 column) { return (column < 8 ? 0 : 256) + 2 * (column % 8); }
constexpr u32 pass_to(u32 column) { return (column < 8 ? 256 : 0) + 32 * (column % 8); }
constexpr Reg kPassInputs[8] = {t1, t2, t3, t4, t5, t6, t7, s3};
constexpr Reg kPassOutputs[8] = {s4, t2, s5, s6, s7, t8, t1, t9};
// The cycles of a pass whose transform has inputs X2 to X7 all zero.
constexpr u32 kPassLeast = kPassCallLines + kTransformLeast + kPassStoreLines;

// The registers that a column pass's lines leave at the pc after its last store: the
// transform's outputs and intermediates, the link to the instruction after its call.
void pass_registers(kit::Cpu& cpu, const TransformOnHost& pass, u32 column) {
  for (u32 k = 0; k < 8; ++k) cpu.set(kPassOutputs[k], static_cast<u32>(pass.y[k]));
  cpu.set(t3, static_cast<u32>(pass.t3));
  cpu.set(t4, static_cast<u32>(pass.t4));
  cpu.set(t5, static_cast<u32>(pass.t5));
  cpu.set(t6, static_cast<u32>(pass.t6));
  cpu.set(t7, static_cast<u32>(pass.t7));
  cpu.set(s3, static_cast<u32>(pass.s3));
  cpu.set(at, static_cast<u32>(pass.at));
  cpu.link(ra, pass_return(column));
  cpu.at_pc(pass_return(column) + 4 * (kPassStoreLines - 1));
}

// Column pass `column` (the block's columns 0 to 7, then the scratch columns) with its transform
// on host values over `block`, the host bytes of those rows: the seven loads, the call with the
// eighth in its slot, the transform and the eight stores, with the cycles and entry record that
// the lines leave; the registers they leave are given in `pass`, for pass_registers() once no
// later pass runs on host values. False, with nothing done, when the transform's call has to be
// made (its entry check fires, a seam replaces it).
VT_INLINE bool pass_on_host(kit::Cpu& cpu, u8* block, u32 column, TransformOnHost& pass) {
  const u32 from = pass_from(column);
  const u32 to = pass_to(column);
  return cpu.call_on_host(inverse_transform::kBase, &func_88032330, kPassCallLines, pass_return(column), [&] {
    s32 x[8];
    for (u32 k = 0; k < 8; ++k) x[k] = static_cast<s16>(read_le<u16>(block + from + 32 * k));
    pass = transform_on_host(x);
    for (u32 k = 0; k < 8; ++k) write_le<u16>(block + to + 2 * k, static_cast<u16>(pass.y[k]));
    cpu.charge(kPassCallLines + pass.cycles + kPassStoreLines);
  });
}

// Eight columns side by side, one halfword in each lane: a row of the block or of the scratch
// area, as its 16 bytes hold it.
using Row = Halfwords;
using SignedRow = SignedHalfwords;

// Rows to columns: out[c] lane k is in[k] lane c.
VT_INLINE void transpose(const Row (&in)[8], Row (&out)[8]) {
  using Pairs = u32 __attribute__((vector_size(16)));
  using Quads = u64 __attribute__((vector_size(16)));
  Pairs low[4], high[4];  // rows 2m and 2m + 1 interleaved: columns 0 to 3, 4 to 7
  for (int m = 0; m < 4; ++m) {
    low[m] = reinterpret_cast<Pairs>(__builtin_shufflevector(in[2 * m], in[2 * m + 1], 0, 8, 1, 9, 2, 10, 3, 11));
    high[m] = reinterpret_cast<Pairs>(__builtin_shufflevector(in[2 * m], in[2 * m + 1], 4, 12, 5, 13, 6, 14, 7, 15));
  }
  Quads four[8];  // rows 4h to 4h + 3 of columns 2j and 2j + 1: four[2j + h]
  for (int h = 0; h < 2; ++h) {
    four[0 + h] = reinterpret_cast<Quads>(__builtin_shufflevector(low[2 * h], low[2 * h + 1], 0, 4, 1, 5));
    four[2 + h] = reinterpret_cast<Quads>(__builtin_shufflevector(low[2 * h], low[2 * h + 1], 2, 6, 3, 7));
    four[4 + h] = reinterpret_cast<Quads>(__builtin_shufflevector(high[2 * h], high[2 * h + 1], 0, 4, 1, 5));
    four[6 + h] = reinterpret_cast<Quads>(__builtin_shufflevector(high[2 * h], high[2 * h + 1], 2, 6, 3, 7));
  }
  for (int j = 0; j < 4; ++j) {
    out[2 * j] = reinterpret_cast<Row>(__builtin_shufflevector(four[2 * j], four[2 * j + 1], 0, 2));
    out[2 * j + 1] = reinterpret_cast<Row>(__builtin_shufflevector(four[2 * j], four[2 * j + 1], 1, 3));
  }
}

// The transform of eight columns (input k of column c in x[k] lane c): output i of column c, the
// 16 bits its store keeps, in y[i] lane c. Exact in 16-bit lanes: with each input split as
// 64 h + l (h the input shifted right by 6, l its low 6 bits), a sum is 64 times that of the h
// plus that of the l, so its shift by 6 is the first (kept to 16 bits, as the store keeps it)
// plus the second's shift; the l's sum lies within 168 * 63 of 0, exact in a lane.
VT_INLINE void transform_rows(const Row (&x)[8], Row (&y)[8]) {
  Row high[8], low[8];
  for (int k = 0; k < 8; ++k) {
    high[k] = reinterpret_cast<Row>(reinterpret_cast<SignedRow>(x[k]) >> 6);
    low[k] = x[k] & 63;
  }
  const WeightedSums<Row> high_sums = weighted_sums(high), low_sums = weighted_sums(low);
  for (int i = 0; i < 8; ++i) {
    y[i] = high_sums.sums[i] + reinterpret_cast<Row>(reinterpret_cast<SignedRow>(low_sums.sums[i]) >> 6);
  }
}

// The cycles of each column's pass beyond kPassLeast, lane c that of column c: the lines of the
// transform's stage of each nonzero input from X2 on.
VT_INLINE Row stage_cycles(const Row (&x)[8]) {
  Row spent = {};
  for (int k = 2; k < 8; ++k) spent += reinterpret_cast<Row>(x[k] != 0) & static_cast<u16>(kTransformSkipped[k]);
  return spent;
}

// The sixteen column passes on host values over `block` (the host bytes of the rows they touch),
// worked out at once: pass 1 over the block's rows, whose outputs, turned from columns into rows,
// are the scratch rows its stores leave and so the inputs of pass 2, whose outputs turned so are
// the block's rows; neither pass's stores reach what it loads. The sixteen calls of the transform
// are made on host values together (the block's lines between them touch only these rows); where
// a seam, the save-state watch or the last pass's entry check stands in the way, none of them is.
// True when they are done, with the registers that the last pass leaves.
bool passes_on_host(kit::Cpu& cpu, u8* block) {
  Row rows[8], scratch[8], y[8];
  for (u32 k = 0; k < 8; ++k) rows[k] = load_halfwords(block + 32 * k);
  transform_rows(rows, y);
  transpose(y, scratch);
  const Row last = y[7];  // the inputs of the last pass (scratch column 7)
  const Row first = stage_cycles(rows), second = stage_cycles(scratch);
  const u32 cycles = kPasses * kPassLeast + sum_of_lanes(first + second);
  const u32 until_last_check = cycles - (kPassLeast + second[7]) + kPassCallLines;
  const bool done = cpu.calls_on_host(inverse_transform::kBase, &func_88032330, kPasses, until_last_check,
                                      pass_return(kPasses - 1), [&] {
    for (u32 c = 0; c < 8; ++c) store_halfwords(block + 256 + 32 * c, scratch[c]);
    transform_rows(scratch, y);
    transpose(y, rows);
    for (u32 j = 0; j < 8; ++j) store_halfwords(block + 32 * j, rows[j]);
    cpu.charge(cycles);
  });
  if (!done) return false;
  s32 in[8];
  for (u32 k = 0; k < 8; ++k) in[k] = static_cast<s16>(last[k]);
  pass_registers(cpu, transform_on_host(in), kPasses - 1);
  return true;
}

// The registers and cycles that a symbol decode's walk leaves.
void set_walk(kit::Cpu& cpu, const SymbolOnHost& walk) {
  cpu.set64(v0, walk.v0);
  cpu.set64(a0, walk.a0);
  cpu.set64(a1, walk.a1);
  cpu.set64(at, walk.at);
  cpu.set64(s0, walk.s0);
  cpu.set64(s1, walk.s1);
  cpu.set64(s2, walk.s2);
  cpu.charge(walk.cycles);
}

// The symbol decode's call, linked to `return_address`: its walk on host values where it can be
// done so and no seam, save-state watch or service check stands in the way; else made in place.
// Its loads came from host bytes of a RAM, so the call on host values is its registers and
// cycles alone, and its last back-edge check (`last_check` cycles into it) is the one to clear.
VT_INLINE bool decode_symbol_call(kit::Cpu& cpu, u32 return_address) {
  SymbolOnHost walk;
  if (symbol_on_host(cpu, cpu.r(v0), 0, walk) &&
      cpu.call_on_host(decode_symbol::kBase, &func_8803228c, walk.last_check, return_address,
                       [&] { set_walk(cpu, walk); })) {
    return true;
  }
  return cpu.call_linked_in_place<decode_symbol, decode_symbol::kBase>(&func_8803228c, return_address);
}

// The AC loop's lines: its head (the JAL of the symbol decode with the AC tree's load in its
// slot), the decode's return (LWL, LWR, SRA and the BEQ out of the loop with the step in its
// slot), the coefficient (nine lines and the J back with the store in its slot) and the line
// behind the loop.
constexpr u32 kAcHead = 0x88031cd4;
constexpr u32 kAcReturn = 0x88031cdc;
constexpr u32 kAcCoefficient = 0x88031cf0;
constexpr u32 kAcBackEdge = 0x88031d14;
constexpr u32 kAcDone = 0x88031d1c;

// The AC symbols from the loop's head (its check made) on host values, a whole symbol at a time:
// the JAL with the AC tree's load in its slot, the decode's walk as its call on host values, the
// symbol's value, step and level, the dequantiser and scan-order bytes and the coefficient's
// store, each load and the store in a RAM and each addition clear of its trap, then the back
// edge's check. True at the terminating 0 (the lines go on at kAcDone, behind the branch); false,
// with nothing of that symbol done, at the head of a symbol that takes its lines.
bool coefficients_on_host(kit::Cpu& cpu) {
  for (;;) {
    const u8* tree = cpu.host_span(cpu.r(t0) + 4, 4, 4);
    if (tree == nullptr) return false;
    SymbolOnHost walk;
    if (!symbol_on_host(cpu, read_le<u32>(tree), 2, walk)) return false;
    const u8* leaf = cpu.host_span(static_cast<u32>(walk.v0) - 2, 4);
    if (leaf == nullptr) return false;
    const s32 value = static_cast<s32>(read_le<u32>(leaf)) >> 16;
    const u32 step = static_cast<u32>(value) & 63;
    u32 a2_next = 0, t2_next = 0, t1_next = 0, at_next = 0;
    const u8* quant = nullptr;
    u8* coefficient = nullptr;
    if (value != 0) {
      if (!kit::add_without_trap(cpu.r(a2), step, a2_next) || !kit::add_without_trap(cpu.r(t2), step, t2_next) ||
          !kit::add_without_trap(cpu.r(t1), step, t1_next)) {
        return false;
      }
      quant = cpu.host_span(a2_next, 1);
      const u8* scan = cpu.host_span(t2_next, 1);
      if (quant == nullptr || scan == nullptr || !kit::add_without_trap(cpu.r(a3), *scan, at_next)) return false;
      coefficient = cpu.host_span(at_next, 2, 2);
      if (coefficient == nullptr) return false;
    }
    constexpr u32 kCall = kit::Lines(kAcHead, kAcReturn).cycles();
    if (!cpu.call_on_host(decode_symbol::kBase, &func_8803228c, kCall + walk.last_check, kAcReturn, [&] {
          cpu.link(ra, kAcReturn);
          cpu.charge(kCall);
          set_walk(cpu, walk);
        })) {
      return false;
    }
    // LWL, LWR, SRA, BEQ with the step in its slot.
    cpu.set(a1, static_cast<u32>(value));
    cpu.set64(v0, step);
    cpu.charge(kit::Lines(kAcReturn, kAcCoefficient).cycles());
    if (value == 0) return true;
    // The level times the dequantiser entry, stored at the scan position; J back.
    cpu.set(a2, a2_next);
    cpu.set64(at, *quant);
    cpu.set(a1, static_cast<u32>(value >> 6));
    cpu.mult(at, a1);
    cpu.set(t2, t2_next);
    cpu.set(t1, t1_next);
    cpu.set(at, at_next);
    cpu.mflo(a1);
    write_le<u16>(coefficient, static_cast<u16>(cpu.r(a1)));
    cpu.charge(kit::Lines(kAcCoefficient, kAcDone).cycles());
    cpu.check(kAcBackEdge);
  }
}

// The first and the last of the sixteen SDs of zero that clear the block's 8 rows of 8 samples.
constexpr u32 kClearFirst = 0x88031c6c;
constexpr u32 kClearLast = 0x88031ca8;

// The clear on host values where the rows lie in one RAM and a3 is 8-aligned (none of the SDs
// faults): their stores and cycles, the pc at the last. False, with nothing done, otherwise.
VT_INLINE bool clear_on_host(kit::Cpu& cpu) {
  u8* rows = cpu.host_span(cpu.r(a3), 7 * 32 + 16, 8);
  if (rows == nullptr) return false;
  for (u32 k = 0; k < 8; ++k) std::memset(rows + 32 * k, 0, 16);
  cpu.charge(kit::Lines(kClearFirst, kClearLast).cycles() + 1);
  cpu.at_pc(kClearLast);
  return true;
}

}  // namespace

VT_ROUTINE(block_decoder, 0x88031c58, 0x88032170) {
  VT_BEGIN
  // Clear the block's 8 by 8 samples; the scan index 0 and its table.
  VT_I(88031c58) addiu(sp, sp, -8);
  VT_I(88031c5c) sd(ra, 0, sp);
  VT_I(88031c60) move(t1, zero);
  VT_I(88031c64) lui(t2, 0x8803);  // picture_scan_order
  VT_I(88031c68) ori(t2, t2, 0x38c0);
  // The rows' SDs on host values where they lie in one RAM and a3 is 8-aligned (no SD faults).
  if (!clear_on_host(*this)) {
    VT_I_AT(kClearFirst) sd(zero, 0, a3);
    VT_I(88031c70) sd(zero, 8, a3);
    VT_I(88031c74) sd(zero, 32, a3);
    VT_I(88031c78) sd(zero, 40, a3);
    VT_I(88031c7c) sd(zero, 64, a3);
    VT_I(88031c80) sd(zero, 72, a3);
    VT_I(88031c84) sd(zero, 96, a3);
    VT_I(88031c88) sd(zero, 104, a3);
    VT_I(88031c8c) sd(zero, 128, a3);
    VT_I(88031c90) sd(zero, 136, a3);
    VT_I(88031c94) sd(zero, 192, a3);
    VT_I(88031c98) sd(zero, 200, a3);
    VT_I(88031c9c) sd(zero, 224, a3);
    VT_I(88031ca0) sd(zero, 232, a3);
    VT_I(88031ca4) sd(zero, 168, a3);
    VT_I_AT(kClearLast) sd(zero, 160, a3);
  }
  // The DC coefficient: symbol times dequantiser entry 0, plus t3.
  VT_I(88031cac) link(ra, 0x88031cb4);
  VT_I(88031cb0) lw(v0, 0, t0);
  if (!decode_symbol_call(*this, 0x88031cb4)) return in_turn();
  VT_I(88031cb4) lwl(a1, 1, v0);
  VT_I(88031cb8) lwr(a1, -2, v0);
  VT_I(88031cbc) sra(a1, a1, 16);
  VT_I(88031cc0) lbu(at, 0, a2);
  VT_I(88031cc4) mult(at, a1);
  VT_I(88031cc8) mflo(a1);
  VT_I(88031ccc) add(a1, a1, t3);
  VT_I(88031cd0) sh(a1, 0, a3);
  // One AC symbol: 0 ends the block; else the index advances by its low 6 bits and the rest is
  // the level.
  VT_LABEL_AT(ac_head)
  if (coefficients_on_host(*this)) goto ac_done;
  VT_I_AT(kAcHead) link(ra, kAcReturn);
  VT_I(88031cd8) lw(v0, 4, t0);
  if (!decode_symbol_call(*this, kAcReturn)) return in_turn();
  VT_I_AT(kAcReturn) lwl(a1, 1, v0);
  VT_I(88031ce0) lwr(a1, -2, v0);
  VT_I(88031ce4) sra(a1, a1, 16);
  VT_BRANCH(88031ce8, beq(a1, zero), andi(v0, a1, 63), VT_GOTO_AT(ac_done, kAcDone))
  VT_I_AT(kAcCoefficient) add(a2, a2, v0);
  VT_I(88031cf4) lbu(at, 0, a2);
  VT_I(88031cf8) sra(a1, a1, 6);
  VT_I(88031cfc) mult(at, a1);
  VT_I(88031d00) add(t2, t2, v0);
  VT_I(88031d04) lbu(at, 0, t2);
  VT_I(88031d08) add(t1, t1, v0);
  VT_I(88031d0c) add(at, a3, at);
  VT_I(88031d10) mflo(a1);
  VT_J_AT(kAcBackEdge, sh(a1, 0, at), VT_GOTO_AT(ac_head, kAcHead))
  // The inverse transform: pass 1 over the block's columns into the scratch rows, pass 2 over the
  // scratch columns into the block's rows. The guest code is 17 lines a column (seven sample
  // loads, the JAL of the transform with the eighth in its slot, the eight outputs stored),
  // written here once as the loop over the 16 columns, each line with its own pc. When the rows
  // lie in one RAM, a pass whose transform call need not be made runs on host values.
  VT_LABEL_AT(ac_done)
  VT_I_AT(kAcDone) nop();
  // The registers of a run of passes on host values are set once, after its last pass: before
  // the lines of a pass (whose transform's entry check may fire) and at the end.
  {
    u8* block = host_span(r(a3), kPassBytes, 2);
    TransformOnHost pass{};
    u32 pass_column = kPasses;  // the last pass run on host values whose registers are not set yet
    u32 column = block != nullptr && passes_on_host(*this, block) ? kPasses : 0;
    for (; column < kPasses; ++column) {
      if (block != nullptr && pass_on_host(*this, block, column, pass)) {
        pass_column = column;
        continue;
      }
      if (pass_column != kPasses) pass_registers(*this, pass, pass_column);
      pass_column = kPasses;
      const u32 line = pass_line(column);
      const u32 from = pass_from(column);
      const u32 to = pass_to(column);
      for (u32 k = 0; k < 7; ++k) {
        step(line + 4 * k);
        set(kPassInputs[k], load_s16(r(a3) + from + 32 * k));
      }
      step(line + 28);
      link(ra, pass_return(column));
      step(line + 32);
      set(kPassInputs[7], load_s16(r(a3) + from + 32 * 7));
      if (!call_linked_in_place<inverse_transform, inverse_transform::kBase>(&func_88032330, pass_return(column))) {
        return in_turn();
      }
      for (u32 k = 0; k < kPassStoreLines; ++k) {
        step(pass_return(column) + 4 * k);
        store16(r(a3) + to + 2 * k, static_cast<u16>(r64(kPassOutputs[k])));
      }
      block = host_span(r(a3), kPassBytes, 2);
    }
    if (pass_column != kPasses) pass_registers(*this, pass, pass_column);
  }
  // The epilogue, behind the last pass (0x88032160).
  VT_I_AT(pass_line(kPasses)) ld(ra, 0, sp);
  VT_I(88032164) addiu(sp, sp, 8);
  VT_JR_RA(88032168, nop())
  VT_END
}
VT_ENTRY(88031c58, block_decoder)

}  // namespace vt::gen
