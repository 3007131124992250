// A reference model of the renderer's plain rows for the tests: which source row each destination
// row shows, where each record's pixels and edge operations land, left to right or mirrored,
// clipped or not, what the page holds afterwards, and the guest cycles of every path. It works on
// pixel indices into a page and on the stored image bytes, and shares no code with the guest
// routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/runtime.h"

namespace vt::harness::renderer::plain {

inline constexpr int kRowPixels = 320;
// The model's page: 241 rows, so that a mirrored clipped row may reach one pixel past the
// right edge (the next row's first pixel in memory).
inline constexpr int kModelPixels = kRowPixels * 241;

// One RGB555 channel at `shift` of a pixel.
constexpr int channel(u16 p, int shift) { return (p >> shift) & 31; }
constexpr u16 with_channels(int r, int g, int b, u16 top) {
  return static_cast<u16>(top | (b << 10) | (g << 5) | r);
}

// The three edge operations of the module's pixel_op_table, per channel.
inline u16 edge_op(int code, u16 s, u16 d) {
  int c[3];
  for (int i = 0; i < 3; ++i) {
    const int sc = channel(s, 5 * i), dc = channel(d, 5 * i);
    switch (code) {
      case 1: c[i] = sc / 2 + dc / 2; break;        // half and half
      case 2: c[i] = dc - dc / 4 + sc / 4; break;   // a quarter of the source
      default: c[i] = sc - sc / 4 + dc / 4; break;  // three quarters of the source
    }
  }
  const u16 top = code == 1 ? 0 : code == 2 ? (d & 0x8000) : (s & 0x8000);
  return with_channels(c[0], c[1], c[2], top);
}
// Guest cycles of each operation's own routine.
inline u64 edge_op_cycles(int code) { return code == 1 ? 5 : 7; }

// The cycles of the unrolled copy of c pixels: the first chunk, then the chunk steps.
inline u64 chunk_cycles(int c) {
  if (c < 32) return 3 + 3 * static_cast<u64>(c) + 2;  // computed entry, c slots, loop branch
  u64 cycles = 98;
  for (int rest = c - 32; rest > 0; rest -= 32) cycles += rest >= 32 ? 4 + 98 : 6 + 3 * static_cast<u64>(rest) + 2;
  return cycles;
}

// The cycles of a span stage from its entry to the next record (or the row loop).
inline u64 span_cycles(int c, int lead, int trail, bool row_ends) {
  u64 cycles = 3 + 4 + chunk_cycles(c) + 3 + 2;
  if (lead != 0) cycles += 8 + edge_op_cycles(lead);
  if (trail != 0) cycles += 5 + edge_op_cycles(trail);
  if (!row_ends) cycles += 2;
  return cycles;
}

// What a draw is made of, as the handler and the row loop see it.
struct Geometry {
  int mode = 0;  // 0 left to right, 4 mirrored, +8 clipped
  int origin = 0;  // pixel index of the first destination row's start
  int clip_left = 0, clip_right = kRowPixels;  // columns: [left, right) left to right, (left, right] mirrored
  int rows = 0;  // s0
  s32 t2 = 8191, t3 = 4096, t4 = 2;
  bool mirrored() const { return (mode & 4) != 0; }
  bool clipped() const { return (mode & 8) != 0; }
};

struct Model {
  std::vector<u16> page;  // pixel indices 0 .. kModelPixels - 1
  std::vector<u16> colours;  // active_colour_table
  u64 cycles = 0;
  std::vector<int> shown;  // the source row of each destination row

  u16 colour(u8 byte) const { return colours[byte / 2]; }

  // Draws one stored row (bytes from its length byte) at `origin` in destination row `row`.
  // Returns the cycles from the row loop's jump through s3 back to the row loop.
  u64 draw_row(const std::vector<u8>& image, std::size_t at, int origin, int row, const Geometry& g) {
    const std::size_t end = at + image[at];
    const int dir = g.mirrored() ? -1 : 1;
    const int left = row * kRowPixels + g.clip_left, right = row * kRowPixels + g.clip_right;
    auto visible = [&](int x) {
      if (!g.clipped()) return true;
      return dir > 0 ? (x >= left && x < right) : (x > left && x <= right);
    };
    u64 cycles = 0;
    int v = origin;
    for (std::size_t r = at + 1; r < end;) {
      const u8 op = image[r], skip = image[r + 1], count = image[r + 2];
      const std::size_t next = r + 3 + count;
      const bool last = next == end;
      const int s = v + dir * skip, e = s + dir * count;
      int lead = (op >> 1) & 3, trail = (op >> 4) & 3;
      bool row_ends = last;
      int drawn = count;
      if (!g.clipped()) {
        cycles += 10;
      } else if (dir > 0) {
        cycles += 8;
        if (s >= right) {  // nothing more of the row can be seen
          cycles += 1;
          break;
        }
        cycles += 4;
        if (s <= left) {
          lead = 0;
          cycles += 2;
          if (s < left) {
            cycles += 3;
            if (e <= left) {  // passed over
              cycles += last ? 3 + 1 : 3 + 2;
              v = e;
              r = next;
              continue;
            }
            cycles += 2;
          }
        }
        cycles += 4;
        if (e >= right) {
          trail = 0;
          cycles += 2;
          if (e > right) {
            cycles += 6;
            row_ends = true;
          }
        }
      } else {
        cycles += 8;
        if (s < left) {
          cycles += 1;
          break;
        }
        cycles += 4;
        if (s >= right) {
          lead = 0;
          cycles += 4;
          if (e >= right) {
            cycles += last ? 3 + 1 : 3 + 2;
            v = e;
            r = next;
            continue;
          }
          cycles += 2;
        }
        cycles += 4;
        if (e <= left) {
          trail = 0;
          cycles += 2;
          if (e < left) {
            cycles += 6;
            row_ends = true;
          }
        }
      }
      if (g.clipped()) {
        drawn = 0;
        for (int i = 0; i < count; ++i) drawn += visible(s + dir * i);
      }
      cycles += span_cycles(drawn, lead, trail, row_ends);
      // The leading edge, with the colour of the byte after the header.
      if (lead != 0) page[s - dir] = edge_op(lead, colour(image[r + 3]), page[s - dir]);
      const u16 saved = page[e];
      for (int i = 0; i < count; ++i) {
        if (visible(s + dir * i)) page[s + dir * i] = colour(image[r + 3 + i]);
      }
      // The trailing edge, with the colour read back from the span's last position.
      if (trail != 0) page[e] = edge_op(trail, page[e - dir], saved);
      if (row_ends) break;
      v = e;
      r = next;
    }
    return cycles;
  }

  // The whole draw from the plain handler to the common exit: stored rows from `first` (the
  // offset of the first row's length byte in `image`).
  void draw(const std::vector<u8>& image, std::size_t first, const Geometry& g) {
    cycles += 6;  // handler
    s32 t2 = g.t2;
    std::size_t next = first;  // the next stored row to take
    std::size_t current = first;
    int source = -1;
    for (int pass = 0; pass < g.rows; ++pass) {
      t2 -= 4096;
      if (t2 > 4095) {
        cycles += 9;
      } else {
        cycles += 7;
        for (;;) {
          t2 += g.t3;
          current = next;
          next += image[next];
          source += 1;
          cycles += 7;
          if (t2 - g.t4 > 0) break;
          cycles += 2;  // dropped
        }
      }
      shown.push_back(source);
      cycles += 3;
      if (image[current] == 1) continue;  // no record
      cycles += 2;
      cycles += draw_row(image, current, g.origin - pass * kRowPixels, row_of(g.origin) - pass, g);
    }
    cycles += 3 + 4;  // the loop ends, the common exit
  }

  static int row_of(int index) { return index / kRowPixels; }
};

}  // namespace vt::harness::renderer::plain
