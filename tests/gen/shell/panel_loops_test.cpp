// The panel loops after a game, run against recorders of every callee but the panel reset and
// the restart check (real): a screen builder that follows a per-player script of results, done
// flags and words, and checks what each pass hands it; the openings, the record-store calls,
// the exit rules and the closing calls of each outcome; then the panel reset, the restart check
// and the two empty routines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_panel_loops_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x8802b000;
// One status word for each player, four bytes apart. 0xffffffff is the value that allows the long
// panel timer and the one an outcome of 2 writes back.
constexpr u32 kStatus1 = 0x8808f3b0, kStatus2 = 0x8808f3b4;
constexpr u32 kOnePlayerOutcomes = kAudits + 0x14;
constexpr u32 kTwoPlayerOutcomes = kAudits + 0x18;
// Above the longest exit expected below, 6 frames, and far below the 1000 that Script uses, so
// only a loop that misses its exit reaches it.
constexpr int kFrameCap = 40;

using Order = std::vector<std::string>;

// What the builder does in a player's pass of frame `frame` (from 1): from `result_at` on it
// sets the result, from `done_at` on the done flag.
struct Script {
  u32 result = 0;
  // 1000 lies beyond kFrameCap, so a default script never sets its result or done flag.
  int result_at = 1000;
  int done_at = 1000;
};

// Replaces the loops' callees with recorders that append a name to order, while the builder
// recorder plays each player's Script and so decides when a loop may end. A test seeds the guest
// words, sets the scripts and perhaps check_pass, calls run_loop, then splits the recorded order
// with opening() and closing(). Since order and frames pile up, a test with several cases clears
// what it goes on to compare.
class ShellPanelLoops : public GuestTest {
 protected:
  Order order;
  Script script[2];
  int frames[2] = {0, 0};
  std::function<void(Context&, u32 player, int frame)> check_pass;

  void SetUp() override {
    auto mark = [this](GuestFn fn, const char* name) {
      // The name is held as a bare pointer, which is sound for the string literals passed below; a
      // temporary string's text would be gone by the time of the call.
      stub(fn, [this, name](Context&) { order.push_back(name); });
    };
    mark(func_88026054, "empty");
    mark(func_88027c0c, "codes");
    mark(func_880263a8, "transfer");
    mark(func_88025f6c, "open");
    mark(func_88026078, "inline");
    mark(func_8802bb44, "items");
    mark(func_8802be8c, "picture");
    mark(func_8802bc50, "steps");
    mark(func_88027af0, "banner");
    mark(func_88026240, "list");
    mark(func_88027be0, "record");
    mark(func_88023008, "save");
    mark(func_8802c8b0, "page_reset");
    mark(func_88012614, "vblank");
    mark(func_88025f94, "commit");
    mark(func_88025fe0, "close");
    mark(func_8802c40c, "fight_audit");
    mark(func_8802c2e0, "pairing");
    mark(func_88020ea0, "rotation");
    mark(func_88028984, "marker");
    // These three are stubbed without a name, so their calls never appear in the orders that the
    // tests compare.
    stub(func_8802c8ec);
    stub(func_8802309c);
    stub(func_88024c48);
    // The sound number becomes part of the name, so an order checks both when a sound is asked for
    // and which one, as in "sound:14".
    stub(func_88003e08, [this](Context& c) { order.push_back("sound:" + std::to_string(c.gpr[R::a0])); });
    // Goes through the member function, so scripts and checks set after SetUp still take effect.
    stub(func_880282d8, [this](Context& c) { builder(c); });
    poke32(kStatus1, 0x111);
    poke32(kStatus2, 0x222);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 1);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, 1);
  }

  void builder(Context& c) {
    order.push_back("builder");
    const u32 player = static_cast<u32>(c.gpr[R::k1]);
    // Passes are numbered from 1 for each player separately, so in the two-player loop both
    // players have a frame 1.
    const int frame = ++frames[player & 1];
    // Runs before the script writes anything, so the check sees the words just as the loop handed
    // them over. What the script sets in frame 2 is first visible to the check in frame 3.
    if (check_pass) check_pass(c, player, frame);
    const Script& s = script[player & 1];
    if (frame >= s.result_at) poke32(kAfterFightChoice, s.result);
    if (frame >= s.done_at) poke8(kAfterFightStage, 1);
    if (frame >= kFrameCap) {  // a loop that never ends fails, but stops
      ADD_FAILURE() << "no exit by frame " << frame;
      poke32(kAfterFightChoice, 1);
      poke8(kAfterFightStage, 1);
      // With no one favoured, a result and a done flag are enough for either loop to leave. The
      // condition stays true past the cap, so in the two-player loop the second player's pass is
      // forced as well.
      poke32(kMatchResultWords, 0);
    }
  }

  Result run_loop(GuestFn loop) {
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    // Stands in for the frame that the choice routine pushes before it goes on to a loop. The loop
    // must return to the address stored here and not to the one in ra, and must release the 8
    // bytes, which is why the stack pointer ends above kStack.
    poke32(kStack, kCaller);
    set32(R::ra, 0x8802bb3c);
    const Result r = run(loop);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack + 8);
    return r;
  }

  // The calls after the last pass of the builder.
  Order closing() const {
    Order tail;
    // Walks back from the end to the last builder call and inserts at the front, which restores
    // the calling order. Calls made between earlier passes are left out.
    for (auto it = order.rbegin(); it != order.rend() && *it != "builder"; ++it) tail.insert(tail.begin(), *it);
    return tail;
  }
  // The calls up to and including the list builder's last.
  Order opening() const {
    Order head;
    for (const std::string& name : order) {
      // The first record call marks the end of the opening, so the list calls before it are
      // included.
      if (name == "record") break;
      head.push_back(name);
    }
    return head;
  }
  // One-player panel for player 1 (joined word 1) or player 2 (0).
  void one_player(u32 player) {
    // Player 1's word alone tells the two set-ups apart. For player 1's panel the other word
    // starts at 2 rather than 0, so that its clearing by the loop can be seen.
    poke16(kPlayerShellBlocks + kShellPlayerJoined, player == 0 ? 1 : 0);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, player == 0 ? 2 : 1);
  }
};

// ---- One panel ----------------------------------------------------------------------------

TEST_F(ShellPanelLoops, OnePlayerOpeningByTheFavouredWordAndTheLadder) {
  const Order store = {"empty", "codes", "transfer", "open", "inline"};
  struct Case {
    u32 player;
    u32 favoured;
    u32 ladder;
    Order opening;
    u8 long_flag;
  };
  // Ladder 9 and 10 sit on either side of the border: a favoured panel player gets the long
  // opening from 10 on. Ladder 10 with the rival favoured, and 11 with no one favoured, show that
  // the ladder has no say without a win.
  const Case cases[] = {
      {0, 1, 10, {"items", "picture", "steps"}, 1},
      {1, 2, 12, {"items", "picture", "steps"}, 1},
      {0, 1, 9, {"banner", "sound:14", "picture"}, 0},
      {1, 2, 0, {"banner", "sound:14", "picture"}, 0},
      {0, 2, 10, {"sound:14", "picture", "sound:1392"}, 0},
      {1, 1, 3, {"sound:14", "picture", "sound:1392"}, 0},
      {1, 0, 11, {"sound:14", "picture"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "player " << c.player << " favoured " << c.favoured << " ladder " << c.ladder);
    order.clear();
    frames[0] = frames[1] = 0;
    one_player(c.player);
    poke32(kMatchResultWords, c.favoured);
    write_words(kMatchResultWords + 4, {0x55, 0x66});
    poke32(kLadderPosition, c.ladder);
    // Neither 0 nor 1, so the loop must write the flag in both kinds of opening.
    poke8(kPanelOpeningFlag, 0xee);
    poke8(kCaptionLayoutFlag, 0);
    poke8(kShellSoundLatch, 9);
    // Result and done flag both come in frame 1, so each loop ends after one pass and only the
    // opening matters.
    script[0] = script[1] = {1, 1, 1};
    run_loop(func_88027628);
    Order expected = store;
    expected.insert(expected.end(), c.opening.begin(), c.opening.end());
    // The list is built last, except that sound 1392 follows it. A lost game therefore ends in
    // "sound:14", "picture", "list", "sound:1392".
    expected.insert(expected.end() - (c.opening.back() == "sound:1392" ? 1 : 0), "list");
    EXPECT_EQ(opening(), expected);
    EXPECT_EQ(peek8(kPanelOpeningFlag), c.long_flag);
    EXPECT_EQ(peek8(kCaptionLayoutFlag), 1);
    EXPECT_EQ(peek16(kFightPlayerSide), c.player == 0 ? 1 : 0);
    // The other player's result entry and joined word cleared; the panel player's entry only
    // when another player won.
    const bool lost = c.favoured != 0 && c.favoured != c.player + 1;
    EXPECT_EQ(peek32(kMatchResultWords + 4 + 4 * (1 - c.player)), 0u);
    EXPECT_EQ(peek32(kMatchResultWords + 4 + 4 * c.player), lost ? 0u : (c.player == 0 ? 0x55u : 0x66u));
    EXPECT_EQ(peek16((c.player == 0 ? kPlayer2ShellBlock : kPlayerShellBlocks) + kShellPlayerJoined), 0);
    const Call& list = calls_of(func_88026240).back();
    EXPECT_EQ(list.reg(R::k1), c.player);
    // The register is 64 bits wide and holds the address sign-extended, so the expected address is
    // extended the same way. Player 2's lone panel also uses the first list.
    EXPECT_EQ(list.reg(R::gp), kit::sx32(kResultRowList));
  }
}

TEST_F(ShellPanelLoops, OnePlayerPassGetsThePanelPlayersWordsAndPlayerOnesPresses) {
  struct Case {
    u32 player;
    u32 rows;
    u32 status;
    u32 timer;
  };
  // The timer starts at 900 only if the list has rows and the panel player's status is 0xffffffff.
  // No rows, or a status such as 5 or 0, gives 80.
  const Case cases[] = {
      {0, 0, 0xffffffff, 80}, {0, 3, 0xffffffff, 900}, {0, 3, 5, 80}, {1, 2, 0xffffffff, 900}, {1, 2, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "player " << c.player << " rows " << c.rows << " status " << c.status);
    frames[0] = frames[1] = 0;
    one_player(c.player);
    poke32(kMatchResultWords, 0);
    poke32(kLadderPosition, 0);
    poke32(kResultRowList, c.rows);
    const u32 status = c.player == 0 ? kStatus1 : kStatus2;
    poke32(status, c.status);
    // Four different values show whose presses are copied: 0x31 and 0x32 are expected even when
    // the panel is player 2's.
    poke16(kPlayerShellBlocks + kStartPressed, 0x31);
    poke16(kPlayerShellBlocks + kButtonPressed, 0x32);
    poke16(kPlayer2ShellBlock + kStartPressed, 0x41);
    poke16(kPlayer2ShellBlock + kButtonPressed, 0x42);
    check_pass = [&](Context& cx, u32, int frame) {
      EXPECT_EQ(cx.gpr[R::k1], c.player);
      EXPECT_EQ(cx.gpr[R::gp], kit::sx32(kResultRowList));
      EXPECT_EQ(peek32(kEntrySlotValue), c.status);
      EXPECT_EQ(peek32(kEntrySlotPointer), status);
      EXPECT_EQ(peek32(kAfterFightX), 80u);
      EXPECT_EQ(peek32(kEntryRecordPointer), kFirstCursorRecord);
      EXPECT_EQ(peek32(kAfterFightInput), c.player == 0 ? kRegInput0Video : kRegInput1SoundReset);
      EXPECT_EQ(peek16(kResultButtonCopy), 0x32);
      EXPECT_EQ(peek16(kAfterFightStartCopy), 0x31);
      // The timer the builder counted down comes back the next frame, as does the done flag.
      EXPECT_EQ(peek32(kNameEntryTimer), c.timer - 10 * static_cast<u32>(frame - 1));
      EXPECT_EQ(peek8(kAfterFightStage), frame > 2 ? 1 : 0);
      poke32(kNameEntryTimer, peek32(kNameEntryTimer) - 10);
    };
    // No one favoured: the result on frame 4 ends it, the done flag set since frame 2.
    script[0] = script[1] = {1, 4, 2};
    poke8(kAfterFightStage, 0);
    run_loop(func_88027628);
    EXPECT_EQ(frames[c.player], 4);
    const Call& record = calls_of(func_88027be0).back();
    EXPECT_EQ(record.reg(R::a0), kit::sx32(c.player == 0 ? kRegInput0Video : kRegInput1SoundReset));
    EXPECT_EQ(record.reg(R::a1), 80u);
    EXPECT_EQ(record.reg(R::v1), kit::sx32(kFirstCursorRecord));
    EXPECT_EQ(peek32(kPanelStatusPointer), status);
    EXPECT_EQ(peek32(kPanelPlayerIndex), c.player);
    EXPECT_EQ(peek32(kPanelXOrigin), 80u);
    // The check holds references to this case's locals, so it must be dropped before they go out
    // of scope.
    check_pass = nullptr;
  }
}

TEST_F(ShellPanelLoops, OnePlayerExitsAndOutcomes) {
  const Order plain_close = {"commit", "close", "fight_audit"};
  const Order full_close = {"commit", "close", "fight_audit", "rotation", "sound:5149"};
  struct Case {
    u32 favoured;  // player 1 has the panel
    Script s;
    int frames;
    u32 outcome;
    u32 picture_off;
    Order closing;
  };
  // Results 1 and 2 stand and get the full closing. Any other result, such as the 0 of the first
  // case or the 5 of the last, is turned into 1, sets the picture word to 1 and skips the rotation
  // and the sound.
  const Case cases[] = {
      // Favoured: the done flag ends it whatever the result; 0 becomes 1 and the picture word 1.
      {1, {0, 1000, 3}, 3, 1, 1, plain_close},
      {1, {2, 2, 3}, 3, 2, 7, full_close},
      // Not favoured: a result is needed, then the done flag.
      {0, {1, 2, 5}, 5, 1, 7, full_close},
      {2, {2, 6, 2}, 6, 2, 7, full_close},
      {0, {5, 1, 1}, 1, 1, 1, plain_close},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "favoured " << c.favoured << " result " << c.s.result);
    order.clear();
    frames[0] = frames[1] = 0;
    one_player(0);
    poke32(kMatchResultWords, c.favoured);
    // Seeded again for every case, because a result of 2 overwrites both status words.
    poke32(kStatus1, 0x111);
    poke32(kStatus2, 0x222);
    poke32(kLadderPosition, 0);
    poke32(kShellPictureOff, 7);
    poke32(kOnePlayerOutcomes, 40);
    script[0] = c.s;
    stub(func_88020ea0, [this](Context& cx) {
      order.push_back("rotation");
      EXPECT_EQ(cx.gpr[R::s4], 0u);
    });
    run_loop(func_88027628);
    EXPECT_EQ(frames[0], c.frames);
    EXPECT_EQ(closing(), c.closing);
    EXPECT_EQ(peek32(kAfterFightChoice), c.outcome);
    EXPECT_EQ(peek32(kShellPictureOff), c.picture_off);
    EXPECT_EQ(peek8(kShellSoundLatch), 0);
    // Only a 1 that came from the builder is counted; the 1 that replaces a 0 or a 5 leaves the
    // audit at 40.
    EXPECT_EQ(peek32(kOnePlayerOutcomes), c.s.result == 1 ? 41u : 40u);
    const bool reset = c.s.result == 2;
    EXPECT_EQ(peek32(kStatus1), reset ? 0xffffffffu : 0x111u);
    EXPECT_EQ(peek32(kStatus2), reset ? 0xffffffffu : 0x222u);
    EXPECT_EQ(peek16(kPlayerShellBlocks + kShellPlayerJoined), reset ? 0 : 1);
  }
}

// ---- Two panels ---------------------------------------------------------------------------

TEST_F(ShellPanelLoops, TwoPlayerPassesSaveEachPanelsWordsAndLoadThemBack) {
  poke32(kMatchResultWords, 0);
  // One row for player 1 and none for player 2, with both status words at 0xffffffff, so the two
  // panels start with different timers, 900 and 80.
  poke32(kResultRowList, 1);
  poke32(kSecondResultRowList, 0);
  poke32(kStatus1, 0xffffffff);
  poke32(kStatus2, 0xffffffff);
  for (u32 p = 0; p < 2; ++p) {
    const u32 block = p == 0 ? kPlayerShellBlocks : kPlayer2ShellBlock;
    poke16(block + kStartPressed, static_cast<u16>(0x10 + p));
    poke16(block + kButtonPressed, static_cast<u16>(0x20 + p));
  }
  std::map<u32, std::vector<u32>> left;  // per player: result, counter, ticks, timer, done
  // Both panels share one set of working words. Each pass leaves values that belong to its player
  // and frame, and the next pass of the same player must find them again although the other
  // player's pass has overwritten the words in between.
  check_pass = [&](Context& cx, u32 p, int frame) {
    EXPECT_EQ(cx.gpr[R::gp], kit::sx32(p == 0 ? kResultRowList : kSecondResultRowList));
    EXPECT_EQ(peek32(kAfterFightX), p == 0 ? 0u : 160u);
    EXPECT_EQ(peek32(kEntryRecordPointer), p == 0 ? kFirstCursorRecord : kSecondCursorRecord);
    EXPECT_EQ(peek32(kAfterFightInput), p == 0 ? kRegInput0Video : kRegInput1SoundReset);
    EXPECT_EQ(peek32(kEntrySlotPointer), p == 0 ? kStatus1 : kStatus2);
    EXPECT_EQ(peek32(kEntrySlotValue), 0xffffffffu);
    EXPECT_EQ(peek16(kAfterFightStartCopy), 0x10 + p);
    EXPECT_EQ(peek16(kResultButtonCopy), 0x20 + p);
    const std::vector<u32> seen = {peek32(kAfterFightChoice), peek32(kCountdownValue), peek32(kCountdownTicks),
                                   peek32(kNameEntryTimer), peek8(kAfterFightStage)};
    if (frame == 1) {
      // Fresh from the panel reset; the timers by list and status.
      EXPECT_EQ(seen, (std::vector<u32>{0, 9, 0xffffffc0, p == 0 ? 900u : 80u, 0}));
    } else {
      EXPECT_EQ(seen, left[p]);
    }
    // Player 1's frame 2 gives 0x102 and player 2's gives 0x202, so a word saved to or loaded from
    // the wrong panel or frame cannot match.
    const u32 tag = 0x100 * (p + 1) + static_cast<u32>(frame);
    // The result and done flag are predicted here, since the script sets them only after this
    // check returns.
    left[p] = {frame >= 3 ? 1u : 0u, tag + 1, tag + 2, tag + 3, frame >= 3 ? 1u : 0u};
    poke32(kCountdownValue, tag + 1);
    poke32(kCountdownTicks, tag + 2);
    poke32(kNameEntryTimer, tag + 3);
  };
  script[0] = script[1] = {1, 3, 3};
  poke32(kTwoPlayerOutcomes, 0);
  run_loop(func_88027cf4);
  EXPECT_EQ(frames[0], 3);
  EXPECT_EQ(frames[1], 3);
  EXPECT_EQ(peek32(kSavedAfterFightChoices), 1u);
  // The last pass is frame 3, so player 2's tag is 0x203 and its counter 0x204, its timer 0x206;
  // player 1's ticks are 0x103 + 2 = 0x105.
  EXPECT_EQ(peek32(kSavedCountdownValues + 4), 0x204u);
  EXPECT_EQ(peek32(kSavedCountdownTicks), 0x105u);
  EXPECT_EQ(peek32(kSecondPanelTimer), 0x206u);
  EXPECT_EQ(peek8(kSecondPanelDone), 1);
  EXPECT_EQ(peek8(kCaptionLayoutFlag), 0);
  const Order expected = {"banner", "sound:14", "picture", "empty", "codes", "transfer", "open", "inline",
                          "list", "list"};
  EXPECT_EQ(opening(), expected);
  const auto& lists = calls_of(func_88026240);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].reg(R::k1), 0u);
  EXPECT_EQ(lists[0].reg(R::gp), kit::sx32(kResultRowList));
  EXPECT_EQ(lists[1].reg(R::k1), 1u);
  EXPECT_EQ(lists[1].reg(R::gp), kit::sx32(kSecondResultRowList));
  const auto& records = calls_of(func_88027be0);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].reg(R::a1), 3u);
  EXPECT_EQ(records[0].reg(R::v1), kit::sx32(kFirstCursorRecord));
  EXPECT_EQ(records[1].reg(R::a0), kit::sx32(kRegInput1SoundReset));
  // The record call gets the panel's x plus 3: 0 + 3 for the first panel and 160 + 3 for the
  // second. The one-player loop passes its 80 unchanged.
  EXPECT_EQ(records[1].reg(R::a1), 163u);
  EXPECT_EQ(records[1].reg(R::v1), kit::sx32(kSecondCursorRecord));
  EXPECT_TRUE(calls_of(func_88028984).empty());
}

TEST_F(ShellPanelLoops, TwoPlayerExitsAndOutcomes) {
  const Order counted_close = {"commit", "close", "pairing", "sound:5149", "rotation"};
  const Order plain_close = {"commit", "close", "pairing"};
  const Order no_outcome = {"sound:5149", "rotation", "pairing", "commit", "close"};
  struct Case {
    u32 favoured;
    Script s1, s2;
    int frames;
    u32 outcome;
    u32 picture_off;
    u32 counted;
    Order closing;
  };
  // The audit grows by one for each deciding player whose result is 1, so two such results count
  // 2. A 2 from a deciding player sets the picture word to 2 while the outcome stays 1, but two 2s
  // give outcome 0, leave the picture word at 7, and play the sound and rotation before the
  // closing calls.
  const Case cases[] = {
      // Favoured 1: player 2's result decides, once both are done.
      {1, {2, 1, 1}, {1, 3, 2}, 3, 1, 7, 1, counted_close},
      {1, {1, 1, 1}, {2, 2, 4}, 4, 1, 2, 0, plain_close},
      // Favoured 2: player 1's.
      {2, {2, 5, 5}, {0, 1000, 1}, 5, 1, 2, 0, plain_close},
      // None favoured: both results and both done flags, by their sum.
      {0, {1, 2, 2}, {1, 3, 4}, 4, 1, 7, 2, counted_close},
      {0, {1, 1, 1}, {2, 1, 1}, 1, 1, 2, 1, plain_close},
      {0, {2, 1, 1}, {2, 1, 2}, 2, 0, 7, 0, no_outcome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "favoured " << c.favoured << " results " << c.s1.result << "," << c.s2.result);
    order.clear();
    frames[0] = frames[1] = 0;
    poke32(kMatchResultWords, c.favoured);
    write_words(kMatchResultWords + 4, {0x55, 0x66});
    poke16(kPlayerShellBlocks + kPlayerChoice, 3);
    poke16(kPlayer2ShellBlock + kPlayerChoice, 9);
    poke32(kShellPictureOff, 7);
    poke32(kTwoPlayerOutcomes, 0);
    poke8(kShellSoundLatch, 4);
    script[0] = c.s1;
    script[1] = c.s2;
    run_loop(func_88027cf4);
    EXPECT_EQ(frames[0], c.frames);
    EXPECT_EQ(frames[1], c.frames);
    EXPECT_EQ(closing(), c.closing);
    EXPECT_EQ(peek32(kAfterFightChoice), c.outcome);
    EXPECT_EQ(peek32(kShellPictureOff), c.picture_off);
    EXPECT_EQ(peek32(kTwoPlayerOutcomes), c.counted);
    EXPECT_EQ(peek8(kShellSoundLatch), 0);
    // The rival's result entry cleared and the marker call given the rival's choice.
    EXPECT_EQ(peek32(kMatchResultWords + 4), c.favoured == 2 ? 0u : 0x55u);
    EXPECT_EQ(peek32(kMatchResultWords + 8), c.favoured == 1 ? 0u : 0x66u);
    if (c.favoured != 0) {
      ASSERT_FALSE(calls_of(func_88028984).empty());
      // Choices 3 and 9 differ, so the argument tells whose was passed: player 2's 9 when player 1
      // is favoured, and the other way round.
      EXPECT_EQ(calls_of(func_88028984).back().reg(R::a1), c.favoured == 1 ? 9u : 3u);
    }
  }
}

// ---- Small routines -----------------------------------------------------------------------

TEST_F(ShellPanelLoops, PanelResetAndRestartCheck) {
  // Twelve words are filled but only ten are reset; the last two must keep 0x77, which shows where
  // the reset stops.
  for (u32 a = 0x8808f540; a < 0x8808f570; a += 4) poke32(a, 0x77);
  set32(R::ra, kCaller);
  Result r = run(func_88027b80);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg(R::v1), kit::sx32(0xffffffc0));
  const u32 reset[] = {0, 9, 9, 9, 0xffffffff, 0xffffffc0, 0, 0, 0xffffffc0, 0xffffffc0, 0x77, 0x77};
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(peek32(0x8808f540 + 4 * i), reset[i]) << i;

  struct Case {
    u32 test_mode, restart;
    u32 v1;
  };
  // v1 returns the test mode word if it is not zero, otherwise the restart word, so 6 and 7 give
  // 6. Either one clears the counter and timer words, but the tick word is kept.
  const Case cases[] = {{0, 0, 0}, {3, 0, 3}, {0, 5, 5}, {6, 7, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.test_mode << " " << c.restart);
    for (const u32 a : {kCountdownValue, kSavedCountdownValues, kSavedCountdownValues + 4, kFirstPanelTimer,
                        kSecondPanelTimer, kCountdownTicks})
      poke32(a, 0x99);
    poke32(kTestModeRequest, c.test_mode);
    poke32(kSoundStatusFlag, c.restart);
    // A value no case expects, so the routine must set v1 to 0 itself when both words are zero.
    set32(R::v1, 0x1234);
    r = run(func_88027c9c);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg32(R::v1), c.v1);
    const u32 left = c.test_mode != 0 || c.restart != 0 ? 0 : 0x99;
    for (const u32 a : {kCountdownValue, kSavedCountdownValues, kSavedCountdownValues + 4, kFirstPanelTimer,
                        kSecondPanelTimer})
      EXPECT_EQ(peek32(a), left);
    EXPECT_EQ(peek32(kCountdownTicks), 0x99u);
  }
}

// A fixture of its own, without the recorders: ShellPanelLoops replaces func_88028984 with one,
// and here the real routine has to run for its cycles to be measured.
class ShellPanelEmptyRoutines : public GuestTest {};

TEST_F(ShellPanelEmptyRoutines, TwoInstructionsTwoCycles) {
  for (GuestFn fn : {&func_88028984, &func_88028a14}) {
    set32(R::ra, kCaller);
    const Result r = run(fn);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.cycles, 2u);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

}  // namespace
