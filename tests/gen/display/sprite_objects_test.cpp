// The sprite objects: set-up and reset, the key-point and launch steps of the update, the
// projection's floats, and the drawing through the full-screen renderer entry, with synthetic
// lists, key and view tables, banks and objects in RAM. The rotation is the real one over a
// fixture quarter-wave table; the renderer is a recorder.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/support.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace display_sprite_objects_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::display_test;
using R = kit::Cpu;

// Runs the translated guest routines against hand-built guest memory and checks the words,
// registers, cycle counts and service points they leave behind. The fixtures build on one another:
// the base one lays out the wave table, lists and objects, and the derived ones add what launches,
// projection or drawing need. Data moves between stages only through guest memory: the update
// changes objects, the projection turns them into float vertices at the source pointer, and the
// drawing reads transformed pairs through each object's pair address. The update tests stub the
// projection and the drawing tests write the pairs by hand, so the stages are tested apart. The
// constants are guest addresses those routines use, so moving one breaks the match with the code
// under test.
constexpr u32 kMode = 0x8808dff0;
constexpr u32 kListPointer = 0x88019cbc;
constexpr u32 kVertexBase = 0x8808de54;
constexpr u32 kSourcePointer = 0x8808de6c;
constexpr u32 kResultPointer = 0x8808de70;
constexpr u32 kBaseHeight = 0x8808dfe0;
constexpr u32 kInnerHeight = 0x8808dfdc;
constexpr u32 kInnerHalf = 0x8808dfe8;
constexpr u32 kKeyTable = 0x88019d04;
constexpr u32 kKeyIndex = 0x88019cc4;
constexpr u32 kKeyTimer = 0x88019cc0;
constexpr u32 kSpare = 0x88019cc8;
constexpr u32 kModeFlag = 0x88019ccc;
constexpr u32 kViewStep = 0x88019cd0;
constexpr u32 kViewTable = 0x88019cd4;
constexpr u32 kLaunchList = 0x88035008;
constexpr u32 kKeyList = 0x8803513c;
constexpr u32 kGameMode = 0x88086238;
constexpr u32 kAngleWord = 0x880861d0;
constexpr u32 kCountWord = 0x880861f0;
constexpr u32 kDivisor = 0x88019b90;
constexpr u32 kFactor = 0x88019b88;
constexpr u32 kCameraA = 0x8808e018;
constexpr u32 kCameraB = 0x8808e02c;
constexpr u32 kRenderWord = 0x880861f8;
constexpr u32 kObjects = 0x88310000;
constexpr u32 kSource = 0x88320000;
constexpr u32 kResult = 0x88321000;

// An object takes 72 bytes, the 18 words of Object, so object 2 lies at kObjects + 144.
constexpr u32 object_at(u32 i) { return kObjects + 72 * i; }

// The rotation of (radius, 0) by `angle` (0..255) with the fixture table.
std::pair<s32, s32> rotated(s32 radius, u32 angle) {
  // The table holds only a quarter turn, so the low six bits pick the entry, its mirror 63 - n
  // gives the other component, and the quadrant decides swap and signs. Angle 10 uses entries 10
  // and 53 as they are; angle 250 has 250 & 63 = 58, so c is entry 5 and s is minus entry 58.
  const s32 p = wave(angle & 63);
  const s32 q = wave(63 - (angle & 63));
  s32 c = p, s = q;
  if (angle >= 192) {
    c = q;
    s = -p;
  } else if (angle >= 128) {
    c = -p;
    s = -q;
  } else if (angle >= 64) {
    c = -q;
    s = p;
  }
  // The second product is negated before the shift, and the order matters because the shift rounds
  // down: a product of 1 gives -1 >> 8 = -1, while negating afterwards would give 0.
  return {(radius * c) >> 8, (0 - radius * s) >> 8};
}

// The field order is the word order in guest memory. write_object and read_object both go by
// position, so a field that is moved or inserted has to change in both of them too.
struct Object {
  s32 x = 0, height = 0, z = 0;
  u32 pair = 0, frame = 0, heading = 0;
  s32 radius = 0, heading_step = 0;
  u32 angle = 0;
  s32 radius2 = 0, angle_step = 0, shift = 0, vx = 0, vz = 0, moving = 0, countdown = 0, counter = 0, rest = 0;
};

class Sprites : public GuestTest {
 protected:
  // The guest's wave table gets the same wave() values that rotated() uses, which is what allows
  // exact comparison of rotated offsets. The registers start out distinct so that a clobbered or
  // swapped one shows up.
  Sprites() {
    for (u32 i = 0; i < 64; ++i) poke8(kWave + i, wave(i));
    distinct_registers(ctx);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    poke32(kVertexBase, 0);
    poke32(kSourcePointer, kSource);
    poke32(kResultPointer, kResult);
  }
  void write_object(u32 i, const Object& o) {
    write_words(object_at(i), {static_cast<u32>(o.x), static_cast<u32>(o.height), static_cast<u32>(o.z), o.pair,
                               o.frame, o.heading, static_cast<u32>(o.radius), static_cast<u32>(o.heading_step),
                               o.angle, static_cast<u32>(o.radius2), static_cast<u32>(o.angle_step),
                               static_cast<u32>(o.shift), static_cast<u32>(o.vx), static_cast<u32>(o.vz),
                               static_cast<u32>(o.moving), static_cast<u32>(o.countdown), static_cast<u32>(o.counter),
                               static_cast<u32>(o.rest)});
  }
  Object read_object(u32 i) {
    const u32 a = object_at(i);
    // Reads word k of the object as signed; pair, frame, heading and angle (words 3, 4, 5 and 8)
    // are read unsigned by byte offset instead.
    auto w = [&](u32 k) { return static_cast<s32>(peek32(a + 4 * k)); };
    return {w(0), w(1), w(2), peek32(a + 12), peek32(a + 16), peek32(a + 20), w(6), w(7),
            peek32(a + 32), w(9), w(10), w(11), w(12), w(13), w(14), w(15), w(16), w(17)};
  }
  // A list at `list` of the objects given, which become objects 0, 1, ...
  void write_list(u32 list, const std::vector<Object>& objects) {
    // A list is a count followed by that many object addresses. Objects are always placed from
    // index 0, so a second call overwrites the objects of the first, and tests can restore a fresh
    // state simply by writing the list again.
    poke32(list, static_cast<u32>(objects.size()));
    for (u32 i = 0; i < objects.size(); ++i) {
      poke32(list + 4 + 4 * i, object_at(i));
      write_object(i, objects[i]);
    }
    poke32(kListPointer, list);
  }
  // Builds the expected registers from the old ones, taking the present value for those listed in
  // `changed`. A listed register therefore passes whatever it holds; only the others are really
  // checked.
  void registers_kept_but(const u64 (&before)[32], std::initializer_list<Reg> changed, const char* what) {
    u64 expected[32];
    std::copy(std::begin(before), std::end(before), std::begin(expected));
    for (const Reg reg : changed) expected[reg] = ctx.gpr[reg];
    EXPECT_TRUE(same_registers(expected, ctx.gpr)) << what;
  }
};

// ---- Set-up -------------------------------------------------------------------------------

TEST_F(Sprites, InitialisationSetsTheModeListAndVerticesThenResets) {
  // Zero selects the launch list and mode 2. The other case uses 7 rather than 1 to show that the
  // argument is not copied into the mode, which must come out as 1.
  for (const u64 a0 : {u64{0}, u64{7}}) {
    const u32 list = a0 == 0 ? kLaunchList : kKeyList;
    write_list(list, {Object{}, Object{}, Object{}});
    // The index and the spare word start non-zero, so the zeros checked below can only come from
    // the routine.
    poke32(kKeyIndex, 5);
    poke32(kSpare, 9);
    distinct_registers(ctx);
    set32(R::sp, kStack);
    set(R::a0, a0);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(func_88019b94);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kMode), a0 == 0 ? 2u : 1u);
    EXPECT_EQ(peek32(kListPointer), list);
    EXPECT_EQ(peek32(kVertexBase), 0u);
    EXPECT_EQ(peek32(kSourcePointer), 0x8808dc38u);
    EXPECT_EQ(peek32(kResultPointer), 0x8808dd28u);
    EXPECT_EQ(peek32(kInnerHalf), 0u);
    // These are the bits of 3.0f; the base height on the next line is an integer instead.
    EXPECT_EQ(peek32(kInnerHeight), 0x40400000u);
    EXPECT_EQ(peek32(kBaseHeight), 0x30000u);
    EXPECT_EQ(peek32(kKeyIndex), 0u);
    EXPECT_EQ(peek32(kSpare), 0u);
    for (u32 i = 0; i < 3; ++i) {
      // Each object owns two transformed vertices of three words, hence 24 bytes a pair. The
      // height is the base height plus 0x4ccc: 0x30000 + 0x4ccc = 0x34ccc.
      EXPECT_EQ(read_object(i).pair, 0x8808dd28u + 24 * i);
      EXPECT_EQ(read_object(i).height, 0x34cccu);
    }
    EXPECT_EQ(peek32(kStack - 8), static_cast<u32>(before[R::ra]));  // ra in the 8-byte frame
    registers_kept_but(before, {R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::v1, R::at}, "initialisation");
  }
}

TEST_F(Sprites, ResetFollowsTheVertexBaseAndCostsSevenAnObject) {
  poke32(kMode, 1);
  // The base counts vertices of 12 bytes, not pairs: 4 * 12 = 48 is where the first object's pair
  // begins, and the second follows 24 bytes on.
  poke32(kVertexBase, 4);
  poke32(kBaseHeight, 0x10000);
  write_list(kKeyList, {Object{}, Object{}});
  service_everywhere();
  const Result two = run(func_88019c3c);
  EXPECT_EQ(read_object(0).pair, kResult + 48);
  EXPECT_EQ(read_object(1).pair, kResult + 72);
  EXPECT_EQ(read_object(1).height, 0x14ccc);
  // Two objects give the entry and a single stop at the loop's service point.
  EXPECT_EQ(two.service_pcs, (std::vector<u32>{0x88019c3c, 0x88019ca4}));
  write_list(kKeyList, {Object{}});
  const Result one = run(func_88019c3c);
  EXPECT_EQ(two.cycles - one.cycles, 7u);

  // Mode 0: the reset and the update leave everything alone.
  poke32(kMode, 0);
  // Writing the list again zeroes the pair address, so a pair of 0 after the run proves that the
  // reset did not touch the object.
  write_list(kKeyList, {Object{}});
  const Result reset = run(func_88019c3c);
  EXPECT_EQ(reset.cycles, 6u);
  EXPECT_EQ(read_object(0).pair, 0u);
  stub(func_8801993c);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  const Result update = run(func_880194e0);
  EXPECT_FALSE(update.fault);
  EXPECT_TRUE(calls_of(func_8801993c).empty());
  EXPECT_TRUE(same_registers(before, ctx.gpr));
}

// ---- Update: key points -------------------------------------------------------------------

TEST_F(Sprites, KeyPointStepGlidesClampedAndTurns) {
  poke32(kMode, 1);
  // The table is a count followed by 8-byte keys of x and z. Key 0 is the target here, and the two
  // 7s are key 1.
  write_words(kKeyTable, {2, 100000, static_cast<u32>(-50000), 7, 7});
  poke32(kKeyIndex, 0);
  // `far` is set up to hit both position clamps and the frame wrap in one step, as well as the
  // byte wraps of heading and angle; `near` hits neither clamp and wraps only its angle,
  // downwards.
  const Object far{.x = 0, .z = 0, .frame = 39, .heading = 255, .heading_step = 1, .angle = 250, .angle_step = 10};
  const Object near{.x = 99000, .z = -49990, .frame = 5, .heading = 10, .heading_step = 5, .angle = 3, .angle_step = -4};
  stub(func_8801993c);
  write_list(kKeyList, {far, near});
  poke32(kKeyTimer, 5);
  service_everywhere();
  const Result two = run(func_880194e0);
  ASSERT_FALSE(two.fault);
  const Object a = read_object(0), b = read_object(1);
  // A step is 1/32 of the remaining distance, held to 1000 either way: 100000 >> 5 = 3125 and
  // -50000 >> 5 = -1563. For `near` the distances 1000 and -10 give 31 and -1.
  EXPECT_EQ(a.x, 1000);  // 3125 clamped
  EXPECT_EQ(a.z, -1000);  // -1563 clamped
  EXPECT_EQ(a.heading, 0u);
  EXPECT_EQ(a.angle, 4u);
  // Frames run from 0 to 39, so 39 + 1 goes back to 0.
  EXPECT_EQ(a.frame, 0u);
  EXPECT_EQ(b.x, 99000 + 31);
  EXPECT_EQ(b.z, -49990 - 1);  // the shift rounds down
  EXPECT_EQ(b.heading, 15u);
  EXPECT_EQ(b.angle, 255u);
  EXPECT_EQ(b.frame, 6u);
  EXPECT_EQ(peek8(kModeFlag), 0u);
  EXPECT_EQ(peek32(kKeyTimer), 6u);
  ASSERT_EQ(calls_of(func_8801993c).size(), 1u);
  // The return address tells which call in the update reached the projection: this one belongs to
  // the key-point path, and the launch path returns to 0x8801992c. The expected value is
  // sign-extended because registers are 64 bits wide.
  EXPECT_EQ(calls_of(func_8801993c)[0].reg(R::ra), kit::sx32(0x8801965c));
  EXPECT_EQ(two.service_pcs, (std::vector<u32>{0x880194e0, 0x88019638}));

  // 47 cycles an object, one more for each clamp and for the frame's wrap.
  write_list(kKeyList, {near});
  const Result one = run(func_880194e0);
  // Dropping `far` from the list leaves its cost as the difference: the plain 47 plus two clamps
  // and one frame wrap.
  EXPECT_EQ(two.cycles - one.cycles, 47u + 3);

  // The key changes after 240 frames, back to the first after the last.
  for (const auto& [keys, index, next] : {std::tuple<u32, u32, u32>{2, 1, 0}, {2, 0, 1}, {1, 0, 0}}) {
    poke32(kKeyTable, keys);
    poke32(kKeyIndex, index);
    // The step raises the timer to 240, which clears it and moves the index on. With a single key
    // the index wraps onto itself.
    poke32(kKeyTimer, 239);
    run(func_880194e0);
    EXPECT_EQ(peek32(kKeyTimer), 0u);
    EXPECT_EQ(peek32(kKeyIndex), next);
  }
}

// A key index that takes the key's address out of guest memory faults at the key's load, with ra
// already in the update's frame.
TEST_F(Sprites, AKeyIndexOutOfMemoryFaultsAtTheKeyLoad) {
  poke32(kMode, 1);
  write_list(kKeyList, {Object{}});
  poke32(kKeyIndex, 0x0f000000);  // the key at 0x88019d08 + 0x78000000, wrapped to 0x00019d08
  stub(func_8801993c);
  const Result r = run(func_880194e0);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->pc, 0x8801952cu);
  EXPECT_EQ(r.fault->address, 0x00019d08u);
  EXPECT_EQ(peek32(kStack - 8), kReturn);
}

// ---- Update: launches ---------------------------------------------------------------------

class Launches : public Sprites {
 protected:
  // The table value is 0 at every fourth entry and the entry's own number elsewhere, so tests can
  // choose between the zero and non-zero cases through an object's heading. With view step 0 the
  // entry depends on the heading alone.
  Launches() {
    poke32(kMode, 2);
    poke32(kAngleWord, 100000);  // view step 0
    for (u32 i = 0; i < 41; ++i) poke8(kViewTable + i, static_cast<u8>(i % 4 == 0 ? 0 : i));
    stub(func_8801993c);
  }
};

// 411774 stands for a whole turn here: the angle is scaled to fortieths of it, less 10, with the
// fraction dropped towards zero. 100000 gives 9.7 - 10 = -0.3, so 0; an angle of 0 gives -10. The
// half and whole turns come out as 9 and 29, just short of 10 and 30.
TEST_F(Launches, TheViewStepIsTheCameraHeadingInFortieths) {
  for (const auto& [angle, step] : {std::pair<u32, s32>{100000, 0}, {0, -10}, {411774, 29}, {205887, 9}}) {
    poke32(kAngleWord, angle);
    write_list(kLaunchList, {Object{.countdown = 100}});
    run(func_880194e0);
    EXPECT_EQ(static_cast<s32>(peek32(kViewStep)), step) << angle;
    EXPECT_EQ(peek8(kModeFlag), 1u);
  }
}

TEST_F(Launches, RestingMovingAndLaunchingObjects) {
  const Object resting{.heading = 10, .angle = 250, .angle_step = 10, .countdown = 100};
  // One frame from arrival: the countdown goes from 1 to 0 in this step, after which the object
  // must stop and take its rest time of 77 as the new countdown. The heading step of 7 is there to
  // show that a moving object does not turn.
  const Object arriving{.x = 1000, .z = -500, .heading = 0, .heading_step = 7, .vx = 256, .vz = -256,
                        .moving = 1, .countdown = 1, .counter = 19, .rest = 77};
  const Object travelling{.heading = 19, .moving = 1, .countdown = 50, .counter = 5};
  const Object by_value{.heading = 250, .radius = 1000, .heading_step = 8, .countdown = 30};
  // The step of 0 makes both ends of the chord the same point, so this launch sets `moving` with
  // no velocity. `outside` differs mainly in its heading of 130, just past the launching range.
  const Object by_quadrant{.x = 5, .z = -5, .heading = 100, .radius = 600, .heading_step = 0, .countdown = 10};
  const Object outside{.x = 5, .z = -5, .heading = 130, .radius = 600, .countdown = 10};
  for (const u8 game_mode : {0, 5}) {
    poke8(kGameMode, game_mode);
    write_list(kLaunchList, {resting, arriving, travelling, by_value, by_quadrant, outside});
    const Result r = run(func_880194e0);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(calls_of(func_8801993c).back().reg(R::ra), kit::sx32(0x8801992c));
    // A launch loads the countdown with the length of the journey, which is longer in game mode 5.
    const s32 journey = game_mode == 5 ? 150 : 60;

    Object o = read_object(0);
    EXPECT_EQ(o.heading, 10u);
    EXPECT_EQ(o.angle, 4u);
    // Heading 10 is 10 * 40 / 256 = 1.56 fortieths, so entry 1, and a non-zero value is doubled to
    // give the frame. Object 2 follows the same rule: heading 19 gives entry 2 and frame 4.
    EXPECT_EQ(o.frame, 2u);  // rel 1, value 1
    EXPECT_EQ(o.countdown, 99);
    EXPECT_EQ(o.moving, 0);

    o = read_object(1);  // arrives: rests for its rest time
    EXPECT_EQ(o.x, 1256);
    EXPECT_EQ(o.z, -756);
    EXPECT_EQ(o.heading, 0u);  // not turned while moving
    EXPECT_EQ(o.counter, 0);  // 20 wraps to 0
    // Heading 0 finds a table value of 0, so a moving object takes its frame from the range above
    // 80 rather than from twice the value.
    EXPECT_EQ(o.frame, 82u);
    EXPECT_EQ(o.moving, 0);
    EXPECT_EQ(o.countdown, 77);

    o = read_object(2);  // rel 2, value 2: the counter restarts
    EXPECT_EQ(o.counter, 0);
    EXPECT_EQ(o.frame, 4u);
    EXPECT_EQ(o.moving, 1);
    EXPECT_EQ(o.countdown, 49);

    // Heading 250 + 8 wraps to 2: rel 0, value 0, countdown 29: launched along the chord from
    // heading 2 to heading 10.
    o = read_object(3);
    const auto [p, q] = rotated(1000, 2);
    const auto [p2, q2] = rotated(1000, 10);
    EXPECT_EQ(o.heading, 2u);
    // The velocity is the difference of the two rotated offsets, each scaled by 256 before
    // subtracting. It is the whole chord and is not divided by the journey's length.
    EXPECT_EQ(o.vx, (p2 << 8) - (p << 8));
    EXPECT_EQ(o.vz, (q2 << 8) - (q << 8));
    EXPECT_EQ(o.moving, 1);
    EXPECT_EQ(o.countdown, journey);

    // x >= 0, z < 0: headings 64..128 launch at countdown 9; the chord of a step of 0 is 0.
    o = read_object(4);
    EXPECT_EQ(o.moving, 1);
    EXPECT_EQ(o.vx, 0);
    EXPECT_EQ(o.countdown, journey);
    o = read_object(5);
    EXPECT_EQ(o.moving, 0);
    EXPECT_EQ(o.countdown, 9);
  }
}

TEST_F(Launches, PerObjectCostsAndTheLoopsServicePoint) {
  const Object resting{.heading = 10, .countdown = 100};
  const Object travelling{.heading = 19, .moving = 1, .countdown = 50};
  const Object by_value{.heading = 250, .radius = 1000, .heading_step = 8, .countdown = 30};
  struct Case {
    Object object;
    u64 cycles;
  };
  // The totals are 56, 59 and 163 cycles; the terms are kept apart so that a changed cost can be
  // traced to one step.
  const Case cases[] = {
      {resting, 13 + 6 + 12 + 3 + 9 + 4 + 3 + 6},
      {travelling, 13 + 8 + 12 + 3 + 11 + 4 + 2 + 6},
      // Two rotations of angles below 64 at 36 cycles each.
      {by_value, 13 + 6 + 12 + 3 + 9 + 4 + 9 + 29 + 6 + 2 * 36},
  };
  for (const Case& c : cases) {
    // The same resting object leads both lists, so the difference between the runs is the cost of
    // c.object alone, without the routine's fixed part.
    write_list(kLaunchList, {resting});
    const Result one = run(func_880194e0);
    write_list(kLaunchList, {resting, c.object});
    service_everywhere();
    const Result two = run(func_880194e0);
    // Puts the next event back out of reach, so that the following case's one-object run is not
    // stopped at service points. The cycle comparison relies on those stops costing nothing, since
    // only the second run has them.
    board.next = ~u64{0};
    ctx.next_event_cycle = ~u64{0};
    EXPECT_EQ(two.cycles - one.cycles, c.cycles);
    EXPECT_EQ(two.service_pcs[1], 0x88019908u);
  }
}

// ---- Projection ---------------------------------------------------------------------------

class Projection : public Sprites {
 protected:
  // Round factors keep the expected floats easy to follow, and the zero cameras put the centre at
  // the origin. A half size of 0 keeps even an object at the centre out of the inner square,
  // because the comparison is strict.
  Projection() {
    poke32(kDivisor, std::bit_cast<u32>(2.0f));
    poke32(kFactor, std::bit_cast<u32>(1000.0f));
    poke32(kInnerHeight, std::bit_cast<u32>(3.0f));
    poke32(kInnerHalf, 0);
    write_words(kCameraA, {0, 0, 0});
    write_words(kCameraB, {0, 0});
    poke32(kModeFlag, 0);
  }
  // `index` counts vertices, not objects: object i starts at the vertex base plus 2 * i. The six
  // floats are its upper vertex followed by its lower one.
  std::vector<float> vertices(u32 index) {
    std::vector<float> v;
    for (u32 i = 0; i < 6; ++i) v.push_back(std::bit_cast<float>(peek32(kSource + 12 * index + 4 * i).value()));
    return v;
  }
};

TEST_F(Projection, TwoVerticesAnObjectInSinglePrecision) {
  // At 3 and 4 units of 8192 from the camera centre: d = 25.
  const Object o{.x = 3 * 8192, .height = 1000, .z = 4 * 8192};
  write_list(kKeyList, {o});
  poke32(kVertexBase, 0);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  Result r = run(func_8801993c);
  ASSERT_FALSE(r.fault);
  const float k = 2.0f;
  // The operations follow the routine's order in single precision, because the results are
  // compared exactly. Here 475 / 500 = 0.95, then 950 + 1000 = 1950, and halved this is 975.
  const float y = (1000.0f * (static_cast<float>(500 - 25) / 500.0f) + 1000.0f) / k;
  EXPECT_EQ(vertices(0), (std::vector<float>{24576.0f / k, y, 32768.0f / k, 24576.0f / k, 1.0f, 32768.0f / k}));
  // The count covers the vertex base as well as two vertices an object, so the later test with
  // base 3 and two objects expects 7.
  EXPECT_EQ(peek32(kCountWord), 2u);
  EXPECT_EQ(reg(R::v0), kit::sx32(0x880861c0));
  registers_kept_but(before,
                     {R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::t2, R::t3, R::v0, R::v1, R::at, R::s0, R::s1,
                      R::s2, R::s4, R::s5, R::s6, R::s7, R::t8, R::t9},
                     "projection");

  struct Case {
    const char* name;
    Object object;
    u8 flag;
    float half;
    s32 d;  // the distance term used
    float floor;
  };
  // The height falls as d grows: 1000 for d = 0, 900 for 100 and 500 at the cap, where 40 * 40 =
  // 1600 is held to 500. The square is tested on divided coordinates: x and z become 12288 and
  // 16384, both within 20000, while 15000 leaves z outside. The lower vertex's height is used
  // undivided.
  const Case cases[] = {
      {"at the centre", {.height = 1000}, 0, 0.0f, 0, 1.0f},
      {"launch mode", {.height = 1000}, 1, 0.0f, 100, 1.0f},
      {"far away", {.x = 40 * 8192, .height = 1000}, 0, 0.0f, 500, 1.0f},
      {"inside the square", {.x = 3 * 8192, .height = 1000, .z = 4 * 8192}, 0, 20000.0f, 25, 3.0f},
      {"z outside the square", {.x = 3 * 8192, .height = 1000, .z = 4 * 8192}, 0, 15000.0f, 25, 1.0f},
  };
  for (const Case& c : cases) {
    write_list(kKeyList, {c.object});
    poke8(kModeFlag, c.flag);
    poke32(kInnerHalf, std::bit_cast<u32>(c.half));
    run(func_8801993c);
    const float expected = (1000.0f * (static_cast<float>(500 - c.d) / 500.0f) + 1000.0f) / k;
    const std::vector<float> v = vertices(0);
    EXPECT_EQ(v[1], expected) << c.name;
    EXPECT_EQ(v[4], c.floor) << c.name;
  }

  // A NaN divisor: every coordinate NaN, the conversions give 0, B at height 1.0.
  poke32(kDivisor, 0x7fc00000);
  // With so large a square only the NaN can keep the object outside, since comparisons with NaN
  // are false.
  poke32(kInnerHalf, std::bit_cast<u32>(1e30f));
  write_list(kKeyList, {o});
  run(func_8801993c);
  const std::vector<float> v = vertices(0);
  EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]) && std::isnan(v[2]));
  EXPECT_EQ(v[4], 1.0f);
}

TEST_F(Projection, OffsetsComeFromTheTwoRotationsAndGameMode5MovesZ) {
  poke32(kVertexBase, 3);
  // The first rotation (radius, heading) moves x and z; the second (radius2, angle) moves only the
  // height, which is why q2 goes unused.
  const Object o{.x = 1000, .height = 2000, .z = -3000, .heading = 0, .radius = 256, .angle = 64, .radius2 = 512};
  for (const u8 game_mode : {0, 5}) {
    poke8(kGameMode, game_mode);
    write_list(kKeyList, {o, o});
    run(func_8801993c);
    const auto [p1, q1] = rotated(256, 0);
    const auto [p2, q2] = rotated(512, 64);
    (void)q2;
    const float fx = static_cast<float>(1000) + static_cast<float>(p1 << 8);
    const float fy = static_cast<float>(2000) + static_cast<float>(p2 << 8);
    // The game mode 5 shift is added to the rotated offset as an integer, before the conversion to
    // float; adding it afterwards could round differently.
    const float fz = static_cast<float>(-3000) + static_cast<float>((q1 << 8) + (game_mode == 5 ? 500000 : 0));
    for (const u32 index : {3u, 5u}) {
      const std::vector<float> v = vertices(index);
      EXPECT_EQ(v[0], fx / 2.0f);
      EXPECT_EQ(v[2], fz / 2.0f);
      EXPECT_EQ(v[5], fz / 2.0f);
      // The float is truncated to an integer and then shifted, which rounds down: -3000 >> 13 is
      // -1, not 0, so a small negative offset still adds 1 to the squared distance.
      const s32 dx = static_cast<s32>(fx) >> 13;
      const s32 dz = static_cast<s32>(fz) >> 13;
      const s32 d = std::min(dx * dx + dz * dz, 500);
      EXPECT_EQ(v[1], (1000.0f * (static_cast<float>(500 - d) / 500.0f) + fy) / 2.0f);
    }
    EXPECT_EQ(peek32(kCountWord), 3u + 4);
  }
}

TEST_F(Projection, PerObjectCostsAndTheLoopsServicePoint) {
  // The rotations by 0 and 64 cost 36 and 40.
  struct Case {
    u8 game_mode, flag;
    float half;
    s32 x;
    u64 cycles;
  };
  // Against the plain 98, being inside the square costs 3, the game mode 5 shift 3, and launch
  // mode or the distance cap 1 each. The rotations are added in the check below.
  const Case cases[] = {
      {0, 0, 0.0f, 0, 98},
      {0, 0, 1e9f, 0, 101},
      {5, 0, 0.0f, 0, 98 + 3 + 1},  // 500000 further in z: the distance is capped too
      {0, 1, 0.0f, 0, 98 + 1},
      {0, 0, 0.0f, 80 * 8192, 98 + 1},
  };
  for (const Case& c : cases) {
    poke8(kGameMode, c.game_mode);
    poke8(kModeFlag, c.flag);
    poke32(kInnerHalf, std::bit_cast<u32>(c.half));
    const Object o{.x = c.x, .radius = 1, .angle = 64, .radius2 = 1};
    write_list(kKeyList, {o});
    const Result one = run(func_8801993c);
    write_list(kKeyList, {o, o});
    service_everywhere();
    const Result two = run(func_8801993c);
    board.next = ~u64{0};
    ctx.next_event_cycle = ~u64{0};
    EXPECT_EQ(two.cycles - one.cycles, c.cycles + 36 + 40) << int{c.game_mode} << int{c.flag} << c.half << c.x;
    // With two objects the loop goes round once more, so its service point is seen exactly once.
    EXPECT_EQ(std::count(two.service_pcs.begin(), two.service_pcs.end(), 0x88019b68u), 1);
  }
}

// ---- Drawing ------------------------------------------------------------------------------

constexpr u32 kBank = 0x88330000;
constexpr u32 kColours = 0x88331000;
constexpr u32 kColourDirectory = 0x88332000;
constexpr u32 kImageDirectory = 0x88332100;

// One call of the renderer, as read from its argument registers and the render word at that
// moment.
struct Draw {
  u32 image, render_word;
  s32 x, y, scale_x, scale_y, step, mode, s4, s5;
};

class Drawing : public Sprites {
 protected:
  std::vector<Draw> draws;
  Drawing() {
    poke32(kMode, 1);
    // A bank of 3 images whose data ends at 0x300.
    poke16(kBank + 2, 3);
    // The first word is the end of the data and the image offsets follow, so image i's offset is
    // word i + 1. The end word closes the last image, which has no following offset.
    write_words(kBank + 4, {0x300, 0x20, 0x100, 0x200});
    // Entry 0 of each directory is left null because the scene uses entry 1. The pair at
    // 0x88600020 replaces both in game mode 5; it has its own colours but the same bank, so the
    // expected images do not depend on the mode.
    write_words(kColourDirectory, {0, kColours});
    write_words(kImageDirectory, {0, kBank});
    poke32(0x880359dc, kColourDirectory);
    poke32(0x880359e0, kImageDirectory);
    write_words(0x88600020, {kColours + 0x100, kBank});
    // The renderer records what it is given and scrambles every register but sp and the ra it
    // returns to.
    stub(func_880107a8, [this](Context& c) {
      auto s = [&](Reg reg) { return static_cast<s32>(c.gpr[reg]); };
      draws.push_back({static_cast<u32>(c.gpr[R::v1]), peek32(kRenderWord), s(R::s7), s(R::t8), s(R::t1), s(R::t3),
                       s(R::t4), s(R::s6), s(R::s4), s(R::s5)});
      EXPECT_EQ(c.gpr[R::a0], 0u);
      EXPECT_EQ(c.gpr[R::s2], 640u);
      EXPECT_EQ(c.gpr[R::k0], 0u);
      EXPECT_EQ(c.gpr[R::k1], 320u);
      EXPECT_EQ(c.gpr[R::gp], 0u);
      EXPECT_EQ(c.gpr[R::fp], 240u);
      EXPECT_EQ(c.gpr[R::ra], kit::sx32(0x88019460));
      // Register 0 is left alone because it is hardwired to zero.
      for (int i = 1; i < 32; ++i) {
        if (i != R::sp && i != R::ra) c.gpr[i] = 0x5a5a5a5a00000000u + static_cast<u64>(i);
      }
    });
  }
  // Object i's transformed pair: vertex 1 and vertex 2 (x, y, scale).
  void write_pair(u32 i, std::array<u32, 6> words) {
    for (u32 k = 0; k < 6; ++k) poke32(kResult + 24 * i + 4 * k, words[k]);
  }
};

TEST_F(Drawing, OffTheRoutineCostsSixCyclesAndWritesNothing) {
  poke32(kMode, 0);
  // The marker sits at the bottom of the 120-byte frame the drawing would use, so finding it
  // intact shows that no frame was written.
  poke32(kStack - 120, 0x11111111);
  const Result r = run(func_88019150);
  EXPECT_EQ(r.cycles, 6u);
  EXPECT_EQ(peek32(kStack - 120), 0x11111111u);
  EXPECT_TRUE(draws.empty());
}

TEST_F(Drawing, EachObjectIsDrawnAtItsVerticesWithItsImageEnd) {
  // The shift applies to the frame and to the scale: 3 >> 1 is image 1, and 0x00100000 becomes
  // 0x1000, then 0x800. Frame 4 is beyond the bank's three images and is held to the last, image
  // 2.
  write_list(kKeyList, {Object{.pair = kResult, .frame = 3, .shift = 1}, Object{.pair = kResult + 24, .frame = 4}});
  write_pair(0, {0x00123456, 0x00065432, 0x00100000, 0x00200000, 0x00300000, 0x00080000});
  write_pair(1, {0xfff00000, 0x00010000, 0x00100000, 0, 0, 0x00200000});
  for (const u8 game_mode : {0, 5}) {
    poke8(kGameMode, game_mode);
    draws.clear();
    distinct_registers(ctx);
    set32(R::sp, kStack);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(func_88019150);
    ASSERT_FALSE(r.fault);
    registers_kept_but(before, {R::at}, "drawing");
    // Frame 3 is image 1, ending at image 2; frame 4 is the last image, ending at the bank's end.
    std::vector<Draw> expected = {{kBank + 0x100, kBank + 0x200 - 5, 0x1234, 0x654, 0x800, 0x800, 2, 0, 0, 0}};
    if (game_mode != 5) expected.push_back({kBank + 0x100, kBank + 0x200 - 5, 0x2000, 0x3000, 0x400, 0x400, 2, 48, 0, 0});
    expected.push_back({kBank + 0x200, kBank + 0x300 - 5, -0x1000, 0x100, 0x1000, 0x1000, 2, 0, 0, 0});
    if (game_mode != 5) expected.push_back({kBank + 0x200, kBank + 0x300 - 5, 0, 0, 0x2000, 0x2000, 2, 48, 0, 0});
    ASSERT_EQ(draws.size(), expected.size());
    for (u32 i = 0; i < draws.size(); ++i) {
      const Draw& d = draws[i];
      const Draw& e = expected[i];
      EXPECT_EQ(d.image, e.image) << i;
      EXPECT_EQ(d.render_word, e.render_word) << i;
      EXPECT_EQ(d.x, e.x) << i;
      EXPECT_EQ(d.y, e.y) << i;
      EXPECT_EQ(d.scale_x, e.scale_x) << i;
      EXPECT_EQ(d.scale_y, e.scale_y) << i;
      EXPECT_EQ(d.step, e.step) << i;
      EXPECT_EQ(d.mode, e.mode) << i;
      if (e.mode == 48) {
        EXPECT_EQ(d.s4, 0) << i;
        EXPECT_EQ(d.s5, 0) << i;
      }
    }
    // The colour table of the scene: entry 1 of the directory, or the mode-5 area's.
    EXPECT_EQ(peek32(0x880359c8), game_mode == 5 ? kColours + 0x100 : kColours);
  }
}

TEST_F(Drawing, PerObjectCostsAndTheFullScreenEntry) {
  write_pair(0, {0, 0, 0x00100000, 0, 0, 0x00100000});
  write_pair(1, {0, 0, 0x00100000, 0, 0, 0x00100000});
  struct Case {
    u8 game_mode;
    u32 frame;
    u64 cycles;  // the routine's own cycles; each draw adds 70 for the full-screen entry
  };
  // Frames 4 and 5 fall on the last image, which costs 5 cycles less than an image whose end comes
  // from the next offset. Game mode 5 saves 14 of the routine's own cycles and one 70-cycle entry
  // by skipping the second draw.
  const Case cases[] = {{0, 0, 64 + 2 * 70}, {0, 4, 59 + 2 * 70}, {5, 0, 50 + 70}, {5, 5, 45 + 70}};
  for (const Case& c : cases) {
    poke8(kGameMode, c.game_mode);
    write_list(kKeyList, {Object{.pair = kResult, .frame = c.frame}});
    // Without this warm-up run the copy's cycles would fall into `one` and make the difference too
    // small.
    run(func_88019150);  // the colour table is copied once
    const Result one = run(func_88019150);
    write_list(kKeyList, {Object{.pair = kResult, .frame = c.frame}, Object{.pair = kResult + 24, .frame = c.frame}});
    service_everywhere();
    const Result two = run(func_88019150);
    board.next = ~u64{0};
    ctx.next_event_cycle = ~u64{0};
    EXPECT_EQ(two.cycles - one.cycles, c.cycles) << int{c.game_mode} << " frame " << c.frame;
    EXPECT_EQ(std::count(two.service_pcs.begin(), two.service_pcs.end(), 0x8801933cu), 1);
  }

  // The entry alone: 38 cycles, the renderer, 32; every register but at back, through sp.
  distinct_registers(ctx);
  set32(R::sp, kStack);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  // Drops the draws recorded by the cost cases, so the count of 1 below belongs to this call.
  draws.clear();
  const Result r = run(func_880193c8);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.cycles, 70u);
  EXPECT_EQ(draws.size(), 1u);
  registers_kept_but(before, {R::at}, "full-screen entry");
  // The renderer leaves only sp usable, so the entry has to reload the other registers from its
  // frame. Offset 112 holds sp as it was after the frame was made, not the caller's value.
  EXPECT_EQ(peek32(kStack - 120 + 112), kStack - 120);  // the lowered sp in the frame
}

}  // namespace
