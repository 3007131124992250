// The particle fills of effect_table: the burst launch's sounds and hand-over, the burst by its
// row of burst_param_table (first free entries, speeds, lifetimes, the strength's row, the count
// tested after each entry, a full table), the ring particle, the ground-counter step by
// ground_level, and the drift particle.
#include <vector>

#include "tests/gen/script/helpers_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_particles_test {

using namespace vt::helpers_test;

// Record 3 runs the code and record 5 is its partner in the launch test; their different colours
// and heights show which record a value came from.
constexpr u32 kSelf = 3;

// The constructor gives the record three different coordinates, so a particle that takes the wrong
// axis fails its test. State 0 marks a free entry, and the fills take the lowest one they find.
class ScriptParticles : public Helpers {
 protected:
  ScriptParticles() {
    enter(kSelf);
    poke32(record(kSelf) + kRecX, 0x1000);
    poke32(record(kSelf) + kRecY, 0x2000);
    poke32(record(kSelf) + kRecHeight, 0x3000);
  }
  // Row n of burst_param_table.
  void row(u32 n, u8 spread, u8 rise, s8 lift, u8 count, u8 fall, u8 lifetime) {
    // A row is six bytes long, so row 8 starts 48 bytes into the table. The lift is the signed
    // field and is stored as its two's-complement byte, -2 as 0xfe.
    write_bytes(kBurstParamTable + 6 * n, {spread, rise, static_cast<u8>(lift), count, fall, lifetime});
  }
  // The fills tested here write state 1 or 2, so a 9 that is still there proves that an occupied
  // entry was left alone.
  void busy(std::initializer_list<u32> entries) {
    for (u32 e : entries) poke8(entry(e), 9);
  }
  void fill_table() {
    for (u32 e = 0; e < kEffectCount; ++e) poke8(entry(e), 9);
  }
  // Counts state 1, which leaves out the 9s of busy() and also the drift particle, whose state is
  // 2.
  u32 live_entries() {
    u32 n = 0;
    for (u32 e = 0; e < kEffectCount; ++e) n += peek8(entry(e)) == 1 ? 1 : 0;
    return n;
  }
  // s6 selects the row, t2 to t4 are the start position, the two bytes of t5 are the colours to
  // choose from, and t9 and k0 are added to the X and Y speeds. The unequal 5 and -6 expose
  // swapped axes.
  void burst(s32 strength) {
    set32(R::s6, static_cast<u32>(strength));
    set32(R::t2, 0x111);
    set32(R::t3, 0x222);
    set32(R::t4, 0x333);
    set32(R::t5, 0xab12);
    set32(R::t9, 5);
    set32(R::k0, static_cast<u32>(-6));
    call(func_8800ad0c);
  }
};

TEST_F(ScriptParticles, LaunchSendsTwoSoundsAndHandsTheBurstItsValues) {
  // With the burst stubbed, its registers can be read as they stood at the hand-over, and no entry
  // is filled.
  stub(func_8800ad0c);
  struct Case {
    s16 own, other;
    u32 strength;
  };
  for (const Case& c : {Case{0, 0, 1536}, Case{100, 0, 868}, Case{-50, 200, 150}}) {
    SCOPED_TRACE(c.strength);
    poke16(record(kSelf) + kRecPushScale, static_cast<u16>(c.own));
    poke16(record(5) + kRecPushScale, static_cast<u16>(c.other));
    poke8(record(kSelf) + kRecParticleColour, 0x12);
    poke8(record(5) + kRecParticleColour, 0x34);
    poke32(record(5) + kRecHeight, 0x3101);
    set32(R::v1, record(5));
    set32(R::s1, 0x777);
    set32(R::s2, 0x888);
    set32(R::t6, 0x4242);
    call(func_8800aaa0);
    const harness::Call& b = calls_of(func_8800ad0c).back();
    EXPECT_EQ(b.reg(R::t2), 0x777u);
    EXPECT_EQ(b.reg(R::t3), 0x888u);
    // The burst starts at the mean of both heights, rounded down: 0x6101 >> 1 = 0x3080.
    EXPECT_EQ(b.reg(R::t4), (0x3000u + 0x3101u) >> 1);
    // The record's own colour goes into the low byte and the other record's into the high byte.
    EXPECT_EQ(b.reg(R::t5), 0x3412u);
    EXPECT_EQ(b.reg(R::s6), c.strength);
    EXPECT_EQ(b.reg(R::t9), 0u);
    EXPECT_EQ(b.reg(R::k0), 0u);
    // ra already holds the launch's caller, so the burst returns straight there.
    EXPECT_EQ(b.reg(R::ra), kit::sx32(kCaller));
    // The scan relies on v1 and t6.
    EXPECT_EQ(reg32(R::v1), record(5));
    EXPECT_EQ(reg32(R::t6), 0x4242u);
  }
  EXPECT_EQ(sounds(), (std::vector<u32>{508, 2508, 508, 2508, 508, 2508}));
}

TEST_F(ScriptParticles, BurstFillsTheFirstFreeEntriesFromItsRow) {
  row(8, 3, 10, -2, 3, 7, 33);
  busy({0, 2});
  // An entry draws three numbers: one for colour and rise, then one for the X speed and one for
  // the Y speed. Entry 1 uses the first three, entry 3 the next three and entry 4 the last.
  rolls = {0x105, 0x180, 0x7f, 0x2, 0x0, 0xff, 0x1, 0x1, 0x1};
  burst(1024);
  EXPECT_EQ(peek32(kSavedK1Slot), kCaller);
  for (u32 e : {1u, 3u, 4u}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(peek8(entry(e)), 1);
    EXPECT_EQ(peek8(entry(e) + kEffectLifetime), 33);
    EXPECT_EQ(s32_at(entry(e) + kEffectX), 0x111);
    EXPECT_EQ(s32_at(entry(e) + kEffectY), 0x222);
    EXPECT_EQ(s32_at(entry(e) + kEffectHeight), 0x333);
    EXPECT_EQ(s16_at(entry(e) + kEffectGravity), 7);
  }
  EXPECT_EQ(peek8(entry(5)), 0);
  EXPECT_EQ(peek8(entry(2)), 9);
  // Entry 1: r = 0x105 (odd: the second colour byte), then 0x180 and 0x7f for the speeds.
  EXPECT_EQ(peek8(entry(1) + kEffectColour), 0xab);
  // Just the low byte of the roll counts, and the lift is added before the multiplication: 0x105
  // gives 5, and (5 - 2) * 10 = 30.
  EXPECT_EQ(s16_at(entry(1) + kEffectRise), (5 - 2) * 10);
  EXPECT_EQ(s16_at(entry(1) + kEffectSpeedX), (0x80 - 128) * 3 + 5);
  EXPECT_EQ(s16_at(entry(1) + kEffectSpeedY), (0x7f - 128) * 3 - 6);
  // Entry 3: r = 2 (even: the first colour byte).
  EXPECT_EQ(peek8(entry(3) + kEffectColour), 0x12);
  EXPECT_EQ(s16_at(entry(3) + kEffectSpeedX), -128 * 3 + 5);
  EXPECT_EQ(s16_at(entry(3) + kEffectSpeedY), 127 * 3 - 6);
  EXPECT_EQ(calls_of(func_88005bdc).size(), 9u);
}

TEST_F(ScriptParticles, BurstRowByStrength) {
  struct Case {
    s32 strength;
    u32 row;
  };
  // The row is the strength divided by 128, but at least 7: 895 would give 6 and is raised, 1024
  // gives 8, 3455 still gives 26.
  const Case cases[] = {{0, 7}, {895, 7}, {-5000, 7}, {1023, 7}, {1024, 8}, {3455, 26}, {3456, 27}};
  // The lifetime equals the row number and so identifies the row. Row 20 could not be told this
  // way, because a lifetime of 20 is randomised.
  for (u32 n = 7; n <= 27; ++n) row(n, 0, 0, 0, 1, 0, static_cast<u8>(n));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    poke8(entry(0), 0);
    burst(c.strength);
    EXPECT_EQ(peek8(entry(0) + kEffectLifetime), c.row);
  }
}

TEST_F(ScriptParticles, LifetimeOf20IsRandomisedAndTheRiseKeepsItsLow16Bits) {
  row(7, 0, 255, 127, 1, 0, 20);
  // A lifetime of 20 costs one extra draw, taken before the one for the rise: the low four bits of
  // 0x3c add 12, which makes 32.
  rolls = {0x3c, 0xff};
  burst(0);
  EXPECT_EQ(peek8(entry(0) + kEffectLifetime), 20 + 0xc);
  EXPECT_EQ(peek16(entry(0) + kEffectRise), 31874);  // (255 + 127) * 255 = 97410
}

TEST_F(ScriptParticles, CountIsTestedAfterEachEntry) {
  // With a count of 0 the result hangs on entry 0. If it is occupied, the count is still 0 at the
  // first test and the scan stops. If it is free, filling it takes the count past 0, and the scan
  // runs on to the end of the table: 200 entries less the two occupied ones.
  row(7, 0, 0, 0, 0, 0, 1);
  busy({0});
  burst(0);
  EXPECT_EQ(live_entries(), 0u);
  poke8(entry(0), 0);
  busy({10, 199});
  burst(0);
  EXPECT_EQ(live_entries(), 198u);
}

TEST_F(ScriptParticles, AFullTableTakesNothingAndDrawsNothing) {
  row(7, 0, 0, 0, 5, 0, 1);
  fill_table();
  poke8(record(kSelf) + kRecFrame, 0);
  burst(0);
  call(func_8800ae3c);
  poke8(kGroundOverrideFlag, 1);
  call(func_8800ac70);
  EXPECT_EQ(live_entries(), 0u);
  EXPECT_TRUE(calls_of(func_88005bdc).empty());
  // The ring particle's flag is copied from the override flag even when no entry is free.
  EXPECT_EQ(peek8(kRingParticleFlag), 1);
}

TEST_F(ScriptParticles, RingParticleTurnsWithTheFrameCounter) {
  struct Case {
    u32 frame;
    u8 flag;
    u16 level;
  };
  for (const Case& c : {Case{5, 0, 0}, Case{37, 1, 10}}) {
    SCOPED_TRACE(c.frame);
    poke8(entry(0), 0);
    poke32(kFrameCounter, c.frame);
    poke8(kGroundOverrideFlag, c.flag);
    poke16(kGroundLevel, c.level);
    rolls = {0x1ff, 0x33, 0x44};
    call(func_8800ac70);
    // Angle (frame & 31) * 8 = 40 both times: c = T[40] = 95, s = T[23] = 163.
    EXPECT_EQ(s16_at(entry(0) + kEffectSpeedX), (1792 * 95 >> 8) >> 1);
    // 1792 / 256 is 7, so the Y speed is -7 * 163 = -1141, while the X speed is 7 * 95 = 665
    // halved to 332.
    EXPECT_EQ(s16_at(entry(0) + kEffectSpeedY), -1792 * 163 >> 8);
    EXPECT_EQ(peek8(entry(0) + kEffectLifetime), 40);
    EXPECT_EQ(peek8(entry(0) + kEffectColour), 0);
    EXPECT_EQ(s32_at(entry(0) + kEffectX), 0x1000);
    EXPECT_EQ(s32_at(entry(0) + kEffectHeight), 0x3000 + (c.flag ? 0x2000 : 0x9000));
    // The rise shrinks as the level grows: 455 * 7 = 3185 at level 0, 435 * 7 = 3045 at level 10.
    EXPECT_EQ(s16_at(entry(0) + kEffectRise), (0xff + 200 - 2 * c.level) * 7);
    EXPECT_EQ(peek8(kRingParticleFlag), c.flag);
    EXPECT_EQ(live_entries(), 1u);
  }
}

TEST_F(ScriptParticles, GroundCounterStepByLevel) {
  struct Case {
    u16 level;
    std::vector<u32> sounds;
    u32 shake;
  };
  poke8(kRoundEndSound, 0x99);
  // 146 and 162 lie on either side of the end of the strong shake, and 241 shows that the sound
  // and fade of 240 do not carry over to the next level.
  const Case cases[] = {
      {2, {4139}, 6},   {146, {4139}, 6}, {162, {}, 0},  {176, {4139}, 3},
      {224, {4139}, 3}, {240, {0x99}, 0}, {272, {}, 0},  {241, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    for (u32 e = 0; e < 4; ++e) poke8(entry(e), 0);
    poke16(kGroundLevel, c.level);
    poke32(kShakeList, 0);
    poke8(kFlashLevel, 0);
    poke16(kFadeChannelMask, 0);
    poke8(kRoundEndState, 0);
    poke16(record(kSelf) + kRecScriptSpeed, 256);
    // Recorded calls pile up over the cases, so just those after this index belong to the current
    // one.
    const std::size_t before = calls_of(func_88003e08).size();
    call(func_8800ab14);
    std::vector<u32> sent;
    for (std::size_t i = before; i < calls_of(func_88003e08).size(); ++i) {
      sent.push_back(static_cast<u32>(calls_of(func_88003e08)[i].reg(R::a0)));
    }
    EXPECT_EQ(sent, c.sounds);
    EXPECT_EQ(peek32(kShakeList), c.shake);
    EXPECT_EQ(peek8(kFlashLevel), c.shake == 6 ? 28 : 0);
    EXPECT_EQ(peek16(kFadeChannelMask), c.level == 240 ? 0x7fff : 0);
    if (c.level == 240) { EXPECT_EQ(peek8(kFadeWord + 1), 32); }
    EXPECT_EQ(peek8(kRoundEndState), c.level == 272 ? kSelf + 8 : 0);
    if (c.level == 272) { EXPECT_EQ(peek8(kRoundEndCountdown), 120); }
    EXPECT_EQ(peek16(record(kSelf) + kRecScriptSpeed), 260);
    EXPECT_EQ(live_entries(), 2u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(ScriptParticles, DriftParticleNearTheRecord) {
  busy({0});
  // t6 and t7 give the direction (2, -3); the sideways offset runs along (-3, -2), at right angles
  // to it.
  set32(R::t6, 2);
  set32(R::t7, static_cast<u32>(-3));
  set32(R::s6, 63);
  set32(R::t9, 32);
  set32(R::s7, 31);
  set32(R::t8, 96);
  set32(R::s2, 19);
  // along = (0x1ff & 63) - 32 = 31; across = (0x100 & 31) - 15 = -15.
  rolls = {0x1ff, 0x100, 0x10, 0x80};
  call(func_8800ae3c);
  const u32 e = entry(1);
  EXPECT_EQ(peek8(e), 2);
  EXPECT_EQ(peek8(e + kEffectColour), 2);
  EXPECT_EQ(peek8(e + kEffectLifetime), 19);
  // 62 + 45 puts X 107 above the record's, and -93 + 30 puts Y 63 below.
  EXPECT_EQ(s32_at(e + kEffectX), 0x1000 + 2 * 31 + -3 * -15);
  EXPECT_EQ(s32_at(e + kEffectY), 0x2000 + -3 * 31 - 2 * -15);
  EXPECT_EQ(s32_at(e + kEffectHeight), 0x3000 + 0x10 * 96);
  EXPECT_EQ(s16_at(e + kEffectRise), 320 + 2 * 0x80);
  // The 32-bit read covers the X speed and the halfword behind it.
  EXPECT_EQ(peek32(e + kEffectSpeedX), 0u);
  EXPECT_EQ(peek8(entry(2)), 0);
  EXPECT_EQ(peek32(kSavedK1Slot), kCaller);
}

}  // namespace
