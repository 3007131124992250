// The three entries inside the arena-limit tables: their heads (the 64-bit stores at their pcs,
// the register effects, the common tail), the body copy from the frame-byte store on, and their
// places in the game's function table.
#include "tests/gen/hit/resolution_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/renderer.h"
#include "gen/vars/script.h"

namespace vt::hit_test {
namespace hit_heads_test {

constexpr u32 kScratch = 0x88120000;  // where the heads' stores land

class HitHeads : public HitResolution {};

// Entered with v0 = attack_table and at = 1: the frame-byte store goes to the user segment.
TEST_F(HitHeads, TheLastHeadShiftsV0AndAt) {
  set32(R::v0, kAttackTable);
  set32(R::at, 1);
  const Result result = run(func_88008c98);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::BadAddress);
  EXPECT_EQ(result.fault->pc, 0x88008cf0u);
  EXPECT_EQ(result.fault->address, 0x089a4802u);
  EXPECT_EQ(reg(R::t0), 0x089a4800u);
  EXPECT_EQ(reg(R::v0), 0x089a4800u);
  EXPECT_EQ(reg(R::a0), 0x100u);
  EXPECT_EQ(reg(R::s4), 0x100u);
  EXPECT_EQ(reg(R::at), 255u);
}

// The heads' 64-bit stores: whole registers at their pcs; an address that is not a multiple of
// 8 faults (kind 1) at the store's pc, after the stores before it.
TEST_F(HitHeads, TheHeadStoresFaultAtTheirPcs) {
  set(R::sp, 0x1122334455667788ull);
  set(R::fp, 0x99aabbccddeeff00ull);
  set32(R::v1, 0x1234);
  set32(R::v0, 0x88130000);

  // func_88008bb0: t8 misaligned faults at its first store.
  set32(R::t8, kScratch + 4);
  Result result = run(func_88008bb0);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->pc, 0x88008bb0u);

  // t8 aligned, ra - 0x4000 misaligned: five stores of zero, s1 = v1 << 16, then the fault.
  poke64(kScratch, ~0ull);
  set32(R::t8, kScratch);
  set32(R::ra, kScratch + 0x4000 + 4);
  result = run(func_88008bb0);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->pc, 0x88008bd8u);
  EXPECT_EQ(result.fault->address, kScratch + 4);
  EXPECT_EQ(peek64(kScratch), 0u);
  EXPECT_EQ(reg32(R::s1), 0x12340000u);

  // func_88008c58: sp and fp stored whole through ra; at << 8 then names the user segment, where
  // the body's frame-byte store faults.
  set32(R::ra, kScratch + 0x3000);
  set32(R::at, 0x00100000);
  poke64(kScratch + 0x2000, 0);
  result = run(func_88008c58);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x88008cf0u);
  EXPECT_EQ(result.fault->address, 0x10000002u);
  EXPECT_EQ(peek64(kScratch), 0x1122334455667788ull);
  EXPECT_EQ(peek64(kScratch + 0x3000), 0x99aabbccddeeff00ull);
  EXPECT_EQ(peek64(kScratch + 0xa000), 0x99aabbccddeeff00ull);
  EXPECT_EQ(peek64(kScratch + 0x2000), 0x99aabbccddeeff00ull);
  EXPECT_EQ(reg32(R::a2), 0x88130000u);
  EXPECT_EQ(reg32(R::s2), 0x00100000u);
  EXPECT_EQ(reg32(R::v0), 0x10000000u);
  EXPECT_EQ(reg32(R::t0), 0x10000000u);
  EXPECT_EQ(reg32(R::a0), 0x10000000u);

  set32(R::ra, kScratch + 0x3000 + 0x1000 + 2);
  result = run(func_88008c58);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->pc, 0x88008c58u);
}

// With a valid attack entry in v0 (at << 8) the body copy is the hit resolution from the
// frame-byte store: the entry's last frame forces the contact, the hit lands, and the exit
// returns to the ra kept in the save area.
TEST_F(HitHeads, TheBodyCopyRunsTheHitResolution) {
  constexpr u32 kEntry = 0x88100000;
  for (GuestFn head : {func_88008bb0, func_88008c58, func_88008c98}) {
    poke8(kEntry + kAttackAttacker, 0);
    poke8(kEntry + kAttackOwner, 0);
    poke8(kEntry + kAttackFrames, 7);
    poke8(kEntry + kAttackDescriptor, 0);
    poke8(kFightMarkByte, 1);
    poke32(record(1) + kRecX, 0x100000);
    poke16(record(1) + kRecVitality, kFull);
    poke32(kRendererSaveArea, kCaller);
    set32(R::t8, kScratch);
    set32(R::ra, kScratch + 0x4000);
    set32(R::at, kEntry >> 8);
    set32(R::v0, head == func_88008c98 ? kEntry >> 8 : 0);
    set32(R::t3, kEntry + kAttackEntrySize);
    const std::size_t before = calls_of(func_88006598).size();
    const Result result = run(head);
    ASSERT_TRUE(returned(result));
    EXPECT_EQ(peek8(kEntry + kAttackFrames), 0);
    ASSERT_EQ(calls_of(func_88006598).size(), before + 1);
    const auto& call = calls_of(func_88006598).back();
    EXPECT_EQ(static_cast<u32>(call.reg(R::fp)), record(1));
    EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x880098f0u);
    EXPECT_EQ(peek16(record(1) + kRecVitality), kFull - 3072);
    EXPECT_EQ(peek32(kLastHitEntry), kEntry);
  }
}

// The three stand at indices 223 to 225 of the game table; no other address of the words from
// 0x88008bb0 to 0x88008cbb finds a function.
TEST(HitHeadsTable, TheHeadsAreInTheGameTable) {
  EXPECT_EQ(kFunctionTable[222].guest_pc, 0x88008b2cu);
  EXPECT_EQ(kFunctionTable[223].fn, &func_88008bb0);
  EXPECT_EQ(kFunctionTable[224].fn, &func_88008c58);
  EXPECT_EQ(kFunctionTable[225].fn, &func_88008c98);
  EXPECT_EQ(kFunctionTable[226].guest_pc, 0x88008cbcu);
  for (u32 pc = 0x88008bb0; pc < 0x88008cbc; ++pc) {
    const GuestFn fn = lookup_function(pc);
    if (pc == 0x88008bb0) {
      EXPECT_EQ(fn, &func_88008bb0);
    } else if (pc == 0x88008c58) {
      EXPECT_EQ(fn, &func_88008c58);
    } else if (pc == 0x88008c98) {
      EXPECT_EQ(fn, &func_88008c98);
    } else {
      EXPECT_EQ(fn, nullptr) << std::hex << pc;
    }
  }
}

}  // namespace
}  // namespace vt::hit_test
