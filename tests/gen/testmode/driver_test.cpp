// The test mode's driver over a small menu tree in guest RAM: one frame's order of calls with
// the frame routines replaced by recorders, the exit after a kind-0 command, a button held at
// entry posting nothing until released, the page step's calls for both kinds of page, the
// dispatch of every command kind (page changes with the remembered entry, actions through the
// function table) and the four small actions.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace testmode_driver_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

constexpr u32 kMissing = 0x88001238;  // no entry of the function table

// Fixture for whole frames. The recorders append to order as the routines are called, so a test
// compares one list of names to check both which routines ran and in what sequence.
class Driver : public MenuTest {
 protected:
  // Every routine a frame calls is a recorder that logs its name.
  void record_frame(std::initializer_list<std::pair<GuestFn, const char*>> keep_real = {}) {
    // A routine listed in keep_real gets no recorder and runs its own code. The match is on the
    // function pointer alone, so the string paired with it there is ignored and may be empty.
    const std::pair<GuestFn, const char*> all[] = {
        {func_8802d940, "disk read"},   {func_880206c0, "start clear"},  {func_88012614, "wait"},
        {func_880206f0, "flip"},        {func_88013984, "console page"}, {func_88020654, "page clear"},
        {func_88020008, "colour phase"}, {func_8801f58c, "page step"},   {func_8801f3cc, "dispatch"},
        {func_8801ed58, "switch decode"}, {func_880125d4, "cache flush"}, {func_8801f1c4, "notice"},
    };
    for (const auto& [fn, name] : all) {
      bool real = false;
      for (const auto& k : keep_real) real = real || k.first == fn;
      // The name is copied into the lambda as a std::string, so the recorder owns its text for as
      // long as the stub stays installed.
      if (!real) stub(fn, [this, name = std::string(name)](Context&) { order.push_back(name); });
    }
  }
  std::vector<std::string> order;
  // Menu page, value, held flag and exit flag as the page step found them. It is assigned, not
  // appended to, so it holds the latest frame's values.
  std::vector<u32> at_page_step;
  int dispatches = 0;
};

TEST_F(Driver, OneFrameRunsItsStepsInOrderAndAKind0CommandEndsTheTestMode) {
  record_frame();
  // This replaces the plain recorder that record_frame installed, so it has to come after that
  // call. The second dispatch raises the exit flag and so lets the loop end; without it nothing
  // here would stop the frames.
  stub(func_8801f3cc, [this](Context&) {
    order.push_back("dispatch");
    if (++dispatches == 2) poke32(kTestModeExit, 1);
  });
  stub(func_8801f58c, [this](Context&) {
    order.push_back("page step");
    at_page_step = {peek32(kMenuPage), peek32(kMenuValue), peek32(kMenuButtonHeld), peek32(kTestModeExit)};
  });
  Settings words = valid_settings();
  // valid_settings() has 12 in word 7. Writing 9 makes sure that the kAppliedPreset checked below
  // was taken from this settings block.
  words[7] = 9;
  poke_settings(words);
  // From here to the run, the state is filled with values that differ from what is expected
  // afterwards, so that every clear shows. The exit flag starts at 5 and must read 0 in the page
  // step, or a leftover flag would end the test mode early.
  poke8(kPictureStreamBuffer + 31, 0xff);
  poke32(kTestModeRequest, 1);
  poke32(kSoundStatusFlag, 1);
  poke32(kRotationEffectActive, 1);
  poke32(kTestModeExit, 5);
  poke32(kMenuValue, 4);
  const Result r = run(func_8801f250);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  const Lines frame = {"wait", "flip", "console page", "page clear", "colour phase", "page step", "dispatch",
                       "switch decode", "cache flush"};
  Lines expected = {"disk read", "start clear"};
  // The exit flag rises in the second dispatch, yet that frame still does its switch decode and
  // cache flush before the notice. The list is therefore 2 entry steps, 2 times 9 frame steps and
  // the notice, 21 names in all.
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back("notice");
  EXPECT_EQ(order, expected);
  EXPECT_EQ(console, Lines{"colours 7fff 0"});
  // The entry's state.
  EXPECT_EQ(at_page_step, (std::vector<u32>{kRootMenuPage, 0, 1, 0}));
  // The page step sees the root page, value 0, exit 0 and the held flag already at 1. That 1 is
  // what keeps a button still down from the way in from counting as a press.
  EXPECT_EQ(peek32(kAppliedPreset), 9u);
  EXPECT_EQ(peek8(kPictureStreamBuffer + 31), 0);
  const Call& read = calls_of(func_8802d940)[0];
  EXPECT_EQ(read.reg(R::a1), 0u);
  EXPECT_EQ(read.reg(R::a2), 1u);
  // Registers are compared at 64 bits, so a guest address such as 0x88001238 has to be
  // sign-extended before it can match.
  EXPECT_EQ(read.reg(R::t0), kit::sx32(kPictureStreamBuffer));
  EXPECT_EQ(calls_of(func_88013984)[0].reg(R::a0), kit::sx32(kPage));
  // The page clear takes the draw page in v0, unlike the console page routine, which takes it in
  // a0.
  EXPECT_EQ(calls_of(func_88020654)[0].reg(R::v0), kit::sx32(kPage));
  // The exit's state.
  EXPECT_EQ(peek32(kTestModeRequest), 0u);
  EXPECT_EQ(peek32(kSoundStatusFlag), 0u);
  EXPECT_EQ(peek32(kRotationEffectActive), 0u);
}

TEST_F(Driver, AButtonHeldAtEntryPostsNothingUntilAllButtonsAreReleased) {
  // The root page is an item page without a bound word whose button ends the test mode.
  constexpr u32 kItem = kRecords + 0x100;
  constexpr u32 kCommand = kRecords + 0x140;
  // One empty list serves as the frame, field and item lists, so the real page step has nothing to
  // draw and the test depends on the button path alone.
  list(kLists, 0, {});
  write_words(kItem, {0, 0, 9, 2, kLists, kLists});
  // A command of kind 0, which makes the dispatch set the exit flag.
  write_words(kCommand, {0, 0, 0});
  // On a page of kind 1, word 3 is the item and word 4 the command that the button routine posts.
  write_words(kRootMenuPage, {1, kLists, kLists, kItem, kCommand, kLists});
  // Page step and dispatch run for real so that a press can travel from the input word through
  // kMenuCommand to the exit flag. The other routines stay recorders, and the calls of the wait
  // count the frames.
  record_frame({{func_8801f58c, ""}, {func_8801f3cc, ""}});
  // A pressed button reads 0. The queue gives one value per frame: bit 2 down twice, everything
  // up, then bit 0 down.
  for (const u32 word0 : {~0x4u, ~0x4u, ~0u, ~0x1u}) board.reply(kRegInput0Video, word0);
  // Reads with nothing queued, such as those of the second input word, report no button.
  board.read_value = ~0u;
  const Result r = run(func_8801f250);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(calls_of(func_88012614).size(), 4u);  // held, held, released, pressed
  // The release in frame 3 clears the held flag, so the press in frame 4 posts the command and the
  // dispatch of the same frame ends the loop.
  EXPECT_EQ(peek32(kMenuCommand), kCommand);
  EXPECT_EQ(peek32(kTestModeExit), 1u);
}

TEST_F(Driver, ThePageStepDrawsAndReadsThePageByItsKind) {
  constexpr u32 kPageRecord = kRecords + 0x200;
  std::vector<std::string> calls;
  const std::pair<GuestFn, const char*> callees[] = {
      {func_8801fc00, "fields"}, {func_8801fa8c, "entries"}, {func_8801fe54, "frames"},
      {func_88020040, "items"},  {func_8801f61c, "item"},    {func_8801fba8, "button"},
  };
  for (const auto& [fn, name] : callees) {
    // Each callee logs the list or item it was given in a1 and adds a mark if a0 is not the page
    // record. The button also logs the posted command at that moment, which shows whether the page
    // step cleared it first.
    stub(fn, [&calls, this, name = std::string(name)](Context& c) {
      calls.push_back(name + " " + hex(static_cast<u32>(c.gpr[R::a1])) + (c.gpr[R::a0] == kit::sx32(kPageRecord) ? "" : " a0?") +
                      (name == "button" ? " command " + hex(peek32(kMenuCommand)) : ""));
    });
  }
  poke32(kMenuPage, kPageRecord);
  struct Case {
    u32 kind;
    Lines calls;
  };
  const Case cases[] = {
      {0, {"fields 8", "entries c", "frames 4", "items 10"}},
      {1, {"fields 8", "item c", "items 14", "frames 4", "button 10 command 0"}},
      {2, {}},
  };
  for (const Case& c : cases) {
    // Each word after the kind holds its own byte offset, so the log tells which word was passed:
    // "items 10" is the word at byte 16 and "items 14" the one at byte 20.
    write_words(kPageRecord, {c.kind, 4, 8, 12, 16, 20});
    // A stale command. On an item page it must be 0 by the time the button routine runs, or an old
    // command would be dispatched again.
    poke32(kMenuCommand, 0x77);
    calls.clear();
    const Result r = run(func_8801f58c);
    ASSERT_FALSE(r.fault) << c.kind;
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(calls, c.calls) << c.kind;
    EXPECT_EQ(reg32(R::a0), kPageRecord);
  }
}

// Fixture for the command dispatch: two list pages, two item pages and one command record that is
// rewritten for each call. Word 5 of a list page, at byte 20, is its remembered entry.
class Dispatch : public MenuTest {
 protected:
  static constexpr u32 kP = kRecords + 0x000;  // a list page remembering entry 7, the current page
  static constexpr u32 kQ = kRecords + 0x020;  // a list page remembering entry 3
  static constexpr u32 kR = kRecords + 0x040;  // an item page bound to kBound
  static constexpr u32 kS = kRecords + 0x060;  // an item page without a bound word
  static constexpr u32 kItemR = kRecords + 0x080;
  static constexpr u32 kItemS = kRecords + 0x0a0;
  static constexpr u32 kBound = kRecords + 0x0c0;
  static constexpr u32 kCommand = kRecords + 0x100;
  static constexpr u32 kRoutine = 0x8801ebd8;  // any routine the menu names

  Dispatch() {
    write_words(kP, {0, 0, 0, 0, 0, 7});
    write_words(kQ, {0, 0, 0, 0, 0, 3});
    write_words(kR, {1, 0, 0, kItemR, 0, 0});
    write_words(kS, {1, 0, 0, kItemS, 0, 0});
    // Word 0 of an item is the address of its bound word, and 0 means that it has none.
    write_words(kItemR, {kBound, 0, 99, 2, 0, 0});
    write_words(kItemS, {0, 0, 99, 2, 0, 0});
    poke32(kBound, 55);
    poke32(kMenuPage, kP);
    // The current value 2 differs from the remembered entries 7 and 3 and from the bound 55, so a
    // result tells where it was taken from.
    poke32(kMenuValue, 2);
    poke32(kTestModeExit, 0);
    poke32(kMenuCommand, kCommand);
    board.read_value = ~0u;
    stub(kRoutineFn());
  }
  static GuestFn kRoutineFn() { return func_8801ebd8; }
  // Writes the command as kind, target and routine, then runs the dispatch on it. kMenuCommand
  // must already point at kCommand, as the constructor leaves it.
  Result dispatch(s32 kind, u32 target, u32 routine = kRoutine) {
    write_words(kCommand, {static_cast<u32>(kind), target, routine});
    return run(func_8801f3cc);
  }
};

TEST_F(Dispatch, PageChangesRememberTheEntryOfTheListPageLeft) {
  struct Case {
    const char* name;
    s32 kind;
    u32 target;
    u32 switches;
    u32 page, remembered, value, exit;
  };
  // Kind 1 from kP to kQ stores the value 2 as kP's remembered entry in place of 7 and loads kQ's
  // 3. Kind 2 makes the same change but stores 0. An item page loads its bound 55, or leaves the 2
  // when nothing is bound. Kind 5 acts like kind 1 while switch bit 8 reads 0 and does nothing
  // while it reads 1.
  const Case cases[] = {
      {"kind 1 to a list page", 1, kQ, ~0u, kQ, 2, 3, 0},
      {"kind 2 to a list page", 2, kQ, ~0u, kQ, 0, 3, 0},
      {"kind 1 to an item page", 1, kR, ~0u, kR, 2, 55, 0},
      {"kind 1 to an item page without a bound word", 1, kS, ~0u, kS, 2, 2, 0},
      {"kind 5, switch bit 8 reading 1", 5, kQ, ~0u, kP, 7, 2, 0},
      {"kind 5, switch bit 8 reading 0", 5, kQ, ~0x100u, kQ, 2, 3, 0},
      {"kind 6, switch bit 8 reading 1", 6, kQ, ~0u, kP, 7, 2, 0},
      {"kind 0", 0, kQ, ~0u, kP, 7, 2, 1},
      {"kind 4", 4, kQ, ~0u, kP, 7, 2, 0},
  };
  for (const Case& c : cases) {
    // A case may overwrite the remembered entry, so it is put back to 7 before the next one.
    write_words(kP, {0, 0, 0, 0, 0, 7});
    poke32(kMenuPage, kP);
    poke32(kMenuValue, 2);
    poke32(kTestModeExit, 0);
    board.read_value = c.switches;
    const Result r = dispatch(c.kind, c.target);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
    EXPECT_EQ(peek32(kMenuPage), c.page) << c.name;
    EXPECT_EQ(peek32(kP + 20), c.remembered) << c.name;
    EXPECT_EQ(peek32(kMenuValue), c.value) << c.name;
    EXPECT_EQ(peek32(kTestModeExit), c.exit) << c.name;
    EXPECT_EQ(peek32(kMenuCommand), kCommand) << c.name;  // never cleared here
    EXPECT_TRUE(calls_of(kRoutineFn()).empty()) << c.name;
  }
  // No command: nothing happens.
  poke32(kMenuCommand, 0);
  ASSERT_FALSE(run(func_8801f3cc).fault);
  EXPECT_EQ(peek32(kMenuPage), kP);
}

TEST_F(Dispatch, ActionsRunThroughTheFunctionTableAndMayKeepTheValueOrSwitchThePage) {
  struct Case {
    const char* name;
    s32 kind;
    u32 switches;
    bool keep, switches_page;
    u32 page, remembered, value;
  };
  // A plain action is followed by a page change that stores 0 as the remembered entry, and keeping
  // the value stores the 2 instead. If the routine has switched the page itself, the dispatch
  // leaves page, value and remembered entry alone: kS, 2 and 7.
  const Case cases[] = {
      {"kind 3", 3, ~0u, false, false, kQ, 0, 3},
      {"kind 3 keeping the value", 3, ~0u, true, false, kQ, 2, 3},
      {"kind 3 switching the page", 3, ~0u, false, true, kS, 7, 2},
      {"kind 6, switch bit 8 reading 0", 6, ~0x100u, false, false, kQ, 0, 3},
  };
  for (const Case& c : cases) {
    write_words(kP, {0, 0, 0, 0, 0, 7});
    poke32(kMenuPage, kP);
    poke32(kMenuValue, 2);
    // Both flags start at 1 so that the routine can show that the dispatch cleared them before
    // calling it. A flag left over from an earlier action would otherwise alter this one.
    poke8(kMenuKeepValue, 1);
    poke8(kMenuPageSwitched, 1);
    board.read_value = c.switches;
    std::vector<u8> seen;
    // The lambda refers to seen and c, which last for one pass of the loop. The next pass, or the
    // plain stub after the loop, replaces it before the routine is called again.
    stub(kRoutineFn(), [&](Context& ctx) {
      seen = {peek8(kMenuKeepValue), peek8(kMenuPageSwitched)};
      ctx.gpr[R::a1] = ctx.gpr[R::a2] = 0xbad;  // the dispatch keeps its own on the stack
      if (c.keep) poke8(kMenuKeepValue, 1);
      if (c.switches_page) poke32(kMenuPage, kS), poke8(kMenuPageSwitched, 1);
    });
    const size_t calls = calls_of(kRoutineFn()).size();
    const Result r = dispatch(c.kind, kQ);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    ASSERT_EQ(calls_of(kRoutineFn()).size(), calls + 1) << c.name;
    const Call& call = calls_of(kRoutineFn()).back();
    EXPECT_EQ(call.reg(R::a1), kit::sx32(kCommand)) << c.name;
    EXPECT_EQ(call.reg(R::a2), static_cast<u64>(c.kind)) << c.name;
    EXPECT_EQ(call.reg(R::a3), kit::sx32(kRoutine)) << c.name;
    EXPECT_EQ(seen, (std::vector<u8>{0, 0})) << c.name;
    EXPECT_EQ(peek32(kMenuPage), c.page) << c.name;
    EXPECT_EQ(peek32(kP + 20), c.remembered) << c.name;
    EXPECT_EQ(peek32(kMenuValue), c.value) << c.name;
  }

  // Kind 22 runs the routine at its target and changes nothing of the menu.
  stub(kRoutineFn());
  poke32(kMenuPage, kP);
  poke32(kMenuValue, 2);
  const size_t calls = calls_of(kRoutineFn()).size();
  // For this kind the routine's address stands in the target word, and the third word is 0 to show
  // that it is not the one used.
  Result r = dispatch(22, kRoutine, 0);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(calls_of(kRoutineFn()).size(), calls + 1);
  EXPECT_EQ(calls_of(kRoutineFn()).back().reg(R::a2), 22u);
  EXPECT_EQ(calls_of(kRoutineFn()).back().reg(R::a3), kit::sx32(kRoutine));
  EXPECT_EQ(peek32(kMenuPage), kP);
  EXPECT_EQ(peek32(kMenuValue), 2u);

  // A routine without a translation is fault 4 with its address.
  r = dispatch(3, kQ, kMissing);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->address, kMissing);
}

TEST_F(Driver, TheSmallActions) {
  stub(func_88025e9c, [this](Context&) { order.push_back("format"); });
  stub(func_88020bdc, [this](Context&) { order.push_back("save"); });
  Result r = run(func_8801e660);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(order, (Lines{"format", "save"}));
  EXPECT_EQ(reg32(R::sp), kStack);

  // This action is checked by its continuation: it hands over to func_88020c4c instead of
  // returning to the caller.
  r = run(func_8801e688);
  EXPECT_EQ(r.continuation, &func_88020c4c);

  poke8(kCoinInputsOff, 0);
  r = run(func_8801e6c8);
  EXPECT_EQ(peek8(kCoinInputsOff), 1);
  EXPECT_EQ(reg(R::a0), 1u);
  r = run(func_8801e6d8);
  EXPECT_EQ(peek8(kCoinInputsOff), 0);
  EXPECT_EQ(r.returned_to, kCaller);
}

}  // namespace
