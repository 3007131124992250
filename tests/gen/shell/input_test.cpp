// The shell's reading of the controls, driven by a board that answers queued input words: the
// poll's press flags, stick-button codes, stored words and board reads, the release pairs over a
// sequence of polls, the release detector and the lowest-button finder alone, the selection's
// skip check, and the set-up of the two per-player blocks.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/board.h"
#include "gen/vars/shell.h"

namespace shell_input_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kP1 = kPlayerShellBlocks;
constexpr u32 kP2 = kPlayer2ShellBlock;
constexpr u32 kIn1 = board_map::kRegInput0Video;
constexpr u32 kIn2 = board_map::kRegInput1SoundReset;

// Active-low input words: nothing held, and one held control.
constexpr u32 kIdle = 0xffff;
// Controls are active-low, so a held one clears its bit: held(kDown) is 0xffff & ~0x80 = 0xff7f.
// Several controls are combined with | before the call, since one result cannot be ORed with
// another without losing the cleared bits.
constexpr u32 held(u32 bits) { return kIdle & ~bits; }
constexpr u32 kButton1 = 0x01, kButton3 = 0x04, kButton6 = 0x20, kUp = 0x40, kDown = 0x80, kLeft = 0x100,
              kRight = 0x200, kStart = 0x400, kCoin = 0x800;

// Fixture that runs guest routines against a scripted board. Tests queue the two input words, run
// one routine, then look at guest memory, registers and the recorded accesses.
class ShellInput : public GuestTest {
 protected:
  void SetUp() override {
    // Fixed stack and return addresses, so that a test can compare them after the call and notice
    // a routine that fails to restore them.
    set32(R::sp, kStack);
    set32(R::ra, 0x8802b200);
  }
  // Both input words as the board presents them for every read of one call.
  void answer(u32 word1, u32 word2, int reads = 4) {
    // Replies left over from an earlier call would otherwise be mixed with the new words.
    board.replies.clear();
    for (int i = 0; i < reads; ++i) {
      board.reply(kRegInput0Video, word1);
      board.reply(kRegInput1SoundReset, word2);
    }
  }
  // One poll with both words steady throughout. The default of four replies per register matches
  // the eight reads the poll makes, four of each register.
  Result poll(u32 word1, u32 word2) {
    answer(word1, word2);
    return run(func_88024c48);
  }
  // Collects the addresses in access order and at the same time checks that each access is a
  // 4-byte read, so a stray write or a narrower read fails here.
  std::vector<u32> read_addresses(const Result& r) {
    std::vector<u32> addresses;
    for (const Access& a : r.accesses) {
      EXPECT_EQ(a.kind, 'r');
      EXPECT_EQ(a.size, 4);
      addresses.push_back(a.address);
    }
    return addresses;
  }
};

// A press is a bit going from 1 in the previous word to 0 in the current one. Each case supplies
// both words, so no earlier poll is needed to set up the edge.
TEST_F(ShellInput, PollTurnsEdgesIntoPressFlagsAndStickButtonCodes) {
  struct Case {
    const char* name;
    u32 before1, before2, now1, now2;
    u8 lockout;
    u16 button1, start1, button2, start2;
    u8 code1, code2;
  };
  // The stick-button code follows what is held now, not edges: button 3 held since the last poll
  // raises no press flag but still gives code 3 with up. The code is the number of the lowest held
  // button, plus 6 for down, so down with button 3 gives 9 and down with 6 and 1 gives 7. Down
  // alone gives 6, the same as up with button 6. Start raises the button flag as well as its own;
  // coin and stick raise neither. Any non-zero lockout, 0x80 included, blanks the press flags but
  // leaves the code.
  const Case cases[] = {
      {"attack button", kIdle, kIdle, held(kButton1), kIdle, 0, 1, 0, 0, 0, 0, 0},
      {"start", kIdle, kIdle, held(kStart), kIdle, 0, 1, 1, 0, 0, 0, 0},
      {"coin and stick", kIdle, kIdle, held(kCoin | kLeft | kRight), held(kUp), 0, 0, 0, 0, 0, 0, 0},
      {"held since the last poll", held(kButton1), held(kStart), held(kButton1), held(kStart), 0, 0, 0, 0, 0, 0, 0},
      {"pressed and let go between polls", kIdle, kIdle, kIdle, kIdle, 0, 0, 0, 0, 0, 0, 0},
      {"player 2 only", kIdle, kIdle, kIdle, held(kStart | kButton6), 0, 0, 0, 1, 1, 0, 0},
      {"up with button 3", held(kButton3), kIdle, held(kUp | kButton3), kIdle, 0, 0, 0, 0, 0, 3, 0},
      {"down with button 3", kIdle, kIdle, held(kDown | kButton3), kIdle, 0, 1, 0, 0, 0, 9, 0},
      {"down alone, up with button 6", kIdle, kIdle, held(kDown), held(kUp | kButton6), 0, 0, 0, 1, 0, 6, 6},
      {"up and down count as down", kIdle, kIdle, held(kUp | kDown | kButton1), held(kUp | kDown), 0, 1, 0, 0, 0, 7, 6},
      {"down with button 6 and 1", kIdle, kIdle, kIdle, held(kDown | kButton6 | kButton1), 0, 0, 0, 1, 0, 0, 7},
      {"button without the stick", kIdle, kIdle, held(kButton3), held(kLeft | kButton6), 0, 1, 0, 1, 0, 0, 0},
      {"lockout", kIdle, kIdle, held(kStart | kDown | kButton3), held(kStart), 1, 0, 0, 0, 0, 9, 0},
      {"negative lockout", kIdle, kIdle, held(kStart), held(kButton1), 0x80, 0, 0, 0, 0, 0, 0},
      {"upper half of the word ignored", 0xffffffffu, 0x0000ffffu, 0xfffff000u | held(kStart), 0xffff0000u | kIdle,
       0, 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kInputPreviousWord1, c.before1);
    poke32(kInputPreviousWord2, c.before2);
    poke8(kInputLockoutTimer, c.lockout);
    for (const u32 block : {kP1, kP2}) {
      // Values the poll would not produce, so a flag or code expected to be 0 must really have
      // been written and not merely left alone.
      poke16(block + kButtonPressed, 0x5555);
      poke16(block + kStartPressed, 0x5555);
      poke8(block + kStickButtonCode, 0x55);
      // The bytes on both sides of the code are marked to catch a store wider than one byte.
      poke8(block + kStickButtonCode - 1, 0xaa);
      poke8(block + kStickButtonCode + 1, 0xaa);
    }
    const Result r = poll(c.now1, c.now2);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek16(kP1 + kButtonPressed), c.button1);
    EXPECT_EQ(peek16(kP1 + kStartPressed), c.start1);
    EXPECT_EQ(peek16(kP2 + kButtonPressed), c.button2);
    EXPECT_EQ(peek16(kP2 + kStartPressed), c.start2);
    EXPECT_EQ(peek8(kP1 + kStickButtonCode), c.code1);
    EXPECT_EQ(peek8(kP2 + kStickButtonCode), c.code2);
    for (const u32 block : {kP1, kP2}) {
      EXPECT_EQ(peek8(block + kStickButtonCode - 1), 0xaa);
      EXPECT_EQ(peek8(block + kStickButtonCode + 1), 0xaa);
    }
    // The whole word is kept for the next poll's edge test, upper half included, even when the
    // lockout suppressed the flags.
    EXPECT_EQ(peek32(kInputPreviousWord1), c.now1);
    EXPECT_EQ(peek32(kInputPreviousWord2), c.now2);
    // The poll makes nested calls, which overwrite ra, so it has to save and restore it along with
    // the stack pointer.
    EXPECT_EQ(r.returned_to, 0x8802b200u);
    EXPECT_EQ(reg32(R::ra), 0x8802b200u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(ShellInput, PollReadsTheBoardEightTimesInItsOrder) {
  const Result r = poll(kIdle, kIdle);
  ASSERT_FALSE(r.fault);
  // The sequence is pinned exactly, not just the count: merging reads or swapping the two
  // registers would change what the board sees.
  EXPECT_EQ(read_addresses(r), (std::vector<u32>{kIn2, kIn1, kIn1, kIn2, kIn1, kIn2, kIn1, kIn2}));
}

// The pairs carry state from one poll to the next, so the steps only hold when run in this order.
TEST_F(ShellInput, PollReportsEachStickReleaseOnceEvenUnderTheLockout) {
  // Player 1 holds down for two polls and lets go; player 2 holds up from the second poll to the
  // fourth. Pairs: {released, held} for P1 down, P2 down, P1 up, P2 up.
  struct Step {
    u32 word1, word2;
    std::vector<u8> pairs;
  };
  // Player 1's down pair goes {0,1}, {0,1}, {1,0}, {0,0}: armed while held, released for a single
  // poll, then quiet. Player 2's up pair, the last two bytes, does the same later, and the button
  // pressed in the third step does not disturb it.
  const Step steps[] = {
      {held(kDown), kIdle, {0, 1, 0, 0, 0, 0, 0, 0}},
      {held(kDown), held(kUp), {0, 1, 0, 0, 0, 0, 0, 1}},
      {kIdle, held(kUp | kButton1), {1, 0, 0, 0, 0, 0, 0, 1}},
      {kIdle, held(kUp), {0, 0, 0, 0, 0, 0, 0, 1}},
      {kIdle, kIdle, {0, 0, 0, 0, 0, 0, 1, 0}},
      {kIdle, kIdle, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // A running lockout must not hide a release, unlike the press flags.
  poke8(kInputLockoutTimer, 3);
  // All pairs start unarmed; a leftover armed byte would report a release on the first poll.
  for (u32 i = 0; i < 8; ++i) poke8(kStickReleasePairs + i, 0);
  int n = 0;
  for (const Step& step : steps) {
    const Result r = poll(step.word1, step.word2);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(read_bytes(kStickReleasePairs, 8), step.pairs) << "poll " << n++;
  }
}

TEST_F(ShellInput, PollCallsTheDetectorsAndTheFinderWithTheirRegisters) {
  // With the detector and finder replaced by recorders, this checks only the register interface
  // between them and the poll.
  stub(func_88024dec);
  stub(func_88024e24, [](Context& c) { c.gpr[R::t1] = 2; });
  const Result r = poll(held(kDown | kButton3), held(kStart));
  ASSERT_FALSE(r.fault);
  const auto& detectors = calls_of(func_88024dec);
  ASSERT_EQ(detectors.size(), 4u);
  // The detectors run for down on both players first, then for up, taking the raw active-low
  // words.
  const u32 words[4] = {held(kDown | kButton3), held(kStart), held(kDown | kButton3), held(kStart)};
  const u32 masks[4] = {0x80, 0x80, 0x40, 0x40};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(detectors[i].reg(R::v1), words[i]) << i;
    EXPECT_EQ(detectors[i].reg(R::t0), masks[i]) << i;
    // Each pair takes two bytes, so call i gets the base plus 2 * i, as a sign-extended 32-bit
    // address.
    EXPECT_EQ(detectors[i].reg(R::a3), kit::sx32(kStickReleasePairs + 2 * i)) << i;
  }
  // Only player 1 holds the stick: one finder call with the active-high bits, t1 cleared first.
  const auto& finder = calls_of(func_88024e24);
  ASSERT_EQ(finder.size(), 1u);
  // Only the low 16 bits are compared; what the inversion leaves above them is not part of the
  // check.
  EXPECT_EQ(finder[0].reg(R::a2) & 0xffff, u64{kDown | kButton3});
  // The finder leaves t1 untouched when no button is held, so without this clearing, stick-only
  // input would add a stale value to the code.
  EXPECT_EQ(finder[0].reg(R::t1), 0u);
  EXPECT_EQ(peek8(kP1 + kStickButtonCode), 8);  // the finder's 2, plus 6 for down
  EXPECT_EQ(reg32(R::ra), 0x8802b200u);
}

TEST_F(ShellInput, ReleaseDetectorRaisesTheFlagOnTheFirstSetBitAfterAClearOne) {
  constexpr u32 kPair = 0x8808f43e;
  struct Step {
    u32 word;
    u8 released, armed;
  };
  // Runs the detector once on the down bit. The pair is not reset here, so successive calls build
  // on each other, and v1 must come back holding just the masked bit.
  const auto detect = [this](u32 word) {
    set32(R::v1, word);
    set32(R::t0, 0x80);
    set32(R::a3, kPair);
    const Result r = run(func_88024dec);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(reg32(R::v1), word & 0x80);
    EXPECT_EQ(r.returned_to, 0x8802b200u);
  };
  // {0,0}, a clear bit: {0,1}; a set bit: {1,0}; again: {0,0}.
  poke8(kPair, 0);
  poke8(kPair + 1, 0);
  // Only bit 0x80 counts: 0xff7f and 0x0000 both arm the pair, and 0x0080 releases it just as
  // 0xffff does.
  const Step steps[] = {{0xff7f, 0, 1}, {0xffff, 1, 0}, {0xffff, 0, 0}, {0x0000, 0, 1}, {0x0000, 0, 1}, {0x0080, 1, 0}};
  for (const Step& step : steps) {
    // A marker that shows whether the routine wrote a1 on this path.
    set32(R::a1, 0x77);
    detect(step.word);
    EXPECT_EQ(peek8(kPair), step.released) << std::hex << step.word;
    EXPECT_EQ(peek8(kPair + 1), step.armed) << std::hex << step.word;
    // a1 = 1 and a2 = 0 where the bit is clear; a2 is the old armed byte otherwise.
    EXPECT_EQ(reg(R::a1), (step.word & 0x80) == 0 ? 1u : 0x77u);
  }
  // A bit set from the start never raises the flag.
  poke8(kPair, 0);
  poke8(kPair + 1, 0);
  for (int i = 0; i < 3; ++i) {
    detect(0xffff);
    EXPECT_EQ(peek8(kPair), 0);
    EXPECT_EQ(peek8(kPair + 1), 0);
    EXPECT_EQ(reg(R::a2), 0u);
  }
  // The armed byte is read signed: 0xff is not 1.
  poke8(kPair + 1, 0xff);
  // Sign extension turns 0xff into -1, which fails the comparison with 1, so no release is raised
  // and a2 is left with all 64 bits set.
  detect(0xffff);
  EXPECT_EQ(peek8(kPair), 0);
  EXPECT_EQ(reg(R::a2), ~u64{0});
}

// The finder looks at bits 0 to 5 only and must leave a2 unchanged.
TEST_F(ShellInput, LowestButtonFinderNumbersTheFirstSetBit) {
  struct Case {
    u64 a2;
    u32 t1, a3;
    u64 t0;
  };
  // For 0x24, bits 2 and 5 are set; the lower wins, giving number 3 in t1 and a3 and its mask 4 in
  // t0. For 0x40 none of the six bits is set: t1 keeps its preset 0x99, a3 ends at 6 and t0 at 0.
  // Set bits above the sixth, as in the sign-extended values, make no difference.
  const Case cases[] = {{0x24, 3, 3, 4}, {0x40, 0x99, 6, 0}, {0x01, 1, 1, 1}, {0x20, 6, 6, 0x20},
                        {0x3f, 1, 1, 1}, {0xffffffffffffffc0, 0x99, 6, 0}, {0xffffffffffff7ff8, 4, 4, 8}};
  for (const Case& c : cases) {
    set(R::a2, c.a2);
    set32(R::t1, 0x99);
    const Result r = run(func_88024e24);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg(R::t1), c.t1) << std::hex << c.a2;
    EXPECT_EQ(reg(R::a3), c.a3) << std::hex << c.a2;
    EXPECT_EQ(reg(R::t0), c.t0) << std::hex << c.a2;
    EXPECT_EQ(reg(R::a2), c.a2);
    EXPECT_EQ(r.returned_to, 0x8802b200u);
  }
}

TEST_F(ShellInput, SkipCheckNeedsCentredSticksBothChoicesAndACountingPress) {
  struct Case {
    const char* name;
    u32 word1, word2;
    s16 fixed1, fixed2;
    u8 column;
    s16 joined1, joined2;
    u16 pressed1, pressed2;
    bool skip;
  };
  // Any stick direction from either player blocks the skip, while held buttons do not. Both
  // choices must be non-zero; 2 serves as well as 1. With the column byte at 0, a press from
  // either player counts whether joined or not. With it non-zero, the press must come from a
  // player whose joined field is exactly 1, so 2 does not qualify.
  const Case cases[] = {
      {"player 1 presses", kIdle, kIdle, 1, 1, 0, 0, 0, 1, 0, true},
      {"player 2 presses, buttons held", held(kButton1), held(kStart), 2, 1, 0, 0, 0, 0, 1, true},
      {"player 1 pushes left", held(kLeft), kIdle, 1, 1, 0, 0, 0, 1, 1, false},
      {"player 2 pushes up", kIdle, held(kUp), 1, 1, 0, 0, 0, 1, 1, false},
      {"player 2 pushes right", kIdle, held(kRight), 1, 1, 0, 1, 1, 1, 1, false},
      {"player 1 pushes down", held(kDown), kIdle, 1, 1, 0, 1, 1, 1, 1, false},
      {"player 1 still choosing", kIdle, kIdle, 0, 1, 0, 0, 0, 1, 1, false},
      {"player 2 still choosing", kIdle, kIdle, 1, 0, 0, 0, 0, 1, 1, false},
      {"no press", kIdle, kIdle, 1, 1, 0, 1, 1, 0, 0, false},
      {"column shown, nobody joined", kIdle, kIdle, 1, 1, 1, 0, 0, 1, 1, false},
      {"column shown, player 2 joined", kIdle, kIdle, 1, 1, 1, 0, 1, 0, 1, true},
      {"column shown, the joined one does not press", kIdle, kIdle, 1, 1, 0xff, 1, 0, 0, 1, false},
      {"column shown, joined as 2", kIdle, kIdle, 1, 1, 1, 2, 2, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke16(kP1 + kChoiceFixed, static_cast<u16>(c.fixed1));
    poke16(kP2 + kChoiceFixed, static_cast<u16>(c.fixed2));
    poke8(kColumnShown, c.column);
    poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.joined2));
    poke16(kP1 + kButtonPressed, c.pressed1);
    poke16(kP2 + kButtonPressed, c.pressed2);
    // Starting at 7 shows that the skip flag is written on both outcomes: 1 for a skip, 0
    // otherwise. The other fields below must keep their seeded values when there is no skip.
    poke8(kSelectionSkip, 7);
    poke8(kSelectionDrawOff, 0);
    poke32(kPromptPhase, 3);
    poke16(kColumnSlide, 0x4444);
    poke16(kJoinMessageTimers, 120);
    poke16(kJoinMessageTimers + 2, 90);
    poke32(kCentreAnimFrame, 5);
    poke16(kCentreAnimDelay, 10);
    // Two replies per register are queued here, not the poll's four.
    answer(c.word1, c.word2, 2);
    const Result r = run(func_88024ea0);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, 0x8802b200u);
    EXPECT_EQ(peek8(kSelectionSkip), c.skip ? 1 : 0);
    EXPECT_EQ(peek8(kSelectionDrawOff), c.skip ? 1 : 0);
    // A skip moves the prompt phase and the centre animation straight to fixed values and clears
    // the slide and both message timers; these stores go together.
    EXPECT_EQ(peek32(kPromptPhase), c.skip ? 20u : 3u);
    EXPECT_EQ(peek16(kColumnSlide), c.skip ? 0 : 0x4444);
    EXPECT_EQ(peek16(kJoinMessageTimers), c.skip ? 0 : 120);
    EXPECT_EQ(peek16(kJoinMessageTimers + 2), c.skip ? 0 : 90);
    EXPECT_EQ(peek32(kCentreAnimFrame), c.skip ? 41u : 5u);
    EXPECT_EQ(peek16(kCentreAnimDelay), c.skip ? 0xffff : 10);
  }
}

TEST_F(ShellInput, BlockSetUpStoresTheConstantFieldsAndKeepsTheOthers) {
  // Each byte gets a value based on its offset, wrapping past 0xff, so a byte the set-up leaves
  // alone can be told from one it stores.
  for (u32 i = 0; i < 2 * kPlayerShellBlockSize; ++i) poke8(kP1 + i, static_cast<u8>(0xa0 + i));
  const std::vector<u8> before = read_bytes(kP1, 2 * kPlayerShellBlockSize);
  shell_test::fill_registers(ctx, 0x05050505);
  // Snapshot taken before the call, for the closing check that no register except v1 and at has
  // changed.
  const shell_test::Registers registers(ctx);
  const Result r = run(func_8802ce00);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, reg32(R::ra));

  // One field of the block with its expected value for each player. Where p1_stored is false, the
  // routine writes only player 2's copy and player 1's p1 value is not used.
  struct Field {
    u32 offset;
    int size;
    u32 p1;
    u32 p2;
    bool p1_stored;
  };
  // The 16-bit values are two's complement: 0xffd2 is -46, 0xfffe is -2 and 0xfec2 is -318. The
  // fields at 0x20 hold the address of the other player's block.
  const Field fields[] = {
      {0x1c, 4, kRegInput0Video, kRegInput1SoundReset, true}, {0x20, 4, kP2, kP1, true},
      {0x24, 4, 0x88100000, 0x88200000, true}, {0x28, 4, 0, 320, false},
      {0x2c, 4, 0x8803bfec, 0x8803c020, true}, {0x3e, 2, 0xffd2, 240, true},
      {0x44, 2, 0xffd2, 240, true},            {0x4a, 2, 0xffd2, 240, true},
      {0x48, 2, 0, 1, false},                  {0x4c, 2, 2, 0xfffe, true},
      {0x4e, 2, 318, 0xfec2, true},            {0x50, 2, 80, 240, true},
      {0x52, 2, 0, 1, false},                  {0x5b, 1, 0xff, 0xff, true},
  };
  std::vector<u8> expected = before;
  for (const Field& f : fields) {
    for (u32 player = 0; player < 2; ++player) {
      // Player 1's bytes keep the fill pattern here, so an added store of 0 would fail the
      // comparison.
      if (player == 0 && !f.p1_stored) continue;
      const u32 value = player == 0 ? f.p1 : f.p2;
      for (int b = 0; b < f.size; ++b) {
        // Values are laid out little-endian: 0xffd2 at 0x3e gives 0xd2 at 0x3e and 0xff at 0x3f.
        expected[player * kPlayerShellBlockSize + f.offset + b] = static_cast<u8>(value >> (8 * b));
      }
    }
  }
  const std::vector<u8> after = read_bytes(kP1, 2 * kPlayerShellBlockSize);
  // Both blocks are compared byte by byte, so a store outside the listed fields fails as well as a
  // wrong or missing one.
  for (u32 i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i], expected[i]) << "player " << i / kPlayerShellBlockSize + 1 << " +0x" << std::hex
                                     << i % kPlayerShellBlockSize;
  }
  EXPECT_TRUE(registers.kept_except(ctx, {R::v1, R::at}));
}

}  // namespace
