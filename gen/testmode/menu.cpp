// The test menu's renderer and item editor: an item binds a settings word to a range, which the
// renderer forces the word into before it draws the item's fields and frames and prints the
// value in its display kind (kind 0 the preset page, which applies a preset once per change of
// settings word 7); the item page body edits the bound word; the entry-list routine draws a list
// page's labels with the selected one highlighted and the selected entry's extras; the switch
// notice and the preset description are the renderer's two small helpers.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

// The colours of the preset page, each on background 0.
constexpr u32 kDescription = 0x7def;
constexpr u32 kLines = 0x3fef;

// The address just past the zero that ends the text at `text`, scanned a byte a turn into t6 by a
// loop of three instructions with its back-edge at `back_pc`, which its load reports too.
u32 skip_text(kit::Cpu& c, u32 text, u32 back_pc) {
  for (;;) {
    c.set(t6, c.load8(text, back_pc));
    text += 1;
    c.charge(3);
    if (c.r(t6) == 0) return text;
    c.flush();
    c.check(back_pc);
  }
}

// The preset page of display kind 0: the preset's name (the preset applied first when settings
// word 7 changed since the last application, and marked when the settings differ from it), words
// 1 to 3, the switch notice, the three preset lines and the four description lines.
bool preset_page(kit::Cpu& c) {
  if (!console_cursor(c, 24, 16, 0x8801f81c)) return false;
  if (!console_colours(c, kGreen, 0, 0x8801f828)) return false;
  const u32 w7 = c.ram32(settings_word(7));
  c.set(t1, w7);
  c.charge(3);
  if (w7 == 0) {
    if (!console_print(c, kTextNoPreset, 0x8801f838)) return false;
  } else {
    if (!console_print(c, c.load32(kPresetNames + 4 * w7, 0x8801f840), 0x8801f850)) return false;
    c.set(t0, c.ram32(kAppliedPreset));
    c.charge(4);
    if (c.r(t0) != w7) {
      c.ram32(kAppliedPreset, w7);
      c.charge(2);
      if (!c.call(func_8801f00c, 0x8801f86c)) return false;
    }
    if (!c.call(func_8801f11c, 0x8801f874)) return false;
    c.charge(2);
    if (c.r(v0) != 0) {
      if (!console_colours(c, kRed, 0, 0x8801f888)) return false;
      if (!console_print(c, kTextPresetModified, 0x8801f894)) return false;
    }
  }
  if (!console_colours(c, kWhite, 0, 0x8801f8a4)) return false;
  if (!console_cursor(c, 24, 17, 0x8801f8b0)) return false;
  if (!console_print(c, kTextWord1Label, 0x8801f8bc)) return false;
  if (!console_decimal(c, c.ram32(settings_word(1)), 0x8801f8c8)) return false;
  if (!console_print(c, kTextWord2Label, 0x8801f8d4)) return false;
  if (!console_decimal(c, c.ram32(settings_word(2)), 0x8801f8e0)) return false;
  if (!console_cursor(c, 24, 18, 0x8801f8ec)) return false;
  if (!console_print(c, kTextWord3Label, 0x8801f8f8)) return false;
  if (!console_decimal(c, c.ram32(settings_word(3)), 0x8801f904)) return false;
  if (!c.call(func_8801fa28, 0x8801f90c)) return false;
  c.set(t3, 19);
  c.set(t4, 24);
  c.set(t5, kDescription);
  c.set(t6, 0);
  c.charge(4);
  if (!c.call(func_8801dce4, 0x8801f92c)) return false;
  if (!console_colours(c, kLines, 0, 0x8801f93c)) return false;
  c.charge(2);
  if (w7 == 0) return true;
  // Line i: its label at its row, then text i + 1 after the preset's name.
  c.set(t0, c.load32(kPresetNames + 4 * w7, 0x8801f944));
  c.charge(3);
  for (u32 i = 0; i < 4; ++i) {
    c.set(t1, i);
    const u32 row = c.load_s8(kPresetLineRows + i, 0x8801f950);
    c.charge(3);
    if (!console_cursor(c, 24, row, 0x8801f968)) return false;
    if (!console_print(c, c.load32(kPresetLineLabels + 4 * i, 0x8801f96c), 0x8801f978)) return false;
    c.set(t0, skip_text(c, c.r(t0), 0x8801f97c));
    if (!console_print(c, c.r(t0), 0x8801f9a0)) return false;
    c.charge(3);
    c.flush();
    if (i < 3) c.check(0x8801f9b0);
  }
  return true;
}

// The value in decimal, then the text after it; the calls return to `return_address` and 12 on.
bool number_then(kit::Cpu& c, u32 value, u32 text, u32 return_address) {
  return console_decimal(c, value, return_address) && console_print(c, text, return_address + 12);
}

// The display kinds in the order the renderer tests them.
constexpr s32 kKindOrder[] = {2, 6, 3, 1, 4, 5, 0};

}  // namespace

// Item renderer, a1 = MenuItem or 0: the bound word clamped into [minimum, maximum] (a minimum
// of 1 taken as 0, the maximum winning over the minimum) and written back, the item's fields and
// frames, and the value at (26, 17) in its display kind. Keeps a0, a2, a3 and ra.
VT_ROUTINE(item_render, 0x8801f66c, 0x8801fa28) {
  push_frame(16, {ra, a0, a2, a3});
  const auto leave = [&] {
    at_pc(0x8801fa08);
    return pop_frame_and_return(16, {ra, a0, a2, a3});
  };
  const u32 item = r(a1);
  charge(2);
  if (item == 0) return leave();
  const u32 value_address = load32(item + MenuItem::kValueAddress, 0x8801f684);
  s32 low = load_s32(item + MenuItem::kMinimum);
  const s32 high = load_s32(item + MenuItem::kMaximum);
  set(t0, value_address);
  set(t2, static_cast<u32>(high));
  charge(5);
  if (low == 1) {
    low = 0;
    charge(1);
  }
  set(t1, static_cast<u32>(low));
  s32 value = load_s32(value_address, 0x8801f6a0);
  charge(3);
  if (value < low) {
    value = low;
    charge(1);
  }
  charge(2);
  if (value > high) {
    value = high;
    charge(1);
  }
  set(v0, static_cast<u32>(value));
  store32(value_address, static_cast<u32>(value));
  set(v1, item);
  charge(2);
  set(a1, load32(item + MenuItem::kFieldList, 0x8801f6c4));
  charge(1);
  if (!call(func_8801fc00, 0x8801f6d0)) return in_turn();
  set(a1, load32(r(v1) + MenuItem::kFrameList, 0x8801f6d0));
  charge(1);
  if (!call(func_8801fe54, 0x8801f6dc)) return in_turn();
  if (!console_cursor(*this, 26, 17, 0x8801f6e8)) return in_turn();

  // The value as its display kind shows it.
  const s32 kind = load_s32(item + MenuItem::kDisplayKind, 0x8801f6e8);
  const u32 v = load32(value_address);
  set(t1, static_cast<u32>(kind));
  set(t0, v);
  charge(4);
  charge(testmode::case_chain_cost(kKindOrder, kind));
  switch (kind) {
    case 2:
      if (!number_then(*this, v, kTextAfterNumber, 0x8801f724)) return in_turn();
      break;
    case 6:
      charge(1);
      if (v == 0) {
        if (!console_print(*this, kTextZeroKind6, 0x8801f750)) return in_turn();
        break;
      }
      if (!number_then(*this, v, kTextAfterNumber, 0x8801f75c)) return in_turn();
      break;
    case 3:
      if (!number_then(*this, v, kTextAfterNumberKind3, 0x8801f784)) return in_turn();
      break;
    case 1:
      charge(2);
      if (!console_print(*this, v == 0 ? kTextFlagClear : kTextFlagSet, 0x8801f7b0)) return in_turn();
      if (!call(func_8801fa28, 0x8801f7b8)) return in_turn();
      break;
    case 4:
    case 5: {
      const u32 texts = kind == 4 ? kTextsBySettingsWord6 : kTextsBySettingsWord5;
      const u32 index = kind == 4 ? ram32(settings_word(6)) : ram32(settings_word(5));
      set(t0, load32(texts + 4 * index, kind == 4 ? 0x8801f7c8 : 0x8801f7ec));
      charge(5);
      if (!console_print(*this, r(t0), kind == 4 ? 0x8801f7dc : 0x8801f800)) return in_turn();
      break;
    }
    case 0:
      if (!preset_page(*this)) return in_turn();
      break;
    default:
      break;
  }
  return leave();
}
VT_ENTRY(8801f66c, item_render)

// Item page body, a1 = MenuItem: the value input over the item's range, menu_value stored into
// the bound word, then the item renderer; nothing for an item without a bound word. Keeps a0 and
// ra.
VT_ROUTINE(item_page_body, 0x8801f61c, 0x8801f66c) {
  push_frame(8, {ra, a0});
  const auto leave = [&] {
    at_pc(0x8801f660);
    return pop_frame_and_return(8, {ra, a0});
  };
  const u32 item = r(a1);
  set(t0, load32(item + MenuItem::kValueAddress, 0x8801f628));
  charge(2);
  if (r(t0) == 0) return leave();
  set(a0, load32(item + MenuItem::kMaximum, 0x8801f630));
  set(a2, load32(item + MenuItem::kMinimum));
  charge(2);
  if (!call(func_88020594, 0x8801f640)) return in_turn();
  // The value input keeps a0 to a3, t0 and t1.
  set(a2, ram32(kMenuValue));
  set(a3, r(t0));
  store32(r(t0), r(a2), 0x8801f648);
  charge(4);
  if (!call(func_8801f66c, 0x8801f658)) return in_turn();
  return leave();
}
VT_ENTRY(8801f61c, item_page_body)

// Switch notice: its text at (27, 14) in menu colour 5 on 0 while bit 8 of the switch word reads
// 1.
VT_ROUTINE(switch_notice, 0x8801fa28, 0x8801fa8c) {
  flush();
  set(v1, static_cast<u32>(io_load(kRegDipSwitches, 4)));
  set(t0, r(v1) & 0x100);
  charge(5);
  if (r(t0) == 0) return ret();
  push_frame(8, {ra});
  set(t1, ram32(kMenuColourPointer));
  const u32 colour = menu_colour(*this, 5, 0x8801fa4c);
  charge(2);
  if (!console_colours(*this, colour, 0, 0x8801fa5c)) return in_turn();
  if (!console_cursor(*this, 27, 14, 0x8801fa68)) return in_turn();
  if (!console_print(*this, kTextSwitchNotice, 0x8801fa74)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801fa74);
}
VT_ENTRY(8801fa28, switch_notice)

// Entry-list routine, a1 = EntryList: menu_command cleared, the list cursor input, then every
// entry's label, the selected one with its text in colour 5 and the others on colour 0 (the
// label's byte changed in guest RAM for the one draw and put back), and for the selected entry
// its frames, fields, button command and item. Keeps a0, a1 and ra.
VT_ROUTINE(entry_list, 0x8801fa8c, 0x8801fba8) {
  push_frame(16, {ra, a0, a1});
  const auto leave = [&] {
    at_pc(0x8801fb90);
    return pop_frame_and_return(16, {ra, a0, a1});
  };
  const u32 list = r(a1);
  ram32(kMenuCommand, 0);
  const s32 count = load_s32(list + RecordList::kCount, 0x8801fa9c);
  set(a0, static_cast<u32>(count));
  charge(3);
  if (!call(func_880204f0, 0x8801faac)) return in_turn();
  charge(2);
  if (count < 1) return leave();
  // count - sel, formed once: the entry whose remaining count equals it is the selected one.
  set(t9, static_cast<u32>(count) - ram32(kMenuValue));
  const u32 selected_mark = r(t9);
  charge(3);
  for (u32 i = 0; i < static_cast<u32>(count); ++i) {
    set(a0, static_cast<u32>(count) - i);
    set(a1, list + RecordList::kAddresses + 4 * i);
    const u32 entry = load32(r(a1), 0x8801fac4);
    set(a2, entry);
    const u32 label = load32(entry + MenuEntry::kLabel);
    set(v1, label);
    charge(6);
    const bool selected = r(a0) == selected_mark;
    const u32 highlighted = selected ? MenuField::kFgIndex : MenuField::kBgIndex;
    set(t8, load8(label + highlighted, selected ? 0x8801fb14 : 0x8801faf4));
    store8(label + highlighted, selected ? 5 : 0);
    charge(3);
    if (!call(func_8801fd20, selected ? 0x8801fb2c : 0x8801fb0c)) return in_turn();
    store8(label + highlighted, static_cast<u8>(r(t8)), selected ? 0x8801fb2c : 0x8801fb0c);
    charge(2);
    if (selected) {
      // The selected entry's extras, each only when its word is not 0.
      struct Extra {
        u32 offset;
        GuestFn fn;
        u32 return_address;
      };
      constexpr Extra kExtras[] = {{MenuEntry::kFrameList, func_8801fe54, 0x8801fb48},
                                   {MenuEntry::kFieldList, func_8801fc00, 0x8801fb5c},
                                   {MenuEntry::kAction, func_8801fba8, 0x8801fb70},
                                   {MenuEntry::kItem, func_8801f66c, 0x8801fb84}};
      for (const Extra& extra : kExtras) {
        set(a1, load32(entry + extra.offset, extra.return_address - 12));
        charge(3);
        if (r(a1) != 0 && !call(extra.fn, extra.return_address)) return in_turn();
      }
    }
    charge(3);
    flush();
    if (i + 1 < static_cast<u32>(count)) check(0x8801fabc);
  }
  return leave();
}
VT_ENTRY(8801fa8c, entry_list)

// Preset description, t3 = first row, t4 = column, t5 on t6 the colours: the three texts that
// settings_word7_table gives for settings word 7 on three rows, t3 ending three rows on; nothing
// printed for word 7 = 0 (the colours stay set).
VT_ROUTINE(preset_description, 0x8801dce4, 0x8801dd68) {
  push_frame(8, {ra});
  const auto leave = [&] { return pop_frame_and_return(8, {ra}, 0x8801dd58); };
  if (!console_colours(*this, r(t5), r(t6), 0x8801dcf8)) return in_turn();
  const u32 w7 = ram32(settings_word(7));
  set(t2, w7);
  charge(3);
  if (w7 == 0) return leave();
  set(t5, load32(kSettingsWord7Table + 4 * w7, 0x8801dd04));
  set(t2, 3);
  charge(4);
  for (u32 line = 0; line < 3; ++line) {
    if (!console_cursor(*this, r(t4), r(t3), 0x8801dd20)) return in_turn();
    if (!console_print(*this, r(t5), 0x8801dd28)) return in_turn();
    set(t3, r(t3) + 1);
    set(t5, skip_text(*this, r(t5), 0x8801dd2c));
    set(t2, r(t2) - 1);
    charge(3);
    flush();
    if (line < 2) check(0x8801dd14);
  }
  return leave();
}
VT_ENTRY(8801dce4, preset_description)

}  // namespace vt::gen
