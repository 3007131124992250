// The test menu's fields and frames: a field is a text centred on a coloured box, a frame a
// rectangular outline, both in 7-pixel horizontal and 8-pixel vertical units offset by two, in
// the menu colours of the current colour phase; the walkers draw every record of a list. Nothing
// clips: every store goes through the checked path, where the guest would store.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kRowBytes = 640;

// The registers that the field-list walker keeps in its 120-byte frame, from sp + 0 up.
constexpr Reg kWalkerFrame[] = {v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, s0,
                                s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra};

// `rows` rows of `width` pixels of `colour` from `first`, 640 bytes apart, as loops of three
// instructions a pixel whose stores report `pc`, with their back-edges at `pixel_back` and
// `row_back`.
void fill_rect(kit::Cpu& c, u32 first, u32 width, u32 rows, u16 colour, u32 pc, u32 pixel_back, u32 row_back) {
  c.at_pc(pc);
  for (u32 row = 0; row < rows; ++row) {
    const u32 at = first + kRowBytes * row;
    kit::run_spans(c, width, 3, pixel_back, [&](u32 k, u32 n) { c.fill<u16>(at + 2 * k, colour, n); });
    c.charge(3);
    c.flush();
    if (row + 1 < rows) c.check(row_back);
  }
}

// Calls `drawer` with v1 = each address of the list at a1, in order; false when the guest did not
// come back.
bool walk_list(kit::Cpu& c, GuestFn drawer, u32 return_address, u32 back_pc) {
  const u32 list = c.r(a1);
  const s32 count = c.load_s32(list + RecordList::kCount, back_pc - 16);
  c.charge(3);
  for (s32 i = 0; i < count; ++i) {
    c.set(v1, c.load32(list + RecordList::kAddresses + 4 * static_cast<u32>(i), back_pc - 16));
    c.charge(3);
    if (!c.call(drawer, return_address)) return false;
    c.charge(2);
    c.flush();
    if (i + 1 < count) c.check(back_pc);
  }
  return true;
}

}  // namespace

// Field drawer, v1 = MenuField: the box in the background colour, then the text centred on the
// field's column in the field's colours. Keeps a0, a1, a2, v1 and ra; v0, a3, t0 to t4 and s4 to
// s6 are its scratch.
VT_ROUTINE(field_draw, 0x8801fd20, 0x8801fe54) {
  push_frame(16, {ra, a0, a1, a2});
  const u32 field = r(v1);
  set(s5, ram32(kDrawPage));
  charge(2);
  // The text's length L; h = L / 2 + 1 cells to the left of the column.
  u32 length = 0;
  for (;;) {
    set(t0, load8(field + MenuField::kText + length, 0x8801fd3c));
    charge(3);
    if (r(t0) == 0) break;
    length += 1;
    flush();
    check(0x8801fd44);
  }
  set(t1, length / 2 + 1);
  charge(5);
  const s32 column = load_s8(field + MenuField::kColumn, 0x8801fd60);
  const s32 row = load_s8(field + MenuField::kRow);
  set(a0, menu_colour(*this, load_s8(field + MenuField::kFgIndex)));
  set(a1, menu_colour(*this, load_s8(field + MenuField::kBgIndex)));
  set(s4, r(a1));
  set(s6, field);
  charge(14);
  if (!call(func_88013360, 0x8801fd9c)) return in_turn();
  // The box, at least one pixel wide and one row high.
  const s32 half_width = load_s8(r(s6) + MenuField::kHalfWidth, 0x8801fd9c);
  const s32 half_height = load_s8(r(s6) + MenuField::kHalfHeight);
  const u32 x0 = static_cast<u32>(7 * (column + 2) - half_width - 4);
  const u32 y0 = static_cast<u32>(8 * (row + 2) + 4 - half_height);
  const s32 width = 2 * half_width;
  const s32 height = 2 * half_height;
  set(a3, r(s5) + kRowBytes * y0 + 2 * x0);
  set(t2, static_cast<u32>(width));
  set(t3, static_cast<u32>(height));
  charge(16);
  fill_rect(*this, r(a3), width < 1 ? 1 : static_cast<u32>(width), height < 1 ? 1 : static_cast<u32>(height),
            static_cast<u16>(r(s4)), 0x8801fde0, 0x8801fde8, 0x8801fdfc);
  set(t4, 0);
  // The text from column - h on the field's row.
  set(a0, static_cast<u32>(column) - r(t1));
  set(a1, static_cast<u32>(row));
  charge(4);
  if (!call(func_880133b0, 0x8801fe18)) return in_turn();
  set(a0, r(s6) + MenuField::kText);
  charge(1);
  if (!call(func_88012cc4, 0x8801fe24)) return in_turn();
  at_pc(0x8801fe24);
  pop_frame(16, {ra, a0, a1, a2});
  set(v1, field);
  charge(1);
  return ret();
}
VT_ENTRY(8801fd20, field_draw)

// Field-list walker, a1 = FieldList: every field drawn; all 30 registers from v0 to ra kept.
VT_ROUTINE(field_list_draw, 0x8801fc00, 0x8801fd20) {
  push_frame(120, kWalkerFrame);
  if (!walk_list(*this, func_8801fd20, 0x8801fc98, 0x8801fca0)) return in_turn();
  at_pc(0x8801fcac);
  return pop_frame_and_return(120, kWalkerFrame);
}
VT_ENTRY(8801fc00, field_list_draw)

// Frame drawer, v1 = MenuFrame: an outline `thickness` pixels wide; only the top band when the
// frame is too low or too narrow for sides. v1 = 0 hands over to the banner strip copy, which
// returns to this routine's caller. Keeps a0, a1, v1 and ra.
VT_ROUTINE(frame_draw, 0x8801fea4, 0x88020008) {
  charge(2);
  if (r(v1) == 0) return tail(func_8801f34c);
  push_frame(16, {ra, a0, a1});
  const u32 frame = r(v1);
  const s32 left = load_s8(frame + MenuFrame::kLeft, 0x8801fec0);
  const s32 top = load_s8(frame + MenuFrame::kTop);
  const s32 right = load_s8(frame + MenuFrame::kRight);
  const s32 bottom = load_s8(frame + MenuFrame::kBottom);
  const s32 thickness = load_s8(frame + MenuFrame::kThickness);
  const u32 colour = menu_colour(*this, load_s8(frame + MenuFrame::kColourIndex));
  const s32 x0 = 7 * (left + 2);
  const s32 y0 = 8 * (top + 2);
  const s32 width = 7 * (right + 2) - x0;
  const s32 height = 8 * (bottom + 2) - y0;
  const u32 first = ram32(kDrawPage) + kRowBytes * static_cast<u32>(y0) + 2 * static_cast<u32>(x0);
  set(t0, static_cast<u32>(width));
  set(t1, static_cast<u32>(height));
  set(t2, static_cast<u32>(thickness));
  set(t3, colour);
  set(a3, first);
  charge(30);
  const auto leave = [&] {
    at_pc(0x8801ffe8);
    pop_frame(16, {ra, a0, a1});
    set(v1, frame);
    charge(1);
    return ret();
  };
  charge(4);
  if (thickness < 1 || width < 1) return leave();
  const u16 c = static_cast<u16>(colour);
  const u32 t = static_cast<u32>(thickness);
  const u32 w = static_cast<u32>(width);
  fill_rect(*this, first, w, t, c, 0x8801ff20, 0x8801ff28, 0x8801ff38);
  const s32 sides = height - 2 * thickness;
  const s32 inner = width - thickness;
  set(t4, static_cast<u32>(sides));
  set(t5, static_cast<u32>(inner));
  charge(6);
  if (sides < 1 || inner < 1) return leave();
  // The sides: t pixels at the left edge and t from x0 + inner, row by row.
  const u32 side_first = first + kRowBytes * t;
  for (u32 k = 0; k < static_cast<u32>(sides); ++k) {
    const u32 row = side_first + kRowBytes * k;
    fill_rect(*this, row, t, 1, c, 0x8801ff60, 0x8801ff68, 0x8801ff70);
    fill_rect(*this, row + 2 * static_cast<u32>(inner), t, 1, c, 0x8801ff60, 0x8801ff80, 0x8801ff88);
    charge(3);
    flush();
    if (k + 1 < static_cast<u32>(sides)) check(0x8801ff98);
  }
  fill_rect(*this, side_first + kRowBytes * static_cast<u32>(sides), w, t, c, 0x8801ffb0, 0x8801ffb8, 0x8801ffc8);
  return leave();
}
VT_ENTRY(8801fea4, frame_draw)

// Frame-list walker, a1 = FrameList: every frame drawn (an address of 0 the banner strip); keeps
// v1, a0, a1 and ra.
VT_ROUTINE(frame_list_draw, 0x8801fe54, 0x8801fea4) {
  push_frame(16, {ra, v1, a0, a1});
  if (!walk_list(*this, func_8801fea4, 0x8801fe84, 0x8801fe8c)) return in_turn();
  at_pc(0x8801fe94);
  return pop_frame_and_return(16, {ra, v1, a0, a1});
}
VT_ENTRY(8801fe54, frame_list_draw)

}  // namespace vt::gen
