// The game's picture formats as writers: sprite images and sprite banks (the sprite renderer's
// format), run-length pictures, the image font's sets and images, and compressed picture streams.
#pragma once

#include <span>
#include <vector>

#include "runtime/context.h"
#include "tests/synthetic/bit_writer.h"

namespace vt::synthetic {

// One record of a SpriteRow: op byte, transparent skip, pixel bytes (even offsets into the
// colour table).
struct SpriteRun {
  u8 op = 0;
  u8 skip = 0;
  std::vector<u8> pixels;
};

// A SpriteImage: header then rows, the first row being the bottom one. Rows are SpriteRows built
// from runs, or raw bytes after the length byte (the shaded and run-coded encodings).
struct SpriteImage {
  s16 x_hotspot = 0;
  s16 y_hotspot = 0;
  s16 width = 0;
  s16 height = 0;  // 0: the number of rows given
  std::vector<std::vector<u8>> rows;  // each row's bytes after its length byte

  void add_row(const std::vector<SpriteRun>& runs);
  void add_raw_row(const std::vector<u8>& bytes) { rows.push_back(bytes); }
  std::vector<u8> encode() const;
};

// A width by height rectangle of one colour-table entry, hotspot at its top left.
SpriteImage solid_sprite(s16 width, s16 height, u8 colour_index);

// The operation byte of an edge code: `leading` (0 to 3) on the pixel before a run in drawing
// order, `trailing` on the pixel after it.
constexpr u8 edge_codes(u8 leading, u8 trailing) { return static_cast<u8>(leading * 2 + trailing * 16); }
// Gives the first run of each of the stored rows [first, first + count) the operation byte `op`.
void set_edge_codes(SpriteImage& image, u32 first, u32 count, u8 op);

// A SpriteBank of `count` images, image n being images[n % images.size()]: an 8-byte header
// (its s16 at +2 the count), the offsets of the images from the bank's start, the images.
std::vector<u8> sprite_bank(std::span<const SpriteImage> images, u32 count);

// A chain of SpriteBanks (from sprite_bank()): each bank's word +4 gets the offset of the next.
std::vector<u8> sprite_chain(std::span<const std::vector<u8>> banks);

// An entry of an animation chain (the record drawing's banks and the fighters' blocks): s8 id,
// u8 frame count n, u32 length (the offset of the next entry), n offsets of frames 1 to n from the
// entry's start, then the frames.
std::vector<u8> animation_entry(s8 id, std::span<const SpriteImage> frames);

// A run-length picture of 320 by 240 pixels in horizontal bands: band b covers rows
// 240 b / n to 240 (b + 1) / n - 1 in colours[b] (RGB555).
std::vector<u8> banded_picture(std::span<const u16> colours);

// The image font: a FontImageSet of `count` entries (big-endian offsets from +12), entry n the
// image images[n % images.size()], each image a FontImage of width by height pixels whose rows
// are runs of one level (8 is a full pixel, 0 an empty one).
struct FontGlyph {
  s16 width;
  s16 height;
  u8 level;
};
std::vector<u8> font_image_set(std::span<const FontGlyph> images, u32 count);

// Bits of a compressed picture stream.
using StreamBits = BitWriter;

// The header of a picture stream: format, frame count, divisors 1 and 1 and six coding trees of
// one leaf each (symbol 0), so that every coded macroblock decodes to DC samples of 127.
StreamBits picture_stream_header(u32 format, u32 frames);
// Appends the magic and size of a frame of width by height pixels.
inline void picture_frame_header(StreamBits& bits, u32 width, u32 height) {
  bits.put(0x56494d31, 32);
  bits.put(width, 12);
  bits.put(height, 12);
}
// Appends a frame of width by height pixels; macroblock i is coded when coded(i), else blank.
template <class Coded>
void picture_stream_frame(StreamBits& bits, u32 width, u32 height, Coded coded) {
  picture_frame_header(bits, width, height);
  const u32 count = ((width + 15) / 16) * ((height + 15) / 16);
  for (u32 i = 0; i < count; ++i) bits.put(coded(i) ? 1 : 0, 1);
}
// The colour of a coded macroblock of such a stream: DC symbols 0 give samples 127 and no
// colour difference.
inline constexpr u16 kStreamCodedColour = 0x3def;

}  // namespace vt::synthetic
