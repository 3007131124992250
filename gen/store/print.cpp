// The two formatted-print engines: a zero-terminated format with the directives "%", an
// optional sign flag "+", an optional zero fill "0" with its width byte, and the conversions
// "d", "x" and "s", expanded either at the text console's cursor (one print-character call per
// character) or into a buffer ended by a zero byte. Each engine has its own decimal,
// hexadecimal and string conversions; the string conversions call their engine again for a
// string at address 0. Arguments come from the home words of the registers on, as variadic
// routines read them.
#include <string>

#include "gen/guest.h"
#include "gen/store/calls.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {


constexpr u32 kStringLimit = 512;

// ---- The characters of a conversion --------------------------------------------------------

// Zeros while the digit count is below the width (a number is never cut).
void zero_fill(std::string& out, u32 digits, s32 width) {
  for (; static_cast<s32>(digits) < width; --width) out.push_back('0');
}

// Sign, zero fill and digits of a signed decimal number. The leading power of ten is found
// without leaving 32 bits: at most 1,000,000,000, with the full magnitude of the most negative
// value.
std::string decimal(kit::Cpu& cpu, s32 value, s32 width) {
  std::string out;
  if (value < 0) out.push_back('-');
  u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
  u32 power = 1;
  u32 digits = 1;
  while (digits < 10 && power * 10 <= magnitude) {
    power *= 10;
    digits += 1;
    cpu.charge(5);
  }
  zero_fill(out, digits, width);
  for (; power != 0; power /= 10) {
    u32 digit = 0;
    while (magnitude >= power) {
      magnitude -= power;
      digit += 1;
      cpu.charge(4);
    }
    out.push_back(static_cast<char>('0' + digit));
    cpu.charge(8);
  }
  cpu.charge(6 + 4 * static_cast<u32>(out.size()));
  return out;
}

// Zero fill and lower-case digits of an unsigned hexadecimal number; the leading power is the
// last one before a shift that exceeds the value or leaves the 32 bits (a signed comparison).
std::string hexadecimal(kit::Cpu& cpu, u32 value, s32 width) {
  std::string out;
  u32 power = 1;
  u32 digits = 1;
  if (value != 0) {
    digits = 0;
    u32 shifted = 1;
    do {
      power = shifted;
      shifted = power << 4;
      digits += 1;
      cpu.charge(6);
    } while (shifted <= value && static_cast<s32>(shifted) >= static_cast<s32>(power));
  }
  zero_fill(out, digits, width);
  for (; power != 0; power /= 16) {
    u32 digit = 0;
    while (value >= power) {
      value -= power;
      digit += 1;
      cpu.charge(4);
    }
    u32 byte = 48 + digit;
    if (byte > 57) byte += 39;
    out.push_back(static_cast<char>(byte));
    cpu.charge(9);
  }
  cpu.charge(6 + 4 * static_cast<u32>(out.size()));
  return out;
}

// ---- The directive grammar ---------------------------------------------------------------

// Runs the format at `format` with argument words from `args` on, leaving `format` at the
// terminator it stopped at. `sink.put(byte)` puts out a literal or the sign flag's "+",
// `sink.convert(byte, word, width)` runs the conversion of "d", "x" or "s"; both return false
// when the guest went elsewhere, and so does this. A format that ends inside a directive stops
// at its terminator.
template <class Sink>
bool expand(kit::Cpu& cpu, u32& format, u32 args, u32 back_edge, Sink& sink) {
  for (;;) {
    u32 byte = cpu.load8(format);
    cpu.charge(3);
    if (byte == 0) return true;
    format += 1;
    if (byte != '%') {
      if (!sink.put(byte)) return false;
    } else {
      byte = cpu.load8(format);
      cpu.charge(4);
      if (byte == '+') {
        format += 1;
        const s32 next = cpu.load_s32(args);
        cpu.charge(4);
        if (next >= 0 && !sink.put('+')) return false;
        byte = cpu.load8(format);
        cpu.charge(2);
      }
      s32 width = 0;
      if (byte == '0') {
        format += 1;
        const u32 width_byte = cpu.load8(format);
        cpu.charge(4);
        if (width_byte == 0) return true;
        width = static_cast<s32>(width_byte) - 48;
        format += 1;
        byte = cpu.load8(format);
        cpu.charge(3);
      }
      if (byte == 0) return true;
      if (byte == 'd' || byte == 'x' || byte == 's') {
        if (!sink.convert(byte, cpu.load32(args), width)) return false;
      }
      args += 4;
      format += 1;
      cpu.charge(6);
    }
    cpu.flush();
    cpu.check(back_edge);
  }
}

// ---- Console print engine ----------------------------------------------------------------

// One character through the print-character routine; false when the guest went elsewhere.
bool print_char(kit::Cpu& cpu, u32 byte, u32 return_address) {
  cpu.set(a0, byte);
  cpu.charge(2);
  return cpu.call(func_88012dd8, return_address);
}

// The characters of a conversion printed one by one; v0 their count.
bool print_all(kit::Cpu& cpu, const std::string& text, u32 return_address, u32 back_edge) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!print_char(cpu, static_cast<u8>(text[i]), return_address)) return false;
    cpu.charge(4);
    cpu.flush();
    if (i + 1 < text.size()) cpu.check(back_edge);
  }
  cpu.set(v0, static_cast<u32>(text.size()));
  return true;
}

struct ConsoleSink {
  kit::Cpu& cpu;
  u32 count = 0;

  bool put(u32 byte) {
    if (!print_char(cpu, byte, 0x8802f204)) return false;
    count += 1;
    cpu.charge(3);
    return true;
  }
  bool convert(u32 byte, u32 word, s32 width) {
    cpu.set(a0, word);
    cpu.set(a1, static_cast<u32>(width));
    cpu.charge(4);
    const bool back = byte == 'd'   ? cpu.call(func_8802f3a4, 0x8802f2f0)
                      : byte == 'x' ? cpu.call(func_8802f55c, 0x8802f318)
                                    : cpu.call(func_8802f6ec, 0x8802f33c);
    if (!back) return false;
    count += cpu.r(v0);
    cpu.charge(3);
    return true;
  }
};

// ---- Buffer print engine -----------------------------------------------------------------

struct BufferSink {
  kit::Cpu& cpu;
  u32 write;

  bool put(u32 byte) {
    cpu.store8(write, static_cast<u8>(byte));
    write += 1;
    cpu.charge(4);
    return true;
  }
  bool convert(u32 byte, u32 word, s32 width) {
    cpu.set(a0, write);
    cpu.set(a1, word);
    cpu.set(a2, static_cast<u32>(width));
    cpu.charge(5);
    const bool back = byte == 'd'   ? cpu.call(func_8802f9cc, 0x8802f8f0)
                      : byte == 'x' ? cpu.call(func_8802fb18, 0x8802f918)
                                    : cpu.call(func_8802fc58, 0x8802f93c);
    if (!back) return false;
    write = cpu.r(v0);
    cpu.charge(2);
    return true;
  }
};

// The characters of a conversion stored from a0 by the store at `pc`; v0 the address after them.
kit::Exit store_all(kit::Cpu& cpu, const std::string& text, u32 pc) {
  const u32 to = cpu.r(a0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    cpu.store8(to + static_cast<u32>(i), static_cast<u8>(text[i]), pc);
  }
  cpu.set(v0, to + static_cast<u32>(text.size()));
  cpu.charge(2);
  return cpu.ret();
}

// Stores a0 to a3 in the caller's four home words at sp, the stores reporting `pc`.
void home_words(kit::Cpu& cpu, u32 pc) {
  const u32 home = cpu.r(sp);
  cpu.store32(home + 0, cpu.r(a0), pc);
  cpu.store32(home + 4, cpu.r(a1));
  cpu.store32(home + 8, cpu.r(a2));
  cpu.store32(home + 12, cpu.r(a3));
  cpu.charge(4);
}

}  // namespace

// Console print engine: the format a0 with argument words from a1 on, printed at the cursor;
// v0 the number of characters printed.
VT_ROUTINE(console_print, 0x8802f160, 0x8802f3a4) {
  home_words(*this, 0x8802f160);
  const u32 entry_sp = r(sp);
  push_frame(48, {ra, s0}, 0, Slots::kDown);
  ConsoleSink sink{*this};
  u32 format = load32(entry_sp, 0x8802f190);
  if (!expand(*this, format, entry_sp + 4, 0x8802f1c0, sink)) return in_turn();
  // The format pointer advances in a0's home word: it is left at the terminator.
  store32(entry_sp, format);
  set(v0, sink.count);
  charge(1);
  return pop_frame_and_return(48, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802f160, console_print)

// Decimal conversion of a0 with width a1 at the console; v0 the characters printed.
VT_ROUTINE(console_decimal, 0x8802f3a4, 0x8802f55c) {
  const std::string text = decimal(*this, s(a0), s(a1));
  push_frame(48, {ra}, 0, Slots::kDown);
  if (!print_all(*this, text, 0x8802f4a0, 0x8802f4b0)) return in_turn();
  return pop_frame_and_return(48, {ra}, 0, Slots::kDown);
}
VT_ENTRY(8802f3a4, console_decimal)

// Hexadecimal conversion of a0 with width a1 at the console; v0 the characters printed.
VT_ROUTINE(console_hexadecimal, 0x8802f55c, 0x8802f6ec) {
  const std::string text = hexadecimal(*this, r(a0), s(a1));
  push_frame(48, {ra}, 0, Slots::kDown);
  if (!print_all(*this, text, 0x8802f680, 0x8802f690)) return in_turn();
  return pop_frame_and_return(48, {ra}, 0, Slots::kDown);
}
VT_ENTRY(8802f55c, console_hexadecimal)

// String conversion of the string at a0 (at most 512 bytes) at the console, or of the console's
// null text through the engine for address 0; v0 the characters printed.
VT_ROUTINE(console_string, 0x8802f6ec, 0x8802f79c) {
  const u32 text = r(a0);
  push_frame(40, {ra, s0}, 0, Slots::kDown);
  set(s0, text);
  charge(2);
  if (text == 0) {
    set(a0, kConsoleNullText);
    charge(2);
    if (!call(func_8802f160, 0x8802f714)) return in_turn();
  } else {
    u32 count = 0;
    for (; count < kStringLimit; ++count) {
      // The first byte's load is at 0x8802f730, every later one's after the print returns.
      const u32 byte = load8(text + count, count == 0 ? 0x8802f730 : 0x8802f74c);
      charge(4);
      if (byte == 0) break;
      if (!print_char(*this, byte, 0x8802f74c)) return in_turn();
      flush();
      check(0x8802f760);
    }
    set(v0, count);
  }
  return pop_frame_and_return(40, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802f6ec, console_string)

// Buffer print engine: the format a1 with argument words from a2 on, written from a0 and ended
// by a zero byte; v0 the number of characters written.
VT_ROUTINE(buffer_print, 0x8802f79c, 0x8802f9cc) {
  home_words(*this, 0x8802f79c);
  const u32 entry_sp = r(sp);
  const u32 start = r(a0);
  push_frame(40, {ra}, 0, Slots::kDown);
  BufferSink sink{*this, start};
  u32 format = load32(entry_sp + 4, 0x8802f7c8);
  if (!expand(*this, format, entry_sp + 8, 0x8802f800, sink)) return in_turn();
  // The write address and the format pointer advance in the home words of a0 and a1: they are
  // left at the zero byte and at the format's terminator.
  store32(entry_sp, sink.write);
  store32(entry_sp + 4, format);
  store8(sink.write, 0, 0x8802f9a0);
  set(v0, sink.write - start);
  charge(4);
  return pop_frame_and_return(40, {ra}, 0, Slots::kDown);
}
VT_ENTRY(8802f79c, buffer_print)

// Decimal conversion into the buffer: a0 write address, a1 value, a2 width; v0 the address
// after the characters. No terminator.
VT_ROUTINE(buffer_decimal, 0x8802f9cc, 0x8802fb18) {
  set(sp, r(sp) - 16);
  const std::string text = decimal(*this, s(a1), s(a2));
  set(sp, r(sp) + 16);
  return store_all(*this, text, 0x8802fa80);
}
VT_ENTRY(8802f9cc, buffer_decimal)

// Hexadecimal conversion into the buffer, as the decimal one.
VT_ROUTINE(buffer_hexadecimal, 0x8802fb18, 0x8802fc58) {
  set(sp, r(sp) - 16);
  const std::string text = hexadecimal(*this, r(a1), s(a2));
  set(sp, r(sp) + 16);
  return store_all(*this, text, 0x8802fbd0);
}
VT_ENTRY(8802fb18, buffer_hexadecimal)

// String conversion into the buffer: at most 512 bytes of the string at a1 copied to a0, or the
// buffer's null text through the engine for address 0; v0 the address after them.
VT_ROUTINE(buffer_string, 0x8802fc58, 0x88030088) {
  const u32 to = r(a0);
  const u32 text = r(a1);
  push_frame(40, {ra, s0}, 0, Slots::kDown);
  set(s0, to);
  charge(2);
  if (text == 0) {
    set(a1, kBufferNullText);
    charge(2);
    if (!call(func_8802f79c, 0x8802fc84)) return in_turn();
    set(v0, to + r(v0));
    charge(1);
  } else {
    u32 count = 0;
    for (; count < kStringLimit; ++count) {
      const u32 byte = load8(text + count, 0x8802fca0);
      charge(4);
      if (byte == 0) break;
      store8(to + count, static_cast<u8>(byte));
      charge(3);
      flush();
      check(0x8802fcc0);
    }
    set(v0, to + count);
  }
  return pop_frame_and_return(40, {ra, s0}, 0, Slots::kDown);
}
VT_ENTRY(8802fc58, buffer_string)

}  // namespace vt::gen
