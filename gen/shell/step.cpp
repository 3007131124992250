// Sequence steps: the loader that turns a step entry into the step state (preloading its streams
// and opening the first), the typer start, the timed sound cues and the frame stopwatch.
#include "gen/guest.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kStepEntryBytes = 28;
constexpr u32 kStreamSlot = 0x80000;  // 512 KiB between a step's streams
constexpr s32 kFirstTableStep = 87;
constexpr s32 kTableSteps = 10;
constexpr u32 kTableModeWord = 10;

}  // namespace

// Step loader: step a0's entry copied into the step state, stream_background refreshed, the
// step's streams loaded 512 KiB apart from picture_stream_buffer and the first one opened.
VT_ROUTINE(step_load, 0x88029200, 0x88029410) {
  // The entry's address, zeroed flags and the step index.
  set(t0, kStepEntryBytes);
  multu(a0, t0);
  ram8(kSavedRestoreOff, 0);
  ram8(kStreamStateFlag, 0);
  ram8(kStreamMoreFlag, 0);
  ram16(kStepIndex, static_cast<u16>(r(a0)));
  charge(9);
  push_frame(8, {ra}, 0x88029228);
  mflo(a1);
  set(a1, r(a1) + kSequenceStepTable);
  const u32 entry = r(a1);
  ram8(kStreamMoreCount, 0);
  charge(4);
  ram32(kCueTablePointer, load32(entry + 8, 0x88029240));
  ram32(kStopwatchPeriod, load32(entry + 4));
  charge(6);

  // The typer script: steps 87 to 96 take theirs from the script table unless it is switched off.
  const bool table_on = ram_s8(kScriptTableOff) == 0;
  const s32 table_step = ram_s16(kStepIndex) - kFirstTableStep;
  const bool from_table = table_on && table_step >= 0 && table_step < kTableSteps;
  charge(3);
  if (table_on) {
    ram32(kStepParamWord, 0);
    charge(6);
  }
  if (from_table) {
    set(a0, load32(kStepScriptTable + 4 * static_cast<u32>(table_step)));
    charge(4);
    if (!call(func_88029fb0, 0x880292a0)) return in_turn();
    ram32(kStepModeWord, kTableModeWord);
    charge(3);
  } else {
    set(a0, load32(r(a1) + 12, 0x880292ac));
    charge(2);
    if (!call(func_88029fb0, 0x880292b8)) return in_turn();
    ram32(kStepModeWord, load32(r(a1) + 16, 0x880292b8));
    ram32(kStepParamWord, load32(r(a1) + 24));
    charge(6);
  }

  // The rectangle and the picture's offset in the page.
  const u32 rect = kStepRectTable + 8 * load32(r(a1) + 20, 0x880292d0);
  const u32 x0 = load_s16(rect);
  const u32 y0 = load_s16(rect + 2);
  ram16(kStepRect, static_cast<u16>(x0));
  ram16(kStepRect + 4, static_cast<u16>(y0));
  ram32(kStepRectOffset, y0 * 640 + x0 * 2);
  ram16(kStepRect + 2, load16(rect + 4));
  ram16(kStepRect + 6, load16(rect + 6));
  charge(18);
  if (!call(func_88029494, 0x88029324)) return in_turn();

  // The flags: page_prep_mode, and the further streams.
  const u32 flags = load16(r(a1), 0x88029324);
  ram8(kPagePrepMode, static_cast<u8>(flags >> 3));
  ram8(kStreamMoreCount, static_cast<u8>(flags & 7));
  charge(7);
  if ((flags & 7) != 0) {
    ram8(kStreamMoreFlag, 1);
    charge(3);
  }
  ram32(kStreamAddress, kPictureStreamBuffer);
  set(a2, (flags & 7) + 1);
  set(a0, load_s16(r(a1) + 2));
  set(v1, kPictureStreamBuffer);
  charge(7);

  // One load per stream, each into its own slot.
  for (;;) {
    at_pc(0x88029360);
    push_frame(16, {ra, v1, a0, a2});
    charge(1);
    if (!call(func_8802ccf4, 0x88029378)) return in_turn();
    at_pc(0x88029378);
    pop_frame(16, {ra, v1, a0, a2});
    set(v1, r(v1) + kStreamSlot);
    set(a0, r(a0) + 1);
    set(a2, r(a2) - 1);
    charge(5);
    flush();
    if (r64(a2) == 0) break;
    check(0x88029398);
  }

  // The first stream opened: its frame count is the step's.
  set(a1, ram32(kStreamAddress));
  charge(3);
  if (!call(func_88031170, 0x880293ac)) return in_turn();
  ram16(kStepFrameTotal, static_cast<u16>(r(v0)));
  ram16(kStepFrameIndex, 0);
  charge(4);
  pop_frame(8, {ra}, 0x880293bc);
  ram16(kCueFrame, 0);
  set(v0, 0);
  ram8(kStreamStateFlag, 0);
  charge(7);
  return ret();
}
VT_ENTRY(88029200, step_load)

// Typer start: the script address a0 and four cleared counters.
VT_ROUTINE(typer_start, 0x88029fb0, 0x88029fdc) {
  ram32(kTyperState, r(a0));
  ram16(kTyperRevealCount, 0);
  ram16(kTyperLinesDone, 0);
  ram8(kTyperPausing, 0);
  ram8(kTyperCountdown, 0);
  charge(9);
  return ret();
}
VT_ENTRY(88029fb0, typer_start)

// Sound cues: every entry of the cue table (up to its negative frame) whose frame is cue_frame
// sends its sound; then cue_frame counts on, with or without a table.
VT_ROUTINE(step_cues, 0x88029f0c, 0x88029f70) {
  set(a1, ram32(kCueTablePointer));
  set(v1, ram_s16(kCueFrame));
  charge(5);
  if (r(a1) != 0) {
    for (;;) {
      set(a2, load_s16(r(a1), 0x88029f20));
      set(a1, r(a1) + 4);
      charge(4);
      if (s(a2) < 0) break;
      if (r(a2) == r(v1)) {
        set(a0, load_s16(r(a1) - 2, 0x88029f38));
        push_frame(8, {ra, v1});
        charge(1);
        if (!call(func_88003e08, 0x88029f50)) return in_turn();
        at_pc(0x88029f50);
        pop_frame(8, {ra, v1});
      }
      charge(2);
      flush();
      check(0x88029f5c);
    }
  }
  set(v1, r(v1) + 1);
  ram16(kCueFrame, static_cast<u16>(r(v1)));
  charge(5);
  return ret();
}
VT_ENTRY(88029f0c, step_cues)

// Stopwatch wait: spins on Count until stopwatch_period ticks (signed) have passed since the
// stopwatch was started. A pass costs 8 cycles and reads Count in its second; the passes that
// would still find the period short are added at once.
VT_ROUTINE(stopwatch_wait, 0x88029f84, 0x88029fb0) {
  set(v1, ram32(kStopwatchPeriod));
  charge(2);
  for (;;) {
    at_pc(0x88029f8c);
    charge(1);  // the first cycle of the MFC0, which Count includes
    mfc0(k0, kit::Count);
    set(k1, ram32(kStopwatchStart));
    set(k0, r(k0) - r(k1));
    set(at, s(k0) < s(v1) ? 1 : 0);
    charge(6);
    flush();
    if (r64(at) == 0) break;
    // The period is still short by this many ticks, at least one and below 2^32.
    idle_on_count(8, 1, static_cast<u64>(s64{s(v1)} - s64{s(k0)}));
    check(0x88029fa0);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88029f84, stopwatch_wait)

}  // namespace vt::gen
