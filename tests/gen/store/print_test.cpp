// The formatted-print engines: a table of formats through the buffer engine (conversions, the
// sign flag, zero fill, unchecked widths, dropped conversion bytes, arguments past the
// registers, nested null texts, formats that end inside a directive), and the console engine
// through a recorder of the print-character routine that clobbers what that routine may.
#include "tests/gen/store/fixture.h"
#include "gen/vars/store.h"

namespace store_print_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::store_test;

constexpr u32 kFormat = 0x88100000;
constexpr u32 kOut = 0x88110000;
constexpr u32 kLong = 0x88120000;  // 600 bytes of 'A'
constexpr u32 kAb = 0x88130000;    // "ab"

class Print : public StoreTest {
 protected:
  Print() {
    write_bytes(kConsoleNullText, {'<', 'n', 'i', 'l', '>', 0});
    write_bytes(kBufferNullText, {'(', 'n', 'u', 'l', 'l', ')', 0});
    write_bytes(kLong, std::vector<u8>(600, 'A'));
    poke8(kLong + 600, 0);
    write_bytes(kAb, {'a', 'b', 0});
  }
  void put_format(const std::string& format) {
    std::vector<u8> bytes(format.begin(), format.end());
    bytes.push_back(0);
    bytes.push_back('Z');  // read on past the terminator, this would show
    bytes.push_back(0);
    write_bytes(kFormat, bytes);
  }
  // Argument words from the register `first` on, then at the caller's sp + 16 on.
  void put_args(R::Reg first, const std::vector<u32>& args) {
    u32 i = 0;
    for (R::Reg x = first; x <= R::a3 && i < args.size(); x = static_cast<R::Reg>(x + 1)) set32(x, args[i++]);
    for (u32 k = 16; i < args.size(); k += 4) poke32(kStack + k, args[i++]);
  }
  Result buffer_print(const std::string& format, const std::vector<u32>& args) {
    put_format(format);
    for (u32 i = 0; i < 700; i += 4) poke32(kOut + i, 0xeeeeeeee);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::a0, kOut);
    set32(R::a1, kFormat);
    put_args(R::a2, args);
    return run(func_8802f79c, Mode::Trampoline);
  }
};

TEST_F(Print, TheBufferEngine) {
  struct Case {
    std::string format;
    std::vector<u32> args;
    std::string out;
  };
  const std::string zeros48(48, '0');
  const Case cases[] = {
      {"", {}, ""},
      {"plain text", {}, "plain text"},
      {"%d %x", {0, 0}, "0 0"},
      {"%03d", {0}, "000"},
      {"%03d", {static_cast<u32>(-5)}, "-005"},
      {"%+05d", {42}, "+00042"},
      {"%+d", {static_cast<u32>(-7)}, "-7"},
      {"%+d", {0}, "+0"},
      {"%+x", {0x80000000}, "80000000"},
      {"%d", {0x80000000}, "-2147483648"},
      {"%d", {2147483647}, "2147483647"},
      {"%d", {1410065408}, "1410065408"},
      {"%d", {1000000000}, "1000000000"},
      {"%d", {999999999}, "999999999"},
      {"%x", {255}, "ff"},
      {"%04x", {255}, "00ff"},
      {"%x", {0xffffffff}, "ffffffff"},
      {"%x", {0x10000000}, "10000000"},
      {"%x", {0x0fffffff}, "fffffff"},
      {"%02d", {12345}, "12345"},
      {"a%%b%d", {1, 2}, "ab2"},       // "%%" takes an argument word
      {"%5d", {9}, "d"},                // the conversion byte 5, then a literal d
      {"%q%d", {1, 2}, "2"},
      {"%0ad", {7}, zeros48 + "7"},     // width 'a' - 48 = 49
      {"%0!d", {7}, "7"},               // a negative width fills nothing
      {"%s", {kLong}, std::string(512, 'A')},
      {"x%sy", {0}, "x(null)y"},
      {"%05s|", {kAb}, "ab|"},
      {"%s%s", {kAb + 2, kAb}, "ab"},
      {"%d%d%d", {1, 2, 3}, "123"},     // a2, a3, then sp + 16
      {"%d%d%d%d%d", {1, 2, 3, 4, 5}, "12345"},
      {"\xff\x80", {}, "\xff\x80"},
      // A format that ends inside a directive stops at its terminator.
      {"ab%", {}, "ab"},
      {"%+", {5}, "+"},
      {"%+", {static_cast<u32>(-5)}, ""},
      {"%0", {5}, ""},
      {"%05", {5}, ""},
      {"%+0", {5}, "+"},
      {"%+04", {5}, "+"},
  };
  for (const Case& c : cases) {
    const Result r = buffer_print(c.format, c.args);
    ASSERT_FALSE(r.fault) << c.format;
    const std::vector<u8> out = read_bytes(kOut, static_cast<u32>(c.out.size()) + 2);
    EXPECT_EQ(std::string(out.begin(), out.end() - 2), c.out) << c.format;
    EXPECT_EQ(out[c.out.size()], 0) << c.format;
    EXPECT_EQ(out[c.out.size() + 1], 0xee) << c.format;
    EXPECT_EQ(reg(R::v0), c.out.size()) << c.format;
    EXPECT_EQ(reg32(R::sp), kStack) << c.format;
    EXPECT_EQ(r.returned_to, kCaller) << c.format;
    // The home words of a0 and a1 are left at the zero byte and at the format's terminator.
    EXPECT_EQ(peek32(kStack + 0), kOut + c.out.size()) << c.format;
    EXPECT_EQ(peek32(kStack + 4), kFormat + c.format.size()) << c.format;
  }
}

TEST_F(Print, TheBufferEnginesConversionsAndAddresses) {
  // The conversions on their own return the address after what they wrote, with no terminator.
  for (u32 i = 0; i < 16; i += 4) poke32(kOut + i, 0xeeeeeeee);
  set32(R::a0, kOut);
  set32(R::a1, static_cast<u32>(-42));
  set32(R::a2, 4);
  run(func_8802f9cc);
  EXPECT_EQ(reg32(R::v0), kOut + 5);
  EXPECT_EQ(read_bytes(kOut, 6), (std::vector<u8>{'-', '0', '0', '4', '2', 0xee}));
  for (u32 i = 0; i < 16; i += 4) poke32(kOut + i, 0xeeeeeeee);
  set32(R::a0, kOut);
  set32(R::a1, 0xbeef);
  set32(R::a2, 0);
  run(func_8802fb18);
  EXPECT_EQ(reg32(R::v0), kOut + 4);
  EXPECT_EQ(read_bytes(kOut, 5), (std::vector<u8>{'b', 'e', 'e', 'f', 0xee}));

  // A string in kseg0 outside both RAMs reads the board's all-ones bytes, without a fault.
  board.read_value = 0xff;
  Result r = buffer_print("%s", {0x80100000});
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 512u);
  EXPECT_EQ(peek8(kOut + 511), 0xff);
  EXPECT_EQ(peek8(kOut + 512), 0);
  // A kseg2 write address and a kuseg string above 0xfff are bad addresses.
  put_format("ab");
  set32(R::a0, 0xc0000000);
  set32(R::a1, kFormat);
  r = run(func_8802f79c, Mode::Trampoline);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->address, 0xc0000000u);
  r = buffer_print("%s", {0x2000});
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->address, 0x2000u);
}

class ConsolePrint : public Print {
 protected:
  std::string printed;

  ConsolePrint() {
    // The print character keeps only a1, a2, ra and sp.
    stub(func_88012dd8, [this](Context& c) {
      printed.push_back(static_cast<char>(c.gpr[R::a0]));
      for (const R::Reg x : {R::at, R::v0, R::v1, R::a0, R::a3, R::t0, R::t1, R::t2, R::t3, R::t4, R::t5, R::t6,
                             R::t7, R::t8, R::t9, R::s0}) {
        c.gpr[x] = 0xdead0000u + x;
      }
    });
  }
  Result console_print(const std::string& format, const std::vector<u32>& args) {
    printed.clear();
    put_format(format);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::a0, kFormat);
    set(R::s0, 0x5050);
    put_args(R::a1, args);
    return run(func_8802f160, Mode::Trampoline);
  }
};

TEST_F(ConsolePrint, CharactersGoThroughThePrintCharacterRoutine) {
  struct Case {
    std::string format;
    std::vector<u32> args;
    std::string out;
  };
  const Case cases[] = {
      {"ab%+dc", {5}, "ab+5c"},
      {"", {}, ""},
      {"[%s]", {0}, "[<nil>]"},
      {"%04x|%03d|%s", {0xab, static_cast<u32>(-1), kAb}, "00ab|-001|ab"},
      {"%d%d%d%d", {1, 2, 3, 4}, "1234"},  // a1, a2, a3, then sp + 16
      {"%s", {kLong}, std::string(512, 'A')},
      {"%0ax", {1}, std::string(48, '0') + "1"},
      {"x%", {}, "x"},
  };
  for (const Case& c : cases) {
    const Result r = console_print(c.format, c.args);
    ASSERT_FALSE(r.fault) << c.format;
    EXPECT_EQ(printed, c.out) << c.format;
    EXPECT_EQ(reg(R::v0), c.out.size()) << c.format;
    EXPECT_EQ(reg(R::s0), 0x5050u) << c.format;
    EXPECT_EQ(reg32(R::ra), kCaller) << c.format;
    EXPECT_EQ(reg32(R::sp), kStack) << c.format;
    EXPECT_EQ(r.returned_to, kCaller) << c.format;
    // a0's home word is left at the format's terminator.
    EXPECT_EQ(peek32(kStack + 0), kFormat + c.format.size()) << c.format;
  }
  // The other home words hold the argument words as the engine was entered.
  console_print("%d", {7, 8, 9});
  EXPECT_EQ(peek32(kStack + 4), 7u);
  EXPECT_EQ(peek32(kStack + 8), 8u);
  EXPECT_EQ(peek32(kStack + 12), 9u);
}

}  // namespace
