// The text console's setters and cell operations: cursor clamping, the cell address, the window
// clear, the scroll and the cell invert in both clear targets (and in one shared target) against
// a model of 8 by 8 cells of 16 bytes, the blink phases, their cycles, service points, faults
// and registers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/gen/display/console.h"

namespace display_console_cells_test {

using namespace vt;
using namespace vt::console_test;
using namespace vt::gen;

constexpr u32 kPictureRows = 64;  // 8 rows of cells

u16 pattern_a(u32 x, u32 y) { return static_cast<u16>(0x0100 + x + 7 * y); }
u16 pattern_b(u32 x, u32 y) { return static_cast<u16>(0x4000 + 3 * x + y); }

// The 8 by 8 pixels of screen cell (c, r) at 8-pixel columns.
template <class Pixel>
void for_cell(s32 c, s32 r, Pixel pixel) {
  for (s32 y = 8 * r; y < 8 * r + 8; ++y) {
    for (s32 x = 8 * c; x < 8 * c + 8; ++x) pixel(static_cast<u32>(y * 320 + x));
  }
}

class Cells : public Console {
 protected:
  Picture a, b;
  void paint_both() {
    a = paint(kPage, kPictureRows, pattern_a);
    b = paint(kOtherPage, kPictureRows, pattern_b);
  }
  void expect_both(const char* what) {
    EXPECT_TRUE(same_picture(a, picture(kPage, kPictureRows))) << what << ", buffer A";
    EXPECT_TRUE(same_picture(b, picture(kOtherPage, kPictureRows))) << what << ", buffer B";
  }
};

// ---- Setters ------------------------------------------------------------------------------

TEST_F(Cells, SetCursorClampsIntoTheWindowAndKeepsTheCallersRegisters) {
  struct Case {
    s64 column, row;
    s8 columns, rows;
    u8 stored_column, stored_row;
  };
  const Case cases[] = {
      {-5, 1000, 40, 25, 0, 24}, {39, 24, 40, 25, 39, 24}, {40, 25, 40, 25, 39, 24},
      {7, 3, 0, 25, 255, 3},     {7, 3, -3, 25, 252, 3},   {0x100000000, 2, 40, 25, 39, 2},
  };
  for (const Case& c : cases) {
    window(0, 0, 40, 30, c.columns, c.rows);
    distinct_registers();
    set(R::a0, static_cast<u64>(c.column));
    set(R::a1, static_cast<u64>(c.row));
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    run(func_880133b0);
    EXPECT_EQ(peek8(kColumn), c.stored_column) << c.column;
    EXPECT_EQ(peek8(kRow), c.stored_row) << c.row;
    before[R::at] = ctx.gpr[R::at];
    before[R::a0] = kit::sx32(static_cast<u32>(c.column));  // saved and restored as a word
    EXPECT_TRUE(same_registers(before, ctx.gpr));
  }
}

TEST_F(Cells, ColoursTargetsAndHomeAreStoredAsGiven) {
  set(R::a0, 0xffffffff12345678);
  set(R::a1, 0x0000000100009abc);
  run(func_88013360);
  EXPECT_EQ(peek16(kFg), 0x5678);
  EXPECT_EQ(peek16(kBg), 0x9abc);
  set32(R::a0, 0x80012344);
  run(func_88013984);
  EXPECT_EQ(peek32(kTargetA), 0x80012344u);
  EXPECT_EQ(peek32(kTargetB), 0x80012344u);
  cursor(7, 3);
  run(func_88013504);
  EXPECT_EQ(peek8(kColumn), 0u);
  EXPECT_EQ(peek8(kRow), 0u);
}

TEST_F(Cells, CellAddressIs16BytesAColumnAnd5120ARowIntoBothTargets) {
  distinct_registers();
  set32(R::a0, 3);
  set32(R::a3, 2);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  const Result r = run(func_88013728);
  EXPECT_EQ(r.cycles, 21u);
  before[R::t1] = kit::sx32(kPage + 48 + 10240);
  before[R::t2] = kit::sx32(kOtherPage + 48 + 10240);
  EXPECT_TRUE(same_registers(before, ctx.gpr));  // not even at
  // The additions trap on overflow.
  poke32(kTargetA, 0x7ffffff0);
  const Result overflow = run(func_88013728);
  ASSERT_TRUE(overflow.fault);
  EXPECT_EQ(overflow.fault->kind, Fault::Overflow);
  EXPECT_EQ(overflow.fault->pc, 0x88013758u);
}

// ---- Window clear -------------------------------------------------------------------------

TEST_F(Cells, WindowClearFillsExactlyTheWindowsCells) {
  struct Case {
    s8 left, top, right, bottom;
    u16 bg;
    std::vector<std::pair<s32, s32>> cells;
  };
  const Case cases[] = {
      {2, 1, 4, 3, 0x1234, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}},
      {5, 4, 5, 4, 0xaaaa, {{5, 4}}},  // empty: one cell all the same
      {6, 3, 2, 1, 0x7fff, {{6, 3}}},  // right below left and bottom above top
  };
  for (const Case& c : cases) {
    paint_both();
    window(c.left, c.top, c.right, c.bottom, 9, 4);
    poke16(kBg, c.bg);
    const Result r = run(func_880124a0);
    ASSERT_FALSE(r.fault);
    for (const auto& [column, row] : c.cells) {
      for_cell(column, row, [&](u32 i) { a[i] = b[i] = c.bg; });
    }
    expect_both("clear");
  }
  // Into one buffer as both targets.
  poke32(kTargetB, kPage);
  paint_both();
  window(0, 0, 1, 1, 9, 4);
  poke16(kBg, 0x0bad);
  run(func_880124a0);
  for_cell(0, 0, [&](u32 i) { a[i] = 0x0bad; });
  expect_both("shared target");
}

TEST_F(Cells, WindowClearCostsItsLoopsAndChecksAtTheirBackEdges) {
  window(2, 1, 4, 3, 9, 4);
  service_everywhere();
  const Result r = run(func_880124a0);
  // Per pixel row 7, per cell 3 + 21 for the cell address + 4, per row of cells 5; 33 around.
  EXPECT_EQ(r.cycles, 33u + 2 * (5 + 2 * (8 * 7 + 3 + 21 + 4)));
  std::vector<u32> cell = {0x88013728};
  cell.insert(cell.end(), 7, 0x8801251c);
  std::vector<u32> expected = {0x880124a0};
  for (u32 row = 0; row < 2; ++row) {
    for (u32 column = 0; column < 2; ++column) {
      expected.insert(expected.end(), cell.begin(), cell.end());
      if (column == 0) expected.push_back(0x8801252c);
    }
    if (row == 0) expected.push_back(0x8801253c);
  }
  EXPECT_EQ(r.service_pcs, expected);
}

// ---- Scroll -------------------------------------------------------------------------------

// The scroll on the model: rows top + 1 .. up one row (at least one), then the row at which
// that ended cleared one row up; every column loop runs at least once.
void scroll_model(Picture& picture, s32 left, s32 top, s32 right, s32 bottom, u16 bg) {
  s32 r = top + 1;
  do {
    s32 c = left;
    do {
      for_cell(c, r, [&](u32 i) { picture[i - 8 * 320] = picture[i]; });
    } while (++c < right);
  } while (++r < bottom);
  s32 c = left;
  do {
    for_cell(c, r - 1, [&](u32 i) { picture[i] = bg; });
  } while (++c < right);
}

TEST_F(Cells, ScrollMovesTheWindowUpAndClearsItsLastRow) {
  struct Case {
    s8 left, top, right, bottom;
  };
  const Case cases[] = {
      {1, 1, 5, 5},  // four rows of four cells
      {3, 2, 6, 3},  // one row: the row below is copied in and cleared
      {4, 0, 4, 2},  // right at left: one column still moves
  };
  for (const bool shared : {false, true}) {
    poke32(kTargetB, shared ? kPage : kOtherPage);
    for (const Case& c : cases) {
      paint_both();
      window(c.left, c.top, c.right, c.bottom, 9, 4);
      poke16(kBg, 0x1234);
      const Result r = run(func_880135fc);
      ASSERT_FALSE(r.fault);
      scroll_model(a, c.left, c.top, c.right, c.bottom, 0x1234);
      if (!shared) scroll_model(b, c.left, c.top, c.right, c.bottom, 0x1234);
      expect_both(shared ? "scroll, shared target" : "scroll");
    }
  }
}

TEST_F(Cells, ScrollCostsItsLoopsAndChecksAtTheirBackEdges) {
  window(1, 1, 3, 4, 9, 4);  // rows 2 and 3 move, two cells each
  service_everywhere();
  const Result r = run(func_880135fc);
  const u64 move_cell = 8 * 11 + 3 + 21 + 4;
  const u64 clear_cell = 8 * 7 + 3 + 21 + 4;
  EXPECT_EQ(r.cycles, 18u + 2 * (5 + 2 * move_cell) + 7 + 2 * clear_cell + 13);
  auto cell = [](u32 line_edge) {
    std::vector<u32> pcs = {0x88013728};
    pcs.insert(pcs.end(), 7, line_edge);
    return pcs;
  };
  std::vector<u32> expected = {0x880135fc};
  for (u32 row = 0; row < 2; ++row) {
    for (u32 column = 0; column < 2; ++column) {
      const std::vector<u32> pcs = cell(0x88013678);
      expected.insert(expected.end(), pcs.begin(), pcs.end());
      if (column == 0) expected.push_back(0x88013688);
    }
    if (row == 0) expected.push_back(0x88013698);
  }
  for (u32 column = 0; column < 2; ++column) {
    const std::vector<u32> pcs = cell(0x880136dc);
    expected.insert(expected.end(), pcs.begin(), pcs.end());
    if (column == 0) expected.push_back(0x880136ec);
  }
  EXPECT_EQ(r.service_pcs, expected);
}

// ---- Cell invert and blink ----------------------------------------------------------------

TEST_F(Cells, CellInvertFlipsTheCursorCellOnceInEachTarget) {
  paint_both();
  distinct_registers();
  set32(R::a0, 2);
  set32(R::a3, 1);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  service_everywhere();
  const Result r = run(func_88013868);
  ASSERT_FALSE(r.fault);
  // Window cell (2, 1) is screen cell (3, 3).
  for_cell(3, 3, [&](u32 i) {
    a[i] = static_cast<u16>(~a[i]);
    b[i] = static_cast<u16>(~b[i]);
  });
  expect_both("invert");
  before[R::at] = ctx.gpr[R::at];
  before[R::a0] = 3;
  before[R::a3] = 3;
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(r.cycles, 12u + 2 + 21 + 1 + 8 * 16 + 8);
  std::vector<u32> expected = {0x88013868, 0x88013728};
  expected.insert(expected.end(), 7, 0x880138dc);
  EXPECT_EQ(r.service_pcs, expected);

  // Twice restores the cell; with one buffer as both targets one call inverts it once.
  set32(R::a0, 2);
  set32(R::a3, 1);
  run(func_88013868);
  paint_both();
  poke32(kTargetB, kPage);
  set32(R::a0, 0);
  set32(R::a3, 0);
  run(func_88013868);
  for_cell(1, 2, [&](u32 i) { a[i] = static_cast<u16>(~a[i]); });
  expect_both("shared target");
}

TEST_F(Cells, BlinkInvertsTheCursorCellOnItsPhases) {
  cursor(4, 2);
  paint_both();
  const Picture normal = a;
  auto inverted = [&] { return peek16(kPage + 5 * 16 + 4 * 5120) == static_cast<u16>(~normal[4 * 8 * 320 + 5 * 8]); };
  set(R::s4, 0);
  std::vector<u32> changes;
  bool state = false;
  for (u32 call = 1; call <= 40; ++call) {
    const Result r = run(func_8801377c);
    ASSERT_FALSE(r.fault);
    if (inverted() != state) {
      state = !state;
      changes.push_back(call);
    }
  }
  EXPECT_EQ(changes, (std::vector<u32>{10, 26, 36}));
  EXPECT_EQ(reg(R::s4), 68u);  // call 36 set 64, then 4 more
  EXPECT_TRUE(state);

  // Show inverts only in the normal phase, hide only in the inverted one; neither counts.
  struct Case {
    GuestFn fn;
    u64 s4;
    bool inverts;
  };
  const Case cases[] = {{func_880137e8, 0, true},  {func_880137e8, 63, true}, {func_880137e8, 64, false},
                        {func_88013828, 64, true}, {func_88013828, 79, true}, {func_88013828, 63, false}};
  for (const Case& c : cases) {
    const bool was = inverted();
    set(R::s4, c.s4);
    run(c.fn);
    EXPECT_EQ(inverted() != was, c.inverts) << c.s4;
    EXPECT_EQ(reg(R::s4), c.s4);
  }
  set32(R::s4, 0x7fffffff);
  const Result overflow = run(func_8801377c);
  ASSERT_TRUE(overflow.fault);
  EXPECT_EQ(overflow.fault->kind, Fault::Overflow);
}

TEST_F(Cells, TheCellRoutinesKeepEveryOtherRegister) {
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<Reg> changed;
  };
  const Case cases[] = {
      {"window clear", func_880124a0, {}}, {"scroll", func_880135fc, {}},
      {"blink", func_8801377c, {R::s4}},   {"show", func_880137e8, {}},
      {"hide", func_88013828, {}},         {"home", func_88013504, {}},
  };
  for (const Case& c : cases) {
    distinct_registers();
    set32(R::s4, 9);  // the blink inverts
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(c.fn);
    ASSERT_FALSE(r.fault) << c.name;
    before[R::at] = ctx.gpr[R::at];
    for (const Reg reg : c.changed) before[reg] = ctx.gpr[reg];
    EXPECT_TRUE(same_registers(before, ctx.gpr)) << c.name;
    EXPECT_EQ(r.returned_to, kReturn) << c.name;
  }
}

TEST_F(Cells, MisalignedTargetsFaultAtTheFirstAccess) {
  struct Case {
    GuestFn fn;
    u32 target_a, target_b;
    Fault kind;
    u32 pc, address;
  };
  window(1, 1, 3, 3, 9, 4);
  // Screen cell (1, 1), or (1, 2) where the scroll reads first.
  const Case cases[] = {
      {func_880124a0, kPage + 4, kOtherPage, Fault::AddressStore, 0x88012508, kPage + 4 + 16 + 5120},
      {func_880124a0, kPage, kOtherPage + 2, Fault::AddressStore, 0x8801250c, kOtherPage + 2 + 16 + 5120},
      {func_880135fc, kPage + 2, kOtherPage, Fault::AddressLoad, 0x88013654, kPage + 2 + 16 + 10240},
      {func_88013868, kPage, kOtherPage + 6, Fault::AddressLoad, 0x880138a8, kOtherPage + 6 + 16 + 5120},
  };
  for (const Case& c : cases) {
    poke32(kTargetA, c.target_a);
    poke32(kTargetB, c.target_b);
    set32(R::a0, 0);
    set32(R::a3, 0);
    const Result r = run(c.fn);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
    EXPECT_EQ(r.fault->address, c.address);
  }
}

}  // namespace
