// The guest-variable map as a table, written at build time from gen/vars/ (guest_names.cmake).
#pragma once

#include <cstddef>

#include "runtime/context.h"

namespace vt::test {

struct NameEntry {
  u32 value;  // a guest address, or a field's offset in an object record
  const char* name;
  const char* note;  // the start of the map's comment: the width, as "u16", "s32[7]" or "u8, u16"
};

extern const NameEntry kGuestAddresses[];
extern const std::size_t kGuestAddressCount;
extern const NameEntry kRecordFields[];
extern const std::size_t kRecordFieldCount;

}  // namespace vt::test
