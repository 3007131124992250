/*
 * Writes picture data into byte vectors, from single sprites up to banks, chains, run-length
 * pictures and fonts. A SpriteImage gathers its rows as bytes, and sprite_bank and animation_entry
 * encode it into their own copy, so edge codes have to be set before the image is handed over.
 * Both reserve a zeroed offset table, append the images and then fill in offsets counted from
 * their own start, so a finished block can be copied elsewhere without changing them.
 */
#include "tests/synthetic/pictures.h"

#include <stdexcept>

#include "runtime/memory.h"

namespace vt::synthetic {

namespace {

void put16(std::vector<u8>& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

void put32(std::vector<u8>& out, u32 v) {
  put16(out, static_cast<u16>(v));
  put16(out, static_cast<u16>(v >> 16));
}

// Pads by the vector's size, not by a memory address, so the alignment holds only when the block
// is later placed at an address aligned at least as well.
void align(std::vector<u8>& out, std::size_t to) {
  while (out.size() % to != 0) out.push_back(0);
}

}  // namespace

void SpriteImage::add_row(const std::vector<SpriteRun>& runs) {
  std::vector<u8> bytes;
  for (const SpriteRun& run : runs) {
    bytes.push_back(run.op);
    bytes.push_back(run.skip);
    bytes.push_back(static_cast<u8>(run.pixels.size()));
    bytes.insert(bytes.end(), run.pixels.begin(), run.pixels.end());
  }
  rows.push_back(bytes);
}

std::vector<u8> SpriteImage::encode() const {
  std::vector<u8> out;
  put16(out, static_cast<u16>(x_hotspot));
  put16(out, static_cast<u16>(y_hotspot));
  put16(out, static_cast<u16>(width));
  put16(out, static_cast<u16>(height != 0 ? height : static_cast<s16>(rows.size())));
  for (const auto& row : rows) {
    // The length byte counts itself, so a row can hold at most 254 bytes. A solid row 12 pixels
    // wide has 3 + 12 bytes and gets the length 16.
    out.push_back(static_cast<u8>(row.size() + 1));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

SpriteImage solid_sprite(s16 width, s16 height, u8 colour_index) {
  SpriteImage image;
  image.width = width;
  for (s16 y = 0; y < height; ++y) image.add_row({{0, 0, std::vector<u8>(width, colour_index)}});
  return image;
}

void set_edge_codes(SpriteImage& image, u32 first, u32 count, u8 op) {
  if (first + count > image.rows.size()) throw std::invalid_argument("edge codes past the image's rows");
  for (u32 row = first; row < first + count; ++row) {
    if (image.rows[row].empty()) throw std::invalid_argument("edge codes on a row without runs");
    // Stored rows leave out their length byte, so byte 0 is the first run's operation.
    image.rows[row][0] = op;
  }
}

std::vector<u8> sprite_bank(std::span<const SpriteImage> images, u32 count) {
  if (images.empty() || count == 0 || count > 0x7fff) throw std::invalid_argument("bank without images");
  std::vector<u8> out;
  put16(out, 0);
  put16(out, static_cast<u16>(count));
  put32(out, 0);
  const std::size_t offsets = out.size();
  out.resize(offsets + 4 * std::size_t{count}, 0);
  std::vector<u32> at;
  for (const SpriteImage& image : images) {
    align(out, 2);
    at.push_back(static_cast<u32>(out.size()));
    const std::vector<u8> bytes = image.encode();
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // The images are stored once and the table cycles through them: one image with a count of 32
  // makes each entry 8 + 4 * 32 = 136.
  for (u32 n = 0; n < count; ++n) write_le<u32>(out.data() + offsets + 4 * n, at[n % at.size()]);
  align(out, 4);
  return out;
}

std::vector<u8> sprite_chain(std::span<const std::vector<u8>> banks) {
  std::vector<u8> out;
  for (std::size_t i = 0; i < banks.size(); ++i) {
    const std::size_t at = out.size();
    out.insert(out.end(), banks[i].begin(), banks[i].end());
    align(out, 4);
    // Measured after the padding, so that it lands on the next bank's first byte. The last bank
    // keeps the 0 that sprite_bank wrote there.
    if (i + 1 < banks.size()) write_le<u32>(out.data() + at + 4, static_cast<u32>(out.size() - at));
  }
  return out;
}

std::vector<u8> animation_entry(s8 id, std::span<const SpriteImage> frames) {
  if (frames.empty() || frames.size() > 255) throw std::invalid_argument("an entry holds 1 to 255 frames");
  std::vector<u8> out = {static_cast<u8>(id), 0, static_cast<u8>(frames.size()), 0};
  put32(out, 0);
  const std::size_t offsets = out.size();
  out.resize(offsets + 4 * frames.size(), 0);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    align(out, 2);
    write_le<u32>(out.data() + offsets + 4 * k, static_cast<u32>(out.size()));
    const std::vector<u8> bytes = frames[k].encode();
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  align(out, 4);
  // Filled in last, because the length includes the frames and the closing padding.
  write_le<u32>(out.data() + 4, static_cast<u32>(out.size()));
  return out;
}

std::vector<u8> banded_picture(std::span<const u16> colours) {
  if (colours.empty()) throw std::invalid_argument("picture without bands");
  std::vector<u8> out(4, 0);
  const u32 bands = static_cast<u32>(colours.size());
  for (u32 b = 0; b < bands; ++b) {
    // A band's height is the difference of two rounded-down boundaries, so the heights add up to
    // 240 for any number of bands. With 7 bands the first two end before rows 34 and 68.
    u32 pixels = 320 * (240 * (b + 1) / bands - 240 * b / bands);
    while (pixels > 0) {
      const u32 run = pixels < 256 ? pixels : 256;
      // Stored as the length less one, so a full run of 256 pixels fits in the byte as 255.
      out.push_back(static_cast<u8>(run - 1));
      out.push_back(static_cast<u8>(colours[b] >> 8));
      out.push_back(static_cast<u8>(colours[b]));
      pixels -= run;
    }
  }
  align(out, 4);
  return out;
}

std::vector<u8> font_image_set(std::span<const FontGlyph> images, u32 count) {
  if (images.empty()) throw std::invalid_argument("font without images");
  std::vector<u8> out(12 + 4 * std::size_t{count}, 0);
  std::vector<u32> at;
  for (const FontGlyph& glyph : images) {
    if (glyph.width < 2 || glyph.width > 128) throw std::invalid_argument("glyph width outside one run");
    align(out, 2);
    at.push_back(static_cast<u32>(out.size()));
    put16(out, static_cast<u16>(glyph.width));
    put16(out, static_cast<u16>(glyph.height));
    for (s16 y = 0; y < glyph.height; ++y) {
      // The width is stored negated: 12 becomes 0xf4, and the largest, 128, becomes 0x80.
      out.push_back(static_cast<u8>(-glyph.width));
      out.push_back(glyph.level);
      out.push_back(0xff);
    }
  }
  for (u32 n = 0; n < count; ++n) {
    const u32 offset = at[n % at.size()];
    // The offsets go high byte first, unlike the glyph sizes, which put16 writes low byte first.
    for (u32 b = 0; b < 4; ++b) out[12 + 4 * n + b] = static_cast<u8>(offset >> (24 - 8 * b));
  }
  align(out, 4);
  return out;
}

StreamBits picture_stream_header(u32 format, u32 frames) {
  StreamBits bits;
  bits.put(format, 8);
  bits.put(frames, 16);
  bits.put(1, 8);
  bits.put(1, 8);
  // Each tree takes 40 bits, so the header is 40 + 6 * 40 = 280 bits long, a whole 35 bytes.
  for (int t = 0; t < 6; ++t) {
    bits.put(3, 16);
    bits.put(0, 24);
  }
  return bits;
}

}  // namespace vt::synthetic
