// Spawned object records: the new-record set-up, the four spawning commands field by field with
// every other byte of the new record 0, the type-22, type-29 and type-26 spawners with their
// draws and shared tail, and the data bytes that the function table took for code.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gen/functions.h"
#include "tests/common/guest_memory.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_spawns_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Put in ra before a run. The spawner tests look for it again in kSavedK1Slot, in ra or as the
// address the run returned to.
constexpr u32 kCaller = 0x88003c00;
constexpr u32 kStack = 0x88087258;
constexpr u32 kCommand = 0x88100000;

// Records 0 and 1 are the fighters. A record counts as free while its byte 0 is 0, so in most
// tests here the spawn lands in record 2.
constexpr u32 record(u32 n) { return kObjectRecords + kObjectRecordSize * n; }

// A record's expected bytes, built field by field.
struct Bytes {
  // Starts all zero, so a byte that a test does not name is expected to be 0, and a stray write by
  // a spawner fails the comparison.
  std::array<u8, 256> b{};
  void u8_(u32 at, u32 v) { b[at] = static_cast<u8>(v); }
  // Low byte first, as in guest memory: 0xfff0 at 126 gives 0xf0 at 126 and 0xff at 127. Bits
  // above the halfword are dropped, so a negative value can be passed as a u32.
  void u16_(u32 at, u32 v) {
    u8_(at, v);
    u8_(at + 1, v >> 8);
  }
  void u32_(u32 at, u32 v) {
    u16_(at, v);
    u16_(at + 2, v >> 16);
  }
};

// Fixture that runs one spawning routine for a chosen fighter and compares the whole 256-byte
// record it leaves. The animation start and the random step are stubs, so the record shows only
// the spawner's own writes and the draws are known in advance.
class Spawns : public GuestTest {
 protected:
  Spawns() {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    fighter(0);
    stub(func_880063ac);
    // Answers the draws in order and repeats the last one when they run out; with no list the
    // answer is 0. The value goes to a2 and to kRandomSeed, so code that reads either place sees
    // the same draw.
    stub(func_88005bdc, [this](Context& c) {
      const u32 value = draws_.empty() ? 0 : draws_[std::min<std::size_t>(drawn_, draws_.size() - 1)];
      drawn_ += 1;
      c.gpr[R::a2] = kit::sx32(value);
      test::guest_write<u32>(c, kRandomSeed, value);
    });
  }

  std::vector<u32> draws_;
  // Counts over the whole test, not per run: a test that runs several cases with a new list has to
  // set it back to 0.
  std::size_t drawn_ = 0;

  // The current record is fighter `n`, the other fighter placed elsewhere.
  void fighter(u32 n) {
    // fp, gp and k1 must agree: the record, its number and the player's input entry, 4 bytes per
    // player. Changing one alone would mix the two fighters.
    set32(R::fp, record(n));
    set32(R::gp, n);
    set32(R::k1, kPlayerInputTable + 4 * n);
  }
  void place(u32 rec, s32 x, s32 y, s32 z) {
    poke32(rec + 4, static_cast<u32>(x));
    poke32(rec + 8, static_cast<u32>(y));
    poke32(rec + 12, static_cast<u32>(z));
  }
  std::array<u8, 256> bytes_of(u32 rec) {
    std::array<u8, 256> out{};
    for (u32 i = 0; i < 256; ++i) out[i] = peek8(rec + i);
    return out;
  }
  // Compares byte by byte so that a failure names the offset of the wrong field.
  void expect_record(u32 rec, const Bytes& expected) {
    const std::array<u8, 256> got = bytes_of(rec);
    for (u32 i = 0; i < 256; ++i) EXPECT_EQ(got[i], expected.b[i]) << "byte +" << i;
  }
  // Runs `fn` with no continuation left from an earlier run.
  Result go(GuestFn fn, Mode mode = Mode::Alone) {
    ctx.continuation = nullptr;
    // In Alone mode the run ends where the routine hands over, and the test checks that
    // continuation; Trampoline goes on through the continuations until the return.
    return run(fn, mode);
  }
  // Operands start at byte 2 of the command; the tests' first two bytes, 0 and 9, appear in no
  // expected field. A fault is reported here but does not stop the test.
  Result command(GuestFn fn, std::vector<u8> bytes) {
    write_bytes(kCommand, bytes);
    set32(R::a1, kCommand);
    const Result r = go(fn);
    EXPECT_FALSE(r.fault) << "fault kind " << (r.fault ? static_cast<int>(r.fault->kind) : -1) << " at pc " << std::hex
                          << (r.fault ? r.fault->pc.value() : 0) << " for " << (r.fault ? r.fault->address.value() : 0);
    return r;
  }
};

TEST_F(Spawns, TheSetUpTakesTheTypeAndThePosition) {
  place(record(5), 10, -20, 30);
  set32(R::a2, record(2));
  set32(R::a3, 0x1234);
  set32(R::s5, record(5));
  go(func_8800700c);
  // Only the low byte of a3 is the type: 0x1234 gives 0x34.
  EXPECT_EQ(peek8(record(2)), 0x34);
  EXPECT_EQ(peek32(record(2) + 4), 10u);
  EXPECT_EQ(peek32(record(2) + 8), static_cast<u32>(-20));
  EXPECT_EQ(peek32(record(2) + 12), 30u);
  // a3 is reused for the copy and ends with the last word moved, the third coordinate, so the type
  // is gone from it afterwards.
  EXPECT_EQ(reg(R::a3), 30u);
}

TEST_F(Spawns, TypeNineteenTakesItsFieldsFromTheOperands) {
  poke8(record(0), 3);
  poke8(record(0) + 140, 0x77);
  const Result r = command(func_88006d90, {0, 9, 0x11, 0x22, 0x33, 0xfe, 0x44, 0x55});
  Bytes e;
  e.u8_(0, 19);
  e.u8_(127, 0x11);
  e.u8_(8, 0x22);
  e.u8_(32, 0x33);
  // The operand is a signed byte scaled by 16: 0xfe is -2, stored as the word -32.
  e.u32_(132, static_cast<u32>(-2 * 16));
  e.u8_(17, 0x44);
  e.u8_(84, 0);
  e.u8_(99, 0x55);
  // Bytes 85 and 140 come from the spawning fighter's bytes 0 and 140, not from the command.
  e.u8_(85, 3);
  e.u8_(140, 0x77);
  expect_record(record(2), e);
  EXPECT_EQ(r.continuation, func_880067a8);
  EXPECT_EQ(reg(R::a1), kit::sx32(kCommand + 8));
  EXPECT_EQ(reg(R::a2), kit::sx32(record(2)));
}

TEST_F(Spawns, TypeThirtyStartsAtTheChosenRecordAlongTheDirection) {
  struct Case {
    u32 gp, select;
    u32 source;
    bool negated;
  };
  // The source is gp when select is 0 and the other fighter when it is 1. The direction is negated
  // whenever the source is record 1, whichever fighter runs the command.
  const Case cases[] = {{0, 0, 0, false}, {0, 1, 1, true}, {1, 0, 1, true}, {1, 1, 0, false}};
  place(record(0), 100, 200, 300);
  place(record(1), -100, -200, 3000);
  poke32(kDirectionX, 0x00012345);
  poke32(kDirectionY, static_cast<u32>(-7));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gp * 10 + c.select);
    fighter(c.gp);
    poke8(record(c.gp), 4 + c.gp);
    poke32(record(c.gp) + 140, 0xabcdef01);
    poke8(record(c.gp) + kRecFacing, static_cast<u8>(-2));
    // Frees record 2 again; otherwise the next case would find it in use and spawn elsewhere.
    write_bytes(record(2), std::vector<u8>(256, 0));
    const Result r = command(func_88007cdc, {0, 9, 0x66, static_cast<u8>(c.select), 0xf0, 3, 0xaa, 0x99});
    const u32 src = record(c.source);
    const u32 dx = c.negated ? 0 - 0x00012345u : 0x00012345u;
    const u32 dy = c.negated ? 7u : static_cast<u32>(-7);
    Bytes e;
    e.u8_(0, 30);
    e.u32_(4, peek32(src + 4));
    e.u32_(8, peek32(src + 8));
    // Operand byte 5 raises the start by 256 per unit: 3 adds 768, so a source at 300 gives 1068.
    e.u32_(12, peek32(src + 12) + 3 * 256);
    e.u8_(191, 0x66);
    e.u32_(140, 0xabcdef01);
    e.u8_(36, 0xfe);
    // Byte 85, like the facing and the word at 140, stays with the fighter that runs the command
    // even when the position comes from the other one; byte 84 names the source.
    e.u8_(85, 4 + c.gp);
    e.u8_(84, c.source);
    // The X direction keeps only its low halfword, 0x2345 or negated 0xdcbb, while Y is stored as
    // a full word.
    e.u16_(124, dx);
    e.u32_(128, dy);
    e.u16_(126, static_cast<u32>(-16));
    e.u8_(180, 0x99);
    e.u32_(64, 0x01000100);
    expect_record(record(2), e);
    EXPECT_EQ(r.continuation, func_880067a8);
    EXPECT_EQ(reg(R::a1), kit::sx32(kCommand + 8));
  }
}

TEST_F(Spawns, TypeThirtyTwoCopiesTheOtherFighterAndPushesItDown) {
  place(record(1), 5, 6, 7);
  poke8(record(1), 8);
  poke32(record(1) + 140, 0x11111111);
  poke32(record(1) + 52, 0x22222222);
  poke32(record(1) + 20, 0x33333333);
  poke32(record(1) + 36, 0x44444444);
  const Result r = command(func_88007ff8, {0, 9, 0x00, 0xfe});  // -512
  Bytes e;
  e.u8_(0, 32);
  e.u32_(4, 5);
  e.u32_(8, 6);
  e.u32_(12, 7);
  e.u8_(85, 8);
  e.u32_(140, 0x11111111);
  e.u32_(52, 0x22222222);
  e.u32_(20, 0x33333333);
  e.u32_(36, 0x44444444);
  e.u32_(16, static_cast<u32>(-512));
  e.u32_(64, 0x01000100);
  expect_record(record(2), e);
  // The other fighter itself gets twice the operand, -1024, while the new record gets it once,
  // -512.
  EXPECT_EQ(peek32(record(1) + 16), static_cast<u32>(-1024));
  EXPECT_EQ(r.continuation, func_880067a4);
  // a1 still points at the command here, and the hand-back goes to func_880067a4. The 8-byte
  // commands instead step a1 past themselves and go to func_880067a8.
  EXPECT_EQ(reg(R::a1), kit::sx32(kCommand));
}

TEST_F(Spawns, WithEveryRecordInUseASpawnTakesOverRecordThirtyOne) {
  for (u32 n = 2; n < 32; ++n) poke8(record(n), 9);
  // A leftover far from the fields that the command writes: it must read 0 afterwards, which shows
  // that the taken-over record is cleared first.
  poke32(record(31) + 200, 0xdeadbeef);
  command(func_88006d90, {0, 9, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(reg(R::a2), kit::sx32(record(31)));
  EXPECT_EQ(peek8(record(31)), 19);
  EXPECT_EQ(peek32(record(31) + 200), 0u);
}

TEST_F(Spawns, TheSparkCommandOverwritesByteFiftySixAfterTheSpawner) {
  // Stands in for the spawner: it returns record 4 in a2 and leaves 2 in byte 56. The expected 77
  // appears only if the command writes after the call and through the returned a2.
  stub(func_8800a398, [](Context& c) {
    c.gpr[R::a2] = kit::sx32(record(4));
    test::guest_write<u8>(c, record(4) + 56, 2);
  });
  poke8(kComboCount, 9);
  const Result r = command(func_88007bb4, {0, 9, 3, 5, 77, 0xff});
  const std::vector<Call>& calls = calls_of(func_8800a398);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].reg(R::t6), 3u);
  EXPECT_EQ(calls[0].reg(R::t5), 5u);
  EXPECT_EQ(peek8(kComboCount), 0);
  EXPECT_EQ(peek8(record(4) + 56), 77);
  EXPECT_EQ(reg(R::a1), kit::sx32(kCommand + 6));
  EXPECT_EQ(r.continuation, func_880067a8);
}

// ---- Spawners --------------------------------------------------------------------------------

TEST_F(Spawns, TypeTwentyTwoDrawsFiveTimesAndStartsAnAnimation) {
  place(record(0), 40, 50, 1000);
  poke8(record(0) + kRecFacing, static_cast<u8>(-2));
  poke32(kType22Animations + 4 * 2, 0x1234567a);
  draws_ = {0x11, 0x22, 0x33, 0x0181, 0x46};  // the fourth sets the height, the fifth the rest
  const Result r = go(func_8800af3c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(drawn_, 5u);
  Bytes e;
  e.u8_(0, 22);
  e.u8_(142, 10);
  e.u32_(4, 40);
  e.u32_(8, 50);
  e.u8_(148, 96);
  // Bit 2 of the last draw picks the facing, +2 or -2: 0x46 has it set, so 4 - 2 = 2.
  e.u8_(36, (0x46 & 4) - 2);
  e.u16_(60, 24);
  // Bit 8 of the draw 0x0181 does not count: 0x81 << 6 is 8256, so the height is 9256.
  e.u32_(12, 1000 + (0x81 << 6));
  e.u32_(64, 0x02000200);
  e.u32_(76, 0x02000200);
  e.u8_(85, 5);
  expect_record(record(2), e);
  // This one goes to the fighter's own record, not the new one: bit 6 of the draw gives +32 or
  // -32, here 32.
  EXPECT_EQ(peek8(record(0) + 56), (0x46 & 0x40) - 32);
  const std::vector<Call>& starts = calls_of(func_880063ac);
  ASSERT_EQ(starts.size(), 1u);
  // Only the low byte of the table word 0x1234567a reaches the animation start.
  EXPECT_EQ(starts[0].reg(R::s0), 0x7au);
  EXPECT_EQ(starts[0].reg(R::t2), kit::sx32(record(2)));
  // The spawner keeps its return address in this slot, since the calls it makes need ra.
  EXPECT_EQ(peek32(kSavedK1Slot), kCaller);
  EXPECT_EQ(reg(R::ra), kit::sx32(kCaller));
  EXPECT_EQ(r.continuation, func_8800b068);
}

TEST_F(Spawns, TypeTwentyNineIsGatedByItsBytes) {
  struct Case {
    u8 b225, b187, b44;
  };
  // With bytes 225 and 187 both 0 nothing spawns, and bit 2 of the flags stops the spawn even when
  // one of them is set.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 4}, Case{0, 1, 4}}) {
    poke8(record(0) + 225, c.b225);
    poke8(record(0) + 187, c.b187);
    poke8(record(0) + kRecFlags, c.b44);
    // A marker that must survive: a gated call leaves before it saves the return address or draws.
    poke32(kSavedK1Slot, 0x5a5a5a5a);
    const Result r = go(func_8800b080);
    EXPECT_EQ(r.continuation, func_8800b068);
    EXPECT_EQ(drawn_, 0u);
    EXPECT_EQ(peek8(record(2)), 0);
    EXPECT_EQ(peek32(kSavedK1Slot), 0x5a5a5a5au);
  }
}

TEST_F(Spawns, TypeTwentyNineStartsFromTheFighterFlags) {
  struct Case {
    const char* name;
    u32 gp;
    u8 b225, b44, b52;
    s32 above;
    u16 held;
    s32 height;
    u32 push, vz, anim;
    u32 carry;  // halfword +132
  };
  // Draw low bits 2: p = 49 (41 in the air).
  const Case cases[] = {
      {"on the ground", 0, 0, 0, 0, 0, 0, 1000 + 16896, 49u << 8, static_cast<u32>(-384), 15, 0},
      {"in the air", 0, 0, 0, 0, 5, 0, 1000 + 20992, 41u << 8, static_cast<u32>(-768), 15, 0},
      {"with +225 set", 0, 1, 0, 0, 0, 0, 1000 + 16896 - 3072, 49u << 8, static_cast<u32>(-384), 1, 0},
      {"low start (bit 0)", 0, 0, 1, 0, 5, 0, 1000 + 4096, 49u << 8, static_cast<u32>(-768), 15, 0},
      {"push from +40 (bit 1)", 0, 0, 2, 1, 0, 0, 1000 + 16896, 49u << 8, static_cast<u32>(-384), 15, 0xffff & static_cast<u32>(-300 >> 1)},
      {"push from the facing, right held", 0, 0, 0, 1, 0, 0x200, 1000 + 16896, 49u << 8, static_cast<u32>(-384), 15, 256},
      {"push from the facing, right not held", 0, 0, 0, 1, 0, 0, 1000 + 16896, 49u << 8, static_cast<u32>(-384), 15, 0xffff & static_cast<u32>(-256)},
      {"player 2", 1, 0, 0, 0, 0, 0, 1000 + 16896, 49u << 8, static_cast<u32>(-384), 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(record(2), std::vector<u8>(256, 0));
    fighter(c.gp);
    const u32 own = record(c.gp);
    write_bytes(own, std::vector<u8>(256, 0));
    place(own, 7, 8, 1000);
    poke8(own + 187, 1);
    poke8(own + 225, c.b225);
    poke8(own + kRecFlags, c.b44);
    poke8(own + 52, c.b52);
    poke8(own + kRecFacing, 2);
    poke16(own + 40, static_cast<u16>(-300));
    poke32(own + kRecAboveGround, static_cast<u32>(c.above));
    poke32(own + 116, 0x00030004);
    poke32(own + 120, static_cast<u32>(-9));
    poke16(kPlayerInputTable + 4 * c.gp, c.held);
    draws_ = {0x1236};
    drawn_ = 0;
    const Result r = go(func_8800b080);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.continuation, func_8800b1d8);
    EXPECT_EQ(reg(R::t2), kit::sx32(record(2)));
    EXPECT_EQ(reg(R::s0), c.anim);
    Bytes e;
    e.u8_(0, 29);
    e.u32_(4, 7);
    e.u32_(8, 8);
    e.u32_(12, static_cast<u32>(c.height));
    e.u8_(140, 41);
    e.u16_(126, c.push);
    // Player 2 gets the direction negated: the low halfword of 0x00030004 is 4 for player 1 and
    // 0xfffc for player 2.
    e.u16_(124, c.gp != 0 ? 0 - 0x00030004u : 0x00030004u);
    e.u32_(128, c.gp != 0 ? 9u : static_cast<u32>(-9));
    // Zero in the cases with byte 52 clear. With it set, flag bit 1 takes half of the halfword at
    // +40, -300 to -150 or 0xff6a; without that bit it is 256, its sign set by the held input.
    e.u16_(132, c.carry);
    e.u8_(36, 2);
    // Follows the above-ground word alone: the low start is also above ground and gets -768,
    // though its push stays at 49 << 8.
    e.u32_(16, c.vz);
    e.u8_(60, 48);
    if (c.b225 != 0) e.u32_(88, 0x0a000a00);
    e.u32_(152, c.anim);
    expect_record(record(2), e);
  }
}

TEST_F(Spawns, TypeTwentySixTakesItsSizeFromTheFramesToCome) {
  struct Case {
    u32 gp;
    u8 n;
    u32 v;
  };
  // The size is 2048 + 64 * n up to 25, which gives 3648, and jumps to 4096 from 26 on. The cases
  // sit on both sides of that step.
  const Case cases[] = {{0, 0, 2048}, {0, 25, 3648}, {1, 26, 4096}, {1, 200, 4096}};
  poke8(kType26Animations, 0x3c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    write_bytes(record(2), std::vector<u8>(256, 0));
    fighter(c.gp);
    const u32 own = record(c.gp);
    place(own, 1, 2, 500);
    poke8(own + 196, c.n);
    poke8(own + 198, 3);
    poke8(own + 199, 0xe5);
    poke32(own + 116, 0x10);
    poke32(own + 120, 0x20);
    const Result r = go(func_8800b1fc);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.continuation, func_8800b1d8);
    EXPECT_EQ(reg(R::s0), 0x3cu);
    Bytes e;
    e.u8_(0, 26);
    e.u8_(142, 5);
    e.u32_(4, 1);
    e.u32_(8, 2);
    // The sign is the reverse of type 29: here player 1 gets the negated direction, and both parts
    // are halfwords.
    e.u16_(124, c.gp == 0 ? 0 - 0x10u : 0x10u);
    e.u16_(128, c.gp == 0 ? 0 - 0x20u : 0x20u);
    e.u16_(132, c.n * 8u);
    // Negative for small n and stored as a halfword: 25 gives 1600 - 3072 = -1472, or 0xfa40.
    e.u16_(126, c.n * 64u - 3072);
    e.u32_(12, 500 + 3 * 256);
    e.u8_(148, 96);
    e.u16_(88, c.v);
    e.u16_(90, c.v);
    e.u8_(36, 2);
    e.u32_(60, static_cast<u32>(-10));
    e.u32_(16, 160);
    expect_record(record(2), e);
  }
}

TEST_F(Spawns, TheTailStartsTheAnimationAndReturnsThroughTheSavedSlot) {
  poke8(record(0) + 187, 1);
  draws_ = {0};
  set32(R::ra, kCaller);
  const Result r = go(func_8800b080, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  // Both words are written by the shared tail: the type-29 cases above stop at func_8800b1d8 and
  // still expect 0 here.
  EXPECT_EQ(peek32(record(2) + 64), 0x01000100u);
  EXPECT_EQ(peek32(record(2) + 76), 0x01000100u);
  const std::vector<Call>& starts = calls_of(func_880063ac);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].reg(R::s0), 15u);
  EXPECT_EQ(reg(R::a0), 0x01000100u);
}

TEST_F(Spawns, TheTypeTwentySixAnimationBytesAreNotCode) {
  const Result r = go(func_8800b2d8);
  ASSERT_TRUE(r.fault);
  // Entering the table's address must fault at once, with pc and fault address both on the data
  // itself, rather than run the bytes as instructions.
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x8800b2d8u);
  EXPECT_EQ(r.fault->address, 0x8800b2d8u);
}

}  // namespace
