// The audits: the buffer layout of the save and its one verified write, the round trip over the
// real board's disk, the load of whatever the sectors hold, the reset, the two clear groups and
// the factory restore of service words, store, settings and audits.
#include "tests/gen/testmode/fixture.h"
#include "gen/vars/kernel.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace testmode_audits_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

// Runs the audit save, load, reset, clears and factory restore on known words in RAM, then
// compares RAM, the buffer at kArena and the disk sectors. A save copies 21 counters and a
// 242-word table into the buffer and writes it out; a load goes the other way. The buffer is 1536
// bytes, three 512-byte sectors. Tests fill the audits first, so a word that was skipped or
// misplaced shows up as a wrong value.
constexpr u32 kBufferBytes = 1536;

class Audits : public TestModeTest {
 protected:
  // Distinct non-zero values in every counter and table word.
  void fill_audits() {
    // Each value carries its own index, and the two ranges (0x1000 to 0x1014, 0xa0000 to 0xa00f1)
    // don't overlap, so a word copied to the wrong place can't pass for the right one.
    for (u32 n = 0; n < 21; ++n) poke32(kAudits + 4 * n, 0x1000 + n);
    for (u32 n = 0; n < 242; ++n) poke32(kAuditTable + 4 * n, 0xa0000 + n);
  }
  std::vector<u8> buffer() { return read_bytes(kArena, kBufferBytes); }
  static std::vector<u8> pattern(u8 tag) {
    std::vector<u8> bytes(kBufferBytes);
    // Wraps modulo 256: with tag 3, byte 84 is 84 * 5 + 3 = 423, stored as 167.
    for (u32 i = 0; i < kBufferBytes; ++i) bytes[i] = static_cast<u8>(i * 5 + tag);
    return bytes;
  }
  // The buffer that a save of the fill_audits values leaves over `before`.
  static std::vector<u8> saved_layout(std::vector<u8> before) {
    for (u32 n = 0; n < 21; ++n) write_le<u32>(before.data() + 4 * n, 0x1000 + n);
    // The counters end at 21 * 4 = 0x54 and the table starts at 0x60, leaving 12 bytes between
    // them. The table ends at 0x60 + 242 * 4 = 0x428, and the rest up to 0x600 also keeps what
    // `before` held.
    for (u32 n = 0; n < 242; ++n) write_le<u32>(before.data() + 0x60 + 4 * n, 0xa0000 + n);
    return before;
  }
};

TEST_F(Audits, TheSaveWritesTheBufferOnceWithTheGapsUntouched) {
  std::vector<u8> at_write;
  // Copies the buffer at the moment of the write call, so a word stored only after the write would
  // be missed in the comparison.
  stub(func_8802da38, [&](Context&) { at_write = buffer(); });
  write_bytes(kArena, pattern(3));
  fill_audits();
  const Result r = call(func_88020d30);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  ASSERT_EQ(calls_of(func_8802da38).size(), 1u);
  const Call& write = calls_of(func_8802da38)[0];
  EXPECT_EQ(write.reg(R::a1), 2u);
  EXPECT_EQ(write.reg(R::a2), 3u);
  // Registers are 64 bits wide and an address may sit in them sign-extended, so only the low half
  // is compared.
  EXPECT_EQ(static_cast<u32>(write.reg(R::t0)), kArena);
  EXPECT_EQ(at_write, saved_layout(pattern(3)));
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(Audits, SaveAndLoadRoundTripOverTheDisk) {
  insert_disk(CopyImage{}, CopyImage{});
  write_bytes(kArena, pattern(9));
  fill_audits();
  ASSERT_FALSE(call(func_88020d30).fault);
  EXPECT_EQ(written(), (std::vector<u32>{2, 3, 4}));
  EXPECT_EQ(audit_sectors(), saved_layout(pattern(9)));

  // Fresh RAM and buffer: the load brings every counter and table word back.
  write_bytes(kArena, std::vector<u8>(kBufferBytes, 0));
  // Zero is no fill value, so a word the load fails to restore stays visible.
  for (u32 n = 0; n < 21; ++n) poke32(kAudits + 4 * n, 0);
  for (u32 n = 0; n < 242; ++n) poke32(kAuditTable + 4 * n, 0);
  const Result r = call(func_88020cb0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  for (u32 n = 0; n < 21; ++n) EXPECT_EQ(peek32(kAudits + 4 * n), 0x1000 + n) << n;
  for (u32 n = 0; n < 242; ++n) EXPECT_EQ(peek32(kAuditTable + 4 * n), 0xa0000 + n) << n;
  // The load brings in whole sectors, so the gap bytes return to the buffer too.
  EXPECT_EQ(buffer(), saved_layout(pattern(9)));
  EXPECT_TRUE(written().empty());
}

TEST_F(Audits, TheLoadTakesWhateverTheSectorsHold) {
  const std::vector<u8> bytes = pattern(77);
  insert_disk(CopyImage{}, CopyImage{}, bytes);
  ASSERT_FALSE(call(func_88020cb0).fault);
  // No value is rejected or adjusted: with tag 77 the first bytes are 77, 82, 87, 92, so counter 0
  // must read 0x5c57524d.
  for (u32 n = 0; n < 21; ++n) EXPECT_EQ(peek32(kAudits + 4 * n), read_le<u32>(bytes.data() + 4 * n)) << n;
  for (u32 n = 0; n < 242; ++n) {
    EXPECT_EQ(peek32(kAuditTable + 4 * n), read_le<u32>(bytes.data() + 0x60 + 4 * n)) << n;
  }
}

TEST_F(Audits, TheResetAndTheClearGroupsZeroTheirWordsAndSave) {
  // The other 13 counters (3 to 6 and 12 to 20) belong to group B, together with the whole table.
  const std::vector<u32> group_a = {0, 1, 2, 7, 8, 9, 10, 11};
  struct Case {
    const char* name;
    std::vector<GuestFn> fns;
    bool clears_a, clears_b;
  };
  const Case cases[] = {
      {"group A", {func_8801e590}, true, false},
      {"group B", {func_8801e5d4}, false, true},
      {"both groups", {func_8801e590, func_8801e5d4}, true, true},
      {"the reset", {func_88020db0}, true, true},
  };
  stub(func_88020d30);
  for (const Case& c : cases) {
    fill_audits();
    // Recorded calls add up over the cases, so each case counts from here.
    const std::size_t saves = calls_of(func_88020d30).size();
    for (const GuestFn fn : c.fns) {
      const Result r = call(fn);
      ASSERT_FALSE(r.fault) << c.name;
      EXPECT_EQ(r.returned_to, kCaller) << c.name;
      EXPECT_EQ(reg32(R::sp), kStack) << c.name;
    }
    // One save per function called: two for both groups in turn, but one for the reset, which
    // clears the same words.
    EXPECT_EQ(calls_of(func_88020d30).size(), saves + c.fns.size()) << c.name;
    for (u32 n = 0; n < 21; ++n) {
      const bool in_a = std::find(group_a.begin(), group_a.end(), n) != group_a.end();
      const bool cleared = in_a ? c.clears_a : c.clears_b;
      EXPECT_EQ(peek32(kAudits + 4 * n), cleared ? 0 : 0x1000 + n) << c.name << " word " << n;
    }
    for (u32 n = 0; n < 242; ++n) {
      EXPECT_EQ(peek32(kAuditTable + 4 * n), c.clears_b ? 0 : 0xa0000 + n) << c.name << " table " << n;
    }
  }
}

TEST_F(Audits, TheFactoryRestoreResetsServiceWordsStoreSettingsAndAudits) {
  poke_row(1, kRow1);
  insert_disk(copy_with(valid_settings(), 1, 4), copy_with(valid_settings(), 2, 4), pattern(5));
  // The shell's stub: the format of both copies with the arena in a0.
  stub(func_88025e9c, [](Context& c) {
    // The nested call needs its own return address in ra; the caller's is put back afterwards so
    // that the stub returns to the right place.
    const u64 ra = c.gpr[R::ra];
    c.gpr[R::a0] = kit::sx32(kArena);
    c.gpr[R::ra] = kit::sx32(0x88025eb0);
    func_8802ec88(c);
    kit::trampoline(c);
    c.gpr[R::ra] = ra;
  });
  for (const u32 word : {kCreditCount, kUnitsLeft, kBonusUnits, kCreditUnits}) poke32(word, 9);
  poke_settings(valid_settings());
  fill_audits();
  write_bytes(kArena, pattern(5));
  const Result r = call(func_8801e690);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  for (const u32 word : {kCreditCount, kUnitsLeft, kBonusUnits, kCreditUnits}) EXPECT_EQ(peek32(word), 0u);
  EXPECT_EQ(settings(), kFactoryBlock);
  // Both copies formatted (the default list-5 values), the factory block committed to one.
  const u32 current = peek8(kStoreCopy);
  for (u32 copy = 1; copy <= 2; ++copy) EXPECT_EQ(copy_on_disk(copy).get32(2144), 50000u) << copy;
  // The settings are checked only in the copy that kStoreCopy names after the restore.
  EXPECT_EQ(settings_of(copy_on_disk(current)), kFactoryBlock);
  // Audits zero in RAM and on the disk.
  for (u32 n = 0; n < 21; ++n) EXPECT_EQ(peek32(kAudits + 4 * n), 0u) << n;
  for (u32 n = 0; n < 242; ++n) EXPECT_EQ(peek32(kAuditTable + 4 * n), 0u) << n;
  const std::vector<u8> sectors = audit_sectors();
  // The bytes from 0x54 to 0x5f and from 0x428 on are left out, because a save doesn't set them.
  EXPECT_TRUE(std::all_of(sectors.begin(), sectors.begin() + 0x54, [](u8 b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(sectors.begin() + 0x60, sectors.begin() + 0x428, [](u8 b) { return b == 0; }));
}

}  // namespace
