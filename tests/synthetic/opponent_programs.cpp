#include "tests/synthetic/opponent_programs.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gen/vars/opponent.h"
#include "runtime/memory.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

constexpr u32 kCharacterIds = 11;  // the per-character tables' entries, ids 0 to 10

// The decision machine's jump tables, as the game's program holds them: start and continue
// handler of opcodes 1 to 39.
constexpr std::array<std::pair<u32, u32>, 39> kOpcodeHandlers = {{
    {0x8800f7c0, 0x8800fff8}, {0x8800fb14, 0x8800fff8}, {0x8800fb1c, 0x8800fff8}, {0x8800f7c0, 0x8801028c},
    {0x8800f7a0, 0x88010360}, {0x8800f3c4, 0x8800f92c}, {0x8800faf0, 0x8800faf0}, {0x8800f7b0, 0x8800ffc8},
    {0x8800f7b0, 0x8800fe0c}, {0x8800f7b0, 0x8800ff98}, {0x8800f7b8, 0x88010270}, {0x8800f3c4, 0x8800f948},
    {0x8800ff7c, 0x8800f3ec}, {0x8800fb50, 0x8800f3ec}, {0x8800f7b8, 0x88010394}, {0x8800fae0, 0x8800f3ec},
    {0x8800fb88, 0x8800f3ec}, {0x8800fb9c, 0x8800f3ec}, {0x8800fbcc, 0x8800f3ec}, {0x8800fbe4, 0x8800f3ec},
    {0x8800fc58, 0x8800f3ec}, {0x8800fccc, 0x8800f3ec}, {0x8800fd14, 0x8800f3ec}, {0x8800fcdc, 0x8800f3ec},
    {0x8800fd28, 0x8800f3ec}, {0x8800f778, 0x88010270}, {0x8800fd70, 0x8800f3ec}, {0x8800fd90, 0x8800f3ec},
    {0x8800fdd0, 0x8800f3ec}, {0x8800fde0, 0x8800f3ec}, {0x8800fbf0, 0x8800f3ec}, {0x8800fbc0, 0x8800f3ec},
    {0x8800fbd8, 0x8800f3ec}, {0x8800fc38, 0x8800f3ec}, {0x8800f780, 0x8801033c}, {0x8800f7a0, 0x88010328},
    {0x8800f770, 0x880103e8}, {0x8800f770, 0x880103b8}, {0x8800f7c0, 0x8801047c},
}};

// Opcodes of the set's programs.
enum Op : u8 {
  kHoldReact = 1,
  kIfOwnField = 3,
  kHoldWatchOther = 4,
  kWaitReady = 5,
  kSetReaction = 7,
  kHoldUntilNear = 8,
  kHoldUntilObjectNear = 9,
  kHoldUntilOtherLow = 10,
  kHoldTagged = 11,
  kReact = 13,
  kFace = 16,
  kGoto = 23,
  kWaitWhilePending = 25,
  kHoldRandomTime = 26,
  kWaitWhileMove = 35,
  kWaitLanded = 36,
  kHoldAirWatch = 37,
  kHoldAirWatchShort = 38,
  kHoldCloseIn = 39,
};
// The tests of one operand (or a field's offset, mask and value) before a target word, in the
// order the survey program takes them: other's and own field, within, beyond, chance, the
// recent and other flags, level, goto, the other's bit 4, the object kind, the second and the
// nearest object, goto skipping a byte, and the level-gated flag tests.
constexpr std::array<u8, 20> kSurveyTests = {2, 3, 14, 17, 18, 19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 33, 34, 22};
// The fighter record's byte that makes the airborne watches guard (hold back) instead.
constexpr u8 kGuardByte = 95;
// The pending reactions that the stun starter queues: the survey waits while one is about to start.
constexpr u8 kStunReactions[2] = {39, 40};

// A decision program at a 4-aligned address: instructions of an even number of bytes, and jumps
// whose target word follows at the next whole word.
class Program {
 public:
  explicit Program(u32 base) : base_(base) {}
  u32 here() const { return base_ + static_cast<u32>(bytes_.size()); }
  void op(std::initializer_list<u8> bytes) {
    if (bytes.size() % 2 != 0) throw std::logic_error("a decision instruction of an odd length");
    bytes_.insert(bytes_.end(), bytes);
  }
  // An instruction that can jump; returns the index of its target word, for `target`.
  std::size_t jump(std::initializer_list<u8> bytes, u32 to = 0) {
    op(bytes);
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    write_le<u32>(bytes_.data() + at, to);
    return at;
  }
  void target(std::size_t word, u32 to) { write_le<u32>(bytes_.data() + word, to); }
  // A test whose both outcomes go on at the next instruction.
  void test(std::initializer_list<u8> bytes) {
    const std::size_t word = jump(bytes);
    target(word, here());
  }
  const std::vector<u8>& bytes() const { return bytes_; }

 private:
  u32 base_;
  std::vector<u8> bytes_;
};

// A hold of one frame that sends nothing (no direction, no button).
void quiet_hold(Program& p, u8 opcode, u8 frames = 1) { p.op({opcode, 0, frames, 0}); }

// The survey program: the facing update, every test of kSurveyTests, the wait on a pending stun
// reaction, the waits and the holds (the airborne watches only while the fighter
// has no attack to guard against: they would hold it back), then the reaction of code 40.
Program survey_program(u32 base) {
  Program p(base);
  p.op({kFace, 0, kFace, 0});
  for (const u8 op : kSurveyTests) {
    if (op == 2 || op == 3) {
      p.test({op, 0x10, 0xff, 0});
    } else {
      p.test({op, 10});
    }
  }
  p.op({kWaitWhilePending, kStunReactions[0], kStunReactions[1], 0xff});
  p.op({kWaitReady, 1, kWaitLanded, 1});
  p.op({kWaitWhileMove, 1, 1, 2});
  p.op({kHoldRandomTime, 0, 3, 0});
  quiet_hold(p, kHoldUntilObjectNear);
  quiet_hold(p, kHoldUntilOtherLow);
  p.op({kSetReaction, 0, 0, 0});  // no reaction code: hold_react holds as a plain hold
  quiet_hold(p, kHoldReact, 2);
  quiet_hold(p, kHoldWatchOther, 2);
  quiet_hold(p, kHoldCloseIn);
  const std::size_t unguarded = p.jump({kIfOwnField, kGuardByte, 0xff, 0});
  const std::size_t past = p.jump({kGoto, 0});
  p.target(unguarded, p.here());
  quiet_hold(p, kHoldAirWatch);
  quiet_hold(p, kHoldAirWatchShort);
  p.target(past, p.here());
  p.op({kReact, kSurveyReaction});
  return p;
}

}  // namespace

void write_opponent_programs(ProgramImage& image) {
  for (u32 op = 1; op <= kOpcodeHandlers.size(); ++op) {
    image.put32(kOpcodeStartTable + 4 * op, kOpcodeHandlers[op - 1].first);
    // The start table's entry 39 is the continue table's entry 0.
    image.put32(kOpcodeContinueTable + 4 * op, kOpcodeHandlers[op - 1].second);
  }
  for (u32 i = 0; i < 24; ++i) image.put8(kButtonChoiceTable + i, static_cast<u8>(1u << (i % 6)));
  const u32 survey_size = static_cast<u32>(survey_program(0).bytes().size());
  const u32 survey_at = image.place(std::vector<u8>(survey_size, 0), 4);
  image.put_bytes(survey_at, survey_program(survey_at).bytes());
  // Code 40's fixed program: the idle stand, then the program's end.
  image.put_bytes(kFixedReactionProgram, std::array<u8, 6>{kHoldTagged, 0, kIdleFrames, 0, 0, 0});
  const u32 approach_at = image.place(std::array<u8, 6>{kHoldUntilNear, 1, kApproachFrames, kApproachRange, 0, 0}, 4);
  const auto list_of = [&image](u32 program) {
    std::array<u8, 8> list = {1, 0, 0, 0, 0, 0, 0, 0};
    write_le<u32>(list.data() + 4, program);
    return image.place(list, 4);
  };
  const u32 survey_list = list_of(survey_at);
  const u32 approach_list = list_of(approach_at);
  std::vector<u8> codes(4 * 51);
  for (u32 code = 0; code <= 50; ++code) write_le<u32>(codes.data() + 4 * code, code == 19 ? approach_list : survey_list);
  const u32 lists = image.place(codes, 4);
  for (u32 id = 0; id < kCharacterIds; ++id) {
    image.put32(kReactionListTable + 4 * id, lists);
    image.put8(kCharacterReach + id, 40);
    image.put8(kCloseInChance + id, 255);
    image.put8(kCloseCodeChance + id, 0);
  }
}

}  // namespace vt::synthetic
