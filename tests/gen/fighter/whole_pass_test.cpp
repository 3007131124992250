// One whole pass of the record update with the real handlers: both controlled fighters, a burst
// spawner, a projectile, a display object and the object the spawner makes, then the live effect
// entries and the return to the caller; only the animation scripts and the clash scan are
// recorders. And the free pass run as one: the record loop and the effect walk at their costs.
#include <map>
#include <string>
#include <vector>

#include "tests/gen/motion/objects_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace fighter_whole_pass_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kSavedV1 = 0x0badc0de;
constexpr u32 kScript = 0x88110000;
constexpr u32 kFighterState = 2;  // both fighters are character 2
constexpr u32 kSpawner = 2;
constexpr u32 kProjectile = 3;
constexpr u32 kDisplay = 4;
constexpr u32 kSpawned = 5;  // the first free record when the spawner allocates
constexpr u32 kParticle = 3;  // effect entries
constexpr u32 kCircling = 7;

constexpr u32 effect(u32 n) { return kEffectTable + kEffectEntrySize * n; }

class FighterWholePass : public Motion {
 protected:
  // The landmarks of a pass, as the calls and continuations go by, with the record (or effect
  // entry) they were made for. Record 0's handler runs as the update's inline copy, so it is
  // not among them.
  std::vector<std::string> work;
  u64 cycles_at_walk = 0;  // the guest clock when the walk goes on past effect entry 0

  FighterWholePass() {
    for (u32 j = 0; j < 64; ++j) poke8(kQuarterWaveTable + j, static_cast<u8>(wave(j)));
    for (u32 p = 0; p < 32; ++p) poke8(kDrawOrderList + p, static_cast<u8>(p));
    stub(func_88006670);  // animation scripts
    stub(func_8800a7e8);  // the projectile's clash scan
    poke32(kRoundTimer, 0x01020300);
    set32(R::v1, kSavedV1);
  }

  bool replace(Context& c, GuestFn fn) override {
    static const std::map<GuestFn, std::string> names = {
        {func_8800271c, "fighter"},       {func_8800384c, "move state"}, {func_88002088, "post-update"},
        {func_88008794, "arena check"},   {func_880021c8, "next record"}, {func_8800420c, "spawner"},
        {func_8800464c, "projectile"},    {func_88004ef4, "display"},    {func_88004574, "scripted"},
        {func_880045ac, "free"},          {func_880021fc, "next effect"}, {func_88008528, "ground height"},
        {func_8800c470, "rotation"},      {func_88006670, "script"}};
    const auto name = names.find(fn);
    if (name != names.end()) {
      const u32 gp = static_cast<u32>(c.gpr[R::gp]);
      const u32 fp = static_cast<u32>(c.gpr[R::fp]);
      work.push_back(name->second + (gp < 32 ? " " + std::to_string(gp)
                                             : " e" + std::to_string((fp - kEffectTable) / kEffectEntrySize)));
    }
    if (fn == func_880021fc && cycles_at_walk == 0) cycles_at_walk = c.cycles;
    return GuestTest::replace(c, fn);
  }

  void table(u32 state, u32 address) { poke32(kFighterStateTable + 4 * state, address); }

  // The busy scene: two fighters, a spawner of one object referring to fighter 0, a projectile
  // of fighter 0 in plain flight on the screen, a display object, a falling particle and an entry
  // circling fighter 1.
  void scene() {
    table(kFighterState, 0x8800271c);
    poke32(kMovementTables + 4 * kFighterState, 0x88120000);
    poke32(kDisplayPassTable + 4 * kFighterState, 0x88121000);
    poke8(kCharacterVariantTable, kFighterState);
    poke8(kCharacterVariantTable + 1, 5);
    for (u32 f : {0u, 1u}) {
      poke8(record(f), kFighterState);
      poke16(record(f) + kRecVitality, 30720);
      poke32(record(f) + kRecX, 0x4000 + 0x4000 * f);
      poke32(record(f) + kRecY, 0x1000);
    }

    table(16, 0x8800420c);
    table(17, 0x88004574);  // the spawner's objects
    poke8(kDipFlags, 3);
    poke32(kAnimationTable + 8 * 7, kScript);
    const u32 s = record(kSpawner);
    poke8(s, 16);
    poke8(s + kRecX, 20);
    poke32(s + kRecVelocity, 0x600);
    poke8(s + kRecScript, 7);
    poke8(s + kRecParent, 1);  // one object to come
    poke8(s + kRecAngleLow, 10);
    poke8(s + kRecAngleHigh, 10);
    poke16(s + kRecPushX, 200);
    poke16(s + kRecPushScale, 300);

    table(18, 0x8800464c);
    const u32 p = record(kProjectile);
    poke8(p, 18);
    poke32(p + kRecTimeScale, 0x01000100);
    poke32(p + kRecScript, kScript);
    poke32(p + kRecHeight, 0x10000);
    poke32(p + kRecAboveGround, 0x10000);
    poke8(p + kRecClass, 5);
    poke16(p + kRecScreenX, 100);

    table(19, 0x88004ef4);
    poke8(record(kDisplay), 19);
    poke8(record(kDisplay) + kRecOwner, 3);  // its draw position

    const u32 e = effect(kParticle);
    poke8(e + kEffectState, 2);
    poke8(e + kEffectLifetime, 10);
    poke16(e + kEffectRise, 100);
    poke16(e + kEffectGravity, 30);
    poke32(e + kEffectHeight, 0x1000);
    const u32 c = effect(kCircling);
    poke8(c + kEffectState, 3);
    poke8(c + kEffectLifetime, 1);
    poke8(c + kEffectSlot, 1);
    poke8(c + kEffectRadius, 100);
  }

  harness::Result pass() {
    set32(R::ra, kCaller);
    set32(R::sp, kStack);
    ctx.continuation = nullptr;
    return run(func_88002038, harness::Mode::Trampoline);
  }
  bool is_free(u32 n) {
    for (u8 b : read_bytes(record(n), kObjectRecordSize)) {
      if (b != 0) return false;
    }
    return true;
  }
};

TEST_F(FighterWholePass, EveryRecordThenEveryEffectThenTheCaller) {
  scene();
  for (u32 n = 2; n < 6; ++n) poke64(kFighterPositionSnapshots + 8 * n, 0x5555555555555555u);
  const harness::Result result = pass();
  ASSERT_FALSE(result.fault) << std::hex << result.fault->pc;

  // Records in index order, each handler ending at its own exit; only the fighters get the
  // post-update's work; the spawner's object runs in the same pass; then the two live entries.
  EXPECT_EQ(work, (std::vector<std::string>{
                      "move state 0", "script 0", "post-update 0", "arena check 0", "next record 0",
                      "fighter 1", "move state 1", "script 1", "post-update 1", "arena check 1", "next record 1",
                      "spawner 2", "rotation 2", "next record 2",
                      "projectile 3", "script 3", "post-update 3", "next record 3",
                      "display 4", "post-update 4", "next record 4",
                      "scripted 5", "script 5", "post-update 5", "next record 5",
                      "next effect e0", "ground height e3", "rotation e7"}));
  EXPECT_EQ(result.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::v1), kSavedV1);

  for (u32 f : {0u, 1u}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(peek32(kFighterPositionSnapshots + 8 * f), peek32(record(f) + kRecX));
    EXPECT_EQ(peek32(kFighterPositionSnapshots + 8 * f + 4), peek32(record(f) + kRecY));
  }
  for (u32 n = 2; n < 6; ++n) EXPECT_EQ(peek64(kFighterPositionSnapshots + 8 * n), 0x5555555555555555u) << n;

  EXPECT_TRUE(is_free(kSpawner));
  EXPECT_EQ(peek8(record(kSpawned)), 17);
  EXPECT_EQ(peek32(record(kSpawned) + kRecParent), record(0));
  EXPECT_EQ(peek8(record(kProjectile)), 18);
  EXPECT_EQ(peek8(record(0) + kRecProjectileCount), 1);  // the projectile's visible frame
  EXPECT_EQ(peek8(kDrawOrderList + 2), kDisplay);  // moved to draw position 3

  EXPECT_EQ(peek8(effect(kParticle) + kEffectLifetime), 9);
  EXPECT_EQ(static_cast<s16>(peek16(effect(kParticle) + kEffectRise)), 70);
  // The circling entry shrinks to radius 96 and is placed at that radius from fighter 1.
  EXPECT_EQ(peek8(effect(kCircling) + kEffectRadius), 96);
  const auto [dx, dy] = rotated(96 << 8, 0, 0);
  EXPECT_EQ(peek32(effect(kCircling) + kEffectX), peek32(record(1) + kRecX) + static_cast<u32>(dx));
  EXPECT_EQ(peek32(effect(kCircling) + kEffectY), peek32(record(1) + kRecY) + static_cast<u32>(dy));
}

TEST_F(FighterWholePass, FreePassCostsTheRecordLoopAndTheWalk) {
  // The match flow's own cost, from the walk's last step.
  poke32(kStack - 8, kCaller);
  set32(R::sp, kStack - 8);
  set32(R::fp, effect(kEffectCount - 1));
  set32(R::gp, kEffectTableEnd);
  ctx.continuation = nullptr;
  const harness::Result flow = run(func_880021fc, harness::Mode::Trampoline);
  ASSERT_EQ(flow.returned_to, kCaller);
  const u64 flow_cycles = flow.cycles - 3;
  work.clear();
  cycles_at_walk = 0;

  const u64 start = ctx.cycles;
  const harness::Result result = pass();
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.returned_to, kCaller);
  // 266 up to the walk, which sets up (3) and finds entry 0 free (3) before it goes on.
  EXPECT_EQ(cycles_at_walk - start, 266u + 6);
  EXPECT_EQ(result.cycles, 266u + 1203 + flow_cycles);
  EXPECT_EQ(work, (std::vector<std::string>{"next record 0", "next effect e0"}));
}

}  // namespace
