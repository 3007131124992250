// The test menu's sound functions: the sound-board reset pulse, the cycle of four test sounds,
// the sound test page (the current test sound's name, or the cycle restarted), the volume from
// the settings as a pair of sound commands, and the action that links the shared parameter page
// to the record of the command that ran it.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kVolumeLead = 0x55aa;
constexpr u32 kResetHold = 10'000'000;
constexpr u32 kResetSettle = 24'999'999;
constexpr u32 kRestartPause = 99'999;

}  // namespace

// Reset pulse: the sound board held in reset for 10,000,000 switch-word reads, then released
// and left 24,999,999 countdown turns to start. No frame; a0 = 0, v1 = the reset register.
VT_ROUTINE(sound_reset_pulse, 0x8801eb48, 0x8801eb90) {
  set(v1, kRegInput1SoundReset);
  charge(3);
  flush();
  io_store(kRegInput1SoundReset, 1, 0);
  switch_wait(*this, kResetHold, 0x8801eb58);
  set(a0, 1);
  charge(2);
  flush();
  io_store(kRegInput1SoundReset, 1, 1);
  countdown(*this, kResetSettle, 0x8801eb80);
  charge(2);
  return ret();
}
VT_ENTRY(8801eb48, sound_reset_pulse)

// Next test sound: the index stepped modulo 4 (read unsigned, so 0xff steps to 0) and its sound
// sent; v1 = the table entry.
VT_ROUTINE(next_test_sound, 0x8801eb90, 0x8801ebd8) {
  set(a0, (ram8(kSoundTestIndex) + 1) & 3);
  ram8(kSoundTestIndex, static_cast<u8>(r(a0)));
  charge(5);
  push_frame(8, {ra});
  set(v1, kSoundTestCommands + 2 * r(a0));
  set(a0, load_s16(r(v1), 0x8801ebb4));
  charge(4);
  if (!call(func_88003e08, 0x8801ebc4)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801ebc4);
}
VT_ENTRY(8801eb90, next_test_sound)

// Sound test page action: with menu_value 1 the current test sound's name at (13, 18) (index
// read signed), otherwise the cycle restarted (index 0xff, sound 0, a pause); then the volume.
VT_ROUTINE(sound_test_page, 0x8801ebd8, 0x8801ec84) {
  set(v1, ram32(kMenuValue));
  push_frame(8, {ra});
  set(at, 1);
  charge(4);
  if (r(v1) == 1) {
    if (!console_colours(*this, 0x7fff, 0, 0x8801ec04)) return in_turn();
    if (!console_cursor(*this, 13, 18, 0x8801ec10)) return in_turn();
    const u32 index = ram_s8(kSoundTestIndex);
    set(v1, kSoundTestNames + 4 * index);
    set(a0, load32(r(v1), 0x8801ec20));
    charge(5);
    if (!console_print(*this, r(a0), 0x8801ec30)) return in_turn();
    if (!call(func_8801ec84, 0x8801ec38)) return in_turn();
  } else {
    set(v1, 0xffffffff);
    ram8(kSoundTestIndex, 0xff);
    set(a0, 0);
    charge(5);
    if (!call(func_88003e08, 0x8801ec54)) return in_turn();
    countdown(*this, kRestartPause, 0x8801ec5c);
    if (!call(func_8801ec84, 0x8801ec70)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8801ec70);
}
VT_ENTRY(8801ebd8, sound_test_page)

// Volume command: 0x55aa, then (v << 8) | (v XOR 0xff) for the volume byte v; a1 = v << 8.
VT_ROUTINE(volume_command, 0x8801ec84, 0x8801ecc0) {
  push_frame(8, {ra});
  set(a0, kVolumeLead);
  charge(1);
  if (!call(func_88003e08, 0x8801ec94)) return in_turn();
  const u32 v = ram8(settings_word(4));
  set(a1, v << 8);
  set(a0, r(a1) | (v ^ 0xff));
  charge(6);
  if (!call(func_88003e08, 0x8801ecb0)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801ecb0);
}
VT_ENTRY(8801ec84, volume_command)

// Parameter-page action, a1 = its ParameterAction record: the parameter page shows the record's
// kItem and posts its kCommand, whose target becomes the record's kPage; the page change that
// follows keeps menu_value. No frame; t0 = 1, t1 = the page, t2 = the command.
VT_ROUTINE(parameter_page_action, 0x8801ecc0, 0x8801ecf0) {
  const u32 record = r(a1);
  set(a3, load32(record + ParameterAction::kItem, 0x8801ecc0));
  set(t0, load32(record + ParameterAction::kPage));
  set(t1, kParameterPage);
  charge(4);
  ram32(kParameterPage + MenuPage::kEntries, r(a3));
  set(t2, load32(record + ParameterAction::kCommand, 0x8801ecd4));
  ram32(kParameterPage + MenuPage::kButtonCommand, r(t2));
  charge(2);
  store32(r(t2) + MenuCommand::kTarget, r(t0), 0x8801ecdc);
  set(t0, 1);
  set(at, 0x88040000);
  ram8(kMenuKeepValue, 1);
  charge(5);
  return ret();
}
VT_ENTRY(8801ecc0, parameter_page_action)

}  // namespace vt::gen
