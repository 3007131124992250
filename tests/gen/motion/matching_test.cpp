// Move matching: the list walk over presses, releases and hold windows, the candidate check's
// records against the input history and its special checks, the move-sequence gate, and the
// entries that stand at data in the code.
#include <functional>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace motion_matching_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Builds move lists, candidate records and an input history in guest memory, then runs the
// matching routine on them and reads the answer from a2, a move number or -1. A triggered list
// entry leads to its candidates, whose records are compared with the history ring from the newest
// input back. A match then has to pass the sequence gate, which can accept, refuse or store it.
// Data must be placed and the tables pointed at it before a run. Tests enter through the whole
// walk, at the gate alone, or at addresses where data stands between the code.
constexpr u32 kLists = 0x88100000;       // move lists, 0x100 apart
constexpr u32 kCandidates = 0x88101000;  // candidate record lists, 0x40 apart
constexpr u32 kRows = 0x88102000;        // sequence row and its lists
// The two direction tables stand back to back: 0x14 bytes apart is ten halfwords. Both addresses
// are also entry points, which the tests near the end run as code.
constexpr u32 kFirstTable = 0x88005de4;
constexpr u32 kSecondTable = 0x88005df8;
constexpr u32 kSpecialTable = 0x880062b0;
// An index is a byte offset into the ring with four bytes to an input, so the newest input sits at
// 0xfc.
constexpr u32 kIndex = 0x100;  // the history slot written next

// Word k serves the record code 0xe0 + k. The order therefore matters and does not follow the
// addresses: code 0xe2, for example, goes to 0x8800606c.
constexpr u32 kSpecialTargets[13] = {0x88005f64, 0x88005ff0, 0x8800606c, 0x880061e4, 0x8800620c,
                                     0x88006064, 0x880061dc, 0x88006230, 0x880060e8, 0x88006104,
                                     0x88005fac, 0x8800624c, 0x88006268};

// Direction table entries: distinct patterns in bits 6..9.
constexpr u16 first_dir(u32 k) { return static_cast<u16>(((k + 1) << 6) & 0x3c0); }
// The second table counts down while the first counts up: entry 3 is 0x100 in the first and 0x300
// in the second. Entry 7 is 0x200 in both, so it cannot be used to tell the tables apart.
constexpr u16 second_dir(u32 k) { return static_cast<u16>(((15 - k) << 6) & 0x3c0); }

// Lays out one list entry: mask, candidate count, trigger and hold length, then one address per
// candidate. Trigger 0 means a press and another value a release. The count byte is taken from the
// vector, so it cannot disagree with the addresses that follow.
std::vector<u8> entry(u8 mask, u8 trigger, u8 hold, std::vector<u32> candidates) {
  std::vector<u8> out = {mask, static_cast<u8>(candidates.size()), trigger, hold};
  for (u32 c : candidates) {
    // Addresses go in low byte first, the order in which the guest reads a word.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(c >> (8 * i)));
  }
  return out;
}

// Adds no end mark of its own, so a list made here needs kLast as its last part to stop the walk.
std::vector<u8> join(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A list's last entry, which nothing triggers.
const std::vector<u8> kLast = {0, 0, 0, 0};

// Holds the tools for a matching run. Candidates are written first because entry() needs their
// addresses, then list() hooks the entries into the table, history() fills the ring and walk()
// runs the routine. check() does all but the history for tests that care about the records alone.
// Memory and registers keep their values between runs of one test.
class MoveMatching : public Motion {
 protected:
  MoveMatching() {
    enter_record(0);
    // Facing 2 selects the first direction table, so patterns from first_dir match unless a test
    // turns the fighter round.
    poke8(record(0) + kRecFacing, 2);
    poke8(record(1) + kRecState, 3);
    for (u32 k = 0; k < 10; ++k) {
      poke16(kFirstTable + 2 * k, first_dir(k));
      poke16(kSecondTable + 2 * k, second_dir(k));
    }
    for (u32 k = 0; k < 13; ++k) poke32(kSpecialTable + 4 * k, kSpecialTargets[k]);
    poke32(kHistoryIndex, kIndex);
  }

  u32 list(u32 n, const std::vector<u8>& bytes) {
    const u32 address = kLists + 0x100 * n;
    write_bytes(address, bytes);
    // A character's row is 16 bytes, four list addresses. Character 4 with list 3 lands at 16 * 4
    // + 4 * 3 = 76. The character byte is read at this moment, so a test that changes it must do
    // so before calling list().
    poke32(kMoveListTable + 16 * peek8(record(0)) + 4 * n, address);
    return address;
  }
  // Slots are 0x40 bytes, room for 20 records of three bytes and the three closing bytes. Using a
  // slot again overwrites its earlier records.
  u32 candidate(u32 k, const std::vector<u8>& bytes) {
    write_bytes(kCandidates + 0x40 * k, bytes);
    return kCandidates + 0x40 * k;
  }
  // History entries of fighter 0 from the newest back: held and newly pressed halfwords.
  void history(const std::vector<std::pair<u16, u16>>& entries, u32 index = kIndex) {
    // Inputs further back than the given ones are not cleared, so a case must supply as many as
    // its records can reach.
    poke32(kHistoryIndex, index);
    for (u32 k = 0; k < entries.size(); ++k) {
      // The mask wraps the offset within the 0x400-byte ring. With index 4 the newest input is at
      // 0 and the one before it at 0x3fc.
      const u32 slot = kHistoryRing1 + ((index - 4 - 4 * k) & 0x3fc);
      poke16(slot, entries[k].first);
      poke16(slot + 2, entries[k].second);
    }
  }
  // Runs `fn` and expects it to raise `kind` at `pc` for `address`.
  void expect_fault(GuestFn fn, Fault kind, u32 pc, u32 address) {
    const harness::Result r = run(fn, harness::Mode::Trampoline);
    // A failed ASSERT leaves this helper but not the test that called it. Its purpose here is to
    // keep the lines below from reading a fault that is not there.
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, kind);
    EXPECT_EQ(r.fault->pc, pc);
    EXPECT_EQ(r.fault->address, address);
  }
  // Takes the list number in a0, the new presses in v1 and the releases in t9. After a match s4
  // also holds the byte that follows the move number.
  s32 walk(u32 n, u32 presses, u32 releases) {
    set32(R::a0, n);
    set32(R::v1, presses);
    set32(R::t9, releases);
    call(func_88005c08);
    return sreg(R::a2);
  }
  // The candidate list `records` (three bytes each) behind a press entry of button 0: the move
  // number 77 when its records match, -1 when not.
  s32 check(const std::vector<u8>& records) {
    std::vector<u8> bytes = records;
    // 0xff ends the records, 77 is the move, and 9 is the extra byte that a match leaves in s4.
    bytes.insert(bytes.end(), {0xff, 77, 9});
    list(0, join({entry(1, 0, 0, {candidate(0, bytes)}), kLast}));
    return walk(0, 1, 0);
  }
};

// ---- The list walk ---------------------------------------------------------------------------

TEST_F(MoveMatching, EntriesTriggerByPressOrByReleaseAfterTheirHoldWindow) {
  // With no records before the end mark this candidate matches any history, so the cases below
  // depend on the trigger and the hold window alone.
  const u32 yes = candidate(0, {0xff, 40, 3});
  struct Case {
    const char* name;
    std::vector<u8> list;
    u32 presses, releases;
    std::vector<std::pair<u16, u16>> history;
    u32 index;
    s32 move;
  };
  // A hold window skips the newest input, the frame of the release itself, and wants the whole
  // mask held in each of the frames before it. Mask 3 with hold 2 accepts {0, 7, 3}, since 7
  // contains 3, but {3, 3, 1} fails in its oldest frame.
  const Case cases[] = {
      {"a lone last entry that the press misses", {2, 0, 0, 0}, 1, 0, {}, kIndex, -1},
      {"a press entry hit by the press", join({entry(0x21, 0, 0, {yes}), kLast}), 0x20, 0, {}, kIndex, 40},
      {"a press entry missed, then the last", join({entry(0x02, 0, 7, {yes}), kLast}), 1, 0, {}, kIndex, -1},
      {"a press does not trigger a release entry", join({entry(1, 1, 0, {yes}), kLast}), 1, 0, {}, kIndex, -1},
      {"a release without a hold window", join({entry(1, 1, 0, {yes}), kLast}), 0, 1, {}, kIndex, 40},
      {"held in both frames before", join({entry(3, 1, 2, {yes}), kLast}), 0, 1, {{0, 0}, {7, 0}, {3, 0}}, kIndex, 40},
      {"one button missing in the second frame", join({entry(3, 1, 2, {yes}), kLast}), 0, 1, {{3, 0}, {3, 0}, {1, 0}}, kIndex, -1},
      {"the window wraps from slot 0 to 0x3fc", join({entry(3, 1, 2, {yes}), kLast}), 0, 1, {{0, 0}, {3, 0}, {3, 0}}, 4, 40},
      {"the wrapped window misses", join({entry(3, 1, 2, {yes}), kLast}), 0, 1, {{0, 0}, {3, 0}, {2, 0}}, 4, -1},
      {"direction bits are never pressed", join({entry(0x40, 0, 0, {yes}), kLast}), 0x3f, 0, {}, kIndex, -1},
      {"a window needs the direction bits held", join({entry(0xc1, 1, 1, {yes}), kLast}), 0, 1, {{0, 0}, {0xc1, 0}}, kIndex, 40},
      {"a window without them", join({entry(0xc1, 1, 1, {yes}), kLast}), 0, 1, {{0, 0}, {0x41, 0}}, kIndex, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list(0, c.list);
    history(c.history, c.index);
    EXPECT_EQ(walk(0, c.presses, c.releases), c.move);
    if (c.move >= 0) {
      EXPECT_EQ(reg32(R::s4), 3u);
    }
  }
}

TEST_F(MoveMatching, CandidatesAreTriedInOrderAndTheFirstMatchEndsTheWalk) {
  // A single input of direction 2 decides which candidates can match. The differing move numbers
  // 10 to 13 tell which one ended the walk.
  history({{first_dir(2), 0}});
  const u32 no = candidate(0, {5, 1, 1, 0xff, 10, 0});      // needs direction 5
  const u32 no2 = candidate(1, {6, 1, 1, 0xff, 11, 0});     // needs direction 6
  const u32 yes = candidate(2, {2, 1, 2, 0xff, 12, 0});     // direction 2 held once
  const u32 other = candidate(3, {0xff, 13, 0});            // always matches

  // The third of three candidates matches.
  list(0, join({entry(1, 0, 0, {no, no2, yes}), kLast}));
  EXPECT_EQ(walk(0, 1, 0), 12);
  // All candidates of an entry failing: the walk goes on with the next entry.
  list(0, join({entry(1, 0, 0, {no, no2}), entry(1, 0, 0, {other}), kLast}));
  EXPECT_EQ(walk(0, 1, 0), 13);
  // The list number picks the character's list; byte +0 picks the character's row.
  poke8(record(0), 4);
  list(3, join({entry(1, 0, 0, {yes}), kLast}));
  EXPECT_EQ(walk(3, 1, 0), 12);
  // Back to character 0, because the list() call below writes to the row of the current character.
  poke8(record(0), 0);
  // A match that the gate refuses ends the walk although a later entry would match.
  poke8(record(0) + kRecSequenceState, 3);
  poke32(kMoveSequenceTable, kRows);
  poke32(kRows + 4 * 3, kRows + 0x100);
  // The open sequence accepts move 13 alone. The first entry matches with move 12 and is refused,
  // and 13 would pass if the walk went on, so the -1 shows that it stopped.
  write_bytes(kRows + 0x100, {13, 0});
  list(0, join({entry(1, 0, 0, {yes}), entry(1, 0, 0, {other}), kLast}));
  poke8(record(0) + kRecStoredMove, 12);
  EXPECT_EQ(walk(0, 1, 0), -1);
  // The 12 poked above is gone: a refusal also wipes the stored move.
  EXPECT_EQ(peek8(record(0) + kRecStoredMove), 0);
}

TEST_F(MoveMatching, AReleaseGoesToTheGateHeadWhenBitTwoOfTheFlagsIsSet) {
  const u32 yes = candidate(0, {0xff, 40, 6});
  list(0, join({entry(1, 5, 0, {yes}), kLast}));
  // The low bits of 0xa7 differ from both values expected later, 5 for the release and 0 for the
  // press, while the high digit must survive both writes.
  poke8(record(0) + kRecLastAccepted, 0xa7);
  // Accepted at once, the trigger value in the low bits of +255.
  EXPECT_EQ(walk(0, 0, 1), 40);
  EXPECT_EQ(peek8(record(0) + kRecLastAccepted), 0xa5);
  // With bit 2 and no sequence open: stored for later.
  poke8(record(0) + kRecFlags, 4);
  // The -1 means that the move was put off, not that it failed to match, as the two stored bytes
  // below show.
  EXPECT_EQ(walk(0, 0, 1), -1);
  EXPECT_EQ(peek8(record(0) + kRecStoredMove), 40);
  EXPECT_EQ(peek8(record(0) + kRecStoredMove2), 6);
  // A press is tested without the store: no sequence open accepts, +255's low bits become 0.
  list(0, join({entry(1, 0, 0, {yes}), kLast}));
  EXPECT_EQ(walk(0, 1, 0), 40);
  EXPECT_EQ(peek8(record(0) + kRecLastAccepted), 0xa0);
}

TEST_F(MoveMatching, AMisalignedCandidateWordFaultsAtItsLoad) {
  // The header bytes load from any address, but the candidate address is a word. With the list at
  // kLists + 1 it sits behind four header bytes at kLists + 5, which is not a multiple of 4.
  std::vector<u8> bytes = {0};  // the list starts one byte off
  const std::vector<u8> e = join({entry(1, 0, 0, {kCandidates}), kLast});
  bytes.insert(bytes.end(), e.begin(), e.end());
  write_bytes(kLists, bytes);
  // The table is set by hand because list() hands out aligned addresses only.
  poke32(kMoveListTable, kLists + 1);
  set32(R::a0, 0);
  set32(R::v1, 1);
  expect_fault(func_88005c08, Fault::AddressLoad, 0x88005cd0u, kLists + 5);
}

// ---- The candidate check ---------------------------------------------------------------------

TEST_F(MoveMatching, RecordsMatchTheHistoryFromTheNewestBack) {
  struct Case {
    const char* name;
    std::vector<u8> records;
    std::vector<std::pair<u16, u16>> history;
    bool match;
  };
  // d4 is 0x140 and d6 is 0x1c0, so d6 is d4 with one more bit. An exact code has to tell them
  // apart, and an at-least code for entry 6 must refuse d4.
  const u16 d4 = first_dir(4), d6 = first_dir(6);
  // A record is code, count and limit, and the last record is compared with the newest input. In
  // {4, 1, 2, 6, 1, 2} direction 6 must be newest with 4 before it. A run of held inputs must
  // reach the count but stop short of the limit, so {4, 1, 1} can never match. Limit 255 on a
  // button code turns the record into a search for a press among the newest count inputs.
  const Case cases[] = {
      {"no records", {}, {}, true},
      {"two directions in order", {4, 1, 2, 6, 1, 2}, {{d6, 0}, {d4, 0}}, true},
      {"two directions reversed", {4, 1, 2, 6, 1, 2}, {{d4, 0}, {d6, 0}}, false},
      {"a held run ended by its limit 1 fails count 1", {4, 1, 1}, {{d4, 0}, {d4, 0}}, false},
      {"limit 2, second entry different", {4, 1, 2}, {{d4, 0}, {d6, 0}}, true},
      {"two frames needed, one held", {4, 2, 5}, {{d4, 0}, {d6, 0}}, false},
      {"count 0 consumes a match", {4, 1, 2, 6, 0, 2}, {{d6, 0}, {d4, 0}}, true},
      {"count 0 consumes nothing else", {4, 1, 2, 8, 0, 2}, {{d4, 0}, {d6, 0}}, true},
      {"exact direction ignores buttons", {4, 1, 2}, {{static_cast<u16>(d4 | 0x3f), 0}}, true},
      {"exact direction rejects extra directions", {4, 1, 2}, {{static_cast<u16>(d4 | d6), 0}}, false},
      {"at-least direction (code 14 = entry 4)", {14, 1, 2}, {{static_cast<u16>(d4 | 0x400 | 0x3), 0}}, true},
      {"at-least direction missing a bit (code 16 = entry 6)", {16, 1, 2}, {{d4, 0}}, false},
      {"exact buttons", {64 + 5, 1, 2}, {{0x3c5, 0}}, true},
      {"exact buttons with one more", {64 + 5, 1, 2}, {{0x7, 0}}, false},
      {"at-least buttons", {128 + 5, 1, 2}, {{0x3f, 0}}, true},
      {"at-least buttons missing one", {128 + 5, 1, 2}, {{0x4, 0}}, false},
      {"a press in the third newest entry", {128 + 2, 3, 255}, {{0, 0}, {0, 1}, {0, 2}}, true},
      {"a press beyond two entries", {128 + 2, 2, 255}, {{0, 0}, {0, 1}, {0, 2}}, false},
      {"a press search of 0 entries", {128 + 2, 0, 255}, {{0, 2}}, false},
      {"a press is consumed with the entries before it", {4, 1, 2, 128 + 2, 2, 255}, {{0, 0}, {d4, 2}, {d4, 0}}, true},
      {"the press's entry is not held again", {4, 2, 3, 128 + 2, 2, 255}, {{0, 0}, {d4, 2}, {d4, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history(c.history);
    EXPECT_EQ(check(c.records), c.match ? 77 : -1);
    if (c.match) {
      EXPECT_EQ(reg32(R::s4), 9u);
    }
  }
}

TEST_F(MoveMatching, TheDirectionTableFollowsTheFighterSideAndTheRingWraps) {
  struct Case {
    s8 facing;
    u16 held;
    bool match;
  };
  // A facing above 0 takes the first table; 0 and negative values take the second.
  const Case cases[] = {{2, first_dir(3), true}, {2, second_dir(3), false}, {-2, second_dir(3), true},
                        {0, second_dir(3), true}, {0, first_dir(3), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.facing));
    poke8(record(0) + kRecFacing, static_cast<u8>(c.facing));
    // Index word 0: the newest entry is at 0x3fc, the one before at 0x3f8.
    history({{c.held, 0}, {c.held, 0}}, 0);
    EXPECT_EQ(check({3, 2, 3}), c.match ? 77 : -1);
    // On a match t1 has moved past the two inputs used, 0x3fc and 0x3f8, to 0x3f4. On a miss it
    // still stands at the newest one.
    EXPECT_EQ(reg32(R::t1) & 0x3fc, c.match ? 0x3f4u : 0x3fcu);
  }
}

TEST_F(MoveMatching, SpecialChecks) {
  const u32 own = record(0), other = record(1);
  struct Case {
    const char* name;
    std::vector<u8> records;
    std::function<void()> setup;
    bool match;
  };
  // The extra 17 is a fraction of a 1/256 unit count. It must be dropped before the comparison, so
  // 14 * 256 + 17 still counts as 14.
  auto distance = [this](s32 whole) { return [this, whole] { poke32(kFighterDistance, static_cast<u32>(whole * 256 + 17)); }; };
  // In these records the second byte is n and the third is x, and their meaning depends on the
  // code.
  const Case cases[] = {
      // Near and far: the other fighter's width T = 10 (character 3) taken off the distance.
      {"near: 14 - 10 < 5", {0xe0, 5, 0}, distance(14), true},
      {"near: 15 - 10 not < 5", {0xe0, 5, 0}, distance(15), false},
      {"far: 16 - 10 > 5", {0xea, 5, 0}, distance(16), true},
      {"far: 15 - 10 not > 5", {0xea, 5, 0}, distance(15), false},
      {"far: a negative distance", {0xea, 5, 0}, distance(-3), false},
      // Seek: one of the n newest entries matches x; the next record starts at that entry.
      {"seek finds direction 4 in the second entry", {0xe1, 2, 4}, [this] { history({{0, 0}, {first_dir(4), 0}}); }, true},
      {"seek misses beyond n", {0xe1, 1, 4}, [this] { history({{0, 0}, {first_dir(4), 0}}); }, false},
      {"seek of 0 entries fails", {0xe1, 0, 4}, [this] { history({{first_dir(4), 0}}); }, false},
      {"seek leaves the found entry for the record before", {4, 1, 2, 0xe1, 1, 4}, [this] { history({{first_dir(4), 0}}); }, true},
      {"seek with x above 63 wants exactly the buttons", {0xe1, 1, 0xc3}, [this] { history({{0x3c3, 0}}); }, true},
      {"seek with x above 63, other buttons", {0xe1, 1, 0xc3}, [this] { history({{0x7, 0}}); }, false},
      // Counters and latches of the fighters.
      {"byte +187 at n", {0xe5, 3, 0}, [=, this] { poke8(own + 187, 3); }, true},
      {"byte +187 below n", {0xe5, 3, 0}, [=, this] { poke8(own + 187, 2); }, false},
      {"latch 3 fails", {0xe2, 0, 0}, [=, this] { poke8(own + 220, 3); }, false},
      {"latch 2 with x 2 fails", {0xe2, 0, 2}, [=, this] { poke8(own + 220, 2); }, false},
      {"latch 1 with x 0 fails", {0xe2, 0, 0}, [=, this] { poke8(own + 220, 1); }, false},
      {"latch 1 with x 1, n 0", {0xe2, 0, 1}, [=, this] { poke8(own + 220, 1); }, true},
      {"latch 0, n 1 without the other's bit 4", {0xe2, 1, 0}, [=, this] { poke8(own + kRecCount, 5); }, false},
      {"latch 0, n 3 with bit 4: 2 + 1", {0xe2, 3, 0}, [=, this] {
         // The opponent's bit 4 opens this check, and then the own count 2 plus byte +185 of 1
         // gives 3, which just reaches n 3. In the case above, a count of 5 fails against n 1
         // because that bit is clear.
         poke8(other + kRecFlags, 0x10);
         poke8(own + kRecCount, 2);
         poke8(own + 185, 1);
       }, true},
      {"the other's sum under the own bit 4", {0xe8, 4, 0}, [=, this] {
         // The mirror image of code 0xe2: the own bit 4 opens it and the opponent's two bytes are
         // added. Their sum of 3 falls short of n 4 here and meets n 3 in the next case.
         poke8(own + kRecFlags, 0x10);
         poke8(other + kRecCount, 2);
         poke8(other + 185, 1);
       }, false},
      {"the other's sum at n", {0xe8, 3, 0}, [=, this] {
         poke8(own + kRecFlags, 0x10);
         poke8(other + kRecCount, 2);
         poke8(other + 185, 1);
       }, true},
      {"byte +29 equal to n", {0xe3, 6, 9}, [=, this] { poke8(own + 29, 6); }, true},
      {"byte +29 equal to x", {0xe3, 6, 9}, [=, this] { poke8(own + 29, 9); }, true},
      {"byte +29 neither", {0xe3, 6, 9}, [=, this] { poke8(own + 29, 7); }, false},
      {"byte +29 of 0 with n 0", {0xe3, 0, 0}, [] {}, false},
      {"byte +30 equal to x", {0xe6, 6, 9}, [=, this] { poke8(own + 30, 9); }, true},
      {"the other's bit 0", {0xe4, 0, 0}, [=, this] { poke8(other + kRecFlags, 1); }, true},
      {"without the other's bit 0", {0xe4, 0, 0}, [] {}, false},
      {"the other on the ground", {0xe7, 0, 0}, [] {}, true},
      {"the other in the air", {0xe7, 0, 0}, [=, this] { poke32(other + kRecAboveGround, 1); }, false},
      {"airborne check in the air", {0xeb, 0, 0}, [=, this] { poke32(other + kRecAboveGround, 1); }, true},
      {"airborne check on the ground", {0xeb, 0, 0}, [] {}, false},
      // The fighter's own projectile: any of records 2..31 of type 18, +180 set, owner gp.
      {"no projectile", {0xec, 0, 0}, [] {}, true},
      {"its projectile in record 31", {0xec, 0, 0}, [this] {
         // Records 31 and 2 are the two ends of the range searched. The owner is not set because
         // the clearing below leaves it 0, which stands for fighter 0.
         poke8(record(31), 18);
         poke8(record(31) + 180, 1);
       }, false},
      {"its projectile in record 2", {0xec, 0, 0}, [this] {
         poke8(record(2), 18);
         poke8(record(2) + 180, 1);
       }, false},
      {"a projectile with +180 clear or another owner", {0xec, 0, 0}, [this] {
         // Each record misses one condition: record 2 has +180 clear, and record 3 belongs to
         // fighter 1.
         poke8(record(2), 18);
         poke8(record(3), 18);
         poke8(record(3) + 180, 1);
         poke8(record(3) + kRecOwner, 1);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears 32 records so that no counter, latch or projectile of an earlier case remains. This
    // also wipes what the fixture set, hence the pokes that follow, and setup() has to come after
    // it or its own values would be lost.
    write_bytes(record(0), std::vector<u8>(32 * kObjectRecordSize, 0));
    poke8(record(0) + kRecFacing, 2);
    poke8(record(1), 3);
    poke8(kContactWidths + 3, 10);
    history({});
    c.setup();
    EXPECT_EQ(check(c.records), c.match ? 77 : -1);
  }
}

TEST_F(MoveMatching, RoundCheckOfTheOtherFighter) {
  const u32 own = record(0), other = record(1);
  struct Case {
    const char* name;
    u8 n;
    u8 flag;  // byte 0x8808625e
    u8 own143, other0, other143, other145, other228;
    u16 halt, other146, other84;
    bool match;
  };
  // The n 1 row named "all set" passes, and each failing n 1 row changes one value of it, such as
  // 74 for +146 where 75 is needed. The flag byte works in opposite ways: set, it blocks n 1 and n
  // 3, but it lets n 2 pass although the own +143 is set.
  const Case cases[] = {
      {"n 0, timer held", 0, 0, 0, 3, 1, 0, 0, 1, 0, 100, false},
      {"n 0, +143 clear", 0, 0, 0, 3, 0, 0, 0, 0, 0, 100, false},
      {"n 0, +84 at 8192", 0, 0, 0, 3, 1, 0, 0, 0, 0, 8192, true},
      {"n 0, +84 above 8192", 0, 0, 0, 3, 1, 0, 0, 0, 0, 8193, false},
      {"n 1, character 11", 1, 0, 0, 11, 1, 1, 1, 0, 100, 100, false},
      {"n 1, all set", 1, 0, 0, 3, 1, 1, 1, 0, 100, 100, true},
      {"n 1, +146 below 75", 1, 0, 0, 3, 1, 1, 1, 0, 74, 100, false},
      {"n 1, +228 clear", 1, 0, 0, 3, 1, 1, 0, 0, 100, 100, false},
      {"n 1, +145 clear", 1, 0, 0, 3, 1, 0, 1, 0, 100, 100, false},
      {"n 1, the flag set", 1, 1, 0, 3, 1, 1, 1, 0, 100, 100, false},
      {"n 2, flag clear and own +143", 2, 0, 1, 3, 1, 1, 1, 0, 100, 100, false},
      {"n 2, the flag set", 2, 1, 1, 3, 1, 1, 1, 0, 100, 100, true},
      {"n 3 ignores +228, +145 and +146", 3, 0, 0, 3, 1, 0, 0, 0, 0, 100, true},
      {"n 3, the flag set", 3, 1, 0, 3, 1, 0, 0, 0, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records are not cleared in this test, so a turn writes all the fields that the case
    // lists.
    poke8(kFightFlagByte, c.flag);
    poke16(kFightHaltWord, c.halt);
    poke8(own + kRecSpawnCount, c.own143);
    poke8(other, c.other0);
    poke8(other + kRecSpawnCount, c.other143);
    poke8(other + kRecSpecialFlag, c.other145);
    poke8(other + kRecKnockOutValue, c.other228);
    poke16(other + kRecSpecialCountdown, c.other146);
    poke16(other + kRecOwner, c.other84);
    EXPECT_EQ(check({0xe9, c.n, 0}), c.match ? 77 : -1);
  }
}

TEST_F(MoveMatching, AnUnknownSpecialAddressTakesTheIndirectJump) {
  // Word 2 belongs to code 0xe2. Its usual target is 0x8800606c, so this address is just one
  // instruction further on. The fault reports the jump's own address as pc and the refused target
  // as address.
  poke32(kSpecialTable + 4 * 2, 0x88006070);  // inside the check, but not one of its targets
  list(0, join({entry(1, 0, 0, {candidate(0, {0xe2, 0, 0, 0xff, 1, 2})}), kLast}));
  set32(R::a0, 0);
  set32(R::v1, 1);
  expect_fault(func_88005c08, Fault::Unsupported, 0x88005f5cu, 0x88006070u);
}

// The special jump runs only the thirteen checks in place: a table word that names another place
// of the routine leaves as the runtime's indirect jump does, to that place's entry or a fault.
TEST_F(MoveMatching, ASpecialAddressOfAnotherBlockTakesTheIndirectJumpToo) {
  list(0, join({entry(1, 0, 0, {candidate(0, {0xe2, 0, 0, 0xff, 1, 2})}), kLast}));
  set32(R::a0, 0);
  set32(R::v1, 1);
  // The refusal has no entry of its own.
  poke32(kSpecialTable + 4 * 2, 0x88005dbc);
  expect_fault(func_88005c08, Fault::Unsupported, 0x88005f5cu, 0x88005dbcu);
  // The verdict is an entry: its function is what the jump leaves for.
  poke32(kSpecialTable + 4 * 2, 0x88005cd4);
  set32(R::a0, 0);
  const harness::Result result = run(func_88005c08, harness::Mode::Alone);
  ASSERT_FALSE(result.fault);
  // In this mode the run stops at the jump and hands back the function to go on with, so the
  // target can be checked without running it.
  EXPECT_EQ(result.continuation, &func_88005cd4);
}

// The walk's backward transfers make the service check of their branch or jump; its forward
// ones, and the gate's jump to the no-match return, make none.
TEST_F(MoveMatching, BackwardTransfersMakeTheServiceChecksOfTheirBranches) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    GuestFn fn;
    // Addresses in the order of the run, repeats included. A changed loop count or path shows up
    // here even when the answer stays the same.
    std::vector<u32> service_pcs;
  };
  const Case cases[] = {
      {"an entry skipped, a candidate failing, the next passing",
       [this] {
         history({{first_dir(2), 0}});
         const u32 no = candidate(0, {5, 1, 1, 0xff, 10, 0});
         const u32 yes = candidate(1, {2, 1, 2, 0xff, 12, 0});
         list(0, join({entry(2, 0, 0, {yes}), entry(1, 0, 0, {no, yes}), kLast}));
         set32(R::v1, 1);
       },
       func_88005c08,
       // The entry; the skip; the end mark and the failing jump; the next candidate; the end mark,
       // the held run, the previous record and the passing jump.
       {0x88005c08, 0x88005cbc, 0x88005e2c, 0x88005f48, 0x88005ce0, 0x88005e2c, 0x88005f24, 0x88005f34,
        0x88005f3c}},
      {"a hold window, its candidates failing, the last entry",
       [this] {
         // The window covers two inputs, so its loop goes back once, at 0x88005ca4. The candidate
         // then fails for lack of direction 5, and the walk moves on to the last entry.
         history({{0, 0}, {1, 0}, {1, 0}});
         list(0, join({entry(1, 1, 2, {candidate(0, {5, 1, 1, 0xff, 10, 0})}), kLast}));
         set32(R::t9, 1);
       },
       func_88005c08, {0x88005c08, 0x88005ca4, 0x88005e2c, 0x88005f48, 0x88005cf0}},
      {"a press search and a special check",
       [this] {
         // Two records stand before the end mark, so 0x88005e2c appears twice, once for each
         // record passed on the way to it. The press is in the second newest input, which takes
         // the search one step back.
         history({{0, 0}, {0, 2}});
         poke8(record(1) + kRecFlags, 1);
         list(0, join({entry(1, 0, 0, {candidate(0, {0xe4, 0, 0, 128 + 2, 2, 255, 0xff, 12, 0})}), kLast}));
         set32(R::v1, 1);
       },
       func_88005c08,
       {0x88005c08, 0x88005e2c, 0x88005e2c, 0x88005ee8, 0x88005ef0, 0x88005f5c, 0x88005f34, 0x88005f3c}},
      {"the gate's store path", [] {}, func_88005d10, {0x88005d10}},
      {"the gate's list walk",
       [this] {
         poke8(record(0) + kRecSequenceState, 3);
         poke32(kMoveSequenceTable, kRows);
         poke32(kRows + 4 * 3, kRows + 0x100);
         // Move 40 is second in this list, so the walk goes past 23 once and 0x88005d74 appears
         // once.
         write_bytes(kRows + 0x100, {23, 40, 0});
         set32(R::a2, 40);
       },
       func_88005d10, {0x88005d10, 0x88005d74}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run leaves these registers changed, and a setup sets just the one it needs. The clearing
    // therefore has to come before setup(), as does that of the sequence state.
    set32(R::a0, 0);
    set32(R::v1, 0);
    set32(R::t9, 0);
    poke8(record(0) + kRecSequenceState, 0);
    c.setup();
    service_everywhere();
    const harness::Result result = run(c.fn, harness::Mode::Trampoline);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.returned_to, kCaller);
    EXPECT_EQ(result.service_pcs, c.service_pcs);
  }
}

// ---- The move-sequence gate ------------------------------------------------------------------

class SequenceGate : public MoveMatching {
 protected:
  SequenceGate() {
    poke32(kMoveSequenceTable, kRows);
    // The row word is chosen by the state without its two top bits, so states 3, 0x43 and 0x83
    // share this list.
    poke32(kRows + 4 * 3, kRows + 0x100);
    write_bytes(kRows + 0x100, {23, 40, 0});
    poke32(kRows + 4 * 9, kRows + 0x110);
    write_bytes(kRows + 0x110, {23, 0});
    poke32(kRows + 4 * 14, kRows + 0x120);
    write_bytes(kRows + 0x120, {23, 0});
    // An empty list. State 5 refuses what it is asked, while 0x85, which turns the answer round,
    // accepts move 7.
    poke32(kRows + 4 * 5, kRows + 0x130);
    write_bytes(kRows + 0x130, {0});
    poke8(record(0) + kRecLastAccepted, 0x5a);
    poke32(record(0) + kRecButtonMask, 0x12345678);
  }
  // Goes straight to the gate as if a candidate had just matched, with the move in a2 and its
  // extra byte in s4. The answer replaces the move in a2.
  s32 ask(u32 move, u32 extra = 5) {
    set32(R::a2, move);
    set32(R::s4, extra);
    call(func_88005d10);
    return sreg(R::a2);
  }
  auto field(u32 offset) { return peek8(record(0) + offset); }
};

TEST_F(SequenceGate, WithoutASequenceTheRequestIsStored) {
  EXPECT_EQ(ask(23, 5), -1);
  EXPECT_EQ(field(kRecStoredMove), 23);
  EXPECT_EQ(field(kRecStoredMove2), 5);
  // The -1 alone would look like a refusal. The stored pair and the untouched accept byte and mask
  // tell that the request was kept for later.
  EXPECT_EQ(field(kRecLastAccepted), 0x5a);
  EXPECT_EQ(peek32(record(0) + kRecButtonMask), 0x12345678u);
}

TEST_F(SequenceGate, TheSequenceListAcceptsOrRefuses) {
  struct Case {
    u8 state;
    u32 move;
    bool accepted;
  };
  // Bit 7 of the state turns the list from moves allowed into moves barred: 40 passes under 3 and
  // fails under 0x83, and 41 the other way round. Move 0 fails under 0x85 because it equals the
  // list's closing 0 and so counts as found.
  const Case cases[] = {
      {3, 40, true},     {3, 41, false},    {0x83, 40, false}, {0x83, 41, true},
      {0x43, 40, true},  {5, 7, false},     {0x85, 7, true},   {0x85, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state) * 1000 + static_cast<int>(c.move));
    poke8(record(0) + kRecSequenceState, c.state);
    // The marker 99 separates the outcomes: acceptance leaves it alone, a refusal clears it.
    poke8(record(0) + kRecStoredMove, 99);
    poke8(record(0) + kRecLastAccepted, 0x5a);
    EXPECT_EQ(ask(c.move), c.accepted ? static_cast<s32>(c.move) : -1);
    // Acceptance rewrites the low four bits alone: 0x5a becomes 0x51.
    EXPECT_EQ(field(kRecLastAccepted), c.accepted ? 0x51 : 0x5a);
    EXPECT_EQ(field(kRecStoredMove), c.accepted ? 99 : 0);
    EXPECT_EQ(field(kRecSequenceState), c.state);
  }
}

TEST_F(SequenceGate, OneShotSequencesCloseAtTheFirstRequest) {
  // Sequences 9 and 14 are the ones that close after one request. 0x4e is 14 with bit 6 set, which
  // shows that the bit does not prevent this.
  for (u8 state : {u8{9}, u8{0x4e}}) {
    SCOPED_TRACE(static_cast<int>(state));
    poke8(record(0) + kRecSequenceState, state);
    // The first turn clears the mask, so it is filled again; otherwise the second turn's check for
    // 0 would prove nothing.
    poke32(record(0) + kRecButtonMask, 0x12345678);
    // The answer still follows the list; the sequence and +80 are gone.
    EXPECT_EQ(ask(23), 23);
    EXPECT_EQ(field(kRecSequenceState), 0);
    EXPECT_EQ(peek32(record(0) + kRecButtonMask), 0u);
    // The next request finds no sequence and is stored.
    EXPECT_EQ(ask(23, 8), -1);
    EXPECT_EQ(field(kRecStoredMove), 23);
    EXPECT_EQ(field(kRecStoredMove2), 8);
  }
}

// ---- Entries at data in the code -------------------------------------------------------------

TEST_F(MoveMatching, TheDirectionTableEntriesRunTheCheck) {
  history({{first_dir(4), 0}});
  const u32 entry_address = list(0, join({entry(1, 0, 0, {candidate(0, {4, 1, 2, 0xff, 31, 4})}), kLast}));
  u64 cycles[2];
  int k = 0;
  for (GuestFn fn : {func_88005de4, func_88005df8}) {
    // As the candidate step leaves the registers: the entry, its candidates left, its trigger.
    set32(R::t2, candidate(0, {4, 1, 2, 0xff, 31, 4}));
    set32(R::a1, entry_address);
    set32(R::s3, 1);
    set32(R::t8, 0);
    // 0 is neither a move of this list nor the no-match answer, so the 31 below must come from the
    // check.
    set32(R::a2, 0);
    cycles[k++] = call(fn).cycles;
    EXPECT_EQ(sreg(R::a2), 31);
    EXPECT_EQ(reg32(R::s4), 4u);
    // Both entries end with s0 at the first table, as facing 2 demands, even though one of them
    // starts at the second.
    EXPECT_EQ(reg32(R::s0), kFirstTable);
  }
  // The first entry runs through its own table before it reaches the second. Those 20 bytes are
  // five instruction words, and they cost five cycles.
  EXPECT_EQ(cycles[0] - cycles[1], 5u);
}

TEST_F(MoveMatching, TheSpecialTableEntryFaultsOnItsFirstLoad) {
  // Run as a MIPS instruction, the first table word 0x88005f64 is an lwl with register zero as
  // base and 0x5f64 as offset. That is why the fault names so low an address.
  expect_fault(func_880062b0, Fault::BadAddress, kSpecialTable, 0x5f64u);
}

TEST_F(MoveMatching, TheNoMatchEntryReturnsMinusOne) {
  // Starting from 5 shows that the entry writes -1 itself and does not pass on what was in a2.
  set32(R::a2, 5);
  call(func_88005cc4);
  EXPECT_EQ(sreg(R::a2), -1);
}

}  // namespace
