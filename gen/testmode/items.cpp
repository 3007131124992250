// The item tables of the test menu's pages: display items that show guest words at fixed places
// (counts, sums, a ratio, a time, two halfword counts, the audits' balance), an icon chosen by a
// byte, a field shown while a flag byte is set, a command posted while two flag bytes are set,
// or a routine of the item's own. The walk draws every item of a table, the drawer one item,
// the icon plotter one 20 by 20 mask.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/kernel.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

// The item types in the order the drawer tests them.
constexpr u32 kTypeOrder[] = {8, 0, 9, 5, 7, 6, 1, 22, 3, 4};

constexpr u32 kIconSize = 20;
constexpr u32 kIconBytes = kIconSize * kIconSize;
constexpr u32 kRowBytes = 640;

// The audits' balance of a type-9 item: word 2 minus words 0 and 1.
u32 audit_balance(kit::Cpu& c) { return c.ram32(kAudits + 8) - c.ram32(kAudits) - c.ram32(kAudits + 4); }

// The text items: the cursor at (x, y), the item's menu colour on 0, then the value in decimal
// as its type shows it (the time item with its separators).
bool text_item(kit::Cpu& c, u32 item, u32 type) {
  const u32 x = c.load32(item + PageItem::kX, 0x880200d8);
  const u32 y = c.load32(item + PageItem::kY);
  c.charge(2);
  if (!console_cursor(c, x, y, 0x880200e8)) return false;
  const u32 colour = menu_colour(c, c.load32(item + PageItem::kColour, 0x880200e8));
  c.charge(4);
  if (!console_colours(c, colour, 0, 0x88020100)) return false;
  // The word that a value field of the item points at; every load of the values reports
  // 0x88020100.
  const auto value = [&](u32 field) { return c.load32(c.load32(item + field, 0x88020100)); };
  switch (type) {
    case 0:
      return console_decimal(c, value(PageItem::kValue), 0x88020114);
    case 5: {
      c.set(v0, value(PageItem::kValue));
      c.set(v1, value(PageItem::kValue2));
      c.charge(5);
      return console_decimal(c, c.r(v0) + c.r(v1), 0x88020140);
    }
    case 7: {
      // value3 / (value + value2), no division for a sum of 0.
      c.set(v0, value(PageItem::kValue));
      c.set(v1, value(PageItem::kValue2));
      c.set(v0, c.r(v0) + c.r(v1));
      c.set(t0, value(PageItem::kValue3));
      c.set(a0, 0);
      c.charge(9);
      if (c.r(v0) != 0) {
        c.div(t0, v0);
        c.mflo(a0);
        c.charge(2);
      }
      return console_decimal(c, c.r(a0), 0x8802019c);
    }
    case 9:
      c.charge(6);
      return console_decimal(c, audit_balance(c), 0x880201c8);
    case 6: {
      // The low halfword at (x, y), the high one seven columns on.
      c.set(t0, value(PageItem::kValue));
      c.charge(2);
      if (!console_decimal(c, c.r(t0) & 0xffff, 0x880201ec)) return false;
      if (!console_cursor(c, x + 7, y, 0x88020200)) return false;
      return console_decimal(c, c.r(t0) >> 16, 0x8802020c);
    }
    default: {
      // Type 8, the time: hours, minutes, then seconds always in two digits; seconds and minutes come
      // from one division by 60 each and are held in t1 and v1 across the console calls.
      c.set(v0, value(PageItem::kValue));
      c.set(t0, 60);
      c.div(v0, t0);
      c.mflo(v0);
      c.mfhi(t1);
      c.div(v0, t0);
      c.mflo(a0);
      c.mfhi(v1);
      c.charge(10);
      if (!console_decimal(c, c.r(a0), 0x88020248)) return false;
      if (!console_print(c, kTimeSeparator, 0x88020254)) return false;
      if (!console_decimal(c, c.r(v1), 0x88020260)) return false;
      if (!console_print(c, kTimeSeparator, 0x8802026c)) return false;
      c.charge(2);
      if (c.s(t1) < 10 && !console_decimal(c, 0, 0x8802027c)) return false;
      return console_decimal(c, c.r(t1), 0x88020288);
    }
  }
}

}  // namespace

// Item-table walk, a1 = ItemTable: the item drawer for each item in order, a0 counting down the
// items left and a1 stepping through the addresses (both kept by the drawer). Keeps ra and a0.
VT_ROUTINE(item_table_walk, 0x88020040, 0x88020084) {
  push_frame(8, {ra, a0});
  const u32 table = r(a1);
  set(a0, load32(table + RecordList::kCount, 0x88020048));
  set(a1, table + RecordList::kAddresses);
  charge(4);
  while (s(a0) > 0) {
    set(a2, load32(r(a1), 0x88020058));
    set(a1, r(a1) + 4);
    charge(3);
    if (!call(func_88020084, 0x88020068)) return in_turn();
    set(a0, r(a0) - 1);
    charge(2);
    flush();
    if (s(a0) > 0) check(0x88020058);
  }
  at_pc(0x88020074);
  return pop_frame_and_return(8, {ra, a0});
}
VT_ENTRY(88020040, item_table_walk)

// Item drawer, a2 = PageItem: the item as its type says; any other type draws nothing. Keeps ra,
// a0 and a1 (also across a routine item's routine).
VT_ROUTINE(item_draw, 0x88020084, 0x88020450) {
  push_frame(16, {ra, a0, a1});
  const auto leave = [&] {
    at_pc(0x88020434);
    return pop_frame_and_return(16, {ra, a0, a1});
  };
  const u32 item = r(a2);
  const u32 type = load32(item + PageItem::kType, 0x88020094);
  set(v0, type);
  charge(1);
  charge(testmode::case_chain_cost(kTypeOrder, type));
  switch (type) {
    case 8:
    case 0:
    case 9:
    case 5:
    case 7:
    case 6:
      if (!text_item(*this, item, type)) return in_turn();
      break;
    case 1: {
      // An icon of number 0, 1 or 2 at (x, y) in the item's RGB555 colour.
      set(a3, load_s8(load32(item + PageItem::kValue, 0x880202a0)));
      charge(4);
      if (r(a3) < 3) {
        set(a0, load32(item + PageItem::kX));
        set(a1, load32(item + PageItem::kY));
        set(a2, load32(item + PageItem::kColour));
        charge(3);
        if (!call(func_88020450, 0x880202c8)) return in_turn();
      }
      break;
    }
    case 22:
      // The item's routine, with a2 = the item and t0 = its address.
      set(t0, load32(item + PageItem::kX, 0x880202d8));
      link(ra, 0x880202e4);
      charge(2);
      if (!call_indirect(r(t0), 0x880202dc, 0x880202e4)) return in_turn();
      break;
    case 3:
      // The field at x while the byte at y is set.
      set(v1, load8(load32(item + PageItem::kY, 0x880202f0)));
      charge(3);
      if (r(v1) != 0) {
        set(v1, load32(item + PageItem::kX));
        charge(1);
        if (!call(func_8801fd20, 0x88020308)) return in_turn();
      }
      break;
    case 4: {
      // The command at colour posted, as a button press posts it, while both flag bytes are set.
      set(v1, load8(load32(item + PageItem::kX, 0x88020318)));
      charge(4);
      if (r(v1) == 0) break;
      set(v1, load8(load32(item + PageItem::kY, 0x88020328)));
      charge(4);
      if (r(v1) == 0) break;
      set(v1, load32(item + PageItem::kColour, 0x88020338));
      ram32(kMenuCommand, r(v1));
      set(v1, 1);
      ram32(kMenuButtonHeld, 1);
      charge(5);
      break;
    }
    default:
      break;
  }
  return leave();
}
VT_ENTRY(88020084, item_draw)

// Icon a3 (0, 1 or 2; any other draws nothing): the painted bytes of its 20 by 20 mask in the
// colour a2 over the draw page, the top row at row a1 and centred on column a0.
VT_ROUTINE(item_icon, 0x88020450, 0x880204f0) {
  const u32 icon = r(a3);
  charge(6);
  if (icon > 2) return ret();
  set(t0, kItemIconMasks + kIconBytes * icon);
  set(v0, ram32(kDrawPage));
  set(a0, r(v0) + kRowBytes * r(a1) + 2 * r(a0) - 20);
  const u16 colour = static_cast<u16>(r(a2));
  set(a1, kIconSize);
  charge(9);
  for (u32 row = 0; row < kIconSize; ++row) {
    set(t2, kIconSize);
    charge(1);
    for (u32 x = 0; x < kIconSize; ++x) {
      set(t1, load8(r(t0), 0x880204a0));
      charge(3);
      if (r(t1) != 0) {
        store16(r(a0), colour, 0x880204ac);
        charge(1);
      }
      set(t0, r(t0) + 1);
      set(a0, r(a0) + 2);
      set(t2, r(t2) - 1);
      charge(4);
      flush();
      if (x + 1 < kIconSize) check(0x880204a0);
    }
    set(a0, r(a0) + kRowBytes - 2 * kIconSize);
    set(a1, r(a1) - 1);
    charge(3);
    flush();
    if (row + 1 < kIconSize) check(0x8802049c);
  }
  charge(1);
  return ret();
}
VT_ENTRY(88020450, item_icon)

}  // namespace vt::gen
