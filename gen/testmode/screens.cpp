// The test mode's text screens that are not menus: the both-page print (one console print made
// into both frame pages at the same cursor, so it shows whichever page is on screen), the
// disk-text screen, and the audit pages: a header selecting one 88-byte block of audit_table,
// its reset and steps (at either end the menu moves to another page through the menu page
// switch), the page of one block and the summary over all blocks.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using kit::Exit;
using namespace testmode;

constexpr u32 kHeading = 0x7c00;
constexpr u32 kFirstRow = 7;
constexpr u32 kLastIndex = kAuditBlocks - 1;

// The both-page print's body: the console routine in fp run with a0 into frame page 0, then at
// the same cursor into frame page 1; draw_page restored from gp. Keeps every register but fp, gp
// and at.
Exit both_pages(kit::Cpu& c) {
  c.push_frame(16, {ra, v1, a2, a3});
  c.set(gp, c.ram32(kDrawPage));
  c.set(a2, c.ram8(kTextCursorColumn));
  c.set(a3, c.ram8(kTextCursorRow));
  c.set(v1, kFramePage0);
  c.ram32(kDrawPage, kFramePage0);
  c.link(ra, 0x8801e14c);
  c.charge(7);
  if (!c.call_indirect(c.r(fp), 0x8801e144, 0x8801e14c)) return c.in_turn();
  c.ram8(kTextCursorColumn, static_cast<u8>(c.r(a2)));
  c.ram8(kTextCursorRow, static_cast<u8>(c.r(a3)));
  c.set(v1, kFramePage1);
  c.ram32(kDrawPage, kFramePage1);
  c.link(ra, 0x8801e16c);
  c.charge(7);
  if (!c.call_indirect(c.r(fp), 0x8801e164, 0x8801e16c)) return c.in_turn();
  c.ram32(kDrawPage, c.r(gp));
  c.charge(2);
  c.at_pc(0x8801e174);
  return c.pop_frame_and_return(16, {ra, v1, a2, a3});
}

// q := 100 part, divided by count when count is not 0 (truncating), into a0.
void percentage(kit::Cpu& c, Reg part, Reg count) {
  c.set(a0, 100 * c.r(part));
  c.charge(3);
  if (c.r(count) != 0) {
    c.div(a0, count);
    c.mflo(a0);
    c.charge(2);
  }
}

// The header moved one block by `step` (+1 or -1) unless it is at `end`; there the menu switches
// to `page` instead.
Exit header_step(kit::Cpu& c, u32 end, s32 step, u32 page, u32 pc) {
  c.push_frame(8, {ra});
  const u32 index = c.ram32(kAuditPageHeader + AuditPageHeader::kIndex);
  c.set(v0, index);
  c.charge(4);
  if (index == end) {
    c.set(t3, page);
    c.charge(2);
    if (!c.call(func_8801eab8, pc + 8)) return c.in_turn();
    return c.pop_frame_and_return(8, {ra}, pc + 8);
  }
  const u32 next = index + static_cast<u32>(step);
  c.ram32(kAuditPageHeader + AuditPageHeader::kIndex, next);
  c.ram32(kAuditPageHeader + AuditPageHeader::kBlock,
          c.ram32(kAuditPageHeader + AuditPageHeader::kBlock) + static_cast<u32>(step) * kAuditBlockBytes);
  c.set(v1, c.load32(kAuditPageNames + 4 * next, pc + 24));
  c.ram32(kAuditPageHeader + AuditPageHeader::kTitle, c.r(v1));
  c.charge(10);
  return c.pop_frame_and_return(8, {ra}, pc + 40);
}

}  // namespace

// ---- Both-page print -----------------------------------------------------------------------

// a0 = string.
VT_ROUTINE(both_pages_string, 0x8801e104, 0x8801e110) {
  set(fp, 0x88012cc4);
  charge(3);
  return both_pages(*this);
}
VT_ENTRY(8801e104, both_pages_string)

// a0 = signed value, in decimal.
VT_ROUTINE(both_pages_decimal, 0x8801e110, 0x8801e11c) {
  set(fp, 0x88012898);
  charge(3);
  return both_pages(*this);
}
VT_ENTRY(8801e110, both_pages_decimal)

// a0 = value, its low byte in two hexadecimal digits.
VT_ROUTINE(both_pages_hex, 0x8801e11c, 0x8801e1a8) {
  set(fp, 0x88012c4c);
  charge(3);
  return both_pages(*this);
}
VT_ENTRY(8801e11c, both_pages_hex)

// ---- Screens -------------------------------------------------------------------------------

// Disk-text screen: the text of disk sector 0 at (10, 6) and the screen's line at (0, 5), white.
VT_ROUTINE(disk_text_screen, 0x8801dda4, 0x8801ddf4) {
  push_frame(8, {ra});
  if (!console_cursor(*this, 10, 6, 0x8801ddb8)) return in_turn();
  if (!console_colours(*this, kWhite, 0, 0x8801ddc4)) return in_turn();
  if (!console_print(*this, kPictureStreamBuffer, 0x8801ddd0)) return in_turn();
  if (!console_cursor(*this, 0, 5, 0x8801dddc)) return in_turn();
  if (!console_print(*this, kTextDiskLine, 0x8801dde4)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801dde4);
}
VT_ENTRY(8801dda4, disk_text_screen)

// Audit page header reset: block 0 with the first title.
VT_ROUTINE(audit_header_reset, 0x8801e858, 0x8801e884) {
  ram32(kAuditPageHeader + AuditPageHeader::kIndex, 0);
  set(v0, kAuditTable);
  ram32(kAuditPageHeader + AuditPageHeader::kBlock, kAuditTable);
  set(v1, kTextAuditFirstTitle);
  ram32(kAuditPageHeader + AuditPageHeader::kTitle, kTextAuditFirstTitle);
  charge(10);
  return ret();
}
VT_ENTRY(8801e858, audit_header_reset)

// Next block, or past block 10 the menu page after the audit pages.
VT_ROUTINE(audit_header_next, 0x8801e884, 0x8801e8fc) {
  return header_step(*this, kLastIndex, 1, kAuditPagesAfterLast, 0x8801e89c);
}
VT_ENTRY(8801e884, audit_header_next)

// Previous block, or before block 0 the menu page before the audit pages.
VT_ROUTINE(audit_header_previous, 0x8801e8fc, 0x8801e970) {
  return header_step(*this, 0, -1, kAuditPagesBeforeFirst, 0x8801e914);
}
VT_ENTRY(8801e8fc, audit_header_previous)

// Menu page switch, t3 = MenuPage: the page left (a list page) forgets its entry, t3 becomes the
// current page with its menu_value, and the dispatch is told that the page changed.
VT_ROUTINE(menu_page_switch, 0x8801eab8, 0x8801eb48) {
  change_page(*this, 0, r(t3), 0x8801eac4);
  set(v0, 1);
  ram8(kMenuPageSwitched, 1);
  charge(3);
  return ret();
}
VT_ENTRY(8801eab8, menu_page_switch)

// Block page: the title, the two heading lines (the lower first), then for each entry of the
// selected block its two halves, each as count and percentage.
VT_ROUTINE(audit_block_page, 0x8801e6e4, 0x8801e858) {
  push_frame(8, {ra});
  if (!console_colours(*this, kWhite15, 0, 0x8801e6f8)) return in_turn();
  if (!console_cursor(*this, 16, 2, 0x8801e704)) return in_turn();
  if (!console_print(*this, ram32(kAuditPageHeader + AuditPageHeader::kTitle), 0x8801e710)) return in_turn();
  if (!console_colours(*this, kHeading, 0, 0x8801e71c)) return in_turn();
  if (!console_cursor(*this, 14, 5, 0x8801e728)) return in_turn();
  if (!console_print(*this, kTextBlockHeading2, 0x8801e734)) return in_turn();
  if (!console_cursor(*this, 14, 4, 0x8801e740)) return in_turn();
  if (!console_print(*this, kTextBlockHeading1, 0x8801e74c)) return in_turn();
  if (!console_colours(*this, kWhite15, 0, 0x8801e758)) return in_turn();
  // t2 = the entry, t4 = its row, t5 = the entries left; t0 the half's word, t1 its count.
  set(t2, ram32(kAuditPageHeader + AuditPageHeader::kBlock));
  set(t4, kFirstRow);
  set(t5, kAuditBlockEntries);
  charge(4);
  for (u32 k = 0; k < kAuditBlockEntries; ++k) {
    for (u32 half = 0; half < 2; ++half) {
      const u32 column = half == 0 ? 14 : 29;
      const u32 back = half == 0 ? 0x8801e764 : 0x8801e7d4;
      if (!console_cursor(*this, column, r(t4), back + 8)) return in_turn();
      set(t0, load32(r(t2) + 4 * half, back + 8));
      set(t1, r(t0) & 0xffff);
      charge(3);
      if (!console_decimal(*this, r(t1), back + 20)) return in_turn();
      if (!console_cursor(*this, column + 7, r(t4), back + 32)) return in_turn();
      set(t0, r(t0) >> 16);
      charge(1);
      percentage(*this, t0, t1);
      if (!console_decimal(*this, r(a0), back + 60)) return in_turn();
      if (!console_print(*this, kTextPercent, back + 72)) return in_turn();
    }
    set(t2, r(t2) + AuditEntry::kBytes);
    set(t4, r(t4) + 1);
    set(t5, r(t5) - 1);
    charge(4);
    flush();
    if (k + 1 < kAuditBlockEntries) check(0x8801e764);
  }
  return pop_frame_and_return(8, {ra}, 0x8801e848);
}
VT_ENTRY(8801e6e4, audit_block_page)

// Summary page: for each block its four halves summed signed, printed as count A, percentage of
// A, count B, percentage of B and A + B.
VT_ROUTINE(audit_summary_page, 0x8801e970, 0x8801eab8) {
  push_frame(8, {ra});
  if (!console_colours(*this, kWhite, 0, 0x8801e984)) return in_turn();
  // t6 = the block, t4 = its row; the sums in t0 (A), t1 (a), t2 (B) and t3 (b).
  set(t6, kAuditTable);
  set(t4, kFirstRow);
  charge(3);
  for (u32 k = 0; k < kAuditBlocks; ++k) {
    u32 sums[4] = {0, 0, 0, 0};
    for (u32 e = 0; e < kAuditBlockEntries; ++e) {
      for (u32 h = 0; h < 4; ++h) {
        sums[h] += load_s16(r(t6) + AuditEntry::kBytes * e + 2 * h, 0x8801e9a0);
      }
      charge(10);
      flush();
      if (e + 1 < kAuditBlockEntries) check(0x8801e9a0);
    }
    set(t0, sums[0]);
    set(t1, sums[1]);
    set(t2, sums[2]);
    set(t3, sums[3]);
    charge(4);
    for (u32 half = 0; half < 2; ++half) {
      const Reg count = half == 0 ? t0 : t2;
      const Reg part = half == 0 ? t1 : t3;
      const u32 column = half == 0 ? 13 : 25;
      const u32 at = half == 0 ? 0x8801e9d8 : 0x8801ea30;
      if (!console_cursor(*this, column, r(t4), at)) return in_turn();
      if (!console_decimal(*this, r(count), at + 8)) return in_turn();
      if (!console_cursor(*this, column + 6, r(t4), at + 20)) return in_turn();
      set(a0, r(part));
      charge(2);
      if (r(count) != 0) {
        set(a0, r(part) * 100);
        div(a0, count);
        mflo(a0);
        charge(5);
      }
      if (!console_decimal(*this, r(a0), at + 40)) return in_turn();
      if (!console_print(*this, kTextPercent, at + 48)) return in_turn();
    }
    if (!console_cursor(*this, 37, r(t4), 0x8801ea8c)) return in_turn();
    if (!console_decimal(*this, r(t0) + r(t2), 0x8801ea98)) return in_turn();
    set(t6, r(t6) + kAuditBlockBytes);
    set(t4, r(t4) + 1);
    charge(3);
    flush();
    if (k + 1 < kAuditBlocks) check(0x8801e994);
  }
  return pop_frame_and_return(8, {ra}, 0x8801eaa8);
}
VT_ENTRY(8801e970, audit_summary_page)

}  // namespace vt::gen
