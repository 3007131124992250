// The score and bonus display: bonus pop-ups over their 160-frame life (message, count, bursts,
// fall, gained points, sounds), the players' scores and character images, display_flag, the shell
// step that does not come back, and values kept across a renderer that changes every register.
// The renderer, the shell step, the colour-block copy and the sound command are recorders; the
// game's tables are written into the code segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/fight_fixture.h"
#include "gen/vars/kernel.h"

namespace display_scores_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::display_test;
using R = kit::Cpu;

// Each block's fields are at most two bytes wide and start at multiples of four, so two blocks
// only two bytes apart interleave without overlapping: the second block's countdown sits at +2 of
// the first.
constexpr u32 kBlock1 = 0x88087b60;
constexpr u32 kBlock2 = 0x88087b62;
constexpr u32 kMessages = 0x8800beb8;
constexpr u32 kAnim = 0x8800be48;
constexpr u32 kBounce = 0x8800be40;
constexpr u32 kDivisors = 0x8800bee8;
constexpr u32 kFrames = 0x8808726c;
constexpr u32 kSoundTimer = 0x8808622b;
constexpr u32 kHalt = 0x88089f12;
constexpr u32 kDrive1 = 0x8808f5f3;
constexpr u32 kDrive2 = 0x8808f5f7;
// The fixture writes 0x1000 at kBankA1 + 0x1000 + 4; counted from kBankA1 + 0x1000, that offset
// gives this address. The two must change together.
constexpr u32 kBankA3 = kBankA1 + 0x2000;
constexpr s8 kBounces[8] = {3, -2, 5, -7, 1, 0, -1, 4};

// Message m: sound 1000 + 10 m, frame 2 + m. Animation pair i: scale 40 + i (in 1/128), a burst
// (frame i mod 16) in every fourth pair.
constexpr u32 sound_of(u32 m) { return 1000 + 10 * m; }
// Twelve messages give frames 2 to 13, so frame 17 in the index tests cannot come from this table.
constexpr u32 message_frame(u32 m) { return 2 + m; }
// With t = c - 48 and the frame number 159 - c, 111 - t is the frame number itself, so a pair
// lasts two frames. At t = 109 this gives (2 & 0xfe) / 2 = pair 1; t = 1 gives the last pair, 55.
constexpr u32 pair_of(s32 t) { return ((111 - static_cast<u32>(t)) & 0xfe) / 2; }
// A scale of 4096 is full size, hence the factor 32 for table bytes in 1/128: pair 0 gives 32 * 40
// = 1280.
constexpr u32 anim_scale(u32 pair) { return 32 * (40 + pair); }
// 16 means no burst. Pairs 1, 5, 9 and 13 give their own number and pair 17 starts again at frame
// 1.
constexpr u32 burst_of(u32 pair) { return pair % 4 == 1 ? pair % 16 : 16; }

// One image the renderer drew: m message, b burst, c count label or digit, p gained points, s
// score digit, i character image.
struct Drawn {
  // An address outside the known image ranges leaves '?' here.
  char kind;
  u32 frame, x;
  s32 y;
  u64 x_scale, y_scale, mode, s4;
};

// One frame of the driver: the countdown of the watched block afterwards, the images, the sounds.
struct Frame {
  // Read after the driver has run, so a block started at 160 shows 159 for its first frame.
  u32 c;
  std::vector<Drawn> drawn;
  std::vector<u64> sounds;

  // Keeps drawing order, which lets tests tell the two blocks' images apart by index. The result
  // may be empty, so check pop_up() or the size before taking [0].
  std::vector<Drawn> of(char kind) const {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn) {
      if (d.kind == kind) out.push_back(d);
    }
    return out;
  }
  // The kinds of the pop-up's images in drawing order.
  std::string pop_up() const {
    // Only score digits and character images are left out. An unrecognised '?' image stays in the
    // string and makes the comparison fail.
    std::string out;
    for (const Drawn& d : drawn) {
      if (d.kind != 's' && d.kind != 'i') out += d.kind;
    }
    return out;
  }
};

// Tests fill a block with block(), then call frame() or life(), which run the driver and turn the
// recorded renderer calls into Drawn values through classify(). Expected values come from the same
// helper functions that fill the tables here, so a changed formula moves both sides together.
class ScoreDisplay : public FightDisplays {
 protected:
  ScoreDisplay() {
    stub(func_88023420);
    stub(func_88001ffc);
    stub(func_88003e24);
    for (u32 m = 0; m < 12; ++m) {
      poke16(kMessages + 4 * m, static_cast<u16>(sound_of(m)));
      poke8(kMessages + 4 * m + 2, static_cast<u8>(message_frame(m)));
    }
    // 56 pairs cover the whole animation, since pair_of() reaches 55 at t = 1.
    for (u32 i = 0; i < 56; ++i) {
      poke8(kAnim + 2 * i, static_cast<u8>(40 + i));
      poke8(kAnim + 2 * i + 1, static_cast<u8>(burst_of(i)));
    }
    for (u32 i = 0; i < 8; ++i) poke8(kBounce + i, static_cast<u8>(kBounces[i]));
    write_words(kDivisors, {100000, 10000, 1000, 100, 10, 1, 0});
    // Chain A's third bank: character images at +0x300 + 0x10 n; fighters 2 and 7 show 5 and 9.
    write_words(kBankA1 + 0x1000 + 4, {0x1000});
    // The 24 images of 0x10 bytes match the range that classify() accepts; widen both together.
    for (u32 n = 0; n < 24; ++n) poke32(kBankA3 + 8 + 4 * n, 0x300 + 0x10 * n);
    // The byte table at 0x8800e15f is indexed by fighter number, so entries 2 and 7 must be the
    // ones filled below.
    poke8(kFighter1, 2);
    poke8(kFighter2, 7);
    poke8(0x8800e15f + 2, 5);
    poke8(0x8800e15f + 7, 9);
  }

  // A block as the score bonus writes it.
  void block(u32 at, u8 index, u32 points = 0, u8 flags = 0) {
    // The driver counts down before the tests look, so 160 gives 160 active frames with c from 159
    // to 0.
    poke8(at, 160);
    poke8(at + 1, index);
    // +4 is the speed and +8 the height of the fall, both read back as signed 16-bit values.
    poke16(at + 4, 1280);
    poke16(at + 8, 2048);
    // The points are split: the low 16 bits go here and bits 16 to 23 to +20. For 74565 (0x12345)
    // that is 0x2345 here and 1 there; anything above 24 bits is lost.
    poke16(at + 16, static_cast<u16>(points));
    poke8(at + 20, static_cast<u8>(points >> 16));
    poke8(at + 21, flags);
  }

  Drawn classify(const Render& d) const {
    const u32 v1 = static_cast<u32>(d.v1);
    // The image must lie on a 0x10 boundary within 24 images of the base, so an address in the
    // middle of an image is not accepted.
    auto in = [v1](u32 base) { return v1 >= base && v1 < base + 0x10 * 24 && (v1 - base) % 0x10 == 0; };
    const s32 y = static_cast<s32>(d.t8);
    char kind = '?';
    u32 base = 0;
    if (in(kBankB1 + 0x200)) {
      kind = 'b', base = kBankB1 + 0x200;
    } else if (in(kBankB1 - 0x8000 + 0x200)) {
      kind = 'm', base = kBankB1 - 0x8000 + 0x200;
    } else if (in(kBankA3 + 0x300)) {
      kind = 'i', base = kBankA3 + 0x300;
    } else if (in(kBankA1 + 0x100)) {
      // Count, score and gained points share one image bank, so only the height tells them apart.
      // Bouncing points move between 0x3500 and 0x4100 with the bounces used here, and so never
      // reach 0x4800 or 0x1400.
      kind = y == 0x4800 ? 'c' : y == 0x1400 ? 's' : 'p', base = kBankA1 + 0x100;
    }
    return {kind, (v1 - base) / 0x10, static_cast<u32>(d.s7), y, d.t1, d.t3, d.s6, d.s4};
  }

  // Runs the driver once with the given frame number. Only the renders are cleared; blocks, scores
  // and the sound log carry over, so successive calls form one continuous sequence.
  Frame frame(u32 watched, u32 number) {
    renders.clear();
    poke32(kFrames, number);
    // The call log grows over the whole test, so its length before the run marks where this
    // frame's sounds begin.
    const std::size_t sent = calls_of(func_88003e24).size();
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    const Result r = run(func_8800b63c, Mode::Trampoline);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kReturn);
    // The driver must give its stack frame back completely, whichever images it drew.
    EXPECT_EQ(reg32(R::sp), kStack);
    Frame f{peek8(watched), {}, {}};
    for (const Render& d : renders) f.drawn.push_back(classify(d));
    for (std::size_t i = sent; i < calls_of(func_88003e24).size(); ++i) {
      f.sounds.push_back(calls_of(func_88003e24)[i].reg(R::a0));
    }
    return f;
  }

  // The 160 frames of a block's life and one frame after it.
  std::vector<Frame> life(u32 watched) {
    // Frame numbers start at 0 with a fresh block, which makes the number equal to 159 - c. The
    // animation, pulse and bounce expectations depend on that.
    std::vector<Frame> frames;
    for (u32 i = 0; i < 161; ++i) frames.push_back(frame(watched, i));
    return frames;
  }
};

// ---- Pop-ups ------------------------------------------------------------------------------

TEST_F(ScoreDisplay, APopUpFollowsItsLifeFrameByFrame) {
  block(kBlock1, 5);
  // Set to a non-zero value so that the zero expected at the end proves the driver writes it.
  poke8(kRenderBytes, 0xff);
  const std::vector<Frame> frames = life(kBlock1);
  // These two follow the block's +8 and +4 independently, starting from the values block() writes.
  s32 height = 2048;
  s32 speed = 1280;
  for (u32 i = 0; i < 160; ++i) {
    const Frame& f = frames[i];
    const u32 c = 159 - i;
    ASSERT_EQ(f.c, c);
    const s32 t = static_cast<s32>(c) - 48;
    const u32 pair = t >= 1 ? pair_of(t) : 0;
    const bool burst = t >= 1 && burst_of(pair) < 16;
    // The height takes the old speed before the speed drops. After 28 steps the speed is 1280 - 28
    // * 56 = -288, which fails this check, and the height stays at 16720.
    if (t >= 1 && speed >= -256) {
      height += speed;
      speed -= 56;
    }
    // The letters are added in drawing order: message, count label and digit, burst, points.
    // Ranges overlap, so at c = 49 to 51 message, count and points all appear.
    std::string expected;
    if (t >= 1 && t < 84) expected += "m";
    if (t >= 1 && t < 65) expected += "cc";
    if (burst) expected += "b";
    // The block has zero points, yet one digit is still drawn: a 0 is shown, not left out.
    if (c <= 51) expected += "p";
    ASSERT_EQ(f.pop_up(), expected) << "c " << c;
    if (t >= 1 && t < 84) {
      const Drawn m = f.of('m')[0];
      // While a burst is shown it takes the animated scale and the message goes to full size;
      // otherwise the message itself is animated.
      const u64 scale = burst_of(pair) == 16 ? anim_scale(pair) : 4096;
      // Index 5 selects message 2, and the same index supplies the count digit 5 checked below.
      EXPECT_EQ(m.frame, message_frame(2)) << "c " << c;
      EXPECT_EQ(m.x, 0x5000u);
      EXPECT_EQ(m.y, 0x3a00);
      EXPECT_EQ(m.x_scale, scale) << "c " << c;
      EXPECT_EQ(m.y_scale, scale);
      EXPECT_EQ(m.mode, 0u);
    }
    if (t >= 1 && t < 65) {
      const std::vector<Drawn> count = f.of('c');
      EXPECT_EQ(count[0].frame, 10u);
      EXPECT_EQ(count[0].x, 0x5000u + 0xc00);
      EXPECT_EQ(count[1].frame, 5u);
      EXPECT_EQ(count[1].x, 0x5000u - 0x1000);
      EXPECT_EQ(count[1].x_scale, 4096u);
    }
    if (burst) {
      const Drawn b = f.of('b')[0];
      EXPECT_EQ(b.frame, burst_of(pair)) << "c " << c;
      EXPECT_EQ(b.x, 0x5000u);
      // The height already includes this frame's step. At frame 2 it is 2048 + 1280 + 1224 + 1168
      // = 5720, so the burst is at 3672.
      EXPECT_EQ(b.y, height - 2048) << "c " << c;
      EXPECT_EQ(b.x_scale, anim_scale(pair));
      EXPECT_EQ(b.y_scale, anim_scale(pair));
      EXPECT_EQ(b.mode, 96u);
      // Bursts also carry their block's address, sign-extended, in s4.
      EXPECT_EQ(b.s4, kit::sx32(kBlock1));
    }
  }
  // The fall stops once the speed is below -256; the block is idle after its last frame.
  EXPECT_EQ(static_cast<s16>(peek16(kBlock1 + 8)), 16720);
  EXPECT_EQ(static_cast<s16>(peek16(kBlock1 + 4)), -288);
  EXPECT_EQ(frames[160].c, 0u);
  EXPECT_EQ(frames[160].pop_up(), "");
  EXPECT_EQ(peek8(kRenderBytes), 0u);
}

TEST_F(ScoreDisplay, BonusIndicesChooseMessageSoundAndCount) {
  struct Case {
    const char* name;
    u8 index;
    u16 halt;
    u8 countdown;
    // This is the image frame, not the message number: message 9 appears as 11 and message 10 as
    // 12.
    int message;  // frame, -1 none
    // The command is the table's sound plus 4000, so message 9 gives 1090 + 4000 = 5090. The 5524
    // of indices 103 and 155 does not come from the table.
    std::vector<std::pair<u32, u64>> sounds;  // (c, command)
    // Two-digit counts start at x - 0x1400 and a single digit sits at x - 0x1000. Indices 103 and
    // 155 show 3 and 55, the index less 100.
    std::vector<std::pair<u32, u32>> count;  // (frame, x) at c = 100, label first
    u8 timer;  // sound_block_timer afterwards
  };
  const u32 x = 0x5000;
  const std::vector<std::pair<u32, u64>> pulses = {{152, sound_of(11) + 4000}, {144, sound_of(11) + 4000},
                                                   {136, sound_of(11) + 4000}, {128, sound_of(11) + 4000},
                                                   {120, sound_of(11) + 4000}, {112, sound_of(11) + 4000}};
  const Case cases[] = {
      {"index 2 only counts down", 2, 0, 0, -1, {}, {}, 0},
      {"index 12: message 9 of its own", 12, 0, 0, 11, {{136, sound_of(9) + 4000}},
       {{10, x + 0xc00}, {1, x - 0x1400}, {2, x - 0xd00}}, 130},
      {"index 56: message 9", 56, 0, 0, 11, {{136, sound_of(9) + 4000}},
       {{10, x + 0xc00}, {5, x - 0x1400}, {6, x - 0xd00}}, 130},
      {"index 56 while the fight halts: message 10", 56, 1, 0, 12, {{136, sound_of(10) + 4000}},
       {{10, x + 0xc00}, {5, x - 0x1400}, {6, x - 0xd00}}, 130},
      {"index 56 under the special countdown: silent", 56, 0, 3, 11, {},
       {{10, x + 0xc00}, {5, x - 0x1400}, {6, x - 0xd00}}, 0},
      {"index 99: message 11 every 8 frames, no count", 99, 0, 0, 13, pulses, {}, 130},
      {"index 103: frame 17, sound 5524 whatever the countdown", 103, 0, 3, 17, {{88, 5524}}, {{10, x + 0xc00},
       {3, x - 0x1000}}, 0},
      {"index 155: count 55", 155, 1, 0, 17, {{88, 5524}}, {{10, x + 0xc00}, {5, x - 0x1400}, {5, x - 0xd00}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke16(kHalt, c.halt);
    poke8(kCountdown, c.countdown);
    // Cleared for each case, so that a 130 left by an earlier one cannot hide a missing write.
    poke8(kSoundTimer, 0);
    block(kBlock1, c.index);
    std::vector<std::pair<u32, u64>> sounds;
    u32 messages = 0;
    for (const Frame& f : life(kBlock1)) {
      for (const u64 s : f.sounds) sounds.push_back({f.c, s});
      for (const Drawn& m : f.of('m')) {
        ++messages;
        EXPECT_EQ(static_cast<int>(m.frame), c.message) << "c " << f.c;
        // c from 49 to 131 is t from 1 to 83, which is where the total of 83 message frames below
        // comes from.
        EXPECT_TRUE(f.c >= 49 && f.c <= 131) << "c " << f.c;
      }
      // At c = 100, t is 52, inside the range 1 to 64 in which counts are drawn.
      if (f.c == 100) {
        std::vector<std::pair<u32, u32>> count;
        for (const Drawn& d : f.of('c')) count.push_back({d.frame, d.x});
        EXPECT_EQ(count, c.count);
      }
      if (c.message < 0) {
        EXPECT_EQ(f.pop_up(), "");
      }
    }
    EXPECT_EQ(messages, c.message < 0 ? 0u : 83u);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(peek8(kSoundTimer), c.timer);
    EXPECT_EQ(peek8(kBlock1), 0u);
  }
  poke16(kHalt, 0);
  poke8(kCountdown, 0);
}

TEST_F(ScoreDisplay, Index99PulsesAtSevenEighths) {
  block(kBlock1, 99);
  for (const Frame& f : life(kBlock1)) {
    for (const Drawn& m : f.of('m')) {
      const s32 t = static_cast<s32>(f.c) - 48;
      const u32 pair = pair_of(t);
      u64 scale = burst_of(pair) == 16 ? anim_scale(pair) : 4096;
      // The frame number is 159 - c: bit 2 clear pulses.
      if (((159 - f.c) & 4) == 0) scale -= scale >> 3;
      EXPECT_EQ(m.y_scale, scale) << "c " << f.c;
    }
  }
}

// Checks how the points are split into digits and placed: the first digit moves left as digits are
// added, by one pitch of 0x900 for every two, which keeps the number centred.
TEST_F(ScoreDisplay, GainedPointsAreClampedPlacedAndBounce) {
  struct Case {
    const char* name;
    u32 block, points;
    u8 flags;
    std::vector<u32> digits;
    u32 first_x;
  };
  const Case cases[] = {
      {"clamped to 999999", kBlock1, 1234567, 0, {9, 9, 9, 9, 9, 9}, 0x3b00},
      {"one digit", kBlock1, 7, 0, {7}, 0x5100},
      {"five digits, bits 16..23 from +20", kBlock1, 74565, 0, {7, 4, 5, 6, 5}, 0x3f00},
      {"four digits with zeros", kBlock1, 1000, 0, {1, 0, 0, 0}, 0x4400},
      {"second block", kBlock2, 50, 0, {5, 0}, 0x4d00 + 0xa000},
      {"three digits, flags without bounce", kBlock2, 999, 0x01, {9, 9, 9}, 0x4800 + 0xa000},
      {"bouncing", kBlock1, 1234, 0x10, {1, 2, 3, 4}, 0x4400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block(c.block, 20, c.points, c.flags);
    u32 shown = 0;
    for (const Frame& f : life(c.block)) {
      const std::vector<Drawn> p = f.of('p');
      if (p.empty()) continue;
      ++shown;
      ASSERT_EQ(p.size(), c.digits.size()) << "c " << f.c;
      const u32 number = 159 - f.c;
      for (u32 i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].frame, c.digits[i]);
        EXPECT_EQ(p[i].x, c.first_x + 0x900 * i);
        EXPECT_EQ(p[i].x_scale, 4096u);
        // Only the upper four flag bits make the points bounce; 0x01 leaves height and scale
        // fixed.
        if ((c.flags & 0xf0) == 0) {
          EXPECT_EQ(p[i].y, 0x3c00);
          EXPECT_EQ(p[i].y_scale, 4096u);
        } else {
          // The scale grows while c falls from 63 to 32 and shrinks afterwards: c = 63 gives a =
          // 1, c = 32 the peak 32 with scale 10240, and c = 0 ends at 2048, half size.
          const u32 a = f.c >= 32 ? 64 - f.c : f.c;
          // Each digit is one table entry ahead of its left neighbour, and the entry changes every
          // two frames. At c = 32 the number is 127: digit 0 uses entry 7 (+4) and digit 1 wraps
          // round to entry 0 (+3).
          EXPECT_EQ(p[i].y, 0x3c00 + 256 * kBounces[(((number & 0xff) + 2 * i) >> 1) & 7]) << "c " << f.c;
          EXPECT_EQ(p[i].y_scale, 256 * a + 2048) << "c " << f.c;
        }
      }
    }
    // Any non-zero flags, even without a bounce, start the points at c = 63 instead of 51, giving
    // 64 frames instead of 52.
    EXPECT_EQ(shown, c.flags != 0 ? 64u : 52u);
  }
}

TEST_F(ScoreDisplay, BothBlocksAtOnceKeepTheirOwnPlaces) {
  block(kBlock1, 5, 3);
  block(kBlock2, 7, 4);
  std::vector<Frame> frames;
  for (u32 i = 0; i < 121; ++i) frames.push_back(frame(kBlock2, i));
  // Frame 2 (t = 109): the bursts of animation pair 1, at 80.0 and 240.0.
  std::vector<u32> xs;
  for (const Drawn& d : frames[2].of('b')) xs.push_back(d.x);
  EXPECT_EQ(xs, (std::vector<u32>{0x5000, 0xf000}));
  // Frame 100 (t = 11): messages 2 and 4 with their counts 5 and 7.
  const Frame& f = frames[100];
  // At c = 59 the points have not started, and pair 50 has no burst. All images of the first block
  // come before those of the second.
  ASSERT_EQ(f.pop_up(), "mccmcc");
  EXPECT_EQ(f.of('m')[0].frame, message_frame(2));
  EXPECT_EQ(f.of('m')[1].frame, message_frame(4));
  EXPECT_EQ(f.of('m')[1].x, 0xf000u);
  EXPECT_EQ(f.of('c')[1].frame, 5u);
  EXPECT_EQ(f.of('c')[3].frame, 7u);
  EXPECT_EQ(f.of('c')[3].x, 0xf000u - 0x1000);
  // Frame 120 (c = 39): the points 3 and 4, the second block's 160.0 further right.
  const std::vector<Drawn> p = frames[120].of('p');
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].frame, 3u);
  EXPECT_EQ(p[0].x, 0x5100u);
  EXPECT_EQ(p[1].frame, 4u);
  EXPECT_EQ(p[1].x, 0x5100u + 0xa000);
}

TEST_F(ScoreDisplay, ComputerDrivenPlayersShowNoScoreNorPoints) {
  poke8(kDrive1, 1);
  block(kBlock1, 5, 42);
  block(kBlock2, 5, 9);
  // Written after block(), which sets 160. The run takes 51 to 50, one of the few values where
  // message, count and points are shown together.
  poke8(kBlock1, 51);  // c = 50: message, count and points
  poke8(kBlock2, 51);
  const Frame f = frame(kBlock1, 0);
  // Player one's message and count still appear; only the points and the score digits are held
  // back. The points follow the messages of both blocks.
  EXPECT_EQ(f.pop_up(), "mccmccp");
  EXPECT_EQ(f.of('p')[0].frame, 9u);
  EXPECT_EQ(f.of('s').size(), 6u);
  for (const Drawn& s : f.of('s')) EXPECT_GE(s.x, 0xf500u);
  poke8(kDrive1, 0);
}

// ---- Scores, character images and the frame's calls ---------------------------------------

TEST_F(ScoreDisplay, ScoresAreSixClampedDigitsThenTheCharacterImages) {
  struct Case {
    s32 score1, score2;
    std::vector<u32> digits1, digits2;
  };
  const Case cases[] = {
      {-5, 1234567, {0, 0, 0, 0, 0, 0}, {9, 9, 9, 9, 9, 9}},
      {120034, 999999, {1, 2, 0, 0, 3, 4}, {9, 9, 9, 9, 9, 9}},
      {7, 1000000, {0, 0, 0, 0, 0, 7}, {9, 9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    // The score is a signed word at +180 of each fighter: -5 prints as six zeros and values above
    // 999999 as six nines.
    poke32(kFighter1 + 180, static_cast<u32>(c.score1));
    poke32(kFighter2 + 180, static_cast<u32>(c.score2));
    const Frame f = frame(kBlock1, 0);
    std::string kinds;
    for (const Drawn& d : f.drawn) kinds += d.kind;
    // No block is active here, so this is the complete drawing order of an idle frame: both
    // scores, then both images.
    EXPECT_EQ(kinds, "ssssssssssssii");
    const std::vector<Drawn> s = f.of('s');
    for (u32 i = 0; i < 6; ++i) {
      // Score digits begin at frame 12 of the shared bank, unlike count and points digits, which
      // begin at 0. Leading zeros are drawn: 7 gives 12 five times, then 19.
      EXPECT_EQ(s[i].frame, 12 + c.digits1[i]) << c.score1;
      EXPECT_EQ(s[i].x, 0x2400 + 0x800 * i);
      EXPECT_EQ(s[6 + i].frame, 12 + c.digits2[i]) << c.score2;
      EXPECT_EQ(s[6 + i].x, 0xf500 + 0x800 * i);
      EXPECT_EQ(s[i].x_scale, 4096u);
      EXPECT_EQ(s[i].y_scale, 4096u);
      EXPECT_EQ(s[i].mode, 0u);
    }
    const std::vector<Drawn> images = f.of('i');
    EXPECT_EQ(images[0].frame, 5u);
    EXPECT_EQ(images[0].x, 0x7400u);
    EXPECT_EQ(images[0].y, 4608);
    EXPECT_EQ(images[1].frame, 9u);
    EXPECT_EQ(images[1].x, 0xd000u);
  }
  EXPECT_EQ(calls_of(func_88001ffc).back().reg(R::gp), 74u);
  EXPECT_EQ(calls_of(func_88023420).size(), calls_of(func_88001ffc).size());
  // ra and v1 come back from the driver's frame.
  set32(R::v1, 0x12345678);
  set32(R::sp, kStack);
  set32(R::ra, kReturn);
  run(func_8800b63c, Mode::Trampoline);
  EXPECT_EQ(reg32(R::v1), 0x12345678u);
  EXPECT_EQ(reg32(R::ra), kReturn);
}

TEST_F(ScoreDisplay, DisplayFlagStopsDrawingButNotCounting) {
  poke8(kDisplayFlag, 1);
  block(kBlock1, 56, 100);
  for (u32 i = 0; i < 160; ++i) {
    const Frame f = frame(kBlock1, i);
    EXPECT_TRUE(f.drawn.empty());
  }
  EXPECT_EQ(peek8(kBlock1), 0u);
  // Sounds belong to the countdown, not to drawing, so the message's one sound is still sent.
  ASSERT_EQ(calls_of(func_88003e24).size(), 1u);
  EXPECT_EQ(calls_of(func_88003e24)[0].reg(R::a0), sound_of(9) + 4000);
  EXPECT_EQ(peek16(kBlock1 + 8), 2048);  // the walker never ran
  EXPECT_TRUE(calls_of(func_88023420).empty());
  EXPECT_TRUE(calls_of(func_88001ffc).empty());
  poke8(kDisplayFlag, 0);
}

TEST_F(ScoreDisplay, AShellStepThatLeavesElsewhereEndsTheDriver) {
  // The stub changes ra, so the call comes back to another address than the driver's own next
  // step. frame() cannot be used here, because it expects a return to kReturn.
  stub(func_88023420, [](Context& c) { c.gpr[R::ra] = kit::sx32(0x8802ba30); });
  block(kBlock1, 5);
  set32(R::sp, kStack);
  set32(R::ra, kReturn);
  const Result r = run(func_8800b63c, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, 0x8802ba30u);
  EXPECT_TRUE(calls_of(func_88001ffc).empty());
  EXPECT_TRUE(renders.empty());
  // An untouched 160 shows that the shell step comes before the countdown.
  EXPECT_EQ(peek8(kBlock1), 160u);
}

TEST_F(ScoreDisplay, ValuesOutliveARendererThatChangesEveryRegister) {
  // block() resets everything the pop-ups change and the frame numbers restart at 0, so both runs
  // begin alike and differ only in the clobbering. The flags 0x20 bring in the bouncing points as
  // well.
  auto whole_life = [this] {
    block(kBlock1, 42, 1234, 0x20);
    block(kBlock2, 103, 98765);
    std::vector<Render> all;
    for (u32 i = 0; i < 161; ++i) {
      frame(kBlock1, i);
      all.insert(all.end(), renders.begin(), renders.end());
    }
    return all;
  };
  // s4 matters to the bursts alone (mode 96); elsewhere it is what the renderer left.
  auto without_s4 = [](std::vector<Render> all) {
    for (Render& d : all) {
      // The subtraction is unsigned, so an address below the burst images wraps to a large value
      // and also counts as outside.
      if (static_cast<u32>(d.v1) - (kBankB1 + 0x200) >= 0x10 * 24) d.s4 = 0;
    }
    return all;
  };
  const std::vector<Render> kept = without_s4(whole_life());
  clobber = true;
  const std::vector<Render> clobbered = without_s4(whole_life());
  // Must hold before the loop, which indexes both lists by the same i.
  ASSERT_EQ(clobbered.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_TRUE(clobbered[i] == kept[i]) << "render " << i << " image " << std::hex << clobbered[i].v1;
  }
}

TEST_F(ScoreDisplay, LoopsCheckAtTheirBackEdges) {
  block(kBlock1, 42, 1234);
  for (u32 i = 0; i < 59; ++i) frame(kBlock1, i);  // c = 100 next
  service_everywhere();
  set32(R::sp, kStack);
  set32(R::ra, kReturn);
  Result r = run(func_8800b63c, Mode::Trampoline);
  // Captures r by reference, so after r is assigned again below it counts the second run.
  auto count = [&r](u32 pc) { return std::count(r.service_pcs.begin(), r.service_pcs.end(), pc); };
  EXPECT_EQ(count(0x8800b7c0), 1);
  EXPECT_EQ(count(0x8800b8dc), 1);
  EXPECT_EQ(count(0x8800b8b8), 12);
  EXPECT_EQ(count(0x8800bbf8), 3);  // units 32, 22, 12 reduced
  // The points' digit loop cannot run yet at c = 100.
  EXPECT_EQ(count(0x8800be28), 0);
  // The next run leaves c = 19, where points are drawn but message and count are over. Four digits
  // take the back edge three times.
  poke8(kBlock1, 20);
  set32(R::sp, kStack);
  set32(R::ra, kReturn);
  r = run(func_8800b63c, Mode::Trampoline);
  EXPECT_EQ(count(0x8800be28), 3);  // four digits of points
}

}  // namespace
