// The reference model's shared part for the tests of the row families that draw from the row loop
// (family 2, family 3, the x-magnified rows): a patterned page, a colour table, the module's edge
// operations, the rows of the page a draw can reach as the model expects them, and the row loop's
// vertical steps with their cycles, which take, repeat or drop source rows by the y scale.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/gen/renderer/fixture.h"

namespace vt::harness::renderer {

inline int channel(u16 p, int k) { return (p >> (5 * k)) & 31; }

// The module's three edge operations, channel by channel (code 1, 2, 3 of pixel_op_table).
inline u16 edge_op(int code, u16 s, u16 d) {
  u16 out = 0;
  for (int k = 0; k < 3; ++k) {
    const int cs = channel(s, k), cd = channel(d, k);
    const int v = code == 1 ? cs / 2 + cd / 2 : code == 2 ? cd - cd / 4 + cs / 4 : cs - cs / 4 + cd / 4;
    out = static_cast<u16>(out | (v << (5 * k)));
  }
  if (code == 2) out = static_cast<u16>(out | (d & 0x8000));
  if (code == 3) out = static_cast<u16>(out | (s & 0x8000));
  return out;
}
inline constexpr u64 kEdgeOpCycles[4] = {0, 5, 7, 7};

inline u16 background(int x, int y) { return static_cast<u16>((x * 0x9e37u + y * 0x7f4bu) ^ (x * y * 0x0135u)); }

// A record's op byte: the leading and trailing edge codes (bits 1-2, 4-5) and bits 2-3 apart.
constexpr u8 op(int lead, int trail, int low = 0) {
  return static_cast<u8>(0xc0 | (lead << 1) | (trail << 4) | (low << 2));
}

// `count` pixel bytes from colour `first` on, seven colours apart.
inline std::vector<u8> pixels(int count, int first) {
  std::vector<u8> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<u8>(((first + i * 7) % 128) * 2));
  return bytes;
}

class RowsTest : public RendererTest {
 protected:
  static constexpr int kFirstRow = 130;  // page row of the first destination row; rows go upward

  // 128 colours, every fourth with bit 15 set, in the colour table; the row loop's caller's ra.
  RowsTest() {
    for (int i = 0; i < 128; ++i) colour_table.push_back(static_cast<u16>(i * 0x0843 ^ (i % 4 == 1 ? 0x8000 : 0) ^ 0x1234));
    colours(colour_table);
    poke32(kSaveArea, kCallerRa);
  }

  std::vector<u16> colour_table;

  // The background pattern over page rows kFirstRow - 31 .. kFirstRow + 1.
  void pattern() {
    for (int y = kFirstRow - 31; y <= kFirstRow + 1; ++y) {
      for (int x = 0; x < 320; ++x) set_pixel(0, x, y, background(x, y));
    }
  }

  // The registers that the row loop takes from the handler before it (s3, the row routine, and
  // the x-magnify plotter in s7 are the family's): `rows` rows at y scale t3 from t2 and x scale
  // t1 from `fraction`, from `origin_x` in row kFirstRow, clipped to [clip_left, clip_right).
  struct RowRegisters {
    bool mirrored;
    int rows;
    s32 t2, t3, t1;
    u32 fraction;
    int origin_x, clip_left, clip_right;
  };
  void load_rows(const RowRegisters& g) {
    set32(Reg::s0, static_cast<u32>(g.rows));
    set32(Reg::t2, static_cast<u32>(g.t2));
    set32(Reg::t3, static_cast<u32>(g.t3));
    set32(Reg::t1, static_cast<u32>(g.t1));
    set32(Reg::t4, g.mirrored ? static_cast<u32>(-2) : 2u);
    set32(Reg::t5, 1);
    set32(Reg::t6, kPixelOpTable);
    set32(Reg::k0, 4095);
    set32(Reg::k1, kPitch);
    set32(Reg::a3, pixel_address(0, g.origin_x, kFirstRow));
    set32(Reg::a1, pixel_address(0, g.clip_left, kFirstRow + 1));
    set32(Reg::a2, pixel_address(0, g.clip_right, kFirstRow + 1));
    set32(Reg::v1, kSpriteArea + 8);
    set32(Reg::a0, kSpriteArea + 8);
    set32(Reg::gp, kSpriteArea + 9);
    set32(Reg::ra, kCallerRa);
    poke32(kSaveArea + 0x10, g.fraction);
  }

  // The reference: page rows kFirstRow - rows + 1 .. kFirstRow after the draw, and the cycles from
  // the row loop's entry to the common exit's return.
  struct Expected {
    std::vector<std::vector<u16>> page;
    u64 cycles = 0;
  };

  // The `rows` page rows up to kFirstRow as they are before the draw.
  Expected page_before(int rows) {
    Expected e;
    for (int y = kFirstRow - rows + 1; y <= kFirstRow; ++y) {
      e.page.emplace_back();
      for (int x = 0; x < 320; ++x) e.page.back().push_back(pixel(0, x, y));
    }
    return e;
  }

  // The row loop's `rows` destination rows (s0) at y scale t3 from t2: each repeats the source row
  // while t2 stays above 4095, else takes source rows until t2 is above `take_above`. A row that
  // takes one with records costs `entry` cycles more and calls draw(row, line), line being its row
  // of e.page. False when the case asks for more source rows than the sprite has.
  template <typename Draw>
  bool step_rows(const Sprite& sprite, int rows, s32 t2, s32 t3, s32 take_above, u64 entry, Expected& e, Draw draw) {
    int source = -1;
    for (int d = 0; d < rows; ++d) {
      e.cycles += 8;  // rows-left test and vertical step
      t2 -= 4096;
      if (t2 > 4095) {
        e.cycles += 2;  // repeat
      } else {
        for (;;) {
          t2 += t3;
          ++source;
          e.cycles += 6;
          if (static_cast<std::size_t>(source) >= sprite.rows.size()) {
            ADD_FAILURE() << "the case asks for more rows than the sprite has";
            return false;
          }
          if (t2 > take_above) break;
          e.cycles += 2;  // dropped: the skip entry, then the take step again
        }
        e.cycles += 1;
      }
      e.cycles += 3;
      const std::vector<u8>& row = sprite.rows[static_cast<std::size_t>(source)];
      if (row.empty()) continue;
      e.cycles += entry;
      draw(row, e.page[e.page.size() - 1 - static_cast<std::size_t>(d)]);
    }
    e.cycles += 3 + 4;  // the last rows-left test, the common exit
    return true;
  }

  // step_rows over the 32 page rows up to kFirstRow for the families whose rows are records drawn
  // one after another from the x fraction and origin column of `g`: record(row, at, last, t0, x,
  // line, cycles) draws the record at `at` and is false where the row ends at the far clip limit.
  template <typename Record>
  Expected record_rows(const Sprite& sprite, const RowRegisters& g, s32 take_above, u64 entry, Record record) {
    Expected e = page_before(32);
    step_rows(sprite, g.rows, g.t2, g.t3, take_above, entry, e, [&](const std::vector<u8>& row, std::vector<u16>& line) {
      s32 t0 = static_cast<s32>(g.fraction);
      int x = g.origin_x;
      for (std::size_t at = 0; at < row.size(); at += 3 + row[at + 2]) {
        const bool last = at + 3 + row[at + 2] == row.size();
        if (!record(row, at, last, t0, x, line, e.cycles)) break;
      }
    });
    return e;
  }

  ::testing::AssertionResult same_page(const Expected& e) {
    const int first = kFirstRow - static_cast<int>(e.page.size()) + 1;
    for (std::size_t r = 0; r < e.page.size(); ++r) {
      const int y = first + static_cast<int>(r);
      for (int x = 0; x < 320; ++x) {
        const u16 want = e.page[r][static_cast<std::size_t>(x)];
        if (pixel(0, x, y) != want) {
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": expected " << std::hex << want
                                               << ", got " << pixel(0, x, y);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

}  // namespace vt::harness::renderer
