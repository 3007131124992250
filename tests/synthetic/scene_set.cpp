#include "tests/synthetic/scene_set.h"

#include <bit>
#include <span>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"
#include "tests/synthetic/maths_constants.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/record_store.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

u32 f32_word(float f) { return std::bit_cast<u32>(f); }
u32 s32_word(s32 v) { return static_cast<u32>(v); }

// World units are the records' 24.8 positions times 1/65536: the platform's half side.
constexpr float kHalf = kPlatformHalfWidth / 256.0f;

// The scene's points {x, height, depth}: the platform's four corners, the top corners of a
// wall along its far side, the bitmap's anchor in front of the wall's middle, then the outer
// corners of the three floor strips around the platform (positive x, negative depth, negative
// x) and the corners of the face that turns away.
constexpr u32 kBitmapAnchor = 6;
constexpr float kSkirt = 1.4f * kHalf;
constexpr std::array<std::array<float, 3>, 17> kPoints = {{
    {-kHalf, 0, -kHalf}, {kHalf, 0, -kHalf}, {kHalf, 0, kHalf}, {-kHalf, 0, kHalf},
    {kHalf, 2 * kHalf, kHalf}, {-kHalf, 2 * kHalf, kHalf}, {0, 1.5f * kHalf, 0.9f * kHalf},
    {kSkirt, 0, kHalf}, {kSkirt, 0, -kHalf},
    {kHalf, 0, -kSkirt}, {-kHalf, 0, -kSkirt},
    {-kSkirt, 0, -kHalf}, {-kSkirt, 0, kHalf},
    {-kHalf, 0, 2 * kHalf}, {kHalf, 0, 2 * kHalf}, {kHalf, kHalf, 2 * kHalf}, {-kHalf, kHalf, 2 * kHalf},
}};

// The primitives of the faces: kind 0 (a colour word, negative for a shadow), kind 2 (a colour
// table by number, negative for the cycling one, and an entry per corner) and the textured kinds
// (a texture by number, u and v per corner, the texture's row shift); every side marked for the
// outlines.
constexpr u32 kAllSides = 0x1111;
u32 place_flat(ProgramImage& image, u32 colour, std::array<u32, 4> c) {
  return image.place_words(std::array<u32, 12>{0, colour, 0, kAllSides, c[0], c[1], c[2], c[3], 0, 0, 0, 0});
}
u32 place_indexed(ProgramImage& image, u32 table, std::array<u32, 4> c, std::array<u32, 4> entries) {
  return image.place_words(std::array<u32, 15>{2, table, kAllSides, c[0], c[1], c[2], c[3], 0, 0, 0, 0, entries[0],
                                               entries[1], entries[2], entries[3]});
}
constexpr u32 kTexelRowShift = 7;  // 64 texels of two bytes a row
u32 place_textured(ProgramImage& image, u32 kind, u32 texture, std::array<u32, 4> c, std::array<u32, 8> uv) {
  return image.place_words(std::array<u32, 20>{kind, texture, kAllSides, c[0], c[1], c[2], c[3], 0, 0, 0, 0, uv[0], uv[1],
                                               uv[2], uv[3], uv[4], uv[5], uv[6], uv[7], kTexelRowShift});
}
// A two-sided face of one primitive, whose plane's test value is z - 10 (the viewpoint always
// in front of it).
u32 two_sided(ProgramImage& image, u32 primitive) {
  return image.place_words(std::array<u32, 6>{0, 0, f32_word(1.0f), f32_word(-10.0f), s32_word(-1), primitive});
}

// The floor strips and the face that turns away (its test value 1 for every viewpoint).
std::array<u32, 4> write_skirts(ProgramImage& image) {
  constexpr u32 kTexelsAlong = 63, kTexelsAcross = 15, kCycleEntries = 15;
  // The cycling table from every phase on (up to 63 entries on) for the strip's entries.
  constexpr u32 kCycleTableEntries = 64 + kCycleEntries + 1;
  const u32 textured = place_textured(image, 1, kSkirtTexture, {1, 2, 7, 8},
                                      {0, 0, kTexelsAlong, 0, kTexelsAlong, kTexelsAcross, 0, kTexelsAcross});
  const u32 cycling = place_indexed(image, s32_word(-1), {0, 1, 9, 10}, {0, kCycleEntries, kCycleEntries, 0});
  // The shadow's corners in this order give its first triangle the long edge on its right in
  // the views of the fight, so that both members of the open shadow's span pair draw.
  const u32 shadow = place_flat(image, s32_word(-0x8000), {0, 3, 12, 11});
  const std::array<u32, 4> away = {13, 14, 15, 16};
  const std::array<u32, 3> outlined = {place_flat(image, kPlatformColour, away), place_textured(image, 1, 0, away, {}),
                                       place_indexed(image, 0, away, {})};
  const u32 turned = image.place_words(std::array<u32, 8>{0, 0, 0, f32_word(1.0f), 3, outlined[0], outlined[1], outlined[2]});
  for (u32 i = 0; i < kCycleTableEntries; ++i) image.put16(kCyclingColourTable + 2 * i, i % 3 != 2 ? kCycleColour : 0);
  image.put_words(kShadowMask, std::array<u32, 2>{static_cast<u32>(kSceneShadowMask), static_cast<u32>(kSceneShadowMask >> 32)});
  return {two_sided(image, textured), two_sided(image, cycling), two_sided(image, shadow), turned};
}

// The images that the scene draws from the image directory and their colour tables: entry 0 the
// scaled bitmap's, a kSceneBitmapSize square in kSceneBitmapColour; entry 2 the panorama
// sprite's bank of two frames, a kPanoramaSize square in kScenePanoramaColour, in colour table
// 1; entry 1 the sprite objects' bank of kSpriteObjectImages squares of kSpriteObjectSize in
// kSpriteObjectColour, which colour table 1 also holds. Each table holds its colours from entry
// kImageColourIndex on and starts with the zero page's directory words, as every table the game
// loads does.
constexpr u32 kImageColourIndex = 4;
constexpr u32 kSpriteObjectImages = 20;  // the key-point mode's frames 0 to 39, two a picture
u32 place_colour_table(ProgramImage& image, std::span<const u16> colours) {
  std::vector<u8> table(256, 0);
  put_directory_words(table);
  for (std::size_t i = 0; i < colours.size(); ++i) write_le<u16>(table.data() + 2 * (kImageColourIndex + i), colours[i]);
  return image.place(table, 8);  // the loader takes a table from the doubleword its address lies in
}
void write_scene_images(ProgramImage& image) {
  const std::array<u16, 1> bitmap_colours = {kSceneBitmapColour};
  const std::array<u16, 2> panorama_colours = {kScenePanoramaColour, kSpriteObjectColour};
  const std::array<u32, 2> tables = {place_colour_table(image, bitmap_colours), place_colour_table(image, panorama_colours)};
  image.put32(kColourTableDirectory, image.place_words(tables));
  const std::array<SpriteImage, 1> bitmap = {solid_sprite(kSceneBitmapSize, kSceneBitmapSize, 2 * kImageColourIndex)};
  const std::array<SpriteImage, 1> panorama = {solid_sprite(kPanoramaSize, kPanoramaSize, 2 * kImageColourIndex)};
  const std::array<SpriteImage, 1> object = {solid_sprite(kSpriteObjectSize, kSpriteObjectSize, 2 * (kImageColourIndex + 1))};
  const u32 bitmap_bank = image.place(sprite_bank(bitmap, 1));
  const u32 panorama_bank = image.place(sprite_bank(panorama, 2));
  const u32 object_bank = image.place(sprite_bank(object, kSpriteObjectImages));
  image.put32(kImageDirectory, image.place_words(std::array<u32, 3>{bitmap_bank, object_bank, panorama_bank}));
}

// The models: model 0 the platform (a leaf of its face, the strips around it and the face that
// turns away), model 1 a leaf list of the wall, the
// scaled bitmap and the marker at which the sprite objects and both fighters are drawn. Their
// bounds in 1/250 units.
struct Models {
  u32 table, bounds;
};
Models write_models(ProgramImage& image) {
  const u32 floor_face = two_sided(image, place_flat(image, kPlatformColour, {0, 1, 2, 3}));
  std::array<u16, kWallShades> shades{};
  for (u32 k = 0; k < kWallShades; ++k) shades[k] = wall_shade(k);
  constexpr u32 kWallTable = 0;
  image.put32(kIndexedColourTables + 4 * kWallTable,
              image.place(std::span(reinterpret_cast<const u8*>(shades.data()), sizeof shades)));
  constexpr u32 kLast = kWallShades - 1;
  const u32 wall_face = two_sided(image, place_indexed(image, kWallTable, {3, 2, 4, 5}, {kLast, 0, 0, kLast}));
  const std::array<u32, 4> skirts = write_skirts(image);
  const u32 floor =
      image.place_words(std::array<u32, 9>{1, 0, 0, 5, floor_face, skirts[0], skirts[1], skirts[2], skirts[3]});
  const u32 wall = image.place_words(std::array<u32, 5>{1, 0, 2, 1, wall_face});
  const u32 marker = image.place_words(std::array<u32, 4>{1, 2, 0, 0});
  // The bitmap leaf: kind 1, its anchor, image 0, the size factor, colour table 0, frame 0.
  write_scene_images(image);
  const u32 bitmap = image.place_words(std::array<u32, 7>{1, 1, kBitmapAnchor, 0, kSceneBitmapFactor, 0, 0});
  const u32 list = image.place_words(std::array<u32, 5>{2, 3, wall, bitmap, marker});
  return {image.place_words(std::array<u32, 2>{floor, list}),
          image.place_words(std::array<u32, 3>{s32_word(-250000), 0, 250000})};
}

// The panorama sprite list: a sprite of the plain kind at kPanoramaAt in colour table 1, two
// frames of bank 2 at four list runs each, its animation looping without a hidden phase; then a
// strip at kStripAt, kStripSize pixels of kStripAdd added onto the page, still (speed 0), the
// same picture for every place of x in its group of four.
u32 write_panorama(ProgramImage& image) {
  constexpr u32 kParallaxDivisor = 429, kFrames = 2, kTicks = 4, kPlainKind = 0, kBank = 2, kStripKind = 3;
  const u32 sprite = image.place_words(std::array<u32, 15>{kPanoramaAt[0], kPanoramaAt[1], kParallaxDivisor, 1, kFrames,
                                                           kTicks, 0, 0, 0, 0, kPlainKind, 0, kBank, kBank, 0});
  std::vector<u8> picture(8 + 2 * kStripSize[0] * kStripSize[1], 0);
  for (u32 i = 8; i < picture.size(); i += 2) {
    picture[i] = static_cast<u8>(kStripAdd);
    picture[i + 1] = static_cast<u8>(kStripAdd >> 8);
  }
  // The panorama variants read the picture a doubleword at a time: it lies on a doubleword.
  const u32 at = image.place(picture, 8);
  image.put32(kPanoramaVariants, image.place_words(std::array<u32, 4>{at, at, at, at}));
  const u32 strip = image.place_words(std::array<u32, 15>{kStripAt[0], kStripAt[1], kParallaxDivisor, 0, 1, 1, 0, 0, 0, 0,
                                                          kStripKind, 0, kStripSize[0], kStripSize[1], 0});
  // Then a sprite of the flashing kind, hidden for its first kFlashAfter runs, which fires the
  // screen flash when it shows and stays shown (one frame of a long tick); its band draw takes
  // bank 0's image.
  constexpr u32 kFlashKind = 2, kLongTick = 100000;
  const u32 flashing = image.place_words(std::array<u32, 15>{kPanoramaAt[0] + 100, kPanoramaAt[1], kParallaxDivisor, 0, 1,
                                                             kLongTick, 0, 0, 0, kFlashAfter, kFlashKind, 0, 0, 0, 0});
  return image.place_words(std::array<u32, 4>{3, sprite, strip, flashing});
}

// The scenery update list: an animated patch of kPatchColours.size() frames, one list run each,
// at kPatchAt in the scenery picture, then a screen inset at kInsetAt. The picture lies at
// kSceneryPicture, in the mode-5 buffer area after the textures and their detail levels.
u32 write_scenery_updates(ProgramImage& image) {
  image.put32(kSceneryPictureTable, image.place_words(std::array<u32, 1>{kSceneryPicture}));
  std::array<u32, kPatchColours.size()> frames{};
  for (u32 f = 0; f < frames.size(); ++f) {
    std::vector<u8> frame(8 + 2 * kPatchSize[0] * kPatchSize[1], 0);
    for (u32 i = 8; i < frame.size(); i += 2) {
      frame[i] = static_cast<u8>(kPatchColours[f]);
      frame[i + 1] = static_cast<u8>(kPatchColours[f] >> 8);
    }
    frames[f] = image.place(frame);
  }
  image.put32(kPatchFrameTable, image.place_words(frames));
  constexpr u32 kPatchKind = 1, kInsetKind = 0;
  const u32 patch = image.place_words(std::array<u32, 9>{kPatchKind, kPatchAt[0], kPatchAt[1], kPatchSize[0], kPatchSize[1],
                                                         static_cast<u32>(frames.size()), 1, 0, 0});
  const u32 inset = image.place_words(std::array<u32, 3>{kInsetKind, kInsetAt[0], kInsetAt[1]});
  return image.place_words(std::array<u32, 3>{2, patch, inset});
}

// The backdrop's layer list: one band over the whole screen, then a strip of the scenery picture
// (its rows kStripLayerFirstRow on, kStripLayerRows of them, 960 pixels wide) from row
// kStripLayerTop, which clears the rows above it; its parallax divisor is so large that its window
// starts at the picture's left end. The count, positive, is also the option word that lets the
// per-fight camera starts take turns.
u32 write_layers(ProgramImage& image) {
  const u32 band = image.place_words(std::array<u32, 3>{1, s32_word(-3), kSceneBand});
  constexpr u32 kWidth = kSceneryRow / 2 - 4, kDivisor = 1000000;
  const u32 strip = image.place_words(std::array<u32, 6>{0, kStripLayerTop, kStripLayerRows, kWidth, kDivisor,
                                                         kStripLayerFirstRow * kSceneryRow});
  return image.place_words(std::array<u32, 3>{2, band, strip});
}

// Eight textures of 8200 bytes in the mode-5 buffer area (unused in game mode 6), but for
// kSkirtTexture, which the per-fight set-up loads from the disk to the mode's area; filter
// kernels of one tap for the detail levels that the scene set-up derives from them, so that
// every level is the texture itself.
constexpr u32 kTextures = kBackgroundBufferArea + 0x10000;
constexpr u32 kTextureBytes = 8200;
void write_textures(ProgramImage& image) {
  std::array<u32, 32> directory{};
  for (u32 t = 0; t < 8; ++t) directory[t] = kTextures + kTextureBytes * t;
  directory[kSkirtTexture] = kModeArea;
  image.put32(kTextureDirectory, image.place_words(directory));
  for (u32 k = 0; k < 3; ++k) image.put32(kTextureFilterKernels + 4 * k, image.place_words(std::array<u32, 2>{1, 0}));
  const u32 sectors = (kTextureBytes + kStoreBlockBytes - 1) / kStoreBlockBytes;
  for (const u32 arena : {kSceneArena, kSceneSecondArena}) {
    image.put_words(kModeBlockTable + 8 * arena, std::array<u32, 2>{kSceneTextureLba, sectors});
  }
}

// The camera: path 2 (the one that the first fight's start takes), the tangent table by degree,
// the start counter at its power-on value, the constants of its heading follow and proximity.
void write_camera(ProgramImage& image) {
  image.put32(kCameraPathTable + 4,
              image.place_words(std::array<u32, 5>{kScenePathSteps, kScenePathStep, kScenePathDelay, 0, 0}));
  for (u32 i = 0; i < 90; ++i) image.put32(kCameraTanTable + 4 * i, camera_tangent(i));
  image.put16(kCameraPathRotation, 0);
  // C0 to C7: the proximity term's addend and weight, one word loaded only, the degree divisor
  // and factor, the angle scale, two words loaded only.
  const std::array<float, 8> constants = {0.0f, kCameraProximityWeight, 0.0f, kCameraDegreeDivisor,
                                          kCameraDegreeFactor, kCameraAngleScale, 0.0f, 0.0f};
  for (u32 k = 0; k < constants.size(); ++k) image.put32(kCameraConstants + 4 * k, f32_word(constants[k]));
}

// The platform, the fighters' limits (inside the platform, no cut corners in reach) and the
// projectiles' square, of arenas kSceneArena and kSceneSecondArena.
void write_platform(ProgramImage& image) {
  constexpr s32 kLimit = (kPlatformHalfWidth - 8) << 8;
  for (const u32 arena : {kSceneArena, kSceneSecondArena}) {
    image.put16(kPlatformHalfWidths + 2 * arena, kPlatformHalfWidth);
    image.put_words(kArenaLimits6 + 8 * (arena - 6), std::array<u32, 2>{s32_word(-kLimit), s32_word(kLimit)});
    image.put32(kArenaCorners + 8 * (arena - 6), kPlatformHalfWidth);
    image.put32(kArenaSquareLimits + 4 * (arena - 6), s32_word(kLimit));
  }
}

// The ring-out's picture file as it lies in kRingOutFileBuffer: the overlay's colour table, its
// bank and the two pictures' streams, by address, then the four of them. The overlay's table
// starts with the directory words, as every table the fight's images are drawn through does.
std::vector<u8> ring_out_file() {
  constexpr u32 kHeader = 16, kTableAt = kHeader, kBankAt = kTableAt + 256;
  std::vector<u8> file(kBankAt, 0);
  put_directory_words(std::span(file).subspan(kTableAt, 256));
  for (u32 i = 0; i < kRingOutOverlayColours.size(); ++i) {
    write_le<u16>(file.data() + kTableAt + 2 * (kImageColourIndex + i), kRingOutOverlayColours[i]);
  }
  // Three frames: the animation shows frames 0 to count - 2 and holds the last of them.
  const std::array<SpriteImage, 2> overlay = {
      solid_sprite(kRingOutOverlaySize, kRingOutOverlaySize, 2 * kImageColourIndex),
      solid_sprite(kRingOutOverlaySize, kRingOutOverlaySize, 2 * (kImageColourIndex + 1))};
  const std::vector<u8> bank = sprite_bank(overlay, 3);
  file.insert(file.end(), bank.begin(), bank.end());
  std::array<u32, 2> streams{};
  for (u32 p = 0; p < 2; ++p) {
    const u32 rows = p == 0 ? kRingOutFirstRows : 240;
    StreamBits bits = picture_stream_header(3, 1);
    picture_stream_frame(bits, 320, rows, [p](u32 i) { return ring_out_coded(p, i % 20, i / 20); });
    streams[p] = static_cast<u32>(file.size());
    file.insert(file.end(), bits.data().begin(), bits.data().end());
  }
  const std::array<u32, 4> header = {kRingOutFileBuffer + kTableAt, kRingOutFileBuffer + kBankAt,
                                     kRingOutFileBuffer + streams[0], kRingOutFileBuffer + streams[1]};
  for (u32 i = 0; i < header.size(); ++i) write_le<u32>(file.data() + 4 * i, header[i]);
  file.resize((file.size() + kStoreBlockBytes - 1) / kStoreBlockBytes * kStoreBlockBytes, 0);
  return file;
}

// The ring-out's words of the program image: where its file is read to, the shake's offsets and
// the flash's colours.
void write_ring_out(ProgramImage& image) {
  image.put32(kRingOutPictureFile, kRingOutFileBuffer);
  for (u32 k = 0; k < kRingOutShake.size(); ++k) image.put16(kRingOutShakeTable + 2 * k, static_cast<u16>(kRingOutShake[k]));
  // Counters 9 and 10 take the two words after the table's ninth entry, which hold other data.
  for (u32 c = 1; c <= 8; ++c) image.put16(kFlashColourTable + 2 * c, ring_out_flash(c));
}

}  // namespace

u32 ring_out_file_sectors() { return static_cast<u32>(ring_out_file().size() / kStoreBlockBytes); }

void write_scene_disk(std::vector<u8>& disk) {
  put_sectors(disk, kRingOutLba, ring_out_file());
  std::vector<u8> texture(kTextureBytes, 0);
  for (u32 v = 0; v < 64; ++v) {
    for (u32 u = 0; u < 64; ++u) {
      write_le<u16>(texture.data() + 8 + 128 * v + 2 * u, kSkirtTexels[(u / kTexelSquare + v / kTexelSquare) % 2]);
    }
  }
  put_sectors(disk, kSceneTextureLba, texture);
}

// The sprite objects in the key-point mode: each starts at kSpriteObjectStart (x, depth in 24.8)
// and closes in on the key points in turn, drawn at their own place (no turning offsets) in
// world units of 1/65536.
std::array<u32, kSpriteObjects + 1> write_sprite_objects(ProgramImage& image) {
  std::array<u32, kSpriteObjects + 1> list{kSpriteObjects};
  for (u32 i = 0; i < kSpriteObjects; ++i) {
    std::array<u32, 18> object{};
    object[0] = s32_word(kSpriteObjectStart[i][0]);
    object[2] = s32_word(kSpriteObjectStart[i][1]);
    list[i + 1] = image.place_words(object);
  }
  std::vector<u32> keys = {static_cast<u32>(kSpriteKeys.size())};
  for (const auto& key : kSpriteKeys) keys.insert(keys.end(), {s32_word(key[0]), s32_word(key[1])});
  image.put_words(kSpriteKeyTable, keys);
  image.put32(kSpriteWorldDivisor, f32_word(65536.0f));
  image.put32(kSpriteHeightFactor, f32_word(0.0f));
  return list;
}

GuestRange write_scene_data(ProgramImage& image) {
  const u32 begin = image.next_place();
  write_platform(image);
  write_textures(image);
  write_camera(image);
  std::vector<u32> points;
  for (const auto& p : kPoints) {
    for (const float c : p) points.push_back(f32_word(c));
  }
  // Both vertex arrays hold the sprite objects' pairs after the points.
  points.resize(3 * (kPoints.size() + 2 * kSpriteObjects), 0);
  const u32 point_list = image.place_words(points);
  const u32 vertices = image.place_words(std::vector<u32>(points.size(), 0));
  const Models models = write_models(image);
  const u32 layers = write_layers(image);
  // The description's counted words: models, extra models, the reference level (f32 and 16.16),
  // the point count (where the sprite objects' vertices begin), the corner offset and the
  // sprites' half size.
  const u32 words = image.place_words(std::array<u32, 7>{2, 0, 0, 0, static_cast<u32>(kPoints.size()), 0, 0});
  const u32 sprite_objects = image.place_words(write_sprite_objects(image));
  constexpr u32 kKeyPointMode = 1;
  const u32 scenery = write_scenery_updates(image);
  const u32 panorama = write_panorama(image);
  constexpr u32 kSetupEntry = 1;
  const std::array<u32, 19> description = {words,      models.table, models.bounds, words + 4,  0,
                                           words + 8,  words + 12,   words + 16,    point_list, words + 20,
                                           words + 24, vertices,     0,             layers,     kKeyPointMode,
                                           scenery,    panorama,     kSetupEntry,   sprite_objects};
  image.put32(kScenePointers + 8, image.place_words(description));
  // Set-up entry 1: the copies of model 1 while a fighter falls out, the ring-out's level, the fighter's limit and clip, the overlay's row and
  // pace (a shift of 2: four frames a frame, the last one held), its file and sound.
  write_ring_out(image);
  constexpr u32 kOverlayShift = 2;
  image.put_words(kSceneSetupTable + 40 * kSetupEntry,
                  std::array<u32, 10>{kRepeatCopies, s32_word(kRepeatStep), s32_word(kRingOutDepth), static_cast<u32>(kRingOutFighterLimit),
                                      static_cast<u32>(kRingOutFighterClip), static_cast<u32>(kRingOutOverlayY),
                                      kOverlayShift, kRingOutLba, ring_out_file_sectors(), kRingOutSoundCommand});
  return {begin, image.next_place()};
}

}  // namespace vt::synthetic
