// The synthetic set's 3D arena, game mode 6 as arena 6: the scene description with its set-up
// entry, one model of two faces with the marker at which the fighters are drawn, a camera path,
// the backdrop's layers, the textures and the arena's platform and limits.
#pragma once

#include <array>
#include <vector>

#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/program_image.h"

namespace vt::synthetic {

// The arena number that the computer opponent's mode pairs give; the per-fight set-up plays it as
// mode 6. The random draw of a players' fight takes kSceneArena or kSceneSecondArena in turn
// (it never takes the mode of the fight before), both the same scene on the same platform.
inline constexpr u8 kSceneArena = 6;
inline constexpr u8 kSceneSecondArena = 7;
// The square platform's half side in whole units, and the fighters' start on it (x, 24.8), both
// at depth kSceneFighterStartY: off the platform's middle, so that the camera's side of the
// fighters is measured as soon as they move apart from their start.
inline constexpr u16 kPlatformHalfWidth = 96;
inline constexpr std::array<s32, 2> kSceneFighterStartX = {-(40 << 8), 40 << 8};
inline constexpr s32 kSceneFighterStartY = 16 << 8;
// The backdrop: one band over the whole screen in this colour. The platform is a flat face in
// its colour; the wall along its far side an indexed-colour face whose colour runs through the
// kWallShades entries of wall_shade() from its left edge to its right one.
inline constexpr u16 kSceneBand = 0x0c63;
inline constexpr u16 kPlatformColour = 0x318c;
inline constexpr u32 kWallShades = 16;
inline constexpr u16 wall_shade(u32 k) { return static_cast<u16>(0x4000 | k << 5 | 8); }
// The scaled bitmap in front of the wall: a square of kSceneBitmapSize pixels in this colour,
// drawn at (size factor x its anchor's projection scale) >> 25 in 4.12.
inline constexpr u16 kSceneBitmapColour = 0x7c1f;
inline constexpr s16 kSceneBitmapSize = 16;
inline constexpr u32 kSceneBitmapFactor = 1u << 18;
// The panorama's one sprite: a square of kPanoramaSize pixels in this colour at kPanoramaAt on
// the panorama (its top left, before the scroll), between the backdrop and the scene's models.
inline constexpr u16 kScenePanoramaColour = 0x03e0;
inline constexpr s16 kPanoramaSize = 24;
inline constexpr std::array<u32, 2> kPanoramaAt = {100, 120};
// The panorama's strip: a picture of kStripSize pixels (its centre column at kStripAt's x) whose
// pixels, kStripAdd each, are added onto the page: over the band, kSceneBand + kStripAdd.
inline constexpr std::array<u32, 2> kStripAt = {200, 160};
inline constexpr std::array<u32, 2> kStripSize = {32, 8};
inline constexpr u16 kStripAdd = 0x0421;
// The panorama's flashing sprite shows, and fires the screen flash, at its kFlashAfter + 1-th
// run of the list (one a frame of the scene).
inline constexpr u32 kFlashAfter = 120;
// The sprite objects, drawn at the scene's marker: kSpriteObjects squares of kSpriteObjectSize
// pixels in kSpriteObjectColour, starting at kSpriteObjectStart (x, depth in 24.8) above the
// platform and gliding towards each key point of kSpriteKeys in turn (240 frames each).
inline constexpr u32 kSpriteObjects = 2;
inline constexpr s16 kSpriteObjectSize = 24;
inline constexpr u16 kSpriteObjectColour = 0x421f;
inline constexpr std::array<std::array<s32, 2>, kSpriteObjects> kSpriteObjectStart = {{{-(60 << 8), 60 << 8}, {60 << 8, 60 << 8}}};
inline constexpr std::array<std::array<s32, 2>, 2> kSpriteKeys = {{{0, 40 << 8}, {-(40 << 8), 40 << 8}}};
// The scenery picture (rows of kSceneryRow bytes) and its updates: an animated patch of
// kPatchSize pixels at kPatchAt whose frames are each one colour of kPatchColours in turn, and
// a screen inset (58 by 39 pixels, each the 50 % blend of two page pixels) at kInsetAt.
inline constexpr u32 kSceneryPicture = 0x88660000;
inline constexpr u32 kSceneryRow = 1928;
inline constexpr std::array<u32, 2> kPatchAt = {10, 5};
inline constexpr std::array<u32, 2> kPatchSize = {8, 4};
inline constexpr std::array<u16, 2> kPatchColours = {0x001f, 0x7c00};
inline constexpr std::array<u32, 2> kInsetAt = {100, 10};
// The backdrop's strip of the scenery picture: its rows from kStripLayerFirstRow (the patch's
// rows among them), kStripLayerRows of them, on the page from row kStripLayerTop (before the
// backdrop's vertical offset); the rows above it are cleared to black.
inline constexpr u32 kStripLayerFirstRow = 4;
inline constexpr u32 kStripLayerRows = 6;
inline constexpr u32 kStripLayerTop = 70;
// The camera path that the first fight starts: kScenePathSteps steps of kScenePathStep (16.16
// radians) a frame after a delay of kScenePathDelay frames.
inline constexpr u32 kScenePathSteps = 60;
inline constexpr u32 kScenePathStep = 1500;
inline constexpr u32 kScenePathDelay = 2;

// The camera's constants: degrees divided by kCameraDegreeDivisor and multiplied by
// kCameraDegreeFactor and kCameraAngleScale give 16.16 radians; the proximity term is
// (kCameraProximityWeight / (d2 + 1) + 0) times kCameraAngleScale.
inline constexpr float kCameraDegreeDivisor = 180.0f;
inline constexpr float kCameraDegreeFactor = 3.14159265f;
inline constexpr float kCameraAngleScale = 65536.0f;
inline constexpr float kCameraProximityWeight = 0.5f;

// Around the platform, three strips of floor, each a face of its own kind: along the side of
// positive x a textured strip, texture kSkirtTexture, kSkirtTexels.size() colours in squares of
// kTexelSquare texels (the texture's u runs along the strip, its v across it); along the side of
// negative depth a strip of the cycling colour table, whose entries are kCycleColour twice and 0
// once in turn (a 0 halves the page's pixel; the phase steps one or two entries a frame); along the side of negative x a shadow that darkens what
// lies under it through kSceneShadowMask. Beyond the far side a one-sided face that always
// turns away, whose primitives of kinds 0, 1 and 2 are only outlined.
inline constexpr u32 kSkirtTexture = 1;
inline constexpr u32 kTexelSquare = 8;
inline constexpr std::array<u16, 2> kSkirtTexels = {0x7e00, 0x01ff};
inline constexpr u16 kCycleColour = 0x7fe0;
inline constexpr u64 kSceneShadowMask = 0x7bdc7bdc7bdc7bdcull;
// A page pixel darkened by the shadow strip, and halved by the cycling strip's zero entries.
inline constexpr u16 shadowed(u16 p) { return static_cast<u16>(p - ((p & kSceneShadowMask & 0xffff) >> 2)); }
inline constexpr u16 halved(u16 p) { return static_cast<u16>((p >> 1) & 0x3def); }
// The fall out of the arena: in the scene's arenas the fight's blow pushes the fighter it hits
// away from the attacker (descriptor push byte kSceneHitPush: a lasting scale of 4 whole units a
// frame, lowered by kSceneHitPushDecay 256ths a frame) and marks it as the one that may fall out
// (kFallOutMark in the descriptor's countdown byte); the fall of a knock-out carries the flag
// kFallOutFlag, so that a fighter knocked out of its second bar past the limits falls out.
inline constexpr u8 kSceneHitPush = 0x04;
inline constexpr u8 kSceneHitPushDecay = 64;
inline constexpr u8 kFallOutMark = 0x80;
inline constexpr u8 kFallOutFlag = 0x10;

// The ring-out, once the fighter that fell out is kRingOutDepth (24.8) below the platform: the
// scene's picture file, read from kRingOutLba to kRingOutFileBuffer, holds the overlay's colour
// table and bank and the two pictures' streams. The first picture, kRingOutFirstRows rows, and
// the second, 240, are coded macroblocks (kStreamCodedColour) where ring_out_coded() says so and
// black elsewhere. The shake moves the second picture's window by kRingOutShake[(count - 1) / 4]
// bytes (entry k: k rows down when k is odd, else 4k pixels on); the flash adds
// ring_out_flash(counter) to every pixel for the counters 8 to 1 (at 10 and 9 the table's words
// are other data's). The fallen fighter is drawn at x 160, moving down to row
// kRingOutFighterLimit, clipped below kRingOutFighterClip (which also counts its draws to the
// round's end); the overlay animation with its bottom left corner at (170, kRingOutOverlayY),
// frame 0 for four frames and then frame 1, each a kRingOutOverlaySize square in
// kRingOutOverlayColours, drawn 1.3125 times as large.
inline constexpr s32 kRingOutDepth = -(48 << 8);
// While the fighter falls from the platform to that depth, model 1 is drawn kRepeatCopies more
// times, each from a viewpoint kRepeatStep (24.8) higher than the one before.
inline constexpr u32 kRepeatCopies = 2;
inline constexpr s32 kRepeatStep = 64 << 8;
inline constexpr u32 kRingOutLba = 9000;
inline constexpr u32 kRingOutFileBuffer = 0x88790000;
inline constexpr u32 kRingOutFirstRows = 464;
constexpr bool ring_out_coded(u32 picture, u32 column, u32 row) {
  return picture == 0 ? (column + row) % 3 == 0 : (column + 2 * row) % 4 == 1;
}
inline constexpr std::array<s16, 10> kRingOutShake = {0, 640, 16, 1920, 32, 3200, 48, 4480, 64, 5760};
constexpr u16 ring_out_flash(u32 counter) { return static_cast<u16>(counter << 10 | counter << 5); }
inline constexpr u16 kRingOutSoundCommand = 1390;
inline constexpr s16 kRingOutFighterLimit = 150;
inline constexpr s16 kRingOutFighterClip = 200;
inline constexpr s16 kRingOutOverlayY = 100;
inline constexpr s16 kRingOutOverlaySize = 16;
inline constexpr std::array<u16, 2> kRingOutOverlayColours = {0x7c00, 0x001f};
u32 ring_out_file_sectors();

// The scene's texture block on the disk, which the per-fight set-up loads to the mode's area in
// both arenas of the scene: texture kSkirtTexture (8 header bytes, 64 rows of 64 texels).
inline constexpr u32 kSceneTextureLba = 8000;
void write_scene_disk(std::vector<u8>& disk);

// Places the sprite objects and writes their key table and constants; returns their list (the
// count, then the objects' addresses).
std::array<u32, kSpriteObjects + 1> write_sprite_objects(ProgramImage& image);

// Writes the arena's scene and platform into the program image; returns the stretch its placed
// data took (description, points, model, layers, path).
GuestRange write_scene_data(ProgramImage& image);

}  // namespace vt::synthetic
