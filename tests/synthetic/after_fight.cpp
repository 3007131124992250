#include "tests/synthetic/after_fight.h"

#include <array>
#include <stdexcept>

#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/record_store.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

constexpr u32 kStepBytes = 28;

// A step of one stream from directory entry `entry`, in step_rect_table entry 0 (the table's
// only one: step_list_table follows it), with no cues, script or page preparation; `hold` frames
// held after the stream with the zoom of record `zoom` (none when 0).
void put_step(ProgramImage& image, u32 step, u32 entry, u32 hold = 0, u32 zoom = 0) {
  image.put_words(kSequenceStepTable + kStepBytes * step, std::array<u32, 7>{entry << 16, 0, 0, 0, hold, 0, zoom});
}

// The zoom record of the ending's last step: the rectangle at kZoomFrom grows from 1.0 to 2.0
// while it moves to kZoomTo, in kZoomSteps steps.
u32 place_zoom(ProgramImage& image) {
  std::array<u8, 24> record{};
  write_le<u16>(record.data() + 0x00, kZoomSize[0]);
  write_le<u16>(record.data() + 0x02, kZoomSize[1]);
  write_le<u16>(record.data() + 0x04, kZoomFrom[0]);
  write_le<u16>(record.data() + 0x06, kZoomFrom[1]);
  write_le<u32>(record.data() + 0x08, 0x10000);
  write_le<u16>(record.data() + 0x0c, kZoomTo[0]);
  write_le<u16>(record.data() + 0x0e, kZoomTo[1]);
  write_le<u32>(record.data() + 0x10, 0x20000);
  write_le<u16>(record.data() + 0x14, kZoomSteps);
  return image.place(record);
}

// The stream of stream_directory entry kWinnerStreamEntry + n: frames whose coded macroblocks
// move with the frame, in a pattern of its own.
std::vector<u8> after_fight_stream(u32 n) {
  StreamBits bits = picture_stream_header(3, kAfterFightStreamFrames[n]);
  for (u32 f = 0; f < kAfterFightStreamFrames[n]; ++f) {
    picture_stream_frame(bits, 160, 96, [f, n](u32 i) { return (i + f) % (n + 2) == 0; });
  }
  std::vector<u8> out = bits.data();
  if (out.size() > kAfterFightStreamSectors * kStoreBlockBytes) throw std::length_error("after-fight stream too long");
  out.resize(kAfterFightStreamSectors * kStoreBlockBytes, 0);
  return out;
}

void write_steps(ProgramImage& image) {
  for (u32 n = 0; n < 3; ++n) {
    image.put_words(kStreamDirectory + 16 * (kWinnerStreamEntry + n),
                    std::array<u32, 4>{kAfterFightStreamLba + kAfterFightStreamSectors * n, kAfterFightStreamSectors, 1, 0});
  }
  for (u32 c = kWinnerStep; c < kStripPlaces; ++c) put_step(image, c, kWinnerStreamEntry);
  put_step(image, kEndingSteps[0], kWinnerStreamEntry + 1);
  put_step(image, kEndingSteps[1], kWinnerStreamEntry + 2, kZoomHold, place_zoom(image));
  // The ending of every choice plays both ending steps.
  const std::array<u16, 3> list = {2, static_cast<u16>(kEndingSteps[0]), static_cast<u16>(kEndingSteps[1])};
  const u32 at = image.place(std::span(reinterpret_cast<const u8*>(list.data()), sizeof list), 2);
  for (u32 c = 0; c < kStripPlaces; ++c) image.put32(kStepListTable + 4 * c, at);
}

// The grid's cells row by row; the button table selects a cell by a combination of two or three
// of the six buttons (entry i cell i, combinations in ascending order), so that a single button
// takes the cell under the cursor.
void write_name_entry(ProgramImage& image) {
  image.put32(kNameEntryGrid, kGridColumns);
  image.put32(kNameEntryGrid + 4, kGridRows);
  for (u32 cell = 0; cell < kGridColumns * kGridRows; ++cell) {
    image.put16(kNameEntryGrid + 8 + 2 * cell, static_cast<u16>(10 + cell));
  }
  // The characters are drawn where the cell starts (the texts use the same images and offsets);
  // the delete and end cells, which no text uses, a pixel to the right.
  image.put8(kImageXOffsets + kDeleteCell, 1);
  image.put8(kImageXOffsets + kEndCell, 1);
  u32 entry = 0;
  for (u32 mask = 1; mask < 64 && entry < 30; ++mask) {
    const int bits = __builtin_popcount(mask);
    if (bits < 2 || bits > 3) continue;
    const u32 cell = entry % (kGridColumns * kGridRows);
    image.put16(kNameEntryButtonTable + 4 * entry, static_cast<u16>(mask));
    image.put8(kNameEntryButtonTable + 4 * entry + 2, static_cast<u8>(cell % kGridColumns));
    image.put8(kNameEntryButtonTable + 4 * entry + 3, static_cast<u8>(cell / kGridColumns));
    ++entry;
  }
}

// The record store's choice codes: a joined player's choice c is code c + 1, another's 20 + c.
void write_choice_codes(ProgramImage& image) {
  for (u32 c = 0; c < 11; ++c) {
    image.put8(kChoiceCodeTable + c, static_cast<u8>(c + 1));
    image.put8(kChoiceCodeTable + 11 + c, static_cast<u8>(20 + c));
  }
}

}  // namespace

void write_after_fight_data(ProgramImage& image) {
  write_steps(image);
  write_name_entry(image);
  write_choice_codes(image);
}

void write_after_fight_disk(std::vector<u8>& disk) {
  for (u32 n = 0; n < 3; ++n) put_sectors(disk, kAfterFightStreamLba + kAfterFightStreamSectors * n, after_fight_stream(n));
}

}  // namespace vt::synthetic
