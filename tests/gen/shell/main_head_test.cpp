// The head of the shell's main program against recorders of every callee: the routes out of it
// for the steering flags a restart leaves, the one-time set-up of a power-on, the audit threshold
// save with the real record-store stub, the service-word adjustment, and the clear of the
// shell's state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gen/functions.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"
#include "tests/gen/shell/main_fixture.h"

namespace shell_main_head_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::main_test;
using R = kit::Cpu;

// Enters the main program at func_8802aa24 with recorders for its callees and checks which calls
// its head makes, in what order, and what it leaves in guest memory. A test pokes the steering
// flags and calls head(), whose stop_when hook ends the run at the first call that returns beyond
// the head. The return address of that call also gives the route taken. The last test instead runs
// the state clear, func_8802cf34, directly.
constexpr u32 kHeadEnd = 0x8802ad28;  // the attract-cycle head
constexpr u32 kTitleHead = 0x8802af78;
constexpr u32 kSelectionHead = 0x8802b164;
constexpr u32 kRoutineEnd = 0x8802ba30;
constexpr u32 kThreshold = kSettings + 0x14;
constexpr u32 kDivisor = kSettings + 0x20;
constexpr u32 kAdjustSwitch = kSettings + 0x54;
constexpr u32 kStarts = kAudits + 0x0c;
constexpr u32 kContinues = kAudits + 0x10;
constexpr u32 kThresholdSum = kAudits + 0x44;

// SetUp leaves kFirstRunFlag at 1, so a test sees an ordinary restart unless it pokes 0 before
// calling head().
class ShellMainHead : public MainProgramTest {
 protected:
  std::string route;  // "attract" or "selection": where the first call outside the head came from
  u32 after_fight_left = 0;  // what the after-fight screens leave in after_fight_choice

  void SetUp() override {
    record(func_8802cf34, "clear");
    record(func_8802ce00, "blocks");
    record(func_88025fb8, "store");
    record(func_88026030, "counters");
    record(func_88020790, "settings");
    record(func_88020cb0, "audits");
    record(func_88026470, "interrupts");
    record(func_88020d30, "save audits");
    record(func_8802c64c, "volume");
    record(func_8802be8c, "picture");
    record(func_88003e08, "sound", [this](Context& c) { order.back() += " " + std::to_string(c.gpr[R::a0]); });
    // The test mode and the volume screen both clear both requests.
    auto serve = [this](Context&) {
      poke32(kTestModeRequest, 0);
      poke32(kSoundStatusFlag, 0);
    };
    record(func_8801f250, "test mode", serve);
    record(func_8802c680, "volume screen", serve);
    record(func_88020bdc, "save settings");
    record(func_8802c8b0, "page");
    record(func_8802badc, "after fight", [this](Context&) { poke32(kAfterFightChoice, after_fight_left); });
    record(func_88022d10, "selection set-up");
    record(func_8802ec88, "rewrite");
    // A call from the main program beyond its head ends the run.
    stop_when = [this](Context& c, const std::string&) {
      // The recorder asks this hook before it changes ra, so ra still tells where the call came
      // from. Guest registers hold sign-extended 64-bit values; the cast keeps the low 32 bits for
      // comparison with the constants.
      const u32 back = static_cast<u32>(c.gpr[R::ra]);
      if (back >= kHeadEnd && back < kTitleHead) route = "attract";
      // A return address from kTitleHead up to kSelectionHead sets no route but still ends the
      // run, so route stays empty and matches neither name.
      if (back >= kSelectionHead && back < kRoutineEnd) route = "selection";
      return back >= kHeadEnd && back < kRoutineEnd;
    };
    poke8(kFirstRunFlag, 1);
  }

  // The head's calls up to the first call beyond it (which ends the run).
  Order head() {
    route.clear();
    const harness::Result r = enter(func_8802aa24);
    EXPECT_EQ(r.returned_to, kStopped);
    Order calls = take();
    if (!calls.empty()) calls.pop_back();  // the first call of the part it went on to
    return calls;
  }
};

// A selection request of 1 goes before a fight, while a value of 2 acts as none. The demonstration
// flag leaves out the volume step and the after-fight screens. A served request overrides the
// selection, fight and continue words and leads to the attract route.
TEST_F(ShellMainHead, TheSteeringFlagsChooseTheRequestsRunAndTheRoute) {
  struct Case {
    const char* name;
    u8 demo;
    u16 select;
    u8 fight;
    u32 choice;  // after_fight_choice on entry
    u32 left;  // what the after-fight screens leave
    u32 test;
    u32 restart;
    Order calls;
    const char* route;
    bool adjusted;  // the service-word adjustment ran
  };
  const Order test_mode = {"picture", "sound 0", "test mode", "save settings", "counters"};
  const Order volume_screen = {"picture", "volume screen", "save settings", "counters"};
  auto then = [](Order a, const Order& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"a plain restart", 0, 0, 0, 0, 0, 0, 0, {"volume", "picture"}, "attract", true},
      {"a demonstration ended", 1, 0, 0, 0, 0, 0, 0, {"picture"}, "attract", false},
      {"a demonstration ended after a players' fight", 1, 0, 1, 0, 1, 0, 0, {}, "attract", false},
      {"a selection request", 0, 1, 0, 0, 0, 0, 0, {"volume", "picture", "page"}, "selection", false},
      {"a selection request after a fight", 0, 1, 1, 0, 1, 0, 0, {"volume", "picture", "page"}, "selection", false},
      {"another selection request value", 0, 2, 0, 0, 0, 0, 0, {"volume", "picture"}, "attract", true},
      {"a fight, continue taken", 0, 0, 1, 0, 1, 0, 0, {"volume", "after fight"}, "selection", false},
      {"a fight, continue expired", 0, 0, 1, 0, 2, 0, 0, {"volume", "after fight"}, "attract", true},
      {"a continue left from before", 0, 0, 0, 1, 0, 0, 0, {"volume", "picture"}, "selection", false},
      {"the test mode", 0, 1, 1, 1, 1, 1, 0, then({"volume", "picture"}, test_mode), "attract", true},
      {"both requests", 1, 0, 0, 0, 0, 1, 1, then({"picture"}, test_mode), "attract", true},
      {"the restart request", 0, 0, 1, 0, 1, 0, 1, then({"volume"}, volume_screen), "attract", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kDemoFightFlag, c.demo);
    poke16(kSelectRequest, c.select);
    poke8(kPlayerFightFlag, c.fight);
    poke32(kAfterFightChoice, c.choice);
    after_fight_left = c.left;
    poke32(kTestModeRequest, c.test);
    poke32(kSoundStatusFlag, c.restart);
    // Nonzero values in words that a served request clears and a run without one must keep.
    poke32(kShellPictureOff, 7);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 1);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, 1);
    poke8(kCoinInputsOff, 1);
    // The adjustment clears this word, so a 5 after the run means it was left out. A demonstration
    // that ends without a request keeps the 5; "both requests" starts with the same flag and gets
    // 0.
    poke32(kBonusUnits, 5);
    EXPECT_EQ(head(), c.calls);
    EXPECT_EQ(route, c.route);
    EXPECT_EQ(peek32(kBonusUnits), c.adjusted ? 0u : 5u);
    const bool served = c.test != 0 || c.restart != 0;
    if (served) {
      EXPECT_EQ(peek16(kSelectRequest), 0u);
      EXPECT_EQ(peek8(kPlayerFightFlag), 0u);
      EXPECT_EQ(peek32(kAfterFightChoice), 0u);
      EXPECT_EQ(peek8(kDemoFightFlag), 0u);
      EXPECT_EQ(peek32(kShellPictureOff), 0u);
      EXPECT_EQ(peek16(kPlayerShellBlocks + kShellPlayerJoined), 0u);
      EXPECT_EQ(peek16(kPlayer2ShellBlock + kShellPlayerJoined), 0u);
    } else {
      EXPECT_EQ(peek32(kShellPictureOff), 7u);
      EXPECT_EQ(peek16(kPlayer2ShellBlock + kShellPlayerJoined), 1u);
    }
  }
}

TEST_F(ShellMainHead, EveryEntryClearsTheShellBytesAndDrawsOnPageZero) {
  // Flag 0 takes the one-time set-up and 1 the plain restart, and the clears must come with both.
  // func_8802cf34 is a recorder here and clears nothing, so the zeros do not come from it.
  for (const u8 first_run : {0, 1}) {
    SCOPED_TRACE(int{first_run});
    poke8(kFirstRunFlag, first_run);
    poke8(kLowerClearRequest, 1);
    poke8(kCoinInputsOff, 1);
    poke8(kSoundDisable, 1);
    poke8(kInputLockoutTimer, 30);
    poke8(kCoinEventByte, 1);
    poke16(kStatusLineCounter, 0x1234);
    poke32(kDrawPage, kFramePage1);
    head();
    EXPECT_EQ(peek8(kLowerClearRequest), 0u);
    EXPECT_EQ(peek8(kCoinInputsOff), 0u);
    EXPECT_EQ(peek8(kSoundDisable), 0u);
    EXPECT_EQ(peek8(kInputLockoutTimer), 0u);
    EXPECT_EQ(peek8(kCoinEventByte), 0u);
    EXPECT_EQ(peek16(kStatusLineCounter), 0u);
    EXPECT_EQ(peek32(kDrawPage), kFramePage0);
  }
}

TEST_F(ShellMainHead, TheOneTimeSetUpRunsOncePerPowerOn) {
  // Nonzero values for the words the one-time set-up clears. They are poked twice: before the
  // power-on run, which must zero them, and before the next restart, which must leave them.
  auto steering = [this] {
    poke8(kAttractListSelect, 1);
    poke8(kShellPictureLoaded, 1);
    poke32(kLadderPosition, 4);
    poke8(kDemoPairIndex, 2);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 1);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, 1);
  };
  poke8(kFirstRunFlag, 0);
  steering();
  // The seed's upper half comes out as 0x1400 | 0xaaaa = 0xbeaa. The lower half depends on the
  // cycles run so far, so just its forced bits are checked.
  ctx.count_base = 0x14000000;
  const Order first = head();
  const Order expected = {"clear",  "blocks",     "store",  "counters", "settings",
                          "audits", "interrupts", "volume", "picture"};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(peek8(kFirstRunFlag), 1u);
  // The seed is Count with every other bit set.
  const u32 seed = peek32(kShellRandomSeed);
  EXPECT_EQ(seed | 0xaaaaaaaa, seed);
  EXPECT_EQ(seed >> 16, 0x1400u | 0xaaaa);
  EXPECT_EQ(peek8(kAttractListSelect), 0u);
  EXPECT_EQ(peek8(kShellPictureLoaded), 0u);
  EXPECT_EQ(peek32(kLadderPosition), 0u);
  EXPECT_EQ(peek8(kDemoPairIndex), 0u);
  EXPECT_EQ(peek16(kPlayerShellBlocks + kShellPlayerJoined), 0u);
  EXPECT_EQ(peek16(kPlayer2ShellBlock + kShellPlayerJoined), 0u);

  // The next restart keeps it all.
  steering();
  // This value lacks the bits that 0xaaaaaaaa forces, so a second seeding would change it.
  poke32(kShellRandomSeed, 0x1357);
  EXPECT_EQ(head(), (Order{"volume", "picture"}));
  EXPECT_EQ(peek32(kShellRandomSeed), 0x1357u);
  EXPECT_EQ(peek8(kDemoPairIndex), 2u);
  EXPECT_EQ(peek8(kShellPictureLoaded), 1u);
  EXPECT_EQ(peek16(kPlayer2ShellBlock + kShellPlayerJoined), 1u);
}

// In these rows a save needs starts plus continues to be at least threshold * 5000 above
// kThresholdSum, which then takes the new sum. With threshold 2 and 1000 stored, 6000 + 5000 =
// 11000 is exactly 10000 higher, so it saves and stores 11000.
TEST_F(ShellMainHead, TheAuditsAreSavedEachTimeTheStartsPassTheThreshold) {
  struct Step {
    u32 threshold;
    u32 starts;
    u32 continues;
    bool saved;
    u32 sum_after;
  };
  poke32(kThresholdSum, 1000);
  // The rows build on each other, as kThresholdSum is set once, before the loop. In the row with
  // 10000 starts against a stored 21000 the difference is negative; taken as unsigned it would be
  // huge and cause a save.
  const Step steps[] = {
      {2, 6000, 5000, true, 11000},  // 10,000 above the last sum
      {2, 6000, 5000, false, 11000},  // the next restart
      {2, 10999, 9999, false, 11000},  // 9,999 more
      {2, 11000, 10000, true, 21000},
      {0, 50000, 50000, false, 21000},  // a threshold of 0 never saves
      {1, 10000, 0, false, 21000},  // a sum below the last one
      {1, 25000, 1000, true, 26000},  // 5,000 above it
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.threshold << " " << s.starts << " " << s.continues);
    poke32(kThreshold, s.threshold);
    poke32(kStarts, s.starts);
    poke32(kContinues, s.continues);
    const Order calls = head();
    const Order expected = s.saved ? Order{"save audits", "rewrite", "volume", "picture"} : Order{"volume", "picture"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(peek32(kThresholdSum), s.sum_after);
    if (s.saved) {
      EXPECT_EQ(calls_of(func_8802ec88).back().reg(R::a0), kit::sx32(kStoreArena));
    }
  }
}

// The division is done when the word at kAdjustSwitch is 0 and left out when it is 1; kBonusUnits
// is cleared either way.
TEST_F(ShellMainHead, TheAdjustmentDividesTheCreditUnitsWhenSwitchedOn) {
  struct Case {
    u32 on;  // settings word +0x54
    s32 divisor;
    s32 units;
    s32 units_after;
    bool left_cleared;  // the word 0x8808f3ec
  };
  // Division truncates toward zero: -7 / 3 gives -2 and 9 / -2 gives -4. A divisor of 0 leaves the
  // units alone, and INT32_MIN / -1, whose true quotient does not fit in 32 bits, gives INT32_MIN
  // again.
  const Case cases[] = {
      {0, 3, -7, -2, true},          {0, 0, -7, -7, true},  {0, -2, 9, -4, true},
      {0, -1, INT32_MIN, INT32_MIN, true}, {1, 3, -7, -7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.on << " " << c.divisor << " " << c.units);
    poke32(kAdjustSwitch, c.on);
    poke32(kDivisor, static_cast<u32>(c.divisor));
    poke32(kCreditUnits, static_cast<u32>(c.units));
    poke32(kUnitsLeft, 3);
    poke32(kBonusUnits, 4);
    head();
    EXPECT_EQ(static_cast<s32>(peek32(kCreditUnits)), c.units_after);
    EXPECT_EQ(peek32(kUnitsLeft), c.left_cleared ? 0u : 3u);
    EXPECT_EQ(peek32(kBonusUnits), 0u);
  }
}

TEST_F(ShellMainHead, TheStateClearStopsBelowTheWordAt8808f630) {
  // The fill reaches past both ends of the cleared range, so a clear that starts too early or
  // stops too late shows: 0x8808f278 below it and 0x8808f630 just after it must keep the pattern.
  for (u32 a = 0x8808f270; a < 0x8808f640; a += 4) poke32(a, 0xa5a5a5a5);
  set32(R::ra, 0x8802aa80);
  const harness::Result r = run(func_8802cf34);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, 0x8802aa80u);
  EXPECT_EQ(peek32(0x8808f278), 0xa5a5a5a5u);
  for (u32 a = kImageDrawState; a < 0x8808f630; a += 4) {
    if (peek32(a) != 0) ADD_FAILURE() << std::hex << a << " not cleared";
  }
  EXPECT_EQ(peek32(0x8808f62c), 0u);
  EXPECT_EQ(peek32(0x8808f630), 0xa5a5a5a5u);
  // Both registers end on the first address not cleared, sign-extended because bit 31 is set.
  EXPECT_EQ(reg(R::v1), kit::sx32(0x8808f630));
  EXPECT_EQ(reg(R::a0), kit::sx32(0x8808f630));
}

}  // namespace
