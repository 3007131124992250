// Reaction programs: the choice of a program for a reaction code from the driven character's
// list (for the adaptive codes by the learned scores of reaction_stats, trying unused entries
// first), the react instruction that jumps into one, and the range table of the automatic
// reaction, which is data.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kFixedCode = 40;
constexpr u32 kFirstAdaptiveCode = 3;
constexpr u32 kDraws = 100;
constexpr s32 kNoAverage = -1000;
constexpr u32 kWatchFrames = 170;
constexpr u32 kChoiceHoldOff = 12;

// Back-edges of the loops.
constexpr u32 kSurveyLoop = 0x8800f4c8;
constexpr u32 kExploitLoop = 0x8800f520;
constexpr u32 kExploreLoop = 0x8800f574;

struct Choice final : kit::Routine<0x8800f400, 0x8800f634> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // i := random mod N (unsigned); a count of 0 leaves HI, and so i, as the last division left it.
  bool draw(u32 return_address) {
    if (!call(func_88005bdc, return_address)) return false;
    divu(a2, t5);
    mfhi(t4);
    charge(3);
    return true;
  }
  // The average score a_i = score / uses of pair i (signed, truncated), into t6.
  void average(u32 pair) {
    set(t6, load_s8(pair, 0x8800f4a8));
    set(t3, load8(pair + 1) >> 4);
    div(t6, t3);
    mflo(t6);
    charge(6);
  }
  u32 uses(u32 pair) {
    const u32 value = load8(pair + 1, 0x8800f49c) >> 4;
    charge(3);
    return value;
  }
};

}  // namespace

// In: t3 = the reaction code. Out: t9 = the program; the state's running and selected codes.
kit::Exit Choice::run() {
  // ra, s1, s2 and s3 kept on the guest stack; the stores, and those of the codes, report the pc of
  // the first, the loads at the end that of the first load.
  at_pc(0x8800f404);
  push_frame(16, {ra, s1, s2, s3});
  const u32 code = r(t3);
  store16(r(k1) + kStateRunningCode, static_cast<u16>(code));
  store8(r(k1) + kStateSelectedCode, static_cast<u8>(code));
  set(s0, code);
  charge(4);

  if (code == kFixedCode) {
    set(t9, kFixedReactionProgram);
    charge(2);
  } else {
    // The list of the code: 16-bit count N, then the program addresses from +4.
    const u32 character = load8(r(fp) + kRecState, 0x8800f430);
    const u32 lists = load32(kReactionListTable + 4 * character);
    set(k0, load32(lists + 4 * code));
    set(t5, load16(r(k0)));
    charge(10);
    const u32 count = r(t5);
    const u32 stats = kReactionStats + 32 * code;
    set(t1, stats);
    if (code < kFirstAdaptiveCode) {
      if (!draw(0x8800f460)) return in_turn();
    } else {
      // The survey: the best average, unless an entry was never used.
      s32 best = kNoAverage;
      bool unused = false;
      charge(2);
      for (u32 i = 0; i < count; ++i) {
        const u32 pair = stats + 2 * i;
        if (uses(pair) == 0) {
          unused = true;
          break;
        }
        average(pair);
        charge(2);
        if (s(t6) >= best) {
          best = s(t6);
          charge(1);
        }
        flush();
        if (i + 1 < count) check(kSurveyLoop);
      }
      bool found = false;
      if (!unused) {
        // Exploit: an entry whose average is within 3 of the best.
        for (u32 n = 0; n < kDraws && !found; ++n) {
          if (!draw(0x8800f508)) return in_turn();
          average(stats + 2 * r(t4));
          charge(4);
          found = static_cast<s64>(s(t6)) - best + 3 >= 0;
          flush();
          if (!found && n + 1 < kDraws) check(kExploitLoop);
        }
        if (!found && !draw(0x8800f534)) return in_turn();
      } else {
        // Explore: an entry never used.
        for (u32 n = 0; n < kDraws && !found; ++n) {
          if (!draw(0x8800f55c)) return in_turn();
          found = uses(stats + 2 * r(t4)) == 0;
          charge(1);
          flush();
          if (!found && n + 1 < kDraws) check(kExploreLoop);
        }
        if (!found && !draw(0x8800f588)) return in_turn();
      }
    }
    const u32 index = r(t4);
    set(t9, load32(r(k0) + 4 + 4 * index, 0x8800f590));
    charge(4);
    if (code >= kFirstAdaptiveCode) {
      // The watch of the driver, and the pair's uses counted (from 15 halved to 8, the score
      // with them) with a new hold-off.
      const u32 pair = stats + 2 * index;
      ram32(kReactionWatchPointer, pair);
      ram8(kReactionWatchTimer, kWatchFrames);
      u32 b = load8(pair + 1, 0x8800f5b8);
      charge(8);
      if (b >= 0xf0) {
        const s8 score = load_s8(pair);
        store8(pair, static_cast<u8>(score >> 1));
        b = 0x80;
        charge(5);
      } else {
        b += 0x10;
        charge(2);
      }
      store8(pair + 1, static_cast<u8>((b & 0xf0) | kChoiceHoldOff));
      charge(3);
    }
  }
  at_pc(0x8800f610);
  return pop_frame_and_return(16, {ra, s1, s2, s3});
}
VT_ENTRY(8800f400, Choice)

// react: a program of the operand's code, which the fetch goes on with in this run.
VT_ROUTINE(react, 0x8800ff7c, 0x8800ff98) {
  set(t3, load8(r(t9) + 1, 0x8800ff7c));
  ram8(kReactionTakenFlag, 1);
  charge(4);
  if (!call(func_8800f400, 0x8800ff90)) return in_turn();
  return tail(func_8800f394);
}
VT_ENTRY(8800ff7c, react)

// auto_reaction_ranges is data that the function table lists because its bytes were taken for
// code: entering it is the missing-translation fault at its own address.
VT_ROUTINE(auto_reaction_ranges, 0x88010054, 0x88010080) {
  not_code();
}
VT_ENTRY(88010054, auto_reaction_ranges)

}  // namespace vt::gen
