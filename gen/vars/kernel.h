// Guest variables and tables of the game's kernel: frame loop, display pass, fight set-up,
// interrupt handler and sound interface.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kLevelRows = 0x8800055c;  // 5 rows of 16 bytes
inline constexpr u32 kScrollLimits = 0x8800e450;  // u32[]
inline constexpr u32 kFightModeTable = 0x8800e4a4;  // u8[]
inline constexpr u32 kModeChainTable = 0x8800e4c3;  // u8[]
inline constexpr u32 kFightSoundTable = 0x8800e4d4;  // u32[]
inline constexpr u32 kOpponentModePairs = 0x8800e528;
inline constexpr u32 kCharacterSoundLists = 0x88033d70;  // u32[]
inline constexpr u32 kProjectionSelect = 0x880341f0;  // u8[]
inline constexpr u32 kShakeSteps = 0x88034660;  // u32[]
inline constexpr u32 kMode5Scene = 0x88034f3a;  // u8
inline constexpr u32 kMode5SceneList = 0x88034f48;  // u32[]
inline constexpr u32 kCoordinateScale = 0x880354f8;  // f32
inline constexpr u32 kLevelRow = 0x8803a168;  // settings byte +0x18
inline constexpr u32 kCoinInputs = 0x8803c4c0;  // u32[]
inline constexpr u32 kDrawPage = 0x88040dc8;  // u32
inline constexpr u32 kWorldPoints = 0x88084c00;
inline constexpr u32 kScreenPoints = 0x880856e0;
inline constexpr u32 kCameraX = 0x880861c0;  // u32
inline constexpr u32 kCameraHeight = 0x880861c4;  // u32
inline constexpr u32 kCameraDepth = 0x880861c8;  // u32
inline constexpr u32 kViewDistance = 0x880861cc;  // u32
inline constexpr u32 kViewAngle = 0x880861d4;  // u32
inline constexpr u32 kPointCount = 0x880861f0;  // u16
inline constexpr u32 kFighterDistance = 0x880861f4;  // u32
inline constexpr u32 kRenderParamWord = 0x880861f8;  // u32
inline constexpr u32 kRenderParamBytes = 0x880861fc;  // u8, u8[]
inline constexpr u32 kDrawPageBit = 0x88086200;  // u8
inline constexpr u32 kSceneFlag = 0x88086228;  // u8
inline constexpr u32 kSceneFlagHold = 0x88086229;  // u8
inline constexpr u32 kSoundBlockTimer = 0x8808622b;  // u8
inline constexpr u32 kDisplayFlag = 0x8808622c;  // u8
inline constexpr u32 kGameMode = 0x88086238;  // u8
inline constexpr u32 kGameModeDrawn = 0x8808623a;  // u8
inline constexpr u32 kFlashSuppress = 0x8808623d;  // u8
inline constexpr u32 kChainMode = 0x88086240;  // non-zero: the mode chain is active
inline constexpr u32 kChainIndex = 0x88086241;  // u8
inline constexpr u32 kComputerDrive = 0x88086242;  // u8
inline constexpr u32 kSoundResetHoldoff = 0x88086244;  // u8
inline constexpr u32 kGameStackTop = 0x88087258;
inline constexpr u32 kFrameCounter = 0x8808726c;  // u32
inline constexpr u32 kSavedK1Slot = 0x88087274;  // u32
inline constexpr u32 kSavedFpSlot = 0x88087278;  // u32
inline constexpr u32 kViewLeftEdge = 0x88087294;  // u32
inline constexpr u32 kViewScale = 0x88087298;  // u32
inline constexpr u32 kDrawOrderFront = 0x880872a0;  // position 1
inline constexpr u32 kDrawOrderBack = 0x880872bf;  // position 32
inline constexpr u32 kHistoryRing1 = 0x880872e8;  // u32[]
inline constexpr u32 kHistoryRing2 = 0x880876e8;  // u32[]
inline constexpr u32 kHistoryIndex = 0x88087ae8;  // u32
inline constexpr u32 kFreezeCounter = 0x88087aec;  // u16, u8
inline constexpr u32 kFreezeRequest = 0x88087aed;  // u8
inline constexpr u32 kBottomClip = 0x88087b40;  // u32
inline constexpr u32 kDirectionX = 0x88087b4c;  // u32
inline constexpr u32 kDirectionY = 0x88087b50;  // u32
inline constexpr u32 kDistanceResult = 0x88087b54;  // u32
inline constexpr u32 kShakeList = 0x880884e8;  // u32, u8
inline constexpr u32 kShakeIndex = 0x880884e9;  // u8
inline constexpr u32 kShakeValue = 0x880884eb;  // u8
inline constexpr u32 kScrollTarget = 0x880884ec;  // u32
inline constexpr u32 kDrawSwapFlag = 0x8808851b;  // u8
inline constexpr u32 kMatchFlashFlag = 0x88088523;  // u8
inline constexpr u32 kPulseCountdown = 0x88088524;  // u8
inline constexpr u32 kFadeWord = 0x88088528;  // u16
inline constexpr u32 kFadeChannelMask = 0x8808852a;  // u16
inline constexpr u32 kFlashLevel = 0x88088554;  // u8
inline constexpr u32 kCameraXOffset = 0x88088568;  // u32
inline constexpr u32 kDisplayPassTable = 0x88088d84;  // u32[]
inline constexpr u32 kFrameStartCount = 0x88089f08;  // u32
inline constexpr u32 kFightTableFlag = 0x88089f0c;  // u8
inline constexpr u32 kEffectPointsStart = 0x8808a608;  // u32
inline constexpr u32 kDipFlags = 0x8808dc20;  // u8[]
inline constexpr u32 kSceneHeight = 0x8808dfdc;  // f32, mode 6
inline constexpr u32 kSecondsCounter = 0x8808f3d8;  // u32
inline constexpr u32 kLadderPosition = 0x8808f3e4;  // u8
inline constexpr u32 kCreditCount = 0x8808f3e8;  // u32
inline constexpr u32 kUnitsLeft = 0x8808f3ec;  // u32
inline constexpr u32 kCoinEventByte = 0x8808f3f0;  // u8
inline constexpr u32 kRandomModeOnly = 0x8808f3f1;  // shell: draw the mode at random, no other rule
inline constexpr u32 kSoundStatusFlag = 0x8808f3f4;  // u32
inline constexpr u32 kIsrStack = 0x8808f4b0;  // u64, u64[]
inline constexpr u32 kCoinSoundRequest = 0x8808f4b8;  // u32
inline constexpr u32 kServiceCreditSample = 0x8808f4bc;  // u32
inline constexpr u32 kMeterCounts = 0x8808f4c0;  // u16, u16[]
inline constexpr u32 kMeterTimers = 0x8808f4c4;  // u8, u8[]
inline constexpr u32 kBonusUnits = 0x8808f4c8;  // u32
inline constexpr u32 kCreditUnits = 0x8808f4cc;  // u32
inline constexpr u32 kCoinInputsOff = 0x8808f4d0;  // test_mode_flags: coin inputs not read
inline constexpr u32 kIsrTick = 0x8808f4d1;  // u8
inline constexpr u32 kFifthCoinToMeter2 = 0x8808f4d2;  // u8
inline constexpr u32 kSoundDisable = 0x8808f5e2;  // u8
inline constexpr u32 kPlayer1Control = 0x8808f5f0;  // byte +0 mode pair, byte +3 computer drive
inline constexpr u32 kPlayer1Drive = 0x8808f5f3;  // u8
inline constexpr u32 kPlayer2Control = 0x8808f5f4;  // u8[]
inline constexpr u32 kPlayer2Drive = 0x8808f5f7;  // u8
inline constexpr u32 kActiveColourTable = 0x88090000;  // u16[], u64[]
inline constexpr u32 kMainBanks = 0x880900fc;  // u32[]
inline constexpr u32 kColourBlocks = 0x88090100;
inline constexpr u32 kSecondaryBanks = 0x88090140;  // u32[]

}  // namespace vt::gen
