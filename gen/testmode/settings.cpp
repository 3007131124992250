// The operator settings, record 1 of the block store: the load with its range check (a block
// with any word out of range is replaced whole by the factory block, after an alert sound and a
// pause, and saved), the save, the factory settings, the copy of a preset row into the sixteen
// preset words, the test whether the block still matches its preset, and the decoding of the
// board's switch word into the preset index and settings word 0.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

// The valid range of each checked word, in the order the load tests them (word 21 is not
// checked).
struct Range {
  u32 word;
  s32 low, high;
};
constexpr Range kRanges[] = {
    {0, 0, 1},    {1, 1, 9},    {2, 1, 9},    {3, 10, 100}, {4, 0, 255},  {7, 0, 60},  {9, 0, 60},
    {10, 0, 60},  {11, 0, 60},  {12, 0, 60},  {15, 0, 60},  {16, 0, 60},  {17, 0, 60}, {18, 0, 60},
    {20, 0, 20},  {14, 0, 60},  {19, 0, 60},  {8, 1, 30},   {13, 0, 400}, {6, 0, 4},   {5, 0, 3},
};

// The settings word that byte i of a preset row goes to.
constexpr u32 kPresetWords[16] = {9, 11, 10, 12, 14, 15, 17, 16, 18, 19, 8, 13, 20, 1, 2, 21};

// The words the preset test compares, with their row bytes, before word 3.
struct Compared {
  u32 word;
  u32 byte;
};
constexpr Compared kCompared[] = {{8, 10}, {13, 11}, {20, 12}, {1, 13}, {2, 14}};

constexpr u32 kPresetWord3 = 30;
constexpr u32 kRepairPause = 10'000'000;
constexpr u32 kAlertControl = 0xff00;  // volume 255 with its complement 0
constexpr u32 kAlertSound = 1518;

// The row of preset k.
constexpr u32 preset_row(u32 k) { return kSettingsPresetTable + 16 * k; }

}  // namespace

// Settings load: record 1 read from the store into the settings; when any checked word is out of
// range, the alert, a pause of ten million switch-word reads and the factory settings.
VT_ROUTINE(settings_load, 0x88020790, 0x88020bdc) {
  push_frame(24, {ra}, 0, Slots::kDown);
  set(a0, kStoreArena);
  charge(2);
  if (!call(func_8802ea64, 0x880207a4)) return in_turn();
  if (!call(func_8802e0dc, 0x880207ac)) return in_turn();
  copy_words(*this, kSettings, r(v0), kSettingsWords, 0x880207cc);
  charge(1);
  if (!call(func_8802eb4c, 0x880207e0)) return in_turn();
  bool failed = false;
  for (const Range& range : kRanges) {
    const s32 word = load_s32(settings_word(range.word), 0x880207e0);
    set(v0, static_cast<u32>(word));
    charge(6);
    if (word < range.low || word > range.high) {
      set(v1, 1);
      charge(1);
      failed = true;
    }
  }
  charge(1);
  if (failed) {
    set(a0, kAlertControl);
    charge(1);
    if (!call(func_88003fb8, 0x88020ba0)) return in_turn();
    set(a0, kAlertSound);
    charge(1);
    if (!call(func_88003e08, 0x88020bac)) return in_turn();
    testmode::switch_read_delay(*this, kRepairPause, 0x88020bb4);
    if (!call(func_88020c4c, 0x88020bc8)) return in_turn();
  }
  return pop_frame_and_return(24, {ra}, 0x88020bc8, Slots::kDown);
}
VT_ENTRY(88020790, settings_load)

// Settings save: the 22 words into record 1 of the store, opened for update and committed.
VT_ROUTINE(settings_save, 0x88020bdc, 0x88020c4c) {
  push_frame(24, {ra}, 0, Slots::kDown);
  set(a0, kStoreArena);
  charge(2);
  if (!call(func_8802eaa0, 0x88020bf0)) return in_turn();
  if (!call(func_8802e3f4, 0x88020bf8)) return in_turn();
  copy_words(*this, r(v0), kSettings, kSettingsWords, 0x88020c18);
  charge(1);
  if (!call(func_8802eb14, 0x88020c2c)) return in_turn();
  if (!call(func_8802eb4c, 0x88020c34)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x88020c34, Slots::kDown);
}
VT_ENTRY(88020bdc, settings_save)

// Factory settings: six words set, preset 1 copied into the preset words, the block saved.
VT_ROUTINE(settings_factory, 0x88020c4c, 0x88020cb0) {
  push_frame(24, {ra}, 0, Slots::kDown);
  ram32(settings_word(0), 0);
  ram32(settings_word(6), 2);
  ram32(settings_word(5), 0);
  ram32(settings_word(4), 170);
  ram32(settings_word(3), kPresetWord3);
  ram32(settings_word(7), 1);
  set(v0, 1);
  charge(11);
  if (!call(func_8801f00c, 0x88020c88)) return in_turn();
  if (!call(func_88020bdc, 0x88020c90)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x88020c90, Slots::kDown);
}
VT_ENTRY(88020c4c, settings_factory)

// Preset copy: the row that settings word 7 selects, byte by byte sign-extended into its words,
// and word 3 set to 30; nothing when word 7 is 0. a0 and a1, its working registers, are kept.
VT_ROUTINE(preset_copy, 0x8801f00c, 0x8801f11c) {
  push_frame(16, {ra, a1, a0}, 0, Slots::kDown);
  const u32 k = ram32(settings_word(7));
  set(a0, k);
  charge(3);
  if (k != 0) {
    const u32 row = preset_row(k);
    set(a0, row);
    charge(3);
    for (u32 i = 0; i < 16; ++i) {
      set(a1, load_s8(row + i, 0x8801f040));
      store32(settings_word(kPresetWords[i]), r(a1));
      charge(2);
    }
    set(a1, kPresetWord3);
    ram32(settings_word(3), kPresetWord3);
    charge(2);
  }
  at_pc(0x8801f0fc);
  return pop_frame_and_return(16, {ra, a1, a0}, 0, Slots::kDown);
}
VT_ENTRY(8801f00c, preset_copy)

// Preset test: v0 = 0 when words 8, 13, 20, 1 and 2 equal their bytes of the preset row that
// word 7 selects and word 3 is 30, else 1 (and 1 when word 7 is 0). Row address in a0, the
// compared byte in a1 and word in a2.
VT_ROUTINE(preset_test, 0x8801f11c, 0x8801f1c4) {
  const u32 k = ram32(settings_word(7));
  set(a0, k);
  charge(2);
  const auto answer = [&](u32 result) {
    set(v0, result);
    charge(2);
    return ret();
  };
  if (k == 0) return answer(1);
  const u32 row = preset_row(k);
  set(a0, row);
  charge(2);
  for (const Compared& c : kCompared) {
    set(a1, load_s8(row + c.byte, 0x8801f138));
    set(a2, load32(settings_word(c.word)));
    charge(4);
    if (r(a1) != r(a2)) return answer(1);
  }
  set(a1, kPresetWord3);
  set(a2, ram32(settings_word(3)));
  charge(4);
  return answer(r(a1) != r(a2) ? 1 : 0);
}
VT_ENTRY(8801f11c, preset_test)

// Switch-word decode. With bit 8 of the switch word read as 1, the complemented bits 8 to 15 in
// b give the option field (b >> 4) & 3 and the switch field (b >> 1) & 7: word 0 := 1 for
// switch field 7, word 7 := the byte of the option field's table at the switch field, then the
// preset copy. Always: byte 2 of test_mode_flags := 1 when bit 6 of b is 0.
VT_ROUTINE(switch_decode, 0x8801ed58, 0x8801ee18) {
  push_frame(8, {ra}, 0, Slots::kDown);
  const u32 sw = static_cast<u32>(io_load(kRegDipSwitches, 4));
  set(v0, sw);
  set(a1, (sw >> 8) & 0xff);
  set(at, sw & 0x100);
  charge(5);
  if ((sw & 0x100) != 0) {
    set(a1, ~r(a1));
    const u32 b = r(a1);
    const u32 option = (b >> 4) & 3;
    const u32 field = (b >> 1) & 7;
    set(v1, option);
    ram16(kSwitchOptionField, static_cast<u16>(option));
    set(v0, field);
    charge(7);
    set(at, field == 7 ? 1 : 0);
    ram32(settings_word(0), r(at));
    charge(3);
    set(v1, load32(kSwitchPresetMap + 4 * option, 0x8801edac));
    set(v0, load_s8(r(v1) + field));
    ram32(settings_word(7), r(v0));
    charge(6);
    if (!call(func_8801f00c, 0x8801edcc)) return in_turn();
  }
  set(v0, (r(a1) >> 6) & 1);
  set(v0, r(v0) == 0 ? 1 : 0);
  ram8(kFifthCoinToMeter2, static_cast<u8>(r(v0)));
  charge(4);
  return pop_frame_and_return(8, {ra}, 0x8801ee08, Slots::kDown);
}
VT_ENTRY(8801ed58, switch_decode)

}  // namespace vt::gen
