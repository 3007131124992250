// Small per-frame steps of the selection screen: the colour choice, the input-combination marks,
// the join message, the centre animation and the selection skip.
#include "gen/guest.h"
#include "gen/shell/sequence.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr s32 kColourValues = 6;
constexpr u32 kComboEntrySize = 12;
constexpr u32 kComboBits = 0x7ff;  // buttons, stick and start of an input word, active high
constexpr u32 kCentreSound = 231;
constexpr s32 kLastCentreFrame = 41;

// One player's colour step: a released down steps forwards, else a released up backwards,
// among the six values, past the other player's value.
void colour_step(kit::Cpu& cpu, u32 block, u32 other, u32 down, u32 up) {
  const bool choosing =
      cpu.load_s16(block + kShellPlayerJoined, 0x88025c2c) != 0 && cpu.load_s16(block + kChoiceFixed) == 0;
  cpu.charge(6);
  if (!choosing) return;
  const s32 now = cpu.load_s8(block + kColourPairIndex);
  const s32 taken = cpu.load_s8(other + kColourPairIndex);
  const bool forwards = cpu.load8(down) != 0;
  const bool backwards = cpu.load8(up) != 0;
  cpu.charge(6);
  s32 c = 0;
  if (forwards) {
    c = now >= 5 ? now - 5 : now + 1;
    if (c == taken) c = c + 1 >= kColourValues ? c + 1 - kColourValues : c + 1;
  } else if (backwards) {
    c = now <= 0 ? now + 5 : now - 1;
    if (c == taken) c = c - 1 < 0 ? c - 1 + kColourValues : c - 1;
  } else {
    return;
  }
  cpu.set(v1, static_cast<u32>(c));
  cpu.set(a0, static_cast<u32>(taken));
  cpu.store8(block + kColourPairIndex, static_cast<u8>(c));
  cpu.charge(8);
}

}  // namespace

// Colour choice: for player 1 and then player 2, while joined and choosing.
VT_ROUTINE(colour_choice, 0x88025c2c, 0x88025dcc) {
  colour_step(*this, kPlayerShellBlocks, kPlayer2ShellBlock, kStickReleasePairs + 0, kStickReleasePairs + 4);
  colour_step(*this, kPlayer2ShellBlock, kPlayerShellBlocks, kStickReleasePairs + 2, kStickReleasePairs + 6);
  charge(2);
  return ret();
}
VT_ENTRY(88025c2c, colour_choice)

// Input-combination marks: while the streams play, each entry of input_combo_table that a
// player's whole control state matches gets the next sequence number in that player's byte.
VT_ROUTINE(combo_marks, 0x88025e0c, 0x88025e9c) {
  charge(3);
  if (ram8(kStreamPlaying) == 0) return ret();
  const u32 held1 = ~static_cast<u32>(io_load(kRegInput0Video, 4)) & kComboBits;
  const u32 held2 = ~static_cast<u32>(io_load(kRegInput1SoundReset, 4)) & kComboBits;
  const u32 count = ram32(kInputComboTable);
  u32 sequence = ram8(kInputComboSequence);
  set(a1, held1);
  set(a2, held2);
  charge(14);
  if (count == 0) return ret();
  for (u32 i = 0; i < count; ++i) {
    const u32 entry = kInputComboTable + 4 + kComboEntrySize * i;
    const u32 combination = load32(entry, 0x88025e50);
    charge(4);
    if (combination == held1) {
      sequence = (sequence + 1) & 0xff;
      store8(load32(entry + 4), static_cast<u8>(sequence));
      charge(3);
    }
    charge(2);
    if (combination == held2) {
      sequence = (sequence + 1) & 0xff;
      store8(load32(entry + 8), static_cast<u8>(sequence));
      charge(3);
    }
    ram8(kInputComboSequence, static_cast<u8>(sequence));
    charge(4);
    flush();
    if (i + 1 < count) check(0x88025e94);
  }
  set(v1, sequence);
  return ret();
}
VT_ENTRY(88025e0c, combo_marks)

// Join message: the string centred on v1 at y 120 in style 1, its level rising over the last
// 60 frames of the timer a1.
VT_ROUTINE(join_message, 0x8802c154, 0x8802c1a8) {
  push_frame(8, {ra});
  const s32 left = s(a1);
  ram32(kImageLevelBias, left < 60 ? static_cast<u32>((60 - left) >> 1) : 0);
  ram32(kImageClipTop, 0);
  set(a2, kJoinMessageText);
  set(a0, 120);
  charge(9);
  if (!call(func_880224e0, 0x8802c198)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802c198);
}
VT_ENTRY(8802c154, join_message)

// Centre animation: once the streams play (or after a skip), a delay of two a frame, sound 231
// once, then frames 2, 4, ..., 40 and 41 of the centre bank at (160, 208).
VT_ROUTINE(centre_animation, 0x88025034, 0x880250f4) {
  push_frame(8, {ra});
  const s32 delay = ram_s16(kCentreAnimDelay);
  charge(6);
  if (delay >= 0 && ram8(kStreamPlaying) == 0) {
    pop_frame(8, {ra});
    return ret();
  }
  ram16(kCentreAnimDelay, static_cast<u16>(delay - 2));
  charge(3);
  if (delay < 3) {
    charge(3);
    if (ram8(kShellSoundLatch) == 0) {
      ram8(kShellSoundLatch, 1);
      set(a0, kCentreSound);
      charge(3);
      if (!call(func_88003e08, 0x88025090)) return in_turn();
    }
    s32 frame = ram_s32(kCentreAnimFrame) + 2;
    if (frame >= kLastCentreFrame + 1) frame = kLastCentreFrame;
    ram32(kCentreAnimFrame, static_cast<u32>(frame));
    set(v1, 160);
    set(a0, 208);
    set(a1, static_cast<u32>(frame));
    set(gp, ram32(kCentreAnimColours));
    set(a2, ram32(kCentreAnimBank));
    charge(14);
    if (!call(func_88025ac8, 0x880250e4)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x880250e4);
}
VT_ENTRY(88025034, centre_animation)

// Selection skip: both streams marked done, then the frame shown at once.
VT_ROUTINE(selection_skip_step, 0x88024fe4, 0x88025034) {
  charge(3);
  if (ram8(kSelectionSkip) == 0) return ret();
  push_frame(8, {ra});
  ram16(kPlayerShellBlocks + kStreamDone, 1);
  ram16(kPlayer2ShellBlock + kStreamDone, 1);
  charge(5);
  if (!shell::wait_and_flip(*this, 0x88025010)) return in_turn();
  charge(1);
  if (!call(func_880125d4, 0x88025020)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88025020);
}
VT_ENTRY(88024fe4, selection_skip_step)

}  // namespace vt::gen
