#include "tests/synthetic/game_set.h"

#include <bit>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/raster.h"
#include "gen/vars/renderer.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"
#include "tests/synthetic/after_fight.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/maths_constants.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/renderer_tables.h"
#include "tests/synthetic/scene_set.h"
#include "tests/synthetic/score_display.h"
#include "tests/synthetic/sound_roms.h"
#include "tests/synthetic/test_menu.h"

namespace vt::synthetic {

namespace {

using namespace vt::gen;

// Settings words by number.
constexpr u32 kSetFreePlay = 0, kSetStartCredits = 1, kSetContinueCredits = 2, kSetMaxCredits = 3,
              kSetVolume = 4, kSetResetInterval = 5, kSetLevelRow = 6, kSetPreset = 7, kSetUnitsPerCredit = 8,
              kSetCoin1Units = 9, kSetBonusUnits = 13, kSetCoin1Pulses = 14, kSetUnitsNeeded = 20,
              kSetServiceStep = 21;

// Which settings word each byte of a preset row fills.
constexpr std::array<u32, 16> kPresetWordOfByte = {9, 11, 10, 12, 14, 15, 17, 16, 18, 19, 8, 13, 20, 1, 2, 21};

// Settings, presets and the switch map: the board's switches read all open, so the switch decode
// picks the preset of the first map table's first byte; that is preset 1, whose row holds the
// set's own values, so the decode leaves the settings as the store holds them.
void write_settings_tables(ProgramImage& image) {
  const std::array<u32, kSettingsWords> settings = synthetic_settings();
  const u32 row = kSettingsPresetTable + 16 * settings[kSetPreset];
  for (u32 b = 0; b < 16; ++b) image.put8(row + b, static_cast<u8>(settings[kPresetWordOfByte[b]]));
  const std::array<u8, 8> presets = {1, 1, 1, 1, 1, 1, 1, 1};
  const u32 table = image.place(presets);
  for (u32 j = 0; j < 4; ++j) image.put32(kSwitchPresetMap + 4 * j, table);
}

// The record store's copies, current copy, list sizes and jump tables.
void write_store_tables(ProgramImage& image) {
  image.put32(kStoreCopyBlocks + 4, kStoreCopy1Block);
  image.put32(kStoreCopyBlocks + 8, kStoreCopy2Block);
  image.put8(kStoreCopy, 1);
  for (u32 list = 0; list < kStoreLists; ++list) image.put8(kListSizes + list, store_list_size(list));
  image.put_words(kStoreListJumpTable, kStoreListCases);
  image.put_words(kStorePlaceJumpTable, kStorePlaceCases);
}

// The five coin inputs: the coin switches of both players (bit 11 of their input words, keys 5
// and 6), then three that no switch drives. Each is worth the units of settings word 9 + i and
// pulses the meter by settings word 14 + i; its events count in audits word 7 + i.
void write_coin_inputs(ProgramImage& image) {
  constexpr u32 kRecordBytes = 32;
  for (u32 i = 0; i < 5; ++i) {
    const u32 record = kCoinInputs + kRecordBytes * i;
    image.put32(record + 12, i == 1 ? kRegInput1SoundReset : kRegInput0Video);
    image.put32(record + 16, kSettings + 4 * (kSetCoin1Units + (i < 4 ? i : 3)));
    image.put32(record + 20, kSettings + 4 * (kSetCoin1Pulses + i));
    image.put32(record + 24, kAudits + 4 * (7 + i));
    image.put32(record + 28, i < 2 ? 0x800 : 0);
  }
}

// The sprite renderer's tables: a record for every group and scale class, with its row routines.
void write_renderer_tables(ProgramImage& image) {
  for (u32 n = 0; n < kDrawModeRecords.size(); ++n) {
    const DrawModeRecord& record = kDrawModeRecords[n];
    image.put_words(kDrawModeTable + 16 * n, std::array<u32, 3>{record.handler, record.word1, record.word2});
    image.put_words(kRowRoutineTable + 16 * n, record.rows);
  }
  image.put_words(kMagnifyPlotterTable, kMagnifyPlotters);
  image.put_words(kPixelOpTable + 4, kPixelOps);
}

// The image font: the digits are images 0 to 9 (as the number drawer takes them), the letters
// 10 to 35, the space the empty image 38, the point the mark (image 50) and every other character
// image 39; every image but 38 is a 6 by 9 block. Advances are 7 pixels at scale 1.0 in every
// style.
constexpr u32 kSpaceImage = 38, kOtherImage = 39;
u8 font_image_of(u32 c) {
  if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<u8>(10 + c - 'A');
  if (c == '.') return static_cast<u8>(kPointImage);
  return static_cast<u8>(c == ' ' ? kSpaceImage : kOtherImage);
}
void write_font_tables(ProgramImage& image) {
  for (u32 style = 0; style < 4; ++style) image.put16(kImageFontScales + 2 * style, 4096);
  for (u32 c = 32; c < 92; ++c) image.put8(kImageFontCodes + (c - 32), font_image_of(c));
  for (u32 g = 0; g < 64; ++g) image.put8(kImageFontWidths + g, 7);
  for (u32 i = 0; i < kPointMark.size(); ++i) image.put8(kImageMarkMask + i, kPointMark[i]);
  image.put32(kImageClipBottom, 240);
  // The number drawer's divisors of an n-digit field's first digit, for the widths it uses (the
  // words of one and no digits would overlap the style scales).
  u32 place = 10;
  for (u32 n = 2; n <= 10; ++n, place *= 10) image.put32(kPlaceValues + 4 * n, place);
}

// The shell's texts, each within the room its address leaves before the next named datum.
void write_shell_texts(ProgramImage& image) {
  const auto text = [&image](u32 address, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) image.put8(address + static_cast<u32>(i), static_cast<u8>(value[i]));
    image.put8(address + static_cast<u32>(value.size()), 0);
  };
  text(kPromptInsertCoin, "INSERT COIN");
  text(kPromptPressStart, "PRESS START");
  text(kFreePlayText, "FREE PLAY");
  text(kCounterLineLabel, "CREDITS");
  text(kPanelLabelFirst, "START COST");
  text(kPanelLabelSecond, "CONTINUE");
  text(kPlayerCounterLabel, "WINS");
  text(kJoinMessageText, "JOIN");
  text(kCountdownCaption, "CONTINUE");
  text(kOwnWinCaption, "WIN");
  text(kDrawCaption, "DRAW");
  text(kLossCaption, "LOSS");
  text(kContinueTakenLine, "AGAIN");
  image.put32(kCarouselEase, std::bit_cast<u32>(0.5f));
  // The settings panel's three lines of preset 1, one after the other.
  const char lines[] = "ONE COIN\0ONE CREDIT\0GOOD LUCK";
  const u32 preset_lines = image.place(std::span(reinterpret_cast<const u8*>(lines), sizeof lines), 1);
  image.put32(kSettingsWord7Table + 4 * synthetic_settings()[kSetPreset], preset_lines);
}

// The shadow box's tables: table n darkens a component to (16 - n) / 16 of its value.
void write_shade_tables(ProgramImage& image) {
  for (u32 n = 0; n < 16; ++n) {
    for (u32 v = 0; v < 32; ++v) image.put8(kShadeMapTables + 32 * n + v, static_cast<u8>(v * (16 - n) / 16));
  }
}

// The maths routines' constants: those of the trigonometry, the distance routine and the view
// transform, and the scale of the records' coordinates into the view's world.
void write_maths_constants(ProgramImage& image) {
  for (u32 i = 0; i < kTrigConstants.size(); ++i) image.put32(kMathsConstants + 4 * i, std::bit_cast<u32>(kTrigConstants[i]));
  image.put32(kDirectionScale, std::bit_cast<u32>(kDirectionLength));
  image.put32(kMinDistance, std::bit_cast<u32>(kMinDistanceValue));
  image.put32(kFixedScale, std::bit_cast<u32>(kFixedScaleValue));
  image.put32(kCoordinateScale, std::bit_cast<u32>(kFixedScaleValue));
  image.put32(kCentreBiasX, std::bit_cast<u32>(kCentreBiasXValue));
  image.put32(kCentreBiasY, std::bit_cast<u32>(kCentreBiasYValue));
  image.put32(kProjectionLimit, std::bit_cast<u32>(kProjectionLimitValue));
  image.put32(kNearDepth, std::bit_cast<u32>(kNearDepthValue));
}

// The rotation effect: angles in whole degrees, trigonometry as 16.16, the texture in free RAM.
// Every object is the captured screen as one quad of two textured triangles, which at the start
// depth of 170 covers the whole screen; one piece, one keyframe.
void write_rotation_tables(ProgramImage& image) {
  constexpr u32 kRotationTexture = 0x88700000;
  constexpr u32 kTextured = 1;
  image.put32(kRotationAngleDivisor, std::bit_cast<u32>(1.0f));
  image.put32(kRotationAngleMultiplier, std::bit_cast<u32>(std::numbers::pi_v<float> / 180.0f));
  image.put32(kRotationTrigScale, std::bit_cast<u32>(65536.0f));
  image.put32(kRotationTexturePointer, kRotationTexture);
  const auto w = [](s32 v) { return static_cast<u32>(v); };
  // Top left, top right, bottom right, bottom left; then the forward vector.
  const std::array<u32, 15> mesh = {w(-170), 128, 0, 170, 128, 0, 170, w(-128), 0, w(-170), w(-128), 0, 0, 0, 64};
  // Two triangles with the texels of their corners, each counter-clockwise on the screen (rows
  // downwards), the winding the face walk draws.
  const std::array<u32, 22> faces = {0, 2, 1, kTextured, 0, 0, 319, 239, 319, 0, 0,
                                     0, 3, 2, kTextured, 0, 0, 0, 239, 319, 239, 0};
  const u32 vertices = image.place_words(mesh);
  const u32 face_list = image.place_words(faces);
  const u32 piece = image.place_words(std::array<u32, 12>{});
  for (const u32 object : {kRotationPrimaryObject, kRotationSecondaryObject, piece}) {
    image.put_words(object, std::array<u32, 4>{4, 2, vertices, face_list});
  }
  image.put32(kRotationKeyframeCount, 1);
  image.put32(kRotationPieceCount, 1);
  image.put32(kRotationPieceList, piece);
  // The piece recedes and turns: z + 8 and roll + 6 degrees a frame.
  image.put_words(kRotationPieceVelocities, std::array<u32, 6>{0, 0, 8, 0, 0, 6});
}

// stream_directory: entry 0 the shell picture (its leading 64 words relocated), entry 1 the
// attract stream.
constexpr u32 kShellDirectoryWords = 64;
void write_stream_directory(ProgramImage& image, u32 shell_sectors, u32 stream_sectors) {
  image.put_words(kStreamDirectory, std::array<u32, 4>{kShellPictureLba, shell_sectors, kShellDirectoryWords, 0});
  image.put_words(kStreamDirectory + 16, std::array<u32, 4>{kAttractStreamLba, stream_sectors, 1, 0});
  for (u32 c = 0; c < kChoices; ++c) {
    image.put_words(kStreamDirectory + 16 * (13 + c),
                    std::array<u32, 4>{kChoiceStreamLba + kChoiceStreamSectors * c, kChoiceStreamSectors, 1, 0});
  }
}

// The record-list screens: entry n of list_screen_table shows record list n of the store with
// all its rows, under title image n.
void write_list_screens(ProgramImage& image) {
  for (u32 n = 1; n < 15; ++n) {
    image.put_words(kListScreenTable + 16 * n, std::array<u32, 4>{n, store_list_size(n), 0, n});
  }
}

// The selection screen: choice c is character c, named "FIGHTER" and the letter A + c, with the
// slide-out sound 200 + c.
void write_selection_tables(ProgramImage& image) {
  for (u32 c = 0; c < kChoices; ++c) {
    image.put8(kCharacterIdTable + c, static_cast<u8>(c));
    const std::string name = std::string("FIGHTER ") + static_cast<char>('A' + c);
    image.put_words(kChoiceNames + 8 * c, std::array<u32, 2>{0, image.place_string(name.c_str())});
    image.put16(kSelectionSounds + 2 * c, static_cast<u16>(200 + c));
  }
  // Each choice's animation: four frames in colour block 1, any colour pair.
  std::array<u8, 16> pairs{};
  for (u32 i = 0; i < 8; ++i) pairs[2 * i] = 1;
  const u32 pair_table = image.place(pairs);
  for (u32 a = 0; a < kChoices; ++a) {
    image.put8(kShellAnimFrameCounts + a, 4);
    image.put32(kShellAnimColourPairs + 4 * a, pair_table);
  }
  image.put16(kShellAnimClip, 0);
  image.put16(kShellAnimClip + 2, 320);
  // The tile strip: one tile per choice, the strip's extra entries the first two tiles again.
  image.put16(kShellStripY, 4);
  image.put16(kShellStripCount, static_cast<u16>(kChoices));
  for (u32 k = 0; k < kChoices + 2; ++k) image.put16(kShellStripTiles + 4 * k + 2, static_cast<u16>(k % kChoices));
}

// The stream of choice c: frames of 160 by 96 pixels whose coded macroblocks move with the frame.
std::vector<u8> choice_stream(u32 choice) {
  StreamBits bits = picture_stream_header(3, kChoiceStreamFrames);
  for (u32 f = 0; f < kChoiceStreamFrames; ++f) {
    picture_stream_frame(bits, 160, 96, [f, choice](u32 i) { return (i + f + choice) % 4 == 0; });
  }
  std::vector<u8> out = bits.data();
  if (out.size() > kChoiceStreamSectors * kStoreBlockBytes) throw std::length_error("choice stream too long");
  out.resize(kChoiceStreamSectors * kStoreBlockBytes, 0);
  return out;
}

// The attract cycle: both command lists play step 0, the attract stream in its window, once.
void write_attract_tables(ProgramImage& image) {
  for (const u32 list : {kAttractList0, kAttractList1}) {
    image.put16(list - 2, 1);
    image.put16(list, 0);
  }
  image.put8(kAttractPositionBytes, 0);
  // Step 0: one stream from directory entry 1, no cues, no script, finished at its end.
  image.put_words(kSequenceStepTable, std::array<u32, 7>{1u << 16, 0, 0, 0, 0, 0, 0});
  for (u32 i = 0; i < 4; ++i) image.put16(kStepRectTable + 2 * i, static_cast<u16>(kAttractWindow[i]));
}

// The colour-table entry of the set's sprites: a bright one in every colour block.
constexpr u8 kBrightColour = 31;

// The shell picture that the shell loads into shell_picture_buffer: its directory of 64 offsets,
// then what they name. Every bank holds one 16 by 16 image in colour kBrightColour of its table.
std::vector<u8> shell_picture() {
  std::vector<u8> out(4 * kShellDirectoryWords, 0);
  auto append = [&out](const std::vector<u8>& bytes) {
    while (out.size() % 8 != 0) out.push_back(0);
    const u32 at = static_cast<u32>(out.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return at;
  };
  auto dir = [&out](u32 offset, u32 value) { write_le<u32>(out.data() + offset, value); };

  std::vector<u8> colours(256);
  for (u32 k = 0; k < 128; ++k) write_le<u16>(colours.data() + 2 * k, block_colour(1, k));
  put_directory_words(colours);
  const u32 table = append(colours);
  const std::array<SpriteImage, 1> images = {solid_sprite(16, 16, 2 * kBrightColour)};
  const u32 bank = append(sprite_bank(images, 64));
  // The strip tiles, one per choice: 8 bytes, then 46 rows of 44 pixels, tile t in grey level
  // 8 + t.
  std::array<u32, kChoices> tile_at{};
  for (u32 t = 0; t < kChoices; ++t) {
    std::vector<u8> tile(8 + 46 * 88, 0);
    const u16 grey = static_cast<u16>((8 + t) * 0x0421);
    for (u32 i = 8; i < tile.size(); i += 2) write_le<u16>(tile.data() + i, grey);
    tile_at[t] = append(tile);
  }
  // The banner source: 35 rows of 320 pixels.
  std::vector<u8> banner(35 * 640, 0);
  for (u32 i = 0; i < banner.size(); i += 2) write_le<u16>(banner.data() + i, 0x2108);
  const u32 banner_at = append(banner);
  const std::array<FontGlyph, 2> glyphs = {FontGlyph{6, 9, 8}, FontGlyph{6, 9, 0}};
  std::vector<FontGlyph> font(42, glyphs[0]);
  font[kSpaceImage] = glyphs[1];
  const u32 font_at = append(font_image_set(font, 64));
  // The glyph bank: big-endian tile offsets from +12, each tile 8 bytes then 30 rows of 40 pixels.
  std::vector<u8> glyph_bank(12 + 4 * 16, 0);
  const u32 glyph_tile = static_cast<u32>(glyph_bank.size());
  glyph_bank.resize(glyph_tile + 8 + 30 * 80, 0);
  for (u32 i = glyph_tile + 8; i < glyph_bank.size(); i += 2) write_le<u16>(glyph_bank.data() + i, 0x7fff);
  for (u32 n = 0; n < 16; ++n) {
    for (u32 b = 0; b < 4; ++b) glyph_bank[12 + 4 * n + b] = static_cast<u8>(glyph_tile >> (24 - 8 * b));
  }
  const u32 glyph_at = append(glyph_bank);
  const std::vector<u8> title = banded_picture(kTitleBands);
  const u32 title_at = append(title);
  const std::array<u16, 2> backdrop_bands = {0x0421, 0x0842};
  const u32 backdrop_at = append(banded_picture(backdrop_bands));
  StreamBits list_stream = picture_stream_header(3, 1);
  picture_stream_frame(list_stream, 16, 16, [](u32) { return true; });
  const u32 list_stream_at = append(list_stream.data());

  for (u32 t = 0; t < 13; ++t) dir(4 * t, tile_at[t % kChoices]);
  dir(0x34, banner_at);
  for (u32 offset = 0x38; offset < 0xb4; offset += 8) {
    dir(offset, table);
    dir(offset + 4, bank);
  }
  for (u32 s = 0; s < 5; ++s) dir(kImageSetPointers - kShellPictureBuffer + 4 * s, font_at);
  dir(0xc8, bank);
  dir(0xcc, bank);
  dir(kGlyphBank - kShellPictureBuffer, glyph_at);
  for (u32 n = 0; n < 5; ++n) dir(kBackdropPictures - kShellPictureBuffer + 4 * n, backdrop_at);
  dir(kTitlePicture - kShellPictureBuffer, title_at);
  dir(kListBackground - kShellPictureBuffer, backdrop_at);
  dir(kListStream - kShellPictureBuffer, list_stream_at);
  dir(kMarkerColours - kShellPictureBuffer, table);
  dir(kMarkerBank - kShellPictureBuffer, bank);
  dir(0xfc, bank);
  while (out.size() % kStoreBlockBytes != 0) out.push_back(0);
  return out;
}

// The attract stream: kAttractStreamFrames frames of the window's size.
std::vector<u8> attract_stream() {
  StreamBits bits = picture_stream_header(3, kAttractStreamFrames);
  for (u32 f = 0; f < kAttractStreamFrames; ++f) {
    picture_stream_frame(bits, kAttractStreamWidth, kAttractStreamHeight, [f](u32 i) { return (i + f) % 3 != 0; });
  }
  std::vector<u8> out = bits.data();
  while (out.size() % kStoreBlockBytes != 0) out.push_back(0);
  return out;
}

// The colour blocks that start-up reads to 0x88090100: block 0 holds the zero page's words (the
// fight's banks and directory), the colour tables follow, and every colour table starts with the
// directory's first two words (see fight_set.h).
std::vector<u8> colour_blocks() {
  std::vector<u8> out(kColourBlocksSectors * kStoreBlockBytes);
  for (u32 n = 0; n < out.size() / 256; ++n) {
    for (u32 k = 0; k < 128; ++k) write_le<u16>(out.data() + 256 * n + 2 * k, block_colour(n, k));
  }
  write_fight_colour_blocks(out);
  return out;
}

u32 sectors_of(const std::vector<u8>& bytes) { return static_cast<u32>(bytes.size() / kStoreBlockBytes); }

}  // namespace

u16 block_colour(u32 block, u32 k) {
  return static_cast<u16>((k & 31) | (((k >> 2) + block) & 31) << 5 | (block & 31) << 10);
}

std::array<u32, kSettingsWords> synthetic_settings() {
  std::array<u32, kSettingsWords> s{};
  s[kSetFreePlay] = 0;
  s[kSetStartCredits] = 1;
  s[kSetContinueCredits] = 1;
  s[kSetMaxCredits] = 30;
  s[kSetVolume] = 170;
  s[kSetResetInterval] = 0;
  s[kSetLevelRow] = 2;
  s[kSetPreset] = 1;
  s[kSetUnitsPerCredit] = 1;
  for (u32 w = 9; w <= 19; ++w) s[w] = 1;
  s[kSetBonusUnits] = 0;
  s[kSetUnitsNeeded] = 1;
  s[kSetServiceStep] = 0;
  return s;
}

std::array<u32, kAuditWords> synthetic_audits() {
  std::array<u32, kAuditWords> a{};
  for (u32 i = 0; i < kAuditWords; ++i) a[i] = 100 + i;  // recognisable counters
  a[13] = 1000;  // seconds of operation: the attract loop's periodic audit save is due at once
  a[17] = a[3] + a[4];  // no record-store reset due
  return a;
}

namespace {

// The program image; the fight's tables come last (the scene's after them), and `fight` and
// `scene` get the stretches they placed.
ProgramImage build_program_image(Arena arena, SceneFall fall, GuestRange* fight, GuestRange* scene) {
  ProgramImage image;
  write_settings_tables(image);
  write_store_tables(image);
  write_coin_inputs(image);
  write_renderer_tables(image);
  write_font_tables(image);
  write_shell_texts(image);
  write_shade_tables(image);
  write_maths_constants(image);
  write_rotation_tables(image);
  write_stream_directory(image, sectors_of(shell_picture()), sectors_of(attract_stream()));
  write_attract_tables(image);
  write_list_screens(image);
  write_selection_tables(image);
  // The screens after the fight.
  write_after_fight_data(image);
  const GuestRange placed = write_fight_data(image, arena, fall);
  write_score_display(image);
  if (fight != nullptr) *fight = placed;
  if (arena == Arena::kScene) {
    const GuestRange scene_placed = write_scene_data(image);
    if (scene != nullptr) *scene = scene_placed;
  }
  // The operator test mode's menu tree and texts, and the console they print with.
  write_test_menu(image);
  return image;
}

}  // namespace

ProgramImage program_image(Arena arena, SceneFall fall) { return build_program_image(arena, fall, nullptr, nullptr); }

GuestRange fight_data_range() {
  GuestRange range{};
  build_program_image(Arena::kPicture, SceneFall::kFramePairBeforeKnockOut, &range, nullptr);
  return range;
}

GuestRange scene_data_range() {
  GuestRange range{};
  build_program_image(Arena::kScene, SceneFall::kFramePairBeforeKnockOut, nullptr, &range);
  return range;
}

std::vector<u8> disk_image() {
  std::vector<u8> disk(std::size_t{kDiskSectors} * kStoreBlockBytes, 0);
  const StoreCopyImage copy = store_copy_with(synthetic_settings(), 3);
  put_sectors(disk, kStoreCopy1Block, copy.bytes);
  put_sectors(disk, kStoreCopy2Block, copy.bytes);
  put_sectors(disk, kAuditFirstBlock, audits_sectors(synthetic_audits(), {}));
  put_sectors(disk, kColourBlocksLba, colour_blocks());
  put_sectors(disk, kShellPictureLba, shell_picture());
  put_sectors(disk, kAttractStreamLba, attract_stream());
  for (u32 c = 0; c < kChoices; ++c) put_sectors(disk, kChoiceStreamLba + kChoiceStreamSectors * c, choice_stream(c));
  const std::array<SpriteImage, 1> images = {solid_sprite(16, 16, 2 * kBrightColour)};
  std::vector<u8> lower = sprite_bank(images, 16);
  lower.resize(kLowerScreenBankSectors * kStoreBlockBytes, 0);
  put_sectors(disk, kLowerScreenBankLba, lower);
  std::vector<u8> winner = sprite_bank(images, 16);
  winner.resize(kWinnerBankSectors * kStoreBlockBytes, 0);
  put_sectors(disk, kWinnerBankLba, winner);
  write_fight_disk(disk);
  write_after_fight_disk(disk);
  write_test_mode_disk(disk);
  return disk;
}

GameFiles game_files(Arena arena, SceneFall fall) {
  GameFiles files;
  files.boot_rom = boot_rom(program_image(arena, fall));
  files.disk_image = disk_image();
  files.sound_roms = sound_roms();
  return files;
}

}  // namespace vt::synthetic
