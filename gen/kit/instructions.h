// The instruction forms: one helper per guest instruction, named after its mnemonic with its
// operands in assembly order, each one line on the core (gen/kit/core.h), in the order of the
// processor manual's tables: loads and stores, ALU immediates, three-operand ALU, shifts,
// multiply and divide, branch conditions, special and exception instructions, the coprocessors.
// The C++ keywords get a trailing underscore: and_, or_, xor_, break_, syscall_. Jumps, branches,
// calls and returns are control flow (gen/kit/control.h, the line macros in gen/kit/lines.h).
#pragma once

#include <cmath>

#include "gen/kit/core.h"

namespace vt::kit {

// Carries out single guest instructions on register state that the base class Core holds; the
// class adds no fields of its own. A helper reads its operands through the accessors (r and s for
// the low word, r64 and s64_ for the full register, fw and fs for float registers), computes on
// the host, and writes back. Word results go through set, which widens them by sign to 64 bits,
// while set64 takes the full value. Memory helpers form an address with ea and use the checked
// accesses, or take a proven Ram address and go straight to host bytes. Some helpers work in
// sequence through shared state: multiplies and divides leave HI and LO for mfhi and mflo, and
// compares leave the condition for bc1t.
template <u32 Held>
class Instructions : public Core<Held> {
  using Base = Core<Held>;

 public:
  using Base::Base;
  using Base::fs;
  using Base::fw;
  using Base::r;
  using Base::r64;
  using Base::s;
  using Base::s64_;
  using Base::set;
  using Base::set64;
  using Base::set_fs;
  using Base::set_fw;
  using Base::at_pc;
  using Base::load8;
  using Base::load16;
  using Base::load32;
  using Base::load64;
  using Base::store8;
  using Base::store16;
  using Base::store32;
  using Base::store64;

  // ---- Loads and stores: offset(base) through the checked translation ----------------------
  VT_INLINE void lb(Reg rt, Simm16 off, Reg base) { set(rt, sx8(load8(ea(off, base)))); }
  // Through set64 the byte is widened with zeros: 0x80 gives 0x80 here, while lb gives
  // 0xffffffffffffff80.
  VT_INLINE void lbu(Reg rt, Simm16 off, Reg base) { set64(rt, load8(ea(off, base))); }
  VT_INLINE void lh(Reg rt, Simm16 off, Reg base) { set(rt, sx16(load16(ea(off, base)))); }
  VT_INLINE void lhu(Reg rt, Simm16 off, Reg base) { set64(rt, load16(ea(off, base))); }
  // The loaded word is widened by its sign: 0x80000000 becomes 0xffffffff80000000. Word values
  // must be kept in this form, because the compares and branch conditions look at all 64 bits.
  VT_INLINE void lw(Reg rt, Simm16 off, Reg base) { set(rt, load32(ea(off, base))); }
  VT_INLINE void lwl(Reg rt, Simm16 off, Reg base) {
    // The old rt goes in as well as the address, since an unaligned load replaces just some of its
    // bytes and must keep the rest. That is what lets an lwl and lwr pair build one word: the
    // second merges into the result of the first.
    set64(rt, this->template load_half<u32, merge_lwl, vt::lwl>(ea(off, base), r64(rt)));
  }
  VT_INLINE void lwr(Reg rt, Simm16 off, Reg base) {
    set64(rt, this->template load_half<u32, merge_lwr, vt::lwr>(ea(off, base), r64(rt)));
  }
  // The cast keeps bits 0 to 7 and drops the rest without a check, so a register holding 0x1ff
  // stores 0xff.
  VT_INLINE void sb(Reg rt, Simm16 off, Reg base) { store8(ea(off, base), static_cast<u8>(r64(rt))); }
  VT_INLINE void sh(Reg rt, Simm16 off, Reg base) { store16(ea(off, base), static_cast<u16>(r64(rt))); }
  VT_INLINE void sw(Reg rt, Simm16 off, Reg base) { store32(ea(off, base), r(rt)); }
  VT_INLINE void ld(Reg rt, Simm16 off, Reg base) { set64(rt, load64(ea(off, base))); }
  VT_INLINE void ldl(Reg rt, Simm16 off, Reg base) {
    // As with lwl, the old register value is an input, so rt must hold the other half's result, or
    // a value whose bytes may survive, when this runs.
    set64(rt, this->template load_half<u64, merge_ldl, vt::ldl>(ea(off, base), r64(rt)));
  }
  VT_INLINE void ldr(Reg rt, Simm16 off, Reg base) {
    set64(rt, this->template load_half<u64, merge_ldr, vt::ldr>(ea(off, base), r64(rt)));
  }
  // Differs from lw just in the setter: set64 leaves the upper half zero, so 0x80000000 stays
  // 0x0000000080000000.
  VT_INLINE void lwu(Reg rt, Simm16 off, Reg base) { set64(rt, load32(ea(off, base))); }
  VT_INLINE void sd(Reg rt, Simm16 off, Reg base) { store64(ea(off, base), r64(rt)); }
  VT_INLINE void sdl(Reg rt, Simm16 off, Reg base) {
    // The whole register is passed, and the address decides which of its bytes reach memory. The
    // remaining bytes of the doubleword in memory have to keep their values, so this cannot be
    // replaced by a plain store64.
    this->template store_doubleword_half<merge_sdl, vt::sdl>(ea(off, base), r64(rt));
  }
  VT_INLINE void sdr(Reg rt, Simm16 off, Reg base) {
    this->template store_doubleword_half<merge_sdr, vt::sdr>(ea(off, base), r64(rt));
  }

  // The same in bodies written from a description, with the pc of the guest's instruction last:
  // a fault there reports it, and so does every later access until another pc is given.
  VT_INLINE void lb(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lb(rt, off, base); }
  // The pc has to be given before the access: a fault arises inside the second call and would
  // otherwise be reported at an earlier instruction.
  VT_INLINE void lbu(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lbu(rt, off, base); }
  VT_INLINE void lh(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lh(rt, off, base); }
  VT_INLINE void lhu(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lhu(rt, off, base); }
  VT_INLINE void lw(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lw(rt, off, base); }
  VT_INLINE void lwl(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwl(rt, off, base); }
  VT_INLINE void lwr(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwr(rt, off, base); }
  VT_INLINE void sb(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sb(rt, off, base); }
  VT_INLINE void sh(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sh(rt, off, base); }
  VT_INLINE void sw(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sw(rt, off, base); }
  VT_INLINE void ld(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); ld(rt, off, base); }
  VT_INLINE void ldl(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); ldl(rt, off, base); }
  VT_INLINE void ldr(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); ldr(rt, off, base); }
  VT_INLINE void lwu(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwu(rt, off, base); }
  VT_INLINE void sd(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sd(rt, off, base); }
  VT_INLINE void sdl(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sdl(rt, off, base); }
  VT_INLINE void sdr(Reg rt, Simm16 off, Reg base, u32 pc) { at_pc(pc); sdr(rt, off, base); }

  // At a constant address proven inside a RAM (the LUI pair), unchecked.
  VT_INLINE void lb(Reg rt, Ram<1> a) { set(rt, sx8(*host(a))); }
  VT_INLINE void lbu(Reg rt, Ram<1> a) { set64(rt, *host(a)); }
  VT_INLINE void lh(Reg rt, Ram<2> a) { set(rt, sx16(read_le<u16>(host(a)))); }
  VT_INLINE void lhu(Reg rt, Ram<2> a) { set64(rt, read_le<u16>(host(a))); }
  // The size in Ram<4> matches the width read, so the proof covers all four bytes. With no
  // translation there is no fault to report, which is why these overloads take no pc. read_le
  // fixes the byte order whatever the host's own is.
  VT_INLINE void lw(Reg rt, Ram<4> a) { set(rt, read_le<u32>(host(a))); }
  VT_INLINE void sb(Reg rt, Ram<1> a) { *host(a) = static_cast<u8>(r64(rt)); }
  VT_INLINE void sh(Reg rt, Ram<2> a) { write_le<u16>(host(a), static_cast<u16>(r64(rt))); }
  VT_INLINE void sw(Reg rt, Ram<4> a) { write_le<u32>(host(a), r(rt)); }
  VT_INLINE void ld(Reg rt, Ram<8> a) { set64(rt, read_le<u64>(host(a))); }
  VT_INLINE void lwu(Reg rt, Ram<4> a) { set64(rt, read_le<u32>(host(a))); }
  // Writes eight bytes at once with no check here, so the Ram<8> proof must cover the last byte as
  // well as the first.
  VT_INLINE void sd(Reg rt, Ram<8> a) { write_le<u64>(host(a), r64(rt)); }

  // ---- ALU immediates ------------------------------------------------------------------------
  VT_INLINE void addi(Reg rt, Reg rs, Simm16 imm) { set64(rt, checked_add(s(rs), imm.value)); }
  // The sum is unsigned and wraps where addi would trap: 0x7fffffff plus 1 gives 0x80000000,
  // stored as 0xffffffff80000000. A negative immediate works through the same wrap, as -1 is added
  // as 0xffffffff.
  VT_INLINE void addiu(Reg rt, Reg rs, Simm16 imm) { set(rt, r(rs) + static_cast<u32>(imm.value)); }
  VT_INLINE void slti(Reg rt, Reg rs, Simm16 imm) { set64(rt, s64_(rs) < imm.value ? 1 : 0); }
  VT_INLINE void sltiu(Reg rt, Reg rs, Simm16 imm) {
    // The immediate is widened by sign first and then compared as unsigned, so -1 stands for
    // 0xffffffffffffffff and the result is 1 for every rs except that value itself. Without the
    // step through s64 the intent of the widening would hang on the immediate's own type.
    set64(rt, r64(rs) < static_cast<u64>(static_cast<s64>(imm.value)) ? 1 : 0);
  }
  // The immediate is widened with zeros, unlike in the arithmetic forms, so the result has bits 16
  // to 63 clear.
  VT_INLINE void andi(Reg rt, Reg rs, Uimm16 imm) { set64(rt, r64(rs) & imm.value); }
  VT_INLINE void ori(Reg rt, Reg rs, Uimm16 imm) { set64(rt, r64(rs) | imm.value); }
  VT_INLINE void xori(Reg rt, Reg rs, Uimm16 imm) { set64(rt, r64(rs) ^ imm.value); }
  // Bit 15 of the immediate becomes the sign of the word: 0x8000 gives 0xffffffff80000000, not
  // 0x80000000.
  VT_INLINE void lui(Reg rt, Uimm16 imm) { set(rt, imm.value << 16); }
  VT_INLINE void daddi(Reg rt, Reg rs, Simm16 imm) { set64(rt, checked_add(s64_(rs), s64{imm.value})); }
  VT_INLINE void daddiu(Reg rt, Reg rs, Simm16 imm) {
    set64(rt, r64(rs) + static_cast<u64>(static_cast<s64>(imm.value)));
  }

  // ---- Three-operand ALU ---------------------------------------------------------------------
  VT_INLINE void add(Reg rd, Reg rs, Reg rt) { set64(rd, checked_add(s(rs), s(rt))); }
  // Works on the low words and widens the wrapped sum by sign; any upper half of the operands is
  // lost. For a 64-bit sum use daddu.
  VT_INLINE void addu(Reg rd, Reg rs, Reg rt) { set(rd, r(rs) + r(rt)); }
  VT_INLINE void sub(Reg rd, Reg rs, Reg rt) { set64(rd, checked_sub(s(rs), s(rt))); }
  VT_INLINE void subu(Reg rd, Reg rs, Reg rt) { set(rd, r(rs) - r(rt)); }
  VT_INLINE void slt(Reg rd, Reg rs, Reg rt) { set64(rd, s64_(rs) < s64_(rt) ? 1 : 0); }
  // Comparing all 64 bits still orders sign-widened words as unsigned words: 0x7fffffff is below
  // 0xffffffff80000000, just as 0x7fffffff is below 0x80000000.
  VT_INLINE void sltu(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) < r64(rt) ? 1 : 0); }
  VT_INLINE void and_(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) & r64(rt)); }
  VT_INLINE void or_(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) | r64(rt)); }
  VT_INLINE void xor_(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) ^ r64(rt)); }
  VT_INLINE void nor(Reg rd, Reg rs, Reg rt) { set64(rd, ~(r64(rs) | r64(rt))); }
  // The sum is computed before set64 runs, so an overflow that traps in checked_add leaves rd
  // unwritten, also when rd is one of the operands.
  VT_INLINE void dadd(Reg rd, Reg rs, Reg rt) { set64(rd, checked_add(s64_(rs), s64_(rt))); }
  VT_INLINE void daddu(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) + r64(rt)); }
  VT_INLINE void dsub(Reg rd, Reg rs, Reg rt) { set64(rd, checked_sub(s64_(rs), s64_(rt))); }
  VT_INLINE void dsubu(Reg rd, Reg rs, Reg rt) { set64(rd, r64(rs) - r64(rt)); }
  // The assembler's nop, and its move: a full 64-bit copy.
  VT_INLINE void nop() {}
  VT_INLINE void move(Reg rd, Reg rs) { set64(rd, r64(rs)); }

  // ---- Shifts: the variable forms use the low five (six) bits of rs, as the guest does --------
  VT_INLINE void sll(Reg rd, Reg rt, Shamt sa) { set(rd, r(rt) << sa.value); }
  // Zeros come in at bit 31 because r drops the upper half first. The result is still widened by
  // sign, which shows for a shift of 0: 0x80000000 gives 0xffffffff80000000.
  VT_INLINE void srl(Reg rd, Reg rt, Shamt sa) { set(rd, r(rt) >> sa.value); }
  // The shift is done on the signed low word, so copies of bit 31 come in: 0x80000000 shifted by 4
  // gives 0xf8000000 before widening.
  VT_INLINE void sra(Reg rd, Reg rt, Shamt sa) { set(rd, static_cast<u32>(s(rt) >> sa.value)); }
  // The mask is needed in C++ too, where shifting a 32-bit value by 32 or more is undefined. An
  // amount of 33 shifts by 1.
  VT_INLINE void sllv(Reg rd, Reg rt, Reg rs) { set(rd, r(rt) << (r(rs) & 31)); }
  VT_INLINE void srlv(Reg rd, Reg rt, Reg rs) { set(rd, r(rt) >> (r(rs) & 31)); }
  VT_INLINE void srav(Reg rd, Reg rt, Reg rs) { set(rd, static_cast<u32>(s(rt) >> (r(rs) & 31))); }
  VT_INLINE void dsll(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) << sa.value); }
  VT_INLINE void dsrl(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) >> sa.value); }
  VT_INLINE void dsra(Reg rd, Reg rt, Shamt sa) { set64(rd, static_cast<u64>(s64_(rt) >> sa.value)); }
  VT_INLINE void dsllv(Reg rd, Reg rt, Reg rs) { set64(rd, r64(rt) << (r(rs) & 63)); }
  VT_INLINE void dsrlv(Reg rd, Reg rt, Reg rs) { set64(rd, r64(rt) >> (r(rs) & 63)); }
  VT_INLINE void dsrav(Reg rd, Reg rt, Reg rs) { set64(rd, static_cast<u64>(s64_(rt) >> (r(rs) & 63))); }
  // The five-bit amount covers 0 to 31, so adding 32 reaches 32 to 63 and stays below the width of
  // the value: sa 4 shifts by 36.
  VT_INLINE void dsll32(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) << (sa.value + 32)); }
  VT_INLINE void dsrl32(Reg rd, Reg rt, Shamt sa) { set64(rd, r64(rt) >> (sa.value + 32)); }
  VT_INLINE void dsra32(Reg rd, Reg rt, Shamt sa) {
    // With sa 0 this yields the upper word widened by its sign.
    set64(rd, static_cast<u64>(s64_(rt) >> (sa.value + 32)));
  }

  // ---- Multiply and divide (the divisions' rules: Core::divide) ------------------------------
  VT_INLINE void mult(Reg rs, Reg rt) {
    // Both factors are widened before multiplying, or the product would overflow 32 bits. For -1
    // times 2 the product is 0xfffffffffffffffe, so HI gets 0xffffffff and LO 0xfffffffe, each
    // widened by sign.
    set_product(static_cast<u64>(static_cast<s64>(s(rs)) * static_cast<s64>(s(rt))));
  }
  // Widening the first factor makes the whole product 64 bits wide: 0xffffffff times 2 is
  // 0x1fffffffe, so HI gets 1 and LO 0xfffffffe.
  VT_INLINE void multu(Reg rs, Reg rt) { set_product(static_cast<u64>(r(rs)) * r(rt)); }
  // The operand type picks the kind of division: s here for signed words, r in divu for unsigned
  // ones, s64_ and r64 for the doubleword forms. Changing an accessor changes the instruction.
  VT_INLINE void div(Reg rs, Reg rt) { divide(s(rs), s(rt)); }
  VT_INLINE void divu(Reg rs, Reg rt) { divide(r(rs), r(rt)); }
  VT_INLINE void mfhi(Reg rd) { set64(rd, this->hi_value()); }
  VT_INLINE void mthi(Reg rs) { this->set_hi(r64(rs)); }
  VT_INLINE void mflo(Reg rd) { set64(rd, this->lo_value()); }
  VT_INLINE void mtlo(Reg rs) { this->set_lo(r64(rs)); }
  // The product of two doublewords has 128 bits and does not fit the single u64 that set_product
  // takes, so this goes to the runtime function with the context.
  VT_INLINE void dmult(Reg rs, Reg rt) { vt::dmult(this->context(), r64(rs), r64(rt)); }
  VT_INLINE void ddiv(Reg rs, Reg rt) { divide(s64_(rs), s64_(rt)); }
  VT_INLINE void ddivu(Reg rs, Reg rt) { divide(r64(rs), r64(rt)); }

  // ---- Branch conditions, on the full registers (the branches: gen/kit/lines.h) --------------
  VT_INLINE bool beq(Reg rs, Reg rt) const { return r64(rs) == r64(rt); }
  // Computes the condition and changes nothing. It has to be evaluated before the delay slot runs,
  // since the slot may write rs or rt.
  VT_INLINE bool bne(Reg rs, Reg rt) const { return r64(rs) != r64(rt); }
  // The sign tested is bit 63, which equals bit 31 for a word widened by sign.
  VT_INLINE bool blez(Reg rs) const { return s64_(rs) <= 0; }
  VT_INLINE bool bgtz(Reg rs) const { return s64_(rs) > 0; }
  VT_INLINE bool bltz(Reg rs) const { return s64_(rs) < 0; }
  VT_INLINE bool bgez(Reg rs) const { return s64_(rs) >= 0; }

  // ---- Special and exception instructions ----------------------------------------------------
  [[noreturn]] VT_INLINE void syscall_() { this->fault(Fault::Syscall); }
  [[noreturn]] VT_INLINE void break_() { this->fault(Fault::Break); }
  VT_INLINE void tge(Reg rs, Reg rt) { trap_if(s64_(rs) >= s64_(rt)); }
  VT_INLINE void tgeu(Reg rs, Reg rt) { trap_if(r64(rs) >= r64(rt)); }
  VT_INLINE void tlt(Reg rs, Reg rt) { trap_if(s64_(rs) < s64_(rt)); }
  VT_INLINE void tltu(Reg rs, Reg rt) { trap_if(r64(rs) < r64(rt)); }
  VT_INLINE void teq(Reg rs, Reg rt) { trap_if(r64(rs) == r64(rt)); }
  VT_INLINE void tne(Reg rs, Reg rt) { trap_if(r64(rs) != r64(rt)); }
  VT_INLINE void tgei(Reg rs, Simm16 imm) { trap_if(s64_(rs) >= imm.value); }
  VT_INLINE void tgeiu(Reg rs, Simm16 imm) {
    // Widened by sign, then compared as unsigned: with -1 the trap is taken just for an rs of all
    // ones.
    trap_if(r64(rs) >= static_cast<u64>(static_cast<s64>(imm.value)));
  }
  VT_INLINE void tlti(Reg rs, Simm16 imm) { trap_if(s64_(rs) < imm.value); }
  VT_INLINE void tltiu(Reg rs, Simm16 imm) {
    trap_if(r64(rs) < static_cast<u64>(static_cast<s64>(imm.value)));
  }
  VT_INLINE void teqi(Reg rs, Simm16 imm) { trap_if(s64_(rs) == imm.value); }
  VT_INLINE void tnei(Reg rs, Simm16 imm) { trap_if(s64_(rs) != imm.value); }

  // ---- Coprocessor 1: moves, loads and stores, its branch conditions -------------------------
  VT_INLINE void lwc1(Fpr ft, Simm16 off, Reg base) { set_fw(ft, load32(ea(off, base))); }
  // The raw bits go to memory through fw, with no float value in between, so a NaN's payload or an
  // integer held in the register is stored unchanged.
  VT_INLINE void swc1(Fpr ft, Simm16 off, Reg base) { store32(ea(off, base), fw(ft)); }
  VT_INLINE void lwc1(Fpr ft, Simm16 off, Reg base, u32 pc) { at_pc(pc); lwc1(ft, off, base); }
  VT_INLINE void swc1(Fpr ft, Simm16 off, Reg base, u32 pc) { at_pc(pc); swc1(ft, off, base); }
  VT_INLINE void lwc1(Fpr ft, Ram<4> a) { set_fw(ft, read_le<u32>(host(a))); }
  VT_INLINE void swc1(Fpr ft, Ram<4> a) { write_le<u32>(host(a), fw(ft)); }
  VT_INLINE void mtc1(Reg rt, Fpr fs_) { set_fw(fs_, r(rt)); }
  // Copies bits without converting: 1.0 arrives as 0x3f800000. A set bit 31 fills the upper half
  // of rt.
  VT_INLINE void mfc1(Reg rt, Fpr fs_) { set(rt, fw(fs_)); }
  // Here fs_ is the number of a control register, hence a plain u32 and not an Fpr.
  VT_INLINE void ctc1(Reg rt, u32 fs_) { vt::ctc1(this->context(), fs_, r64(rt)); }
  VT_INLINE bool bc1t() const { return this->fp_condition(); }
  // Defined as the negation of bc1t so that exactly one of the two holds for any state of the
  // condition.
  VT_INLINE bool bc1f() const { return !bc1t(); }

  // ---- Coprocessor 0 (the clock as Core::read_cop0 and write_cop0 say) -----------------------
  VT_INLINE void mtc0(Reg rt, Cop0 rd) { this->write_cop0(rd, r64(rt)); }
  // The value read is a word and is widened by sign, while mtc0 hands over the full 64 bits of rt.
  VT_INLINE void mfc0(Reg rt, Cop0 rd) { set(rt, this->read_cop0(rd)); }
  // The argument is the encoded instruction word itself; the four TLB operations differ in its low
  // six bits.
  VT_INLINE void tlbr() { this->cop0_op(0x42000001); }
  VT_INLINE void tlbwi() { this->cop0_op(0x42000002); }
  VT_INLINE void tlbwr() { this->cop0_op(0x42000006); }
  VT_INLINE void tlbp() { this->cop0_op(0x42000008); }
  VT_INLINE void cache(u32 op, Simm16 off, Reg base) { this->cache_op(op, ea(off, base)); }

  // ---- Floating point (single precision, host IEEE arithmetic) -------------------------------
  VT_INLINE void add_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) + fs(ft)); }
  VT_INLINE void sub_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) - fs(ft)); }
  VT_INLINE void mul_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) * fs(ft)); }
  VT_INLINE void div_s(Fpr fd, Fpr fs_, Fpr ft) { set_fs(fd, fs(fs_) / fs(ft)); }
  VT_INLINE void sqrt_s(Fpr fd, Fpr fs_) { set_fs(fd, std::sqrt(fs(fs_))); }
  // Clears the sign on the raw bits, so no rounding takes place and -0.0 becomes +0.0: 0xbf800000
  // gives 0x3f800000.
  VT_INLINE void abs_s(Fpr fd, Fpr fs_) { set_fw(fd, fw(fs_) & 0x7fffffffu); }
  VT_INLINE void mov_s(Fpr fd, Fpr fs_) { set_fw(fd, fw(fs_)); }
  // Flips the sign bit, which also turns +0.0 into -0.0; subtracting from zero would give +0.0
  // under round to nearest.
  VT_INLINE void neg_s(Fpr fd, Fpr fs_) { set_fw(fd, fw(fs_) ^ 0x80000000u); }
  // The register's bits are read as a signed integer first and then converted. Above 24
  // significant bits the result is rounded: 16777217 becomes 16777216 under round to nearest.
  VT_INLINE void cvt_s_w(Fpr fd, Fpr fs_) { set_fs(fd, static_cast<float>(static_cast<s32>(fw(fs_)))); }
  VT_INLINE void cvt_w_s(Fpr fd, Fpr fs_) {
    // A C++ cast would not do: it truncates, and it is undefined for NaN or values outside the s32
    // range, while the instruction rounds by the mode in the FP control register.
    set_fw(fd, static_cast<u32>(vt::cvt_w_s(this->context(), fs(fs_))));
  }
  // C.cond.S with the instruction's four condition bits; the result is the FP condition.
  VT_INLINE void c_s(u32 cond, Fpr fs_, Fpr ft) {
    this->set_fp_condition(vt::fcompare(cond, fs(fs_), fs(ft)) != 0);
  }
  // The condition bits are 1 for unordered, 2 for equal, 4 for less and 8 for signalling on a NaN.
  // With bit 1 clear, as in all five named forms, a NaN operand makes the condition false.
  VT_INLINE void c_eq_s(Fpr fs_, Fpr ft) { c_s(2, fs_, ft); }
  VT_INLINE void c_olt_s(Fpr fs_, Fpr ft) { c_s(4, fs_, ft); }
  // 6 is 4 plus 2, less or equal.
  VT_INLINE void c_ole_s(Fpr fs_, Fpr ft) { c_s(6, fs_, ft); }
  // 12 is 8 plus 4: the same answer as c_olt_s, but the architecture raises an invalid operation
  // for a quiet NaN too.
  VT_INLINE void c_lt_s(Fpr fs_, Fpr ft) { c_s(12, fs_, ft); }
  VT_INLINE void c_le_s(Fpr fs_, Fpr ft) { c_s(14, fs_, ft); }

 protected:
  using Base::checked_add;
  using Base::checked_sub;
  using Base::divide;
  using Base::ea;
  using Base::host;
  using Base::set_product;
  using Base::trap_if;
};

}  // namespace vt::kit
