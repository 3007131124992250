// Decoding of ADSP-2105 instruction words: one handler per instruction group, selected by the
// word's top eight bits through a table built from a short list of rows.
#pragma once

#include <array>

#include "sound/adsp2105.h"

namespace adsp {

void op_nop(Adsp2105&, u32);
void op_idle_flags(Adsp2105&, u32);
void op_flag_in_jump(Adsp2105&, u32);
void op_stack_control(Adsp2105&, u32);
void op_sat_mr(Adsp2105&, u32);
void op_divs(Adsp2105&, u32);
void op_divq(Adsp2105&, u32);
void op_modify(Adsp2105&, u32);
void op_return(Adsp2105&, u32);
void op_jump_indirect(Adsp2105&, u32);
void op_mode_control(Adsp2105&, u32);
void op_move(Adsp2105&, u32);
void op_cond_shift(Adsp2105&, u32);
void op_shift_imm(Adsp2105&, u32);
void op_shift_move(Adsp2105&, u32);
void op_shift_pm(Adsp2105&, u32);
void op_shift_dm1(Adsp2105&, u32);
void op_shift_dm2(Adsp2105&, u32);
void op_do(Adsp2105&, u32);
void op_jump(Adsp2105&, u32);
void op_call(Adsp2105&, u32);
void op_cond_compute(Adsp2105&, u32);
void op_compute_move(Adsp2105&, u32);
void op_load_reg0(Adsp2105&, u32);
void op_load_reg1(Adsp2105&, u32);
void op_load_reg2(Adsp2105&, u32);
void op_load_reg3(Adsp2105&, u32);
void op_load_dreg(Adsp2105&, u32);
void op_compute_pm_read(Adsp2105&, u32);
void op_compute_pm_write(Adsp2105&, u32);
void op_compute_dm1_read(Adsp2105&, u32);
void op_compute_dm1_write(Adsp2105&, u32);
void op_compute_dm2_read(Adsp2105&, u32);
void op_compute_dm2_write(Adsp2105&, u32);
void op_dm_read_direct(Adsp2105&, u32);
void op_dm_write_direct(Adsp2105&, u32);
void op_dm1_write_imm(Adsp2105&, u32);
void op_dm2_write_imm(Adsp2105&, u32);
void op_dual_read(Adsp2105&, u32);

// A range of top bytes, first to last inclusive, that one handler executes.
struct DecodeRow {
  int first;
  int last;
  Handler handler;
  const char* name;
};

inline constexpr DecodeRow kDecodeRows[] = {
    {0x00, 0x01, op_nop, "NOP"},
    {0x02, 0x02, op_idle_flags, "IDLE / flag-out modify"},
    {0x03, 0x03, op_flag_in_jump, "JUMP/CALL on FLAG_IN"},
    {0x04, 0x04, op_stack_control, "stack control"},
    {0x05, 0x05, op_sat_mr, "SAT MR"},
    {0x06, 0x06, op_divs, "DIVS"},
    {0x07, 0x07, op_divq, "DIVQ"},
    {0x08, 0x08, op_nop, "NOP"},
    {0x09, 0x09, op_modify, "MODIFY"},
    {0x0a, 0x0a, op_return, "RTS/RTI"},
    {0x0b, 0x0b, op_jump_indirect, "JUMP/CALL (I)"},
    {0x0c, 0x0c, op_mode_control, "mode control"},
    {0x0d, 0x0d, op_move, "register move"},
    {0x0e, 0x0e, op_cond_shift, "shift"},
    {0x0f, 0x0f, op_shift_imm, "shift immediate"},
    {0x10, 0x10, op_shift_move, "shift with register move"},
    {0x11, 0x11, op_shift_pm, "shift with PM transfer"},
    {0x12, 0x12, op_shift_dm1, "shift with DM transfer, DAG1"},
    {0x13, 0x13, op_shift_dm2, "shift with DM transfer, DAG2"},
    {0x14, 0x17, op_do, "DO UNTIL"},
    {0x18, 0x1b, op_jump, "JUMP"},
    {0x1c, 0x1f, op_call, "CALL"},
    {0x20, 0x27, op_cond_compute, "ALU/MAC"},
    {0x28, 0x2f, op_compute_move, "ALU/MAC with register move"},
    {0x30, 0x33, op_load_reg0, "load group 0 register"},
    {0x34, 0x37, op_load_reg1, "load group 1 register"},
    {0x38, 0x3b, op_load_reg2, "load group 2 register"},
    {0x3c, 0x3f, op_load_reg3, "load group 3 register"},
    {0x40, 0x4f, op_load_dreg, "load data register"},
    {0x50, 0x57, op_compute_pm_read, "ALU/MAC with PM read"},
    {0x58, 0x5f, op_compute_pm_write, "ALU/MAC with PM write"},
    {0x60, 0x67, op_compute_dm1_read, "ALU/MAC with DM read, DAG1"},
    {0x68, 0x6f, op_compute_dm1_write, "ALU/MAC with DM write, DAG1"},
    {0x70, 0x77, op_compute_dm2_read, "ALU/MAC with DM read, DAG2"},
    {0x78, 0x7f, op_compute_dm2_write, "ALU/MAC with DM write, DAG2"},
    {0x80, 0x8f, op_dm_read_direct, "DM read direct"},
    {0x90, 0x9f, op_dm_write_direct, "DM write direct"},
    {0xa0, 0xaf, op_dm1_write_imm, "DM write immediate, DAG1"},
    {0xb0, 0xbf, op_dm2_write_imm, "DM write immediate, DAG2"},
    {0xc0, 0xff, op_dual_read, "ALU/MAC with dual read"},
};

struct DecodeTable {
  std::array<Handler, 256> handler{};
  std::array<const char*, 256> name{};
  std::array<bool, 256> filled{};  // kept apart, since function addresses cannot be compared
                                   // in constant expressions of sanitizer builds
};

consteval DecodeTable make_decode_table() {
  DecodeTable t;
  for (const DecodeRow& row : kDecodeRows)
    for (int top = row.first; top <= row.last; ++top) {
      if (t.filled[top]) throw "two rows decode the same group";
      t.handler[top] = row.handler;
      t.name[top] = row.name;
      t.filled[top] = true;
    }
  return t;
}

inline constexpr DecodeTable kDecode = make_decode_table();

consteval bool every_group_decoded() {
  for (bool filled : kDecode.filled)
    if (!filled) return false;
  return true;
}
static_assert(every_group_decoded(), "every top byte needs a handler");

// The decoded form of a word (bits 0-23): its group's handler, or for a group with an ALU or MAC
// operation the instance of the handler with that operation fixed.
Decoded decode(u32 op);
// The passes of a word that repeats as the only one of a loop body (Repeat).
Repeat repeat_of(const Word& word);

// Whether a word ends a run of decoded words: it may change pc (a jump, call, return or an
// interrupt check that enters one: a write of IMASK, ICNTL or IFC, a status pop), the loop stack
// (DO, a loop pop) or end the slice (IDLE).
constexpr bool ends_run(u32 op) {
  const u32 top = (op >> 16) & 0xff;
  const auto checks_irqs = [](u32 number) { return number == 3 || number == 4 || number == 12; };
  if (top == 0x03 || top == 0x04 || top == 0x0a || top == 0x0b) return true;
  if (top == 0x02) return (op & 0x8000) != 0;  // IDLE
  if (top >= 0x14 && top <= 0x1f) return true;  // DO, jumps and calls
  if (top == 0x0d) return ((op >> 10) & 3) == 3 && checks_irqs((op >> 4) & 15);  // register move
  if (top >= 0x3c && top <= 0x3f) return checks_irqs(op & 15);                    // load group 3
  if (top >= 0x80 && top <= 0x8f) return ((op >> 18) & 3) == 3 && checks_irqs(op & 15);
  return false;
}

// Whether a word that does not end its run leaves CNTR, the stacks, the loop state and the modes
// alone: no register access of group 3 (which holds CNTR, the stacks' tops and the status
// registers), no NOT CE condition, which counts CNTR down, and no mode control.
constexpr bool leaves_loops_alone(u32 op) {
  const u32 top = (op >> 16) & 0xff;
  if (top == 0x0c) return false;  // mode control
  if (top == 0x0d) return ((op >> 10) & 3) != 3 && ((op >> 8) & 3) != 3;  // register move
  if (top >= 0x3c && top <= 0x3f) return false;                          // load group 3
  if (top >= 0x80 && top <= 0x9f) return ((op >> 18) & 3) != 3;          // DM direct
  if (top == 0x02 || top == 0x0e || (top >= 0x20 && top <= 0x27)) return (op & 15) != 14;
  return true;
}

}  // namespace adsp
