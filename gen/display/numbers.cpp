// Numbers printed at the text console's cursor: signed decimal, hexadecimal in one, two, eight
// (with or without a space after) and sixteen digits, and single-precision values in scientific
// form. Each printer keeps the registers it changes on the guest stack. The floating-point
// printer has no entry of its own: the only entries into it are two of its texts, which the
// translation took for code.
#include <iterator>

#include "gen/guest.h"
#include "gen/vars/display.h"

namespace vt::gen {
namespace {

constexpr Reg kDecimalFrame[] = {ra, v1, a0, a1, a2, a3};
constexpr Reg kDigitFrame[] = {ra, v1, a0};
constexpr Reg kByteFrame[] = {ra, v1};
constexpr Reg kWordFrame[] = {ra, v0, a0};
constexpr Reg kWordSpaceFrame[] = {ra};
constexpr Reg kDoublewordFrame[] = {ra, v0, a0, a1};
constexpr Reg kFloatFrame[] = {ra, v1, a0, a1, a2, a3, t0};
constexpr Fpr kFloatFprs[] = {f0, f4, f2, f8, f6};

}  // namespace

// ---- Decimal ------------------------------------------------------------------------------

// Signed decimal a0 without leading zeros; -2147483648 as "-" and a fixed text.
VT_ROUTINE(print_decimal, 0x88012898, 0x88012a34) {
  push_frame(24, kDecimalFrame, 0x8801289c);
  move(v1, a0);
  charge(3);
  if (s64_(v1) < 0) {
    set(a0, '-');
    charge(2);
    if (!call(func_88012dd8, 0x880128c8)) return in_turn();
    at_pc(0x880128c8);
    dsub(v1, zero, v1);
    charge(1);
  }
  sll(v1, v1, 0);
  charge(3);
  const bool int_min = s64_(v1) < 0;
  if (!int_min) charge(2);
  if (int_min) {
    set(a0, kIntMinText);
    charge(3);
    if (!call(func_88012cc4, 0x880128e4)) return in_turn();
    charge(2);
  } else if (r64(v1) == 0) {
    set(a0, '0');
    charge(2);
    if (!call(func_88012dd8, 0x880128fc)) return in_turn();
    charge(2);
  } else {
    // The first place value above the number, then the one below it.
    set(a3, kDecimalPlaceTable);
    charge(2);
    for (;;) {
      lw(a2, 0, a3, 0x88012914);
      sltu(at, v1, a2);
      at_pc(0x8801291c);
      addi(a3, a3, 4);
      charge(5);
      flush();
      if (r64(at) != 0) break;
      check(0x88012920);
    }
    at_pc(0x88012928);
    addi(a3, a3, -8);
    lw(a2, 0, a3, 0x8801292c);
    charge(2);
    // A digit per place value down to 1; the zero word below the table ends the number.
    for (;;) {
      set(a0, '0');
      charge(1);
      for (;;) {
        sltu(at, v1, a2);
        charge(3);
        if (r64(at) != 0) break;
        at_pc(0x88012940);
        sub(v1, v1, a2);
        at_pc(0x88012948);
        addi(a0, a0, 1);
        charge(3);
        flush();
        check(0x88012944);
      }
      at_pc(0x88012950);
      addi(a3, a3, -4);
      charge(2);
      if (!call(func_88012dd8, 0x88012954)) return in_turn();
      lw(a2, 0, a3, 0x88012954);
      charge(3);
      flush();
      if (r64(v1) != 0) {
        check(0x88012958);
        continue;
      }
      charge(2);
      flush();
      if (r64(a2) == 0) break;
      check(0x88012960);
    }
  }
  return pop_frame_and_return(24, kDecimalFrame, 0x88012968);
}
VT_ENTRY(88012898, print_decimal)

// "2147483648" executed as code: two ORs and a trap that is always taken.
VT_ROUTINE(int_min_text_code, 0x8801288c, 0x88012898) {
  VT_BEGIN
  VT_I(8801288c) ori(s4, t9, 0x3132);
  VT_I(88012890) ori(s3, s1, 0x3834);
  VT_I(88012894) teq(zero, zero);
  VT_END
}
VT_ENTRY(8801288c, int_min_text_code)

// ---- Hexadecimal --------------------------------------------------------------------------

// One upper-case digit: the low 4 bits of a0.
VT_ROUTINE(print_hex_digit, 0x88012c80, 0x88012cc4) {
  push_frame(12, kDigitFrame, 0x88012c84);
  andi(a0, a0, 0xf);
  sltiu(v1, a0, 10);
  charge(4);
  if (r64(v1) == 0) {
    addiu(a0, a0, 7);
    charge(1);
  }
  addiu(a0, a0, '0');
  charge(2);
  if (!call(func_88012dd8, 0x88012cac)) return in_turn();
  return pop_frame_and_return(12, kDigitFrame, 0x88012cac);
}
VT_ENTRY(88012c80, print_hex_digit)

// Two digits: bits 4..7, then bits 0..3; a0 comes back as its low word, sign-extended.
VT_ROUTINE(print_hex_byte, 0x88012c4c, 0x88012c80) {
  push_frame(8, kByteFrame, 0x88012c50);
  move(v1, a0);
  srl(a0, a0, 4);
  charge(3);
  if (!call(func_88012c80, 0x88012c64)) return in_turn();
  sll(a0, v1, 0);
  charge(2);
  if (!call(func_88012c80, 0x88012c6c)) return in_turn();
  return pop_frame_and_return(8, kByteFrame, 0x88012c6c);
}
VT_ENTRY(88012c4c, print_hex_byte)

// Eight digits of the low word of a0, the most significant first.
VT_ROUTINE(print_hex_word, 0x88012760, 0x880127c8) {
  push_frame(12, kWordFrame, 0x88012764);
  move(v0, a0);
  charge(1);
  for (u32 i = 0; i < 8; ++i) {
    set(a0, r(v0) >> (28 - 4 * i));
    charge(2);
    if (!call(func_88012c80, 0x8801277c + 8 * i)) return in_turn();
  }
  return pop_frame_and_return(12, kWordFrame, 0x880127b4);
}
VT_ENTRY(88012760, print_hex_word)

// Eight digits and a space.
VT_ROUTINE(print_hex_word_space, 0x880127c8, 0x88012818) {
  push_frame(4, kWordSpaceFrame, 0x880127cc);
  charge(2);
  if (!call(func_88012760, 0x880127d8)) return in_turn();
  charge(2);
  if (!call(func_88013244, 0x880127e0)) return in_turn();
  return pop_frame_and_return(4, kWordSpaceFrame, 0x880127e0);
}
VT_ENTRY(880127c8, print_hex_word_space)

// Sixteen digits of the doubleword a0: the upper word, then the lower one.
VT_ROUTINE(print_hex_doubleword, 0x88012818, 0x8801285c) {
  push_frame(16, kDoublewordFrame, 0x8801281c);
  move(a1, a0);
  dsrl32(a0, a1, 0);
  charge(3);
  if (!call(func_88012760, 0x88012838)) return in_turn();
  move(a0, a1);
  charge(2);
  if (!call(func_88012760, 0x88012840)) return in_turn();
  return pop_frame_and_return(16, kDoublewordFrame, 0x88012840);
}
VT_ENTRY(88012818, print_hex_doubleword)

// ---- Floating point -----------------------------------------------------------------------
namespace {

constexpr u32 kFloatEnd = 0x88012b98;  // also where the call that prints a text returns
constexpr u32 kFprFrameBytes = 4 * std::size(kFloatFprs);

// The floating-point printer: f0 in scientific form with a0 significant digits (d.ddd...E
// and the exponent in decimal), or its text for infinity, NaN, a denormal or zero; "-" first
// for a negative sign. Its two entries are the denormal and zero texts executed as code, which
// run into the body.
struct FloatPrinter final : kit::Routine<0x88012a4c, 0x88012c4c> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  kit::Exit body();
  kit::Exit text(u32 address);
  kit::Exit finish();
};

kit::Exit FloatPrinter::run() {
  VT_BEGIN
  VT_I(88012a4c) ldr(t6, 0x6544, k1);
  VT_I(88012a50) nop();
  VT_I(88012a54) tge(at, s0);
  flush();
  return body();
  VT_END
}

kit::Exit FloatPrinter::body() {
  push_frame(28, kFloatFrame, 0x88012a5c);
  set(sp, r(sp) - kFprFrameBytes);
  u32 offset = 0;
  for (const Fpr f : kFloatFprs) {
    store32(r(sp) + offset, fw(f), 0x88012a7c + offset);
    offset += 4;
  }
  charge(6);

  mfc1(v1, f0);
  move(a1, a0);
  charge(4);
  if (s64_(v1) < 0) {
    set(a0, '-');
    charge(2);
    if (!call(func_88012dd8, 0x88012aa8)) return in_turn();
    set(v1, r(v1) & 0x7fffffff);
    mtc1(v1, f0);
    charge(4);
  }
  set(t0, (r(v1) >> 23) & 0xff);
  set(a2, r(v1) & 0x7fffff);
  charge(8);
  if (r(t0) == 255) {
    charge(2);
    return text(r(a2) == 0 ? kFloatInfText : kFloatNanText);
  }
  charge(2);
  if (r(t0) == 0) {
    charge(2);
    return text(r(a2) != 0 ? kFloatDenormalText : kFloatZeroText);
  }

  lwc1(f4, kFloatPrintStart);
  mtc1(zero, f8);
  lwc1(f2, kFloatPrintRatio);
  set(a3, static_cast<u32>(-38));
  c_lt_s(f0, f4);
  charge(8);
  if (bc1t()) return text(kFloatZeroText);

  // The first power above the value; the exponent counts the steps.
  for (;;) {
    c_lt_s(f0, f4);
    charge(3);
    if (bc1t()) break;
    mul_s(f4, f4, f2);
    at_pc(0x88012b08);
    addi(a3, a3, 1);
    charge(3);
    flush();
    check(0x88012b04);
  }
  div_s(f6, f4, f2);
  set(a2, 0);
  charge(2);

  // A digit by subtraction of its place value, at most 9 times; "." after the first.
  for (;;) {
    set(a0, '0');
    charge(1);
    for (;;) {
      c_lt_s(f0, f6);
      charge(3);
      if (bc1t()) break;
      c_le_s(f0, f8);
      charge(3);
      if (bc1t()) break;
      c_le_s(f6, f8);
      charge(3);
      if (bc1t()) break;
      at_pc(0x88012b40);
      addi(a0, a0, 1);
      sub_s(f0, f0, f6);
      set(at, 58);
      charge(5);
      flush();
      if (r64(a0) == r64(at)) break;
      check(0x88012b4c);
    }
    charge(2);
    if (!call(func_88012dd8, 0x88012b5c)) return in_turn();
    const bool first = r64(a2) == 0;
    at_pc(0x88012b60);
    addi(a2, a2, 1);
    charge(2);
    if (first) {
      set(a0, '.');
      charge(2);
      if (!call(func_88012dd8, 0x88012b6c)) return in_turn();
    }
    div_s(f6, f6, f2);
    charge(3);
    flush();
    if (r64(a2) == r64(a1)) break;
    check(0x88012b70);
  }
  set(a0, 'E');
  charge(2);
  if (!call(func_88012dd8, 0x88012b80)) return in_turn();
  move(a0, a3);
  charge(2);
  if (!call(func_88012898, 0x88012b88)) return in_turn();
  charge(2);
  return finish();
}

// One of the fixed texts, then the end.
kit::Exit FloatPrinter::text(u32 address) {
  set(a0, address);
  charge(6);
  if (!call(func_88012cc4, kFloatEnd)) return in_turn();
  return finish();
}

// The saved floating-point and general registers back.
kit::Exit FloatPrinter::finish() {
  u32 offset = 0;
  for (const Fpr f : kFloatFprs) {
    set_fw(f, load32(r(sp) + offset, kFloatEnd + offset));
    offset += 4;
  }
  set(sp, r(sp) + offset);
  charge(6);
  return pop_frame_and_return(28, kFloatFrame, kFloatEnd + 24);
}

}  // namespace

VT_ENTRY(88012a4c, FloatPrinter)
VT_ENTRY(88012a54, FloatPrinter)

}  // namespace vt::gen
