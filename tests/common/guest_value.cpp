#include "tests/common/guest_value.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "runtime/ram_map.h"
#include "tests/common/guest_names_table.h"

namespace vt::test {

namespace {

constexpr u32 kObjectRecords = 0x8808bc00;  // gen/vars/fighter.h: 32 records of 256 bytes
constexpr u32 kRecordSize = 256;
constexpr u32 kRecordCount = 32;
// How far past a named address an unnamed one is still told as that name plus an offset.
constexpr u32 kNearby = 0x400;


// The bytes of one element as the map's comment gives them ("u16", "s32[7]", "u8, u16"), the
// first that the comment names; 0 where it names no width.
int width_of(std::string_view note, std::size_t at = 0) {
  static constexpr struct {
    std::string_view type;
    int bytes;
  } kTypes[] = {{"u8", 1}, {"s8", 1}, {"char", 1}, {"u16", 2}, {"s16", 2}, {"u32", 4},
                {"s32", 4}, {"f32", 4}, {"u64", 8}, {"s64", 8}, {"f64", 8}};
  for (const auto& t : kTypes) {
    if (note.substr(at, t.type.size()) != t.type) continue;
    const std::size_t end = at + t.type.size();
    if (end == note.size() || note[end] == '[' || note[end] == ',' || note[end] == ' ') return t.bytes;
  }
  return 0;
}

// Whether a field's comment gives `size` among its widths ("u8, u16" gives 1 and 2).
bool has_width(std::string_view note, int size) {
  for (std::size_t at = 0;;) {
    const int bytes = width_of(note, at);
    if (bytes == 0) return false;
    if (bytes == size) return true;
    const std::size_t comma = note.find(", ", at);
    if (comma == std::string_view::npos) return false;
    at = comma + 2;
  }
}

// The size in bytes of a variable whose comment gives an array of known length ("u16[14]"), else 0.
u32 array_bytes(std::string_view note) {
  const int element = width_of(note);
  const std::size_t open = note.find('[');
  if (element == 0 || open == std::string_view::npos || note.find_first_of(" ,") < open) return 0;
  u32 count = 0;
  std::size_t at = open + 1;
  for (; at < note.size() && note[at] >= '0' && note[at] <= '9'; ++at) count = 10 * count + static_cast<u32>(note[at] - '0');
  if (at >= note.size() || note[at] != ']') return 0;
  return count * static_cast<u32>(element);
}

std::string offset_text(u32 offset) {
  char text[16];
  std::snprintf(text, sizeof text, " + 0x%x", offset);
  return text;
}

std::string record_field(u32 record, u32 offset, int size) {
  std::string names;
  std::string any;
  for (std::size_t i = 0; i < kRecordFieldCount; ++i) {
    const NameEntry& f = kRecordFields[i];
    if (f.value != offset) continue;
    std::string& to = has_width(f.note, size) ? names : any;
    to += (to.empty() ? "" : "/") + std::string(f.name);
  }
  if (names.empty()) names = any;
  if (names.empty()) names = "field" + offset_text(offset).substr(1);
  return names + " of record " + std::to_string(record);
}

}  // namespace

std::string guest_name(u32 address, int size) {
  const u32 at = kseg_physical(address);
  if (at >= kseg_physical(kObjectRecords) && at < kseg_physical(kObjectRecords) + kRecordSize * kRecordCount) {
    const u32 offset = at - kseg_physical(kObjectRecords);
    return record_field(offset / kRecordSize, offset % kRecordSize, size);
  }
  // The nearest name at or below the address.
  const NameEntry* best = nullptr;
  for (std::size_t i = 0; i < kGuestAddressCount; ++i) {
    const NameEntry& e = kGuestAddresses[i];
    const u32 base = kseg_physical(e.value);
    if (base > at || at - base >= kNearby) continue;
    if (best == nullptr || base > kseg_physical(best->value)) best = &e;
  }
  if (best == nullptr) return "";
  const u32 offset = at - kseg_physical(best->value);
  if (offset == 0) return best->name;
  const u32 bytes = array_bytes(best->note);
  const int element = width_of(best->note);
  if (offset < bytes && offset % static_cast<u32>(element) == 0) {
    return std::string(best->name) + "[" + std::to_string(offset / static_cast<u32>(element)) + "]";
  }
  return best->name + offset_text(offset);
}

std::string hex_text(u64 value, int size, bool is_signed) {
  const int bits = 8 * std::clamp(size, 1, 8);
  const u64 mask = bits == 64 ? ~u64{0} : (u64{1} << bits) - 1;
  char text[48];
  std::snprintf(text, sizeof text, "0x%0*llx", bits / 4, static_cast<unsigned long long>(value & mask));
  std::string out = text;
  const bool negative = is_signed && (value >> (bits - 1) & 1) != 0;
  if (negative) {
    // The value sign-extended from its width, in decimal.
    const s64 extended = bits == 64 ? static_cast<s64>(value) : static_cast<s64>(value | ~mask);
    out += " (" + std::to_string(extended) + ")";
  }
  return out;
}

std::string guest_value_text(const Origin& origin, u64 value, int size, bool is_signed) {
  const std::string shown = hex_text(value, size, is_signed);
  switch (origin.kind) {
    case Origin::Kind::Register:
      return std::string(kGpr[origin.where & 31]) + " = " + shown;
    case Origin::Kind::Memory: {
      char address[16];
      std::snprintf(address, sizeof address, "0x%08x", origin.where);
      const std::string name = guest_name(origin.where, size);
      return (name.empty() ? std::string(address) : name + " (" + address + ")") + " = " + shown;
    }
    case Origin::Kind::Named:
      return std::string(origin.name) + " = " + shown;
    case Origin::Kind::None:
      break;
  }
  return shown;
}

}  // namespace vt::test
