// The script sound commands: which ids go to which sound routine, with which player offset, the
// hold-off and the block timer, and the registers they keep across the sound routines (which are
// recorders here that clobber what the real ones may); the block-start pair once more through the
// kernel's own sound routine, whose drop rule the pair relies on.
#include <vector>

#include "board/registers.h"
#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace script_sounds_test {

using namespace vt::script_test;

constexpr u32 kAt = kScript + 0x100;
constexpr u32 kSoundData = vt::board_map::kRegSoundData;  // the sound board's data register

class ScriptSounds : public Script {
 protected:
  ScriptSounds() {
    poke8(kRecord + kRecState, 3);
    poke8(kRecordB + kRecState, 8);
  }

  // The sound routines as recorders that change what the real ones may change.
  void record_sounds() {
    stub(func_88003e08, [this](Context& c) {
      sent_.push_back(static_cast<u32>(c.gpr[R::a0]) & 0xffff);
      c.gpr[R::a0] = 0xdead;
      c.gpr[R::v1] = 0xdead;
      c.gpr[R::at] = 0xdead;
    });
    stub(func_88003d7c, [this](Context& c) {
      groups_.push_back({static_cast<u32>(c.gpr[R::a0]), static_cast<u32>(c.gpr[R::v1]),
                         static_cast<u32>(c.gpr[R::a1])});
      for (const R::Reg r : {R::a0, R::a2, R::a3, R::v1, R::t0, R::at}) c.gpr[r] = 0xdead;
      c.hi = c.lo = 0xdead;
    });
  }

  // Runs `handler` on the sound command with operand `s`; checks that it goes on behind it with
  // ra as it was.
  harness::Result sound_command(GuestFn handler, u16 s) {
    write_bytes(kAt, {0, 0, static_cast<u8>(s), static_cast<u8>(s >> 8)});
    set32(R::ra, kCaller);
    return command_at(handler, kAt);
  }

  void expect_fetch_next(const harness::Result& result) {
    EXPECT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt + 4);
    EXPECT_EQ(reg32(R::ra), kCaller);
  }

  struct Group {
    u32 group, character, selector;
    bool operator==(const Group&) const = default;
  };
  std::vector<u32> sent_;
  std::vector<Group> groups_;
};

TEST_F(ScriptSounds, PlainSoundsAndThePairOverRecords) {
  struct Case {
    const char* name;
    GuestFn handler;
    u32 index;
    u16 s;
    std::vector<u32> sent;
    u8 block_timer;  // afterwards, from 9
  };
  const Case cases[] = {
      {"plain", func_880076e4, 1, 300, {300}, 9},
      {"player offset, record 0", func_88007700, 0, 100, {100}, 9},
      {"player offset, record 1", func_88007700, 1, 100, {2100}, 9},
      {"player offset, an id of 4000 and more", func_88007700, 1, 4100, {6100}, 9},
      {"block-start pair, record 1", func_880077fc, 1, 120, {4120, 2120}, 70},
      {"block-start pair, record 0", func_880077fc, 0, 120, {4120, 120}, 70},
      {"block-start pair, id 65", func_880077fc, 1, 65, {65, 65}, 70},
  };
  record_sounds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    as_fighter(c.index);
    poke8(kSoundBlockTimer, 9);
    expect_fetch_next(sound_command(c.handler, c.s));
    EXPECT_EQ(sent_, c.sent);
    EXPECT_EQ(peek8(kSoundBlockTimer), c.block_timer);
  }
}

TEST_F(ScriptSounds, HeldOffSoundOnceIn20Frames) {
  record_sounds();
  poke8(kEffectHoldoff, 7);
  expect_fetch_next(sound_command(func_880076c8, 300));
  EXPECT_EQ(sent_, std::vector<u32>{300});
  EXPECT_EQ(peek8(kScriptSoundHoldoff), 20);
  // The next frames: skipped whole, the same command next time, until the hold-off is 0 again.
  for (const u8 holdoff : {19, 1}) {
    poke8(kScriptSoundHoldoff, holdoff);
    const harness::Result result = sound_command(func_880076c8, 300);
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(peek8(kScriptSoundHoldoff), holdoff);
  }
  EXPECT_EQ(sent_.size(), 1u);
  poke8(kScriptSoundHoldoff, 0);
  expect_fetch_next(sound_command(func_880076c8, 300));
  EXPECT_EQ(sent_, (std::vector<u32>{300, 300}));
  EXPECT_EQ(peek8(kScriptSoundHoldoff), 20);
  EXPECT_EQ(peek8(kEffectHoldoff), 7);
}

TEST_F(ScriptSounds, CharacterSoundsPickCharacterAndPlayer) {
  struct Case {
    const char* name;
    GuestFn handler;
    u32 index;
    Group expected;
  };
  // Record 0 is character 3, record 1 character 8.
  const Case cases[] = {
      {"own character, own player, record 0", func_88007658, 0, {0x1234, 3, 0}},
      {"own character, own player, record 1", func_88007658, 1, {0x1234, 8, 1}},
      {"own character, other player, record 0", func_88007690, 0, {0x1234, 3, 1}},
      {"own character, other player, record 1", func_88007690, 1, {0x1234, 8, 0}},
      {"other fighter, record 0", func_8800769c, 0, {0x1234, 8, 1}},
      {"other fighter, record 1", func_8800769c, 1, {0x1234, 3, 0}},
  };
  record_sounds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    groups_.clear();
    as_fighter(c.index);
    expect_fetch_next(sound_command(c.handler, 0x1234));
    EXPECT_EQ(groups_, std::vector<Group>{c.expected});
    EXPECT_EQ(reg32(R::fp), c.index == 0 ? kRecord : kRecordB);
    EXPECT_EQ(reg32(R::gp), c.index);
  }
}

// With the kernel's sound routine on a board that takes every byte at once.
TEST_F(ScriptSounds, BlockStartPairDropsTheBlockableIdWhileABlockRuns) {
  board.read_value = 0xffffffff;
  poke8(kSoundDisable, 0);
  poke8(kSoundResetHoldoff, 0);
  as_fighter(1);
  const auto ids = [](const harness::Result& result) {
    std::vector<u32> out;
    std::vector<u64> bytes;
    for (const harness::Access& a : result.accesses) {
      if (a.kind == 'w' && a.address == kSoundData) bytes.push_back(a.value & 0xff);
    }
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<u32>(bytes[i] << 8 | bytes[i + 1]));
    return out;
  };
  poke8(kSoundBlockTimer, 0);
  harness::Result result = sound_command(func_880077fc, 120);
  expect_fetch_next(result);
  EXPECT_EQ(ids(result), (std::vector<u32>{4120, 2120}));
  EXPECT_EQ(peek8(kSoundBlockTimer), 70);
  poke8(kSoundBlockTimer, 60);  // ten frames later
  result = sound_command(func_880077fc, 120);
  expect_fetch_next(result);
  EXPECT_EQ(ids(result), std::vector<u32>{2120});
  EXPECT_EQ(peek8(kSoundBlockTimer), 70);
}

}  // namespace
