#include "tests/synthetic/mode5_set.h"

#include <utility>

#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/record_store.h"
#include "tests/synthetic/scene_set.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

// Where the package's parts lie in the background buffer area.
constexpr u32 kColours = 0x1000, kObjectColours = 0x1100, kEntryColours = 0x1200, kPicture = 0x2000, kBanks = 0x8000,
              kObjectBank = 0x8800, kEntryBank = 0x8c00, kFrames = 0x9000;
constexpr u32 kFrameBytes = 0x800;
constexpr u32 kPackageBytes = kFrames + kMode5LayerColours.size() * kFrameBytes;
constexpr u32 kColourIndex = 4;

std::vector<u8> package() {
  std::vector<u8> out(kPackageBytes, 0);
  const auto word = [&out](u32 at, u32 value) { write_le<u32>(out.data() + at, value); };
  const auto colour = [&out](u32 at, u16 value) { write_le<u16>(out.data() + at, value); };
  word(kMode5PointColours - kBackgroundBufferArea, kBackgroundBufferArea + kColours);
  word(kMode5Picture - kBackgroundBufferArea, kBackgroundBufferArea + kPicture);
  word(kMode5PointBanks - kBackgroundBufferArea, kBackgroundBufferArea + kBanks);
  word(kMode5ObjectColours - kBackgroundBufferArea, kBackgroundBufferArea + kObjectColours);
  word(kMode5ObjectBank - kBackgroundBufferArea, kBackgroundBufferArea + kObjectBank);
  word(kMode5EntryImages - kBackgroundBufferArea, kBackgroundBufferArea + kEntryBank);
  word(kMode5EntryOverlays - kBackgroundBufferArea, kBackgroundBufferArea + kEntryBank);
  word(kMode5EntryColours - kBackgroundBufferArea, kBackgroundBufferArea + kEntryColours);
  for (const auto& [at, c] : {std::pair{kColours, kMode5PointColour}, std::pair{kObjectColours, kSpriteObjectColour},
                              std::pair{kEntryColours, kMode5EntryColour}}) {
    put_directory_words(std::span(out).subspan(at, 256));
    colour(at + 2 * kColourIndex, c);
  }
  for (u32 y = 0; y < kMode5PictureRows; ++y) {
    const bool opaque = y < kMode5CopiedRows || y >= kMode5CopiedRows + kMode5ColumnOpaque;
    const u16 c = y < kMode5CopiedRows ? kMode5RowColour : kMode5ColumnColour;
    for (u32 x = 0; x < kMode5PictureWidth && opaque; ++x) colour(kPicture + 2 * (kMode5PictureWidth * y + x), c);
  }
  // The point sprites' chain: the first bank's images 3 to 31 by screen column, the second's and
  // the third's image 0.
  const std::array<SpriteImage, 1> point = {solid_sprite(kMode5PointSize, kMode5PointSize, 2 * kColourIndex)};
  const std::array<std::vector<u8>, 3> banks = {sprite_bank(point, 32), sprite_bank(point, 1), sprite_bank(point, 1)};
  const std::vector<u8> chain = sprite_chain(banks);
  std::copy(chain.begin(), chain.end(), out.begin() + kBanks);
  // The sprite objects' bank: a picture for each pair of the key-point mode's frames 0 to 39.
  const std::array<SpriteImage, 1> object = {solid_sprite(kSpriteObjectSize, kSpriteObjectSize, 2 * kColourIndex)};
  const std::vector<u8> objects = sprite_bank(object, 20);
  std::copy(objects.begin(), objects.end(), out.begin() + kObjectBank);
  // The sprite entry's bank, for its images (phase / 2) and its overlays (phase): 48 squares.
  const std::array<SpriteImage, 1> entry = {solid_sprite(kMode5EntrySize, kMode5EntrySize, 2 * kColourIndex)};
  const std::vector<u8> entries = sprite_bank(entry, 48);
  std::copy(entries.begin(), entries.end(), out.begin() + kEntryBank);
  // Each run-length frame: 4 bytes not read, then runs of 256 pixels of its colour.
  for (u32 f = 0; f < kMode5LayerColours.size(); ++f) {
    const u32 at = kFrames + kFrameBytes * f;
    word(kMode5LayerFrameTable - kBackgroundBufferArea + 4 * f, kBackgroundBufferArea + at);
    for (u32 run = 0; run * 256 < 320 * kMode5LayerRowCount; ++run) {
      out[at + 4 + 3 * run] = 255;
      out[at + 5 + 3 * run] = static_cast<u8>(kMode5LayerColours[f] >> 8);
      out[at + 6 + 3 * run] = static_cast<u8>(kMode5LayerColours[f]);
    }
  }
  out.resize((out.size() + kStoreBlockBytes - 1) / kStoreBlockBytes * kStoreBlockBytes, 0);
  return out;
}

}  // namespace

void write_mode5_data(ProgramImage& image) {
  constexpr u32 kStride = 2 * kMode5PictureWidth;
  std::array<u16, 18> fields{};
  fields[kMode5Stride / 2] = kStride;
  fields[kMode5CopySourceRow / 2] = 0;
  fields[kMode5CopyRow / 2] = kMode5CopyAt;
  fields[kMode5CopyRows / 2] = kMode5CopiedRows;
  fields[kMode5ColumnSourceRow / 2] = kMode5CopiedRows;
  fields[kMode5ColumnRow / 2] = kMode5ColumnAt;
  fields[gen::kMode5ColumnRows / 2] = kMode5ColumnRowCount;
  fields[kMode5LayerRow / 2] = kMode5LayerAt;
  fields[gen::kMode5LayerRows / 2] = kMode5LayerRowCount;
  fields[kMode5LayerFrames / 2] = kMode5LayerColours.size();
  fields[gen::kMode5LayerDelay / 2] = kMode5LayerSteps;
  // The scene objects in the key-point mode (a switch of 2): the set-up takes the list of that
  // mode, the scene-object layer the count of the other list for its projection, so both lists
  // hold the same objects.
  fields[kMode5SceneObjects / 2] = 2;
  // The sprite entry (which also switches the layer's edge stretch on): at kMode5EntryAt, moving
  // left a pixel a frame, shown for its 48 phases, then resting kMode5EntryPause - 1 frames.
  fields[kMode5SpriteEntries / 2] = 1;
  std::array<u16, 7> entry{};
  entry[kMode5SpriteX / 2] = static_cast<u16>(4 * kMode5EntryAt[0]);
  entry[kMode5SpriteY / 2] = static_cast<u16>(kMode5EntryAt[1]);
  entry[kMode5SpritePause / 2] = kMode5EntryPause;
  entry[kMode5SpriteSpeed / 2] = 4;
  entry[kMode5SpriteScale / 2] = 4096;
  const u32 entry_at = image.place(std::span(reinterpret_cast<const u8*>(entry.data()), sizeof entry));
image.put_words(kMode5SpriteList, std::array<u32, 2>{1, entry_at});
  const u32 record = image.place(std::span(reinterpret_cast<const u8*>(fields.data()), sizeof fields));
image.put_words(kMode5SceneList, std::array<u32, 2>{record, record});
  const std::array<u32, kSpriteObjects + 1> objects = write_sprite_objects(image);
  image.put_words(kSpriteObjectListKeys, objects);
  image.put_words(kSpriteObjectListLaunch, objects);
  // Game mode 5 and game mode 20 (played as 5) load the package.
  for (const u32 mode : {5u, 20u}) {
    image.put_words(kModeSetupTable + 16 * mode,
                    std::array<u32, 4>{kBackgroundBufferArea, kMode5Lba, kPackageBytes / kStoreBlockBytes + 1, 0});
  }
}

void write_mode5_disk(std::vector<u8>& disk) { put_sectors(disk, kMode5Lba, package()); }

}  // namespace vt::synthetic
