// The main program's attract cycle, which plays the attract sequence until a credit arrives (or,
// in free play, until start is pressed), and its title loop, which waits for a player to join
// and falls back to the attract cycle when the credits are gone or, in free play, after 600
// frames.
#include "gen/shell/main_program.h"
#include "gen/shell/selection.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {
using shell::call_each;

constexpr u32 kListKey = 1u << 6;  // stick up: the record-list screens
constexpr u32 kStartKey = 1u << 10;
constexpr u32 kAttractSoundOn = 1u << 2;  // switch word bit, 0 turns the attract sound off
constexpr u16 kAttractListGuard = 20;
constexpr u16 kTitleListGuard = 60;
constexpr u32 kTitleFrames = 600;
constexpr u32 kTitleWait = 999999;  // turns of the busy wait before the title
constexpr u32 kTitleEffectMode = 2;
constexpr u32 kTitleOpeningSound = 1360;
constexpr u32 kTitleSound = 9;
constexpr u8 kTitleSoundSent = 2;
constexpr u32 kAttractLoopHead = 0x8802ade0;
constexpr u32 kTitleLoopHead = 0x8802afb8;

// The head of a frame of either loop, from `pc`: the vertical blank, the page flip, and the test
// switch and restart checks (either of which may restart the game).
bool frame_head(kit::Cpu& cpu, u32 pc) {
  return call_each(cpu, {{func_88012614, pc + 8}, {func_8802c8ec, pc + 16}, {func_8802c580, pc + 24},
                         {func_8802c5c0, pc + 32}});
}

// The input latch: the controls held on either side this frame (the words are active low) go to
// front_input_latch; the result is those not held in the frame before.
u32 latch_input(kit::Cpu& cpu) {
  const u32 word1 = static_cast<u32>(cpu.io_load(kRegInput0Video, 4));
  const u32 word2 = static_cast<u32>(cpu.io_load(kRegInput1SoundReset, 4));
  const u32 pressed = ~(word1 & word2);
  const u32 newly = pressed & ~cpu.ram32(kFrontInputLatch);
  cpu.ram32(kFrontInputLatch, pressed);
  cpu.charge(10);
  return newly;
}

// A credit, or the second service word, is held.
bool credit_held(kit::Cpu& cpu) {
  cpu.charge(6);
  return cpu.ram32(kCreditCount) != 0 || cpu.ram32(kUnitsLeft) != 0;
}

// Free play (kFreePlay non-zero): starts cost no credits.
bool free_play(kit::Cpu& cpu) {
  cpu.charge(3);
  return cpu.ram32(kFreePlay) != 0;
}

// The record-list key of one frame, the block at `pc`: while list_input_guard is 0 a new press
// runs the record-list screens (with the per-screen reset after them when `reset` is set) and
// sets the guard, `newly` coming back from mode_key_bits; a frame that finds the guard non-zero
// only counts it down. False when the guest did not come back.
bool list_key(kit::Cpu& cpu, u32& newly, u16 guard, bool reset, u32 pc) {
  const u16 left = cpu.ram16(kListInputGuard);
  cpu.charge(4);
  if (left != 0) {
    cpu.ram16(kListInputGuard, static_cast<u16>(left - 1));
    cpu.charge(4);
    return true;
  }
  cpu.charge(3);
  if ((newly & kListKey) == 0) return true;
  cpu.ram32(kModeKeyBits, newly);
  cpu.charge(1);
  if (!call_each(cpu, {{func_88026cf8, pc + 0x20}})) return false;
  cpu.ram16(kListInputGuard, guard);
  cpu.charge(2);
  if (reset && !call_each(cpu, {{func_8802a1bc, pc + 0x30}})) return false;
  newly = cpu.ram32(kModeKeyBits);
  cpu.charge(4);
  return true;
}

// The preparation of the attract loop: the volume ramp started afresh (unless a demonstration
// fight has just ended), the attract screen set up, the attract sound level sent (silence when
// the switch is on), and the demonstration flag cleared.
bool prepare_attract(kit::Cpu& cpu) {
  bool fresh = cpu.ram8(kRandomModeOnly) == 0;
  cpu.charge(4);
  if (fresh) {
    cpu.ram16(kVolumeRampPhase, 0xffff);
    cpu.charge(2);
  }
  if (!call_each(cpu, {{func_880237c8, 0x8802ad88}})) return false;
  fresh = cpu.ram8(kRandomModeOnly) == 0;
  cpu.charge(4);
  if (fresh) {
    cpu.ram16(kVolumeTarget, 255);
    cpu.ram16(kVolumeSent, 0xffff);
    cpu.ram8(kVolumeRampEnable, 0);
    cpu.ram8(kAttractListWrapped, 0);
    cpu.charge(6);
  }
  const u32 switches = static_cast<u32>(cpu.io_load(kRegDipSwitches, 4));
  cpu.charge(5);
  if ((switches & kAttractSoundOn) == 0) {
    cpu.ram16(kVolumeSent, 0xffff);
    cpu.ram16(kVolumeTarget, 0);
    cpu.charge(3);
  }
  if (!call_each(cpu, {{func_8802c07c, 0x8802add8}})) return false;
  cpu.ram8(kRandomModeOnly, 0);
  cpu.ram8(kAttractLoopClear, 0);
  cpu.charge(2);
  return true;
}

}  // namespace

using shell::MainProgram;

u32 MainProgram::attract() {
  // Attract-cycle head: the ladder, the list guard and the sound latch cleared; the page reset.
  ram32(kLadderPosition, 0);
  ram16(kListInputGuard, 0);
  ram8(kShellSoundLatch, 0);
  charge(4);
  if (!call_each(*this, {{func_8802c8b0, 0x8802ad40}})) return kLeft;

  // Credits already held (without free play) skip the attract loop.
  if (free_play(*this) || !credit_held(*this)) {
    if (!prepare_attract(*this)) return kLeft;
    for (;;) {
      // One attract frame.
      if (!frame_head(*this, kAttractLoopHead)) return kLeft;
      if (!call_each(*this, {{func_8802bfe0, 0x8802ae08},
                             {func_8802c5e0, 0x8802ae10},
                             {func_88023850, 0x8802ae18},
                             {func_8802c07c, 0x8802ae20}}))
        return kLeft;
      charge(4);
      if (ram32(kRotationEffectActive) != 0 && !call_each(*this, {{func_88021048, 0x8802ae38}})) return kLeft;
      u32 newly = latch_input(*this);
      if (!list_key(*this, newly, kAttractListGuard, true, 0x8802ae60)) return kLeft;

      // The way out: in free play a new start press, else a credit or the service word.
      if (free_play(*this)) {
        charge(3);
        if ((newly & kStartKey) != 0) break;
        flush();
        check(0x8802aeb0);
      } else {
        if (credit_held(*this)) break;
        flush();
        check(0x8802aec8);
      }
    }
  }

  // After the attract loop: a new opponent order, the colour choices and flags reset, sound 0.
  charge(2);
  if (!call_each(*this, {{func_88025910, 0x8802aee0}})) return kLeft;
  ram8(kImageShadowDark, 0);
  ram8(kPlayerShellBlocks + kColourPairIndex, 0xff);
  ram8(kPlayer2ShellBlock + kColourPairIndex, 0xff);
  ram8(kRandomModeOnly, 0);
  ram8(kSoundDisable, 0);
  ram16(kListInputGuard, 0);
  charge(8);
  if (!shell::send_sound(*this, 0, kTitle)) return kLeft;
  return kTitle;
}

u32 MainProgram::title() {
  // Busy wait: a0 counted down from 999,999 to 0, three instructions a turn.
  set(a0, kTitleWait);
  charge(2);
  kit::run_spans(*this, kTitleWait, 3, 0x8802af84, [&](u32 first, u32 n) { set(a0, kTitleWait - first - n); });

  // The volume setting sent, the rotation effect started on the draw page, the opening sound.
  if (!call_each(*this, {{func_8802c64c, 0x8802af94}})) return kLeft;
  set(s4, kTitleEffectMode);
  if (!call_each(*this, {{func_88020ea0, 0x8802af9c}})) return kLeft;
  if (!shell::send_sound(*this, kTitleOpeningSound, 0x8802afa4)) return kLeft;
  ram32(kNameEntryTimer, kTitleFrames);
  charge(3);
  if (!call_each(*this, {{func_88024c48, kTitleLoopHead}})) return kLeft;

  for (;;) {
    // One title frame.
    if (!frame_head(*this, kTitleLoopHead)) return kLeft;
    if (!call_each(*this, {{func_88024c48, 0x8802afe0},
                           {func_88023f1c, 0x8802afe8},
                           {func_88023e50, 0x8802aff0}}))
      return kLeft;
    set(a0, 1);
    if (!call_each(*this, {{func_8802331c, 0x8802aff8}})) return kLeft;
    u32 newly = latch_input(*this);
    if (!list_key(*this, newly, kTitleListGuard, false, 0x8802b020)) return kLeft;

    // Sound 9 once, while no rotation effect runs; the effect's frame while it does.
    charge(4);
    if (ram32(kRotationEffectActive) == 0) {
      charge(3);
      if (ram8(kShellSoundLatch) == 0) {
        ram8(kShellSoundLatch, kTitleSoundSent);
        charge(2);
        if (!shell::send_sound(*this, kTitleSound, 0x8802b07c)) return kLeft;
        charge(2);
      }
    } else if (!call_each(*this, {{func_88021048, 0x8802b08c}})) {
      return kLeft;
    }

    // A player who has joined starts the new game.
    charge(8);
    if (ram16(kPlayerShellBlocks + kShellPlayerJoined) != 0 || ram16(kPlayer2ShellBlock + kShellPlayerJoined) != 0) {
      if (!call_each(*this, {{func_88022c48, 0x8802b0b8}})) return kLeft;
      charge(2);
      return kSelection;
    }

    // Nobody has joined: back to the attract cycle without credits, or in free play once the
    // frames have run out (with a fresh volume ramp).
    if (free_play(*this)) {
      const u32 frames = ram32(kNameEntryTimer);
      charge(4);
      if (frames == 0) {
        ram16(kVolumeRampPhase, 0xffff);
        charge(3);
        if (!call_each(*this, {{func_8802bfe0, 0x8802b0e4}})) return kLeft;
        charge(2);
        flush();
        back_edge_ = 0x8802b0e4;
        return kAttract;
      }
      ram32(kNameEntryTimer, frames - 1);
      charge(4);
      flush();
      check(0x8802b0f4);
    } else {
      if (!credit_held(*this)) {
        charge(2);
        flush();
        back_edge_ = 0x8802b110;
        return kAttract;
      }
      flush();
      check(0x8802b108);
    }
  }
}

}  // namespace vt::gen
