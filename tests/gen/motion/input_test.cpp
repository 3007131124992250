// The input poll: edge sets over successive frames, the board reads in their order, where each
// set lands in player_input_table, and what it leaves around the table.
#include <vector>

#include "gen/vars/board.h"
#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/motion.h"

namespace motion_input_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kInput0 = board_map::kRegInput0Video;  // as the board sees the two input words
constexpr u32 kInput1 = board_map::kRegInput1SoundReset;

class MotionInputPoll : public Motion {
 protected:
  // One poll with the board's active-low words for the two players.
  harness::Result poll(u16 word1, u16 word2) {
    board.reply(kInput0, 0x5a5a);  // the read whose value is thrown away
    board.reply(kInput0, word1);
    board.reply(kInput1, word2);
    return call(func_88008234);
  }
  struct Sets {
    u16 held, pressed, released;
  };
  Sets player(u32 p) {
    return {peek16(kPlayerInputTable + 4 * p), peek16(kPlayerInputTable + 2 + 4 * p), peek16(kPlayerReleased + 4 * p)};
  }
};

TEST_F(MotionInputPoll, EdgesOverSuccessiveFrames) {
  // Active low on the board, active high in the table. Player 2 moves independently.
  struct Frame {
    u16 word1, word2;
    Sets p1, p2;
  };
  const Frame frames[] = {
      // Nothing held at the first poll after the clear.
      {0xffff, 0xffff, {0, 0, 0}, {0, 0, 0}},
      // Button 0 and up for player 1, right for player 2: all newly pressed.
      {0xffbe, 0xfdff, {0x0041, 0x0041, 0}, {0x0200, 0x0200, 0}},
      // Still held, plus button 1: only button 1 is new.
      {0xffbc, 0xfdff, {0x0043, 0x0002, 0}, {0x0200, 0, 0}},
      // Up let go; player 2 lets go and presses start and button 5 in the same frame.
      {0xfffc, 0xfbdf, {0x0003, 0, 0x0040}, {0x0420, 0x0420, 0x0200}},
      // Everything let go.
      {0xffff, 0xffff, {0, 0, 0x0003}, {0, 0, 0x0420}},
      // Nothing: nothing released any more.
      {0xffff, 0xffff, {0, 0, 0}, {0, 0, 0}},
  };
  int n = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(n++);
    poll(f.word1, f.word2);
    for (u32 p = 0; p < 2; ++p) {
      const Sets want = p == 0 ? f.p1 : f.p2;
      const Sets got = player(p);
      EXPECT_EQ(got.held, want.held) << "player " << p;
      EXPECT_EQ(got.pressed, want.pressed) << "player " << p;
      EXPECT_EQ(got.released, want.released) << "player " << p;
    }
  }
}

TEST_F(MotionInputPoll, ReadsTheBoardThreeTimesAndLeavesTheRestAlone) {
  // Sentinels around and inside the table; the words the poll leaves out.
  poke32(kPlayerInputTable - 4, 0xdeadbeef);
  poke16(kPlayerReleased + 2, 0x1234);
  poke16(kPlayerReleased + 6, 0x5678);
  poke32(kPlayerInputTable + 16, 0xcafef00d);
  const harness::Result r = poll(0xfffe, 0x7fff);
  ASSERT_EQ(r.accesses.size(), 3u);
  const u32 order[] = {kInput0, kInput0, kInput1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.accesses[i].kind, 'r');
    EXPECT_EQ(r.accesses[i].address, order[i]);
    EXPECT_EQ(r.accesses[i].size, 2);
  }
  EXPECT_EQ(player(0).held, 0x0001);
  EXPECT_EQ(player(1).held, 0x8000);  // the sign bit of the halfword is a button like any other
  EXPECT_EQ(peek32(kPlayerInputTable - 4), 0xdeadbeefu);
  EXPECT_EQ(peek16(kPlayerReleased + 2), 0x1234);
  EXPECT_EQ(peek16(kPlayerReleased + 6), 0x5678);
  EXPECT_EQ(peek32(kPlayerInputTable + 16), 0xcafef00du);
  EXPECT_EQ(reg32(R::v0), kPlayerReleased);
  EXPECT_EQ(reg32(R::v1), kPlayerReleased);
  EXPECT_EQ(reg(R::a0), kit::sx32(kRegSoundControl));
  EXPECT_EQ(reg32(R::a1) & 0xffff, 0x8000u);
  EXPECT_EQ(reg32(R::a2) & 0xffff, 0x8000u);
}

TEST_F(MotionInputPoll, EdgesAgainstWhatTheComputerOpponentLeft) {
  // Player 2 is the computer's: the table holds the buttons it wrote, not the board's last.
  poke16(kPlayerInputTable + 4, 0x0081);
  poke16(kPlayerInputTable + 6, 0x0001);
  poll(0xffff, 0xff7c);  // the board has down, button 0 and button 1 held
  EXPECT_EQ(player(1).held, 0x0083);
  EXPECT_EQ(player(1).pressed, 0x0002);
  EXPECT_EQ(player(1).released, 0);
}

}  // namespace
