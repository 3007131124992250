// Guest values as the tests read them: a register or a value of guest memory that converts to
// the plain integer it holds (so it compares and computes exactly as that integer), and that
// prints, when an assert fails, in hex with its origin: "v0 = 0x000034cb", or the guest
// variable's name from gen/vars/ and its address, "kRecVitality of record 0 (0x8808bc54) =
// 0x0003". The other operand of such a comparison prints in hex too. `hex(x)` gives the same
// print to a plain integer from elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/context.h"

namespace vt::test {

// Where a value came from.
struct Origin {
  enum class Kind : u8 { None, Register, Memory, Named };
  Kind kind = Kind::None;
  u32 where = 0;  // register number, or guest address
  const char* name = nullptr;  // Named: what the value is
  static Origin reg(int r) { return {Kind::Register, static_cast<u32>(r), nullptr}; }
  static Origin memory(u32 address) { return {Kind::Memory, address, nullptr}; }
  static Origin named(const char* name) { return {Kind::Named, 0, name}; }
};

// The guest-variable name of `size` bytes at `address`, or "" where the map names nothing near.
std::string guest_name(u32 address, int size);

// `value` in hex, `size` bytes wide (with its decimal after it when signed and negative).
std::string hex_text(u64 value, int size, bool is_signed);
// "v0 = 0x000034cb", "kRecX of record 1 (0x8808bd04) = 0xffffff00 (-256)", "0x000034cb".
std::string guest_value_text(const Origin& origin, u64 value, int size, bool is_signed);

// An integer compared with a guest value of `size` bytes: as wide as the guest value where it
// fits in it, else as wide as its own type.
template <std::integral T>
std::string other_operand_text(T value, int size) {
  bool negative = false;
  if constexpr (std::is_signed_v<T>) negative = value < 0;
  const bool fits = !negative && (size >= 8 || static_cast<u64>(value) >> (8 * size) == 0);
  return fits ? hex_text(static_cast<u64>(value), size, false)
              : hex_text(static_cast<u64>(value), static_cast<int>(sizeof(T)), negative);
}

template <std::integral T>
class GuestValue {
 public:
  constexpr GuestValue(T value, Origin origin) : value_(value), origin_(origin) {}
  // `c ? value : 0` would take the plain operand's type (int), where the integer gave the common
  // type (u32): that mix fails to compile instead (with GCC; clang lets it through).
  template <std::integral U>
    requires(!std::is_same_v<std::common_type_t<T, U>, U>)
  GuestValue(U) = delete;
  constexpr operator T() const { return value_; }
  constexpr T value() const { return value_; }
  constexpr const Origin& origin() const { return origin_; }
  // The same value as another integer type (a signed field), its origin kept.
  template <std::integral U>
  constexpr GuestValue<U> as() const {
    return GuestValue<U>(static_cast<U>(value_), origin_);
  }

  friend void PrintTo(const GuestValue& v, std::ostream* os) {
    *os << guest_value_text(v.origin_, static_cast<u64>(v.value_), sizeof(T), std::is_signed_v<T>);
  }

 private:
  T value_;
  Origin origin_;
};

// A plain integer that prints in hex when an assert on it fails.
template <std::integral T>
constexpr GuestValue<T> hex(T value) {
  return GuestValue<T>(value, Origin{});
}

// Integers that print in hex as a list, "{ 0x88001234, 0x88001238 }": service points, bytes.
template <std::integral T>
struct HexList : std::vector<T> {
  using std::vector<T>::vector;
  HexList() = default;
  HexList(std::vector<T> values) : std::vector<T>(std::move(values)) {}
  friend void PrintTo(const HexList& list, std::ostream* os) {
    *os << "{";
    for (std::size_t i = 0; i < list.size(); ++i) {
      *os << (i == 0 ? " " : ", ") << hex_text(static_cast<u64>(list[i]), sizeof(T), std::is_signed_v<T>);
    }
    *os << (list.empty() ? "}" : " }");
  }
};

}  // namespace vt::test

// The other operand of a comparison with a guest value prints in hex as well, so that a literal
// and the value it missed read alike: gtest formats each operand through this template, by the
// type of the other one.
namespace testing::internal {

template <typename T, typename G>
  requires std::is_integral_v<T>
class FormatForComparison<T, vt::test::GuestValue<G>> {
 public:
  static std::string Format(const T& value) { return vt::test::other_operand_text(value, sizeof(G)); }
};

template <typename T>
class FormatForComparison<std::vector<T>, vt::test::HexList<T>> {
 public:
  static std::string Format(const std::vector<T>& values) {
    return ::testing::PrintToString(vt::test::HexList<T>(values));
  }
};

}  // namespace testing::internal
