// Guest values: the names and the hex that a failing assert prints, and comparisons that stay
// those of the plain integer.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "tests/gen/harness/harness.h"

namespace harness_guest_value_test {

using namespace vt;
using namespace vt::gen;
using test::guest_name;
using test::guest_value_text;
using test::Origin;

TEST(GuestValue, NamesAnAddressByTheVariableMap) {
  struct Case {
    u32 address;
    int size;
    const char* name;
  };
  const Case cases[] = {
      {kMatchResultWords, 4, "kMatchResultWords"},
      {kMatchResultWords + 8, 4, "kMatchResultWords[2]"},  // an array of known length: the element
      {kScoreBonusTable + 6, 2, "kScoreBonusTable[3]"},
      {kScoreBonusTable + 3, 1, "kScoreBonusTable + 0x3"},  // not on an element
      {kGainMaximum0, 4, "kGainMaximum0"},  // inside the array, but a name of its own
      // Record fields by offset, and of the names of one offset those of the width read.
      {kObjectRecords + kRecX, 4, "kRecX of record 0"},
      {kObjectRecords + 3 * kObjectRecordSize + kRecX, 4, "kRecX of record 3"},
      {kObjectRecords + kRecVitality, 2, "kRecVitality of record 0"},
      {kObjectRecords + kRecOwner, 1, "kRecOwner of record 0"},
      {kObjectRecords + kRecOwner, 4, "kRecOwner/kRecVitality of record 0"},
      {kObjectRecords + kRecX - 0x08000000 + 0x28000000, 4, "kRecX of record 0"},  // through kseg1
      {0x88050000, 4, ""},  // nothing named near
  };
  for (const Case& c : cases) EXPECT_EQ(guest_name(c.address, c.size), c.name) << std::hex << c.address;
}

TEST(GuestValue, PrintsItsOriginAndItsValueInHex) {
  EXPECT_EQ(guest_value_text(Origin::reg(2), 0x34cb, 4, false), "v0 = 0x000034cb");
  EXPECT_EQ(guest_value_text(Origin::reg(31), 0xffffffff88001234u, 8, false), "ra = 0xffffffff88001234");
  EXPECT_EQ(guest_value_text(Origin::memory(kObjectRecords + kRecVitality), 3, 2, false),
            "kRecVitality of record 0 (0x8808bc54) = 0x0003");
  EXPECT_EQ(guest_value_text(Origin::memory(kObjectRecord1 + kRecX), static_cast<u64>(s64{-256}), 4, true),
            "kRecX of record 1 (0x8808bd04) = 0xffffff00 (-256)");
  EXPECT_EQ(guest_value_text(Origin::memory(0x88050000), 0x7f, 1, false), "0x88050000 = 0x7f");
  EXPECT_EQ(guest_value_text(Origin::named("returned_to"), 0x88001234, 4, false), "returned_to = 0x88001234");
  EXPECT_EQ(testing::PrintToString(harness::hex(u16{0x1f})), "0x001f");
  EXPECT_EQ(testing::PrintToString(harness::HexList<u32>{0x88001234, 1}), "{ 0x88001234, 0x00000001 }");
  EXPECT_EQ(testing::PrintToString(harness::HexList<u8>{}), "{}");
  // The other operand: as wide as the guest value where it fits, else as its own type.
  EXPECT_EQ(test::other_operand_text(5, 1), "0x05");
  EXPECT_EQ(test::other_operand_text(0x1234u, 1), "0x00001234");
  EXPECT_EQ(test::other_operand_text(-2, 1), "0xfffffffe (-2)");
}

TEST(GuestValue, ComparesAsThePlainInteger) {
  const harness::GuestValue<u32> word(0xffffffff, Origin{});
  const harness::GuestValue<u8> byte(0xff, Origin{});
  EXPECT_TRUE(byte == 255);
  EXPECT_EQ(byte + 1, 256);  // the u8 promotes to int
  EXPECT_EQ(word + 2, 1u);   // the u32 wraps
  EXPECT_TRUE(word.as<s32>() < 0);
  static_assert(std::is_same_v<decltype(true ? byte : 0), int>);
  static_assert(std::is_same_v<decltype(true ? word : 0u), u32>);
}

}  // namespace harness_guest_value_test
