// The attack registration and the proximity marking on their own: the entry taken and its twelve
// bytes, the record's fields and the registers left, a full table; marks at and beyond the radius,
// for both fighters, with the owner rule of type-18 records and the wrapping distance square.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_attacks_test {

using namespace vt::script_test;

// Two script commands are run one at a time on guest memory and registers that a test lays down by
// hand. A test first names the running record through runner(), or keeps the fixture's own, writes
// the command's bytes at kAt and calls the handler through command_at(). It then reads back the
// attack table, the record fields and the continuation. The registering handler steps a1 over its
// twelve bytes and continues at func_880067a8, while the marking handler leaves a1 on the command
// and continues at func_880067a4.
constexpr u32 kAt = kScript + 0x100;
constexpr u32 kObject = 0x8808bf00;  // record 3
// The entry the first test expects to be taken, since table(5) leaves entries 0 to 4 live.
constexpr u32 kEntry5 = kAttackTable + 5 * kAttackEntrySize;

class ScriptAttacks : public Script {
 protected:
  // Record `record` (index `index`) of type `type` runs the commands.
  void runner(u32 record, u32 index, u8 type, u8 owner = 0) {
    // The three registers must describe the same record: fp its address, gp its index and k1 the
    // word of that index in the input table.
    set32(R::fp, record);
    set32(R::gp, index);
    set32(R::k1, kPlayerInputTable + 4 * index);
    poke8(record + kRecState, type);
    poke8(record + kRecOwner, owner);
  }

  // The first `busy` entries live, all others free but for stale bytes.
  void table(u32 busy) {
    for (u32 i = 0; i < kAttackCount; ++i) {
      const u32 entry = kAttackTable + i * kAttackEntrySize;
      // The filler shows which bytes a registration writes: an entry left alone still reads 0xee,
      // and the one taken must lose the filler in all twelve bytes.
      for (u32 b = 0; b < kAttackEntrySize; ++b) poke8(entry + b, 0xee);
      // The frames byte alone tells live from free. A free entry keeps 0xee elsewhere, so a search
      // that looked at another byte would find no room.
      poke8(entry + kAttackFrames, i < busy ? 7 : 0);
    }
  }
};

TEST_F(ScriptAttacks, RegistrationFillsTheFirstFreeEntry) {
  struct Case {
    const char* name;
    u32 record, index;
    u8 type, owner_byte;
    u8 expected_owner;
  };
  // The owner byte is 1 in both object cases, so only the type can explain the different results:
  // type 18 stores 1, type 17 stores its own index 3.
  const Case cases[] = {
      {"a fighter counts for itself", kRecordB, 1, 4, 0, 1},
      {"a type-18 object counts for its owner", kObject, 3, 18, 1, 1},
      {"another object counts for itself", kObject, 3, 17, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table(5);
    runner(c.record, c.index, c.type, c.owner_byte);
    poke8(c.record + kRecMoveParam, 0x42);
    // Bytes 2 and 3 are stored as they are. The other eight form four little-endian halfwords,
    // chosen so that three of them overflow when the offset is added.
    write_bytes(kAt, {0, 0, 9, 0x21, 0x00, 0xc2, 0x00, 0xc1, 0x34, 0x12, 0xff, 0xff});
    const harness::Result result = command_at(func_88006944, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt + 12);
    // Each halfword has 0x3f00 added and wraps at 16 bits: 0xc200 gives 0x0100, 0xc100 gives 0,
    // 0x1234 gives 0x5134 and 0xffff gives 0x3eff. The first two bytes come from the record's
    // index and the owner rule, not from the command.
    EXPECT_EQ(read_bytes(kEntry5, kAttackEntrySize),
              (std::vector<u8>{static_cast<u8>(c.index), c.expected_owner, 9, 0x21, 0x00, 0x01, 0x00, 0x00, 0x34,
                               0x51, 0xff, 0x3e}));
    // 60 is 5 entries of 12 bytes, the address of entry 5 spelled out as a number.
    EXPECT_EQ(peek32(c.record + kRecAttackEntry), kAttackTable + 60);
    EXPECT_EQ(peek8(c.record + kRecEntryByte7), 0x42);
    EXPECT_EQ(reg32(R::k0), kEntry5 + 8);
    EXPECT_EQ(reg32(R::t9), kEntry5 + 6);
    EXPECT_EQ(reg32(R::a2), 0x42u);
    EXPECT_EQ(reg32(R::a3), c.type);
    EXPECT_EQ(reg32(R::at), 18u);
    EXPECT_EQ(reg32(R::fp), c.record);
    EXPECT_EQ(peek8(kEntry5 + kAttackEntrySize), 0xee);  // the next entry untouched
  }
}

TEST_F(ScriptAttacks, RegistrationsOfOneRecordTakeSeparateEntries) {
  table(0);
  // The 240 lands in the frames byte. It has to be nonzero, or the second registration would find
  // the first entry free again and take it over.
  write_bytes(kAt, {0, 0, 240, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  command_at(func_88006944, kAt);
  command_at(func_88006944, kAt);
  EXPECT_EQ(peek8(kAttackTable + kAttackFrames), 240);
  EXPECT_EQ(peek8(kAttackTable + kAttackEntrySize + kAttackFrames), 240);
  // The record holds one pointer, so the later registration replaces the earlier one, although
  // both entries stay live.
  EXPECT_EQ(peek32(kRecord + kRecAttackEntry), kAttackTable + kAttackEntrySize);
}

TEST_F(ScriptAttacks, FullTableWritesNothing) {
  table(kAttackCount);
  // Recognisable values go into the two record fields that a successful registration overwrites,
  // to prove that a failed one leaves them alone.
  poke32(kRecord + kRecAttackEntry, 0x12345678);
  poke8(kRecord + kRecEntryByte7, 0x77);
  poke8(kRecord + kRecMoveParam, 0x42);
  const std::vector<u8> before = read_bytes(kAttackTable, kAttackCount * kAttackEntrySize);
  write_bytes(kAt, {0, 0, 9, 0x21, 1, 2, 3, 4, 5, 6, 7, 8});
  const harness::Result result = command_at(func_88006944, kAt);
  EXPECT_EQ(result.continuation, &func_880067a8);
  // The command is still stepped over in full, so the script goes on as if the registration had
  // worked.
  EXPECT_EQ(reg32(R::a1), kAt + 12);
  EXPECT_EQ(read_bytes(kAttackTable, kAttackCount * kAttackEntrySize), before);
  EXPECT_EQ(peek32(kRecord + kRecAttackEntry), 0x12345678u);
  EXPECT_EQ(peek8(kRecord + kRecEntryByte7), 0x77);
}

// Record 3 at (1000, 500) marks; fighter 0 stands (dx, dy) units away, fighter 1 far off.
TEST_F(ScriptAttacks, MarkingAtAndBeyondTheRadius) {
  struct Case {
    u8 radius;
    s32 dx, dy;
    bool marked;
  };
  // The squared distance is compared with the squared radius, the edge included: 60 and 80 give
  // exactly 100 x 100, while 61 and 80 give 10121 and fall outside. Radius 255 stands for 300: 255
  // and 158 give 89989, just within 90000. The last case squares 46341 to 2147488281, which is
  // above the largest signed 32-bit value.
  const Case cases[] = {
      {100, 100, 0, true},    {100, 101, 0, false},   {100, 0, -100, true},  {100, 0, -101, false},
      {100, 60, 80, true},    {100, 61, 80, false},   {255, 300, 0, true},   {255, 301, 0, false},
      {255, 255, 158, true},  {0, 0, 0, true},        {0, 1, 0, false},
      // The square wraps to a negative value in 32 bits, which counts as inside.
      {1, 46341, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.radius} << " at " << c.dx << ", " << c.dy);
    runner(kObject, 3, 17);
    poke32(kObject + kRecX, 1000 << 8);
    poke32(kObject + kRecY, 500 << 8);
    // Positions carry 8 fraction bits. The extra 0x7f is almost half a unit and must be dropped
    // before the comparison, or a fighter 100 units away would miss a radius of 100.
    poke32(kRecord + kRecX, static_cast<u32>((1000 + c.dx) << 8) + 0x7f);
    poke32(kRecord + kRecY, static_cast<u32>((500 + c.dy) << 8));
    // That is x = 16384 units, far beyond the largest radius but near enough that the square does
    // not wrap, so fighter 1 must stay unmarked.
    poke32(kRecordB + kRecX, 0x400000);
    poke32(kRecordB + kRecY, 0);
    for (const u32 fighter : {kRecord, kRecordB}) poke32(fighter + kRecLink, 0);
    write_bytes(kAt, {0, 0, c.radius, 0x5c});
    const harness::Result result = command_at(func_88006a24, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    // +92 and +94 = index + 1, +93 = the low nibble, +95 = 8 x the high nibble + 10.
    EXPECT_EQ(peek32(kRecord + kRecLink), c.marked ? 0x32040c04u : 0u);
    EXPECT_EQ(peek32(kRecordB + kRecLink), 0u);
  }
}

TEST_F(ScriptAttacks, MarkingChoosesTheFighters) {
  struct Case {
    const char* name;
    u32 record, index;
    u8 type, owner;
    bool marks0, marks1;
  };
  // The owner byte matters for type 18 only: the type-17 object marks fighter 1 despite owner 1,
  // and fighter 1, whose owner byte is 0, still marks fighter 0.
  const Case cases[] = {
      {"an object marks both fighters", kObject, 3, 17, 1, true, true},
      {"a type-18 object passes over its owner 1", kObject, 3, 18, 1, true, false},
      {"a type-18 object passes over its owner 0", kObject, 3, 18, 0, false, true},
      {"fighter 0 never marks itself", kRecord, 0, 4, 0, false, true},
      {"fighter 1 never marks itself", kRecordB, 1, 4, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three records share one position, so the distance is 0 and only the choice of fighters
    // decides the marks.
    for (const u32 record : {kRecord, kRecordB, kObject}) {
      poke32(record + kRecX, 0x10000);
      poke32(record + kRecY, 0x20000);
      poke32(record + kRecLink, 0);
      poke8(record + kRecMarkedAirborne, 0xee);
    }
    poke32(kRecord + kRecAboveGround, 0);
    poke32(kRecordB + kRecAboveGround, 0x100);
    runner(c.record, c.index, c.type, c.owner);
    write_bytes(kAt, {0, 0, 10, 0xf0});
    command_at(func_88006a24, kAt);
    // With parameter 0xf0 the low nibble is 0 and the top byte is 8 x 15 + 10 = 130. The product
    // puts index + 1 into bytes 0 and 2.
    const u32 mark = (c.index + 1) * 0x00010001u + (130u << 24);
    EXPECT_EQ(peek32(kRecord + kRecLink), c.marks0 ? mark : 0u);
    EXPECT_EQ(peek32(kRecordB + kRecLink), c.marks1 ? mark : 0u);
    // The flag is taken from the height above ground of the fighter being marked: 0 gives 0 and
    // 0x100 gives 1. An unmarked fighter keeps the 0xee.
    EXPECT_EQ(peek8(kRecord + kRecMarkedAirborne), c.marks0 ? 0 : 0xee);
    EXPECT_EQ(peek8(kRecordB + kRecMarkedAirborne), c.marks1 ? 1 : 0xee);
    EXPECT_EQ(reg32(R::gp), c.index);
  }
}

}  // namespace
