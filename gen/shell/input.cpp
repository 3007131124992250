// The shell's own reading of the controls: the set-up of the two per-player blocks, the per-frame
// poll of both input words into press flags, stick release pairs and stick-button codes, its two
// helpers (the release detector and the lowest-button finder), and the selection's skip check.
// The input words are active low: bits 0-5 the buttons, 6 up, 7 down, 8 left, 9 right, 10 start.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kStart = 0x400;
constexpr u32 kStartOrButton = 0x43f;
constexpr u32 kUp = 0x40;
constexpr u32 kDown = 0x80;
constexpr u32 kUpOrDown = 0xc0;
constexpr u32 kStick = 0x3c0;

constexpr u32 kPlayer1 = kPlayerShellBlocks;
constexpr u32 kPlayer2 = kPlayer2ShellBlock;

// A 32-bit read of a board register as the guest's lw leaves it.
u64 read_word(kit::Cpu& cpu, u32 address) { return kit::sx32(static_cast<u32>(cpu.io_load(address, 4))); }

}  // namespace

// ---- Block set-up -------------------------------------------------------------------------

// The constant fields of both blocks; every other field keeps what it held. The values pass
// through v1.
VT_ROUTINE(shell_blocks_init, 0x8802ce00, 0x8802cf34) {
  const auto word = [this](u32 address, u32 value) {
    set(v1, value);
    store32(address, value);
  };
  const auto half = [this](u32 address, s16 value) {
    set(v1, static_cast<u32>(static_cast<s32>(value)));
    store16(address, static_cast<u16>(value));
  };
  word(kPlayer1 + kInputRegister, kRegInput0Video);
  word(kPlayer1 + kOtherPlayerBlock, kPlayer2);
  word(kPlayer1 + kStreamBuffer, kPictureStreamBuffer);
  word(kPlayer1 + kPanelCursor, kFirstCursorRecord);
  half(kPlayer1 + kLeavingPanelX, -46);
  half(kPlayer1 + kPanelSideX, -46);
  half(kPlayer1 + kInitialPanelX, -46);
  half(kPlayer1 + kPixelStep, 2);
  half(kPlayer1 + kPanelSpan, 318);
  half(kPlayer1 + kPanelX, 80);
  charge(27);

  word(kPlayer2 + kInputRegister, kRegInput1SoundReset);
  word(kPlayer2 + kOtherPlayerBlock, kPlayer1);
  word(kPlayer2 + kStreamBuffer, kPlayer2StreamBuffer);
  word(kPlayer2 + kStreamPageOffset, 320);
  word(kPlayer2 + kPanelCursor, kSecondCursorRecord);
  half(kPlayer2 + kLeavingPanelX, 240);
  half(kPlayer2 + kPanelSideX, 240);
  half(kPlayer2 + kInitialPanelX, 240);
  half(kPlayer2 + kPanelPictureParam, 1);
  half(kPlayer2 + kPixelStep, -2);
  half(kPlayer2 + kPanelSpan, -318);
  half(kPlayer2 + kPanelX, 240);
  half(kPlayer2 + kAnimStep, 1);
  charge(33);

  set(v1, static_cast<u32>(-1));
  ram8(kPlayer1 + kRollAvoid, 0xff);
  ram8(kPlayer2 + kRollAvoid, 0xff);
  charge(5);
  return ret();
}
VT_ENTRY(8802ce00, shell_blocks_init)

// ---- Poll helpers -------------------------------------------------------------------------

// Release detector on the pair {released, held} at a3 for the bit t0 of the raw word v1:
// released is 1 in the one call that finds the bit set (let go) after a call that found it clear.
// Leaves v1 = v1 AND t0; a1 and a2 as the steps leave them.
VT_ROUTINE(release_detector, 0x88024dec, 0x88024e24) {
  and_(v1, v1, t0);
  const u32 pair = r(a3);
  store8(pair, 0);
  set(a2, load_s8(pair + 1));
  charge(5);
  if (r64(v1) == 0) {
    set(a1, 1);
    store8(pair + 1, 1);
    set(a2, 0);
    charge(3);
  }
  charge(3);
  if (r64(a2) == 1) {
    store8(pair, 1);
    store8(pair + 1, 0);
    charge(2);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88024dec, release_detector)

// Lowest-button finder: t1 := n for the first of the bits 0 to 5 of a2 (n = 1 to 6) that is set,
// a3 the number tried and t0 its masked bit; t1 unchanged when none is set.
VT_ROUTINE(lowest_button, 0x88024e24, 0x88024ea0) {
  for (u32 n = 1; n <= 6; ++n) {
    set(a3, n);
    set64(t0, r64(a2) & (u64{1} << (n - 1)));
    charge(4);
    if (r64(t0) != 0) {
      set(t1, n);
      charge(2);
      return ret();
    }
  }
  charge(2);
  return ret();
}
VT_ENTRY(88024e24, lowest_button)

// ---- Skip check ---------------------------------------------------------------------------

// With both sticks centred and both choices made, a fresh button press of a player that counts
// (every player, or while the opponent column is shown only a joined one) skips the rest of the
// selection: selection_skip := 1 and the selection's timers are set for the skip.
VT_ROUTINE(selection_skip_check, 0x88024ea0, 0x88024fe4) {
  ram8(kSelectionSkip, 0);
  charge(3);
  at_pc(0x88024eac);
  for (const u32 address : {kRegInput0Video, kRegInput1SoundReset}) {
    set64(a0, read_word(*this, address));
    set64(a1, r64(a0) & kStick);
    charge(5);
    if (r64(a1) != kStick) return ret();
  }
  set(v1, ram16(kPlayer1 + kChoiceFixed));
  charge(3);
  if (static_cast<s16>(r(v1)) == 0) return ret();
  set(v1, ram16(kPlayer2 + kChoiceFixed));
  charge(3);
  if (static_cast<s16>(r(v1)) == 0) return ret();

  const s32 column = ram_s8(kColumnShown);
  set(a2, static_cast<u32>(column));
  charge(2);
  u32 candidates[2] = {0, 0};
  const u32 blocks[2] = {kPlayer1, kPlayer2};
  const u32 inputs[2] = {kRegInput0Video, kRegInput1SoundReset};
  for (u32 player = 0; player < 2; ++player) {
    const u32 block = blocks[player];
    const bool counts = column == 0 || load_s16(block + kShellPlayerJoined) == 1;
    charge(5);
    if (!counts) continue;
    set64(a0, read_word(*this, inputs[player]));
    set64(a1, r64(a0) & kStick);
    charge(5);
    if (r64(a1) == kStick) {
      candidates[player] = load16(block + kButtonPressed);
      set(v1, candidates[player]);
      charge(2);
    }
  }
  charge(3);
  if (candidates[0] == 0 && candidates[1] == 0) return ret();

  set(v1, 1);
  ram8(kSelectionSkip, 1);
  ram8(kSelectionDrawOff, 1);
  ram32(kPromptPhase, 20);
  ram16(kColumnSlide, 0);
  ram16(kJoinMessageTimers, 0);
  ram16(kJoinMessageTimers + 2, 0);
  ram32(kCentreAnimFrame, 41);
  ram16(kCentreAnimDelay, 0xffff);
  charge(18);
  return ret();
}
VT_ENTRY(88024ea0, selection_skip_check)

// ---- Input poll ---------------------------------------------------------------------------

namespace {

// The returns of the poll's calls.
constexpr u32 kDetectorReturns[4] = {0x88024d20, 0x88024d40, 0x88024d60, 0x88024d80};
constexpr u32 kFinderReturns[2] = {0x88024da4, 0x88024dcc};

}  // namespace

// Once a frame: press flags from the edges between the last poll's raw words and this one's
// (blanked while input_lockout_timer runs), the release pairs of up and down, and the codes of a
// button held with up or down. Every step reads the board afresh.
VT_ROUTINE(shell_input_poll, 0x88024c48, 0x88024dec) {
  push_frame(8, {ra});

  // Press edges: released at the last poll, held now.
  at_pc(0x88024c50);
  const u64 raw2 = read_word(*this, kRegInput1SoundReset);
  const u64 previous2 = kit::sx32(ram32(kInputPreviousWord2));
  ram32(kInputPreviousWord2, static_cast<u32>(raw2));
  const u64 raw1 = read_word(*this, kRegInput0Video);
  const u64 previous1 = kit::sx32(ram32(kInputPreviousWord1));
  ram32(kInputPreviousWord1, static_cast<u32>(raw1));
  u64 press2 = previous2 & (raw2 ^ 0xffff);
  u64 press1 = previous1 & (raw1 ^ 0xffff);
  charge(16);
  if (ram_s8(kInputLockoutTimer) != 0) {
    press1 = 0;
    press2 = 0;
    charge(2);
  }
  set64(a0, press1);
  set64(a1, press2);
  charge(3);

  // Press flags, each a halfword 1 or 0.
  const auto flag = [this](u32 address, u64 bits) {
    set64(t2, bits != 0 ? 1 : 0);
    store16(address, bits != 0 ? 1 : 0);
    charge(4);
  };
  flag(kPlayer2 + kButtonPressed, press2 & kStartOrButton);
  flag(kPlayer1 + kButtonPressed, press1 & kStartOrButton);
  flag(kPlayer2 + kStartPressed, press2 & kStart);
  flag(kPlayer1 + kStartPressed, press1 & kStart);

  // Release pairs: down of each player, then up of each player.
  struct Detector {
    u32 input;
    u32 mask;
    u32 pair;
  };
  const Detector detectors[4] = {{kRegInput0Video, kDown, kStickReleasePairs + 0},
                                 {kRegInput1SoundReset, kDown, kStickReleasePairs + 2},
                                 {kRegInput0Video, kUp, kStickReleasePairs + 4},
                                 {kRegInput1SoundReset, kUp, kStickReleasePairs + 6}};
  for (u32 i = 0; i < 4; ++i) {
    set64(v1, read_word(*this, detectors[i].input));
    set(t0, detectors[i].mask);
    set(a3, detectors[i].pair);
    charge(6);
    if (!call(func_88024dec, kDetectorReturns[i])) return in_turn();
  }

  // Stick-button codes: the lowest held button while up or down is held, plus 6 for down.
  const u32 codes[2] = {kPlayer1 + kStickButtonCode, kPlayer2 + kStickButtonCode};
  const u32 inputs[2] = {kRegInput0Video, kRegInput1SoundReset};
  for (u32 player = 0; player < 2; ++player) {
    const u64 held = ~read_word(*this, inputs[player]);
    set64(a2, held);
    set(t1, 0);
    charge(6);
    if ((held & kUpOrDown) != 0) {
      charge(2);
      if (!call(func_88024e24, kFinderReturns[player])) return in_turn();
      if ((held & kDown) != 0) {
        set(t1, r(t1) + 6);
        charge(3);
      }
    }
    store8(codes[player], static_cast<u8>(r(t1)), kFinderReturns[player] + 0x10);
    charge(3);
  }

  return pop_frame_and_return(8, {ra}, 0x88024ddc);
}
VT_ENTRY(88024c48, shell_input_poll)

}  // namespace vt::gen
