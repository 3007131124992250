// Guest variables of the 3D scene: scene records, models, camera paths and backdrop layers.
//
// Each address is defined once, under the name the scene driver's documentation gives it; the
// data of the rasteriser side (view record, view transform, maths constants, rasteriser state
// words, screen flashes) keeps the rasteriser's names. Where the other documentation names the
// same address otherwise (backdrop_scroll is panorama_angle, object_pass_flag repeat_draw_flag,
// model_edges edge_records, ...), that name is an alias next to the definition. The other names
// of records, fields and routines, which have no constant here:
//   records: ModelFace = PrimitiveRecord; MeshPart ("face group") = FaceRecord; mesh node = leaf
//     node, list node = leaf list, pair node = group node, mesh node subtype (+4) = group_kind;
//     EdgeRef = EdgeUse; ModelEdge = EdgeRecord (share, visit, filled counts = use_count,
//     visit_count, fill_count); screen_point = ScreenVertex; PanoramaRecord = PanoramaSprite;
//     CaptureRecord = SceneryUpdate;
//   words without a name of their own there: the vertical reference 0x8808e03c = camera_shake,
//     the pitch word 0x8808de5c = view_pitch, the capture list 0x8808dff8 = scenery_update_list,
//     backdrop_picture_base = the first word of scenery_picture_table, the camera distance
//     0x8808e028 = camera_distance_target, the update-suspend byte 0x8808de3c =
//     ring_out_picture_mode, the backdrop loader's vertical position 0x8808de42 =
//     ring_out_scroll; 0x8808de4a is overlay_anim_counter;
//   named in other maps: scene_point_list (0x8808de6c) is kScenePointList, tracked_x1 and
//     tracked_x2 kTrackedX1 and kTrackedX2, scene_ref_level_f and scene_ref_level
//     kSceneRefLevelF and kSceneRefLevel (display), ring_out_flag and ring_out_fighter
//     kRingOutFlag and kRingOutFighter (motion), the projected points P, Q and S0, S1 of the
//     camera conversions kWorldPoints and kScreenPoints (kernel);
//   routines: 0x8801457c is the ring-out picture sequence ("backdrop loader"), 0x88015ee8 the
//     texture detail-level builder ("gradient table builder"), 0x8801cd40 the edge-smoothing
//     entry ("line drawer").
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// Scene frame words.
inline constexpr u32 kRepeatDrawFlag = 0x8808de3d;  // u8, 1 while the repeated copies are drawn
inline constexpr u32 kObjectPassFlag = kRepeatDrawFlag;  // the same byte: 1 while the object-list drawing runs
inline constexpr u32 kSceneSpritesFlag = 0x8808de50;  // u32, 1 once the sprite objects are drawn
inline constexpr u32 kTrackedWMid = 0x8808dfd0;  // s32, depth key of the sprite insertion marker
inline constexpr u32 kReverseSideFlag = 0x8808dfd4;  // u32, 1 while a face's reverse side is drawn
inline constexpr u32 kFaceBackFlag = kReverseSideFlag;  // the same word, as the scene drawing names it
inline constexpr u32 kTexturePhase = 0x8808dfd8;  // u32, 0..126, a byte offset into the cycling colours
inline constexpr u32 kColourCyclePhase = kTexturePhase;  // the same word, as the scene drawing names it

// Camera words of the scene state.
inline constexpr u32 kCameraPathYaw = 0x8808de20;  // s32, 16.16 rad
inline constexpr u32 kSceneState = kCameraPathYaw;  // scene_state, 0x8808de20..0x8808e05f, starts with this word
inline constexpr u32 kCameraPathPitch = 0x8808de24;  // s32, 16.16 rad
inline constexpr u32 kCameraYaw = 0x8808de28;  // s32, 16.16 rad, never reduced
inline constexpr u32 kCameraPitch = 0x8808de2c;  // s32, 16.16 rad
inline constexpr u32 kCameraHeadingFlip = 0x8808de30;  // s32, 0 or 180 degrees
inline constexpr u32 kCameraHeading = 0x8808de34;  // s32, degrees
inline constexpr u32 kCameraYawRate = 0x8808de38;  // s32, 16.16 rad per frame
inline constexpr u32 kTrackedY1 = 0x8808de78;  // s32, 16.16
inline constexpr u32 kTrackedY2 = 0x8808de7c;  // s32, 16.16
inline constexpr u32 kSceneCornerOffsetF = 0x8808dfe4;  // f32
inline constexpr u32 kPanoramaLateral = 0x8808e008;  // s32
inline constexpr u32 kBackdropScrollExtra = kPanoramaLateral;  // the same word, as the backdrop names it
inline constexpr u32 kCameraSideFlag = 0x8808e010;  // u8
inline constexpr u32 kCameraTargetX = 0x8808e01c;  // s32, 16.16
inline constexpr u32 kTrackedZ1 = 0x8808e020;  // s32, 16.16
inline constexpr u32 kCameraTargetZ = 0x8808e024;  // s32, 16.16
inline constexpr u32 kCameraDistanceTarget = 0x8808e028;  // s32, 16.16
inline constexpr u32 kTrackedZ2 = 0x8808e030;  // s32, 16.16
inline constexpr u32 kTrackedW1 = 0x8808e034;  // s32, first fighter's projection scale
inline constexpr u32 kTrackedW2 = 0x8808e038;  // s32
inline constexpr u32 kCameraShake = 0x8808e03c;  // s16
inline constexpr u32 kTrackedYMid = 0x8808e040;  // s32, 16.16
inline constexpr u32 kCameraYawWrapped = 0x8808e044;  // s32, camera_yaw within one turn
inline constexpr u32 kTrackedScreen = 0x8808e048;  // s32[4], screen x, y of each fighter (pixels)

// Scene description words.
inline constexpr u32 kSceneOptionPtr = 0x8808de4c;  // u32, address of the backdrop layer list
inline constexpr u32 kBackdropLayerList = kSceneOptionPtr;  // the same word: the address of the BackdropLayer list
inline constexpr u32 kVertexArrayPointer = 0x8808de70;  // u32, address of ScreenVertex[]
inline constexpr u32 kVertexResultPointer = kVertexArrayPointer;  // the same word: the transformed vertices, 12 bytes each
inline constexpr u32 kExtraModelCount = 0x8808de80;  // u32
inline constexpr u32 kModelCount = kExtraModelCount;  // the same word: the number of models to draw
inline constexpr u32 kExtraModelTable = 0x8808de88;  // u32[28], root ModelNode addresses
inline constexpr u32 kModelTable = kExtraModelTable;  // the same table: the models' root node addresses
inline constexpr u32 kRepeatStep = 0x8808dee8;  // s32, added to the view position per copy
inline constexpr u32 kRepeatSavedPosition = 0x8808deec;  // s32
inline constexpr u32 kRepeatCount = 0x8808def0;  // u32, copies of model slot 1
inline constexpr u32 kSceneModelTable = 0x8808def8;  // u32[29], root ModelNode addresses
inline constexpr u32 kSceneModelCount = 0x8808df6c;  // u32
inline constexpr u32 kSceneModelBounds = 0x8808df70;  // s32[31] as loaded, f32 after set-up
inline constexpr u32 kLayerBounds = kSceneModelBounds;  // the same table: the layers' ascending heights
inline constexpr u32 kModelSetupFlagPtr = 0x8808dfec;  // u32, address of the set-up flag word
inline constexpr u32 kEdgeUseCount = 0x8808e058;  // u32
inline constexpr u32 kEdgeRefCount = kEdgeUseCount;  // the same word, as the rasteriser side names it
inline constexpr u32 kEdgeCount = 0x8808e05c;  // u32

// Program-image pointers of the scene.
inline constexpr u32 kScenePointers = 0x880359d0;  // u32[10]
inline constexpr u32 kTextureDirectory = 0x880359f0;  // u32, address of u32[32] textures by level
inline constexpr u32 kIndexedColourTables = 0x880359f8;  // u32[20], colour tables of indexed faces
inline constexpr u32 kCyclingColourTable = 0x88035a64;  // u16[], RGB555, read from texture_phase on
inline constexpr u32 kTextureFilterKernels = 0x880356e8;  // u32[3], FilterKernel addresses

// Backdrop layer words of the scene state and the program image's pointers to their data.
inline constexpr u32 kPanoramaAngle = 0x8808de58;  // s32, 16.16 rad
inline constexpr u32 kBackdropScroll = kPanoramaAngle;  // the same word, as the backdrop names it: an angle sum, not wrapped
inline constexpr u32 kViewPitch = 0x8808de5c;  // s32, 16.16 rad, within one turn
inline constexpr u32 kSceneryUpdateList = 0x8808dff8;  // u32, address of the scenery update list
inline constexpr u32 kPanoramaList = 0x8808dffc;  // u32, address of the panorama sprite list
inline constexpr u32 kPanoramaFlashLatch = 0x8808e004;  // u32
inline constexpr u32 kPanoramaYOffset = 0x8808e00c;  // s32, pixels
inline constexpr u32 kBackdropVerticalOffset = kPanoramaYOffset;  // the same word, as the backdrop names it
inline constexpr u32 kPatchFrameTable = 0x880359e4;  // u32, address of u32[] frame images
inline constexpr u32 kPanoramaVariants = 0x880359e8;  // u32, address of u32[4] pictures by x & 3
inline constexpr u32 kSceneryPictureTable = 0x880359ec;  // u32, address of u32[]: the picture first

// Camera work area and camera data of the program image.
inline constexpr u32 kCameraFocusBytes = 0x8803570a;  // u8[4]
inline constexpr u32 kCameraFocusDistance = 0x88035710;  // s32, 16.16
inline constexpr u32 kCameraHeightExcess = 0x88035714;  // s32, 16.16
inline constexpr u32 kCameraHeightRate = 0x8803571c;  // s32, 500ths
inline constexpr u32 kCameraConstants = 0x88035720;  // f32[8]
inline constexpr u32 kCameraProximity = 0x88035740;  // f32
inline constexpr u32 kCameraPathEndStep = 0x88035744;  // s32
inline constexpr u32 kCameraPathEndDecay = 0x88035748;  // s32
inline constexpr u32 kCameraPathState = 0x8803574c;  // s32, 0 none, n path n, -1 ending
inline constexpr u32 kCameraPathDelay = 0x88035750;  // s32
inline constexpr u32 kCameraPathStep = 0x88035754;  // s32
inline constexpr u32 kCameraPathPitchSum = 0x8803575c;  // s32
inline constexpr u32 kCameraPathPitchSpeed = 0x88035760;  // s32
inline constexpr u32 kCameraPathStepped = 0x88035764;  // s32
inline constexpr u32 kCameraPathTable = 0x88035768;  // u32[], CameraPath addresses, path 1 first
inline constexpr u32 kCameraTanTable = 0x880357b0;  // s32[90], 16.16 tangents by degree
inline constexpr u32 kCameraSpreadFactor = 0x88035918;  // f32

// Scene driver and ring-out words of the scene state.
inline constexpr u32 kRingOutPictureMode = 0x8808de3c;  // u8, non-zero: every frame is the ring-out sequence
inline constexpr u32 kRingOutSoundDone = 0x8808de3e;  // u8
inline constexpr u32 kRingOutFighterY = 0x8808de40;  // s16
inline constexpr u32 kRingOutScroll = 0x8808de42;  // s16, -1200 at scene start, up to 240
inline constexpr u32 kRingOutPicturesLoaded = 0x8808de44;  // u8
inline constexpr u32 kRingOutLandingCount = 0x8808de46;  // s16, tested as a byte
inline constexpr u32 kRingOutShakeCount = 0x8808de48;  // u8
inline constexpr u32 kOverlayAnimCounter = 0x8808de4a;  // s16
inline constexpr u32 kViewPositionCopy = 0x8808de60;  // s32[3]
inline constexpr u32 kRingOutLevel = 0x8808de74;  // s32, 16.16
inline constexpr u32 kRingOutSectorCount = 0x8808df58;  // s32
inline constexpr u32 kRingOutFirstSector = 0x8808df5c;  // s32
inline constexpr u32 kRingOutSound = 0x8808df60;  // u32, sound command
inline constexpr u32 kRingOutFighterLimit = 0x8808df64;  // s16
inline constexpr u32 kRingOutFighterMode = 0x8808df66;  // s16
inline constexpr u32 kOverlayAnimShift = 0x8808df68;  // s16
inline constexpr u32 kOverlayAnimY = 0x8808df6a;  // s16
inline constexpr u32 kSceneSetupIndex = 0x8808e000;  // u32, entry of scene_setup_table
inline constexpr u32 kCameraPathRotation = 0x880356e0;  // s16, 0..5, runs on across fights
inline constexpr u32 kSavedPointCountWord = 0x880356e4;  // u32
inline constexpr u32 kRingOutPictureFile = 0x880359f4;  // u32, address of the picture file buffer
inline constexpr u32 kRingOutShakeTable = 0x88035d28;  // s16[10]
inline constexpr u32 kSceneSetupTable = 0x88035d40;  // 40-byte entries
inline constexpr u32 kRingOutPictures = 0x88700000;  // u16[], backdrop_pictures: the first picture; the second at +0x60000

// Work areas built at scene start.
inline constexpr u32 kEdgeUseRecords = 0x8860a000;  // EdgeUse[682]
inline constexpr u32 kEdgeRefArea = kEdgeUseRecords;  // the same area, as the rasteriser side names it
inline constexpr u32 kEdgeRecords = 0x8860c000;  // EdgeRecord[]
inline constexpr u32 kModelEdges = kEdgeRecords;  // the same records, as the rasteriser side names them
inline constexpr u32 kShadeRamps = 0x8860f000;  // u16[10][128], RGB555 ramps

}  // namespace vt::gen
