// Guest variables and tables of the game's kernel: frame loop, display pass, fight set-up,
// interrupt handler and sound interface.
#pragma once

#include "gen/vars/record.h"
#include "runtime/runtime.h"

namespace vt::gen {

// The display pass's and the projection's names of record fields.
inline constexpr u32 kRecScreenXWord = kRecAxisPosition;  // s32: screen x, 16 fractional bits
inline constexpr u32 kRecDrawScale = kRecDepth;  // u32: the draw scale (4.12), which the draw order compares

inline constexpr u32 kLevelRows = 0x8800055c;  // 5 rows of 16 bytes
inline constexpr u32 kOpponentLevelRows = kLevelRows;  // the same rows, as the opponent level names them
inline constexpr u32 kScrollLimits = 0x8800e450;  // u32[]
inline constexpr u32 kScrollLimitTable = kScrollLimits;  // the same table: per game mode the right limit of kScrollTargetX
inline constexpr u32 kFightModeTable = 0x8800e4a4;  // u8[]
inline constexpr u32 kModeChainTable = 0x8800e4c3;  // u8[]
inline constexpr u32 kFightSoundTable = 0x8800e4d4;  // u32[]
inline constexpr u32 kOpponentModePairs = 0x8800e528;
inline constexpr u32 kCharacterSoundLists = 0x88033d70;  // u32[]
inline constexpr u32 kProjectionSelect = 0x880341f0;  // u8[]
inline constexpr u32 kProjectionSelectTable = kProjectionSelect;  // the same table: non-zero projects a record of that state byte
inline constexpr u32 kShakeSteps = 0x88034660;  // u32[]
inline constexpr u32 kShakeStepTable = kShakeSteps;  // the same table: per list number the address of a signed byte list
inline constexpr u32 kMode5Scene = 0x88034f3a;  // u8
inline constexpr u32 kMode5Flag = kMode5Scene;  // the same byte, as the fight code names it
// Fields of a coin record (kCoinInputs), u32 each.
inline constexpr u32 kCoinArmed = 0;  // 1 once the input has just become active, until an event or four inactive samples
inline constexpr u32 kCoinHeld = 4;  // 0xfff after twelve active samples, until four inactive ones
inline constexpr u32 kCoinHistory = 8;  // one bit per tick, newest in bit 0, 1 = active
inline constexpr u32 kCoinInputAddress = 12;  // address of the input word to sample
inline constexpr u32 kCoinUnitsAddress = 16;  // address of the word with the units that one event is worth
inline constexpr u32 kCoinPulsesAddress = 20;  // address of the word with the meter pulses per event
inline constexpr u32 kCoinEventCounter = 24;  // address of the counter word incremented per event
inline constexpr u32 kCoinMask = 28;  // the input word's bits of this input (active low)
inline constexpr u32 kCoinRecordSize = 32;

// The exception vectors (kseg1, low_ram) that the installer copies the game's stubs to.
inline constexpr u32 kTlbRefillVector = 0xa0000000;
inline constexpr u32 kXtlbRefillVector = 0xa0000080;
inline constexpr u32 kCacheErrorVector = 0xa0000100;
inline constexpr u32 kGeneralVector = 0xa0000180;

// The interrupt handler's slot of the interrupted sp, guest virtual through the page-0 mapping.
inline constexpr u32 kSavedSpSlot = 0x000001f0;  // u64

inline constexpr u32 kMode5SceneList = 0x88034f48;  // u32[]
inline constexpr u32 kMode5SceneWord = 0x8803546c;  // u32: the first word of the chosen Mode5Background record
inline constexpr u32 kCoordinateScale = 0x880354f8;  // f32
inline constexpr u32 kLevelRow = 0x8803a168;  // settings byte +0x18
inline constexpr u32 kInstallFailText = 0x8803c493;  // char[]: the message of a failed vector install
inline constexpr u32 kCoinInputs = 0x8803c4c0;  // 5 coin records of 32 bytes
inline constexpr u32 kDrawPage = 0x88040dc8;  // u32
inline constexpr u32 kWorldPoints = 0x88084c00;
inline constexpr u32 kZeroedData = kWorldPoints;  // u64[]: the zero-initialised data from here, cleared at power-on
inline constexpr u32 kBssArea = kWorldPoints;  // bss_area, 0x88084c00..0x8808ffff: the same address, where the zeroed data starts
inline constexpr u32 kZeroedDataLast = 0x8808fff8;  // u64: its last doubleword
inline constexpr u32 kScreenPoints = 0x880856e0;
inline constexpr u32 kFrameScaleBlock = 0x880861c0;  // view record, 13 words
inline constexpr u32 kCameraX = kFrameScaleBlock;  // u32: the view record's first word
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
inline constexpr u32 kGameFlagBytes = kSceneFlag;  // u32: game_flag_bytes, bytes +0 to +3 cleared as one word
inline constexpr u32 kSceneFlagHold = 0x88086229;  // u8
inline constexpr u32 kSoundBlockTimer = 0x8808622b;  // u8
inline constexpr u32 kKnockedOutIndex = 0x8808622a;  // u8: game_flag_bytes +2, the fighter of a first knock-out
inline constexpr u32 kEffectHoldoff = 0x8808622d;  // u8: 255 from a screen effect, counted down each frame
inline constexpr u32 kScriptSoundHoldoff = 0x8808622e;  // u8: 20 from the held-off sound command, counted down each frame
inline constexpr u32 kScreenEffectStage = 0x88086230;  // u8: 1 from a screen-effect start, 3 from the special-mode step
inline constexpr u32 kScreenEffectExtra = 0x88086231;  // u8: 100 from a screen effect of kind 5
inline constexpr u32 kEndBonusFlag = 0x88086232;  // u8: game_flag_bytes +10, 100 from the match's end bonus
inline constexpr u32 kSceneFighterCalls = 0x88086236;  // u8: the 3-D entry's calls with a low clip; round event 0x568 at 48
inline constexpr u32 kDisplayFlag = 0x8808622c;  // u8
inline constexpr u32 kGameMode = 0x88086238;  // u8
inline constexpr u32 kGameModeDrawn = 0x8808623a;  // u8
inline constexpr u32 kArenaNumber = kGameModeDrawn;  // the same byte: the arena of game mode 6 (6 to 9)
inline constexpr u32 kFlashSuppress = 0x8808623d;  // u8
inline constexpr u32 kFlashSuppressFlag = kFlashSuppress;  // the same byte: non-zero stops the white fill and flashing sprites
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
inline constexpr u32 kDrawOrderList = kDrawOrderFront;  // u8[32]: record index per position, 1 (front) first
inline constexpr u32 kDrawOrderBack = 0x880872bf;  // position 32
inline constexpr u32 kHistoryRing1 = 0x880872e8;  // u32[]
inline constexpr u32 kHistoryRing2 = 0x880876e8;  // u32[]
inline constexpr u32 kHistoryIndex = 0x88087ae8;  // u32
inline constexpr u32 kInputHistoryIndex = kHistoryIndex;  // the same word: byte offset of the input_history entry written next
inline constexpr u32 kFreezeCounter = 0x88087aec;  // u16, u8
inline constexpr u32 kFighterHoldFlag = kFreezeCounter;  // the same byte, as the controlled-fighter handler names it: non-zero holds the fighter
inline constexpr u32 kFreezeRequest = 0x88087aed;  // u8
inline constexpr u32 kBottomClip = 0x88087b40;  // u32
inline constexpr u32 kDirectionX = 0x88087b4c;  // u32
inline constexpr u32 kFighterDirection = kDirectionX;  // fighter_direction: the pair kDirectionX, kDirectionY
inline constexpr u32 kDirectionY = 0x88087b50;  // u32
inline constexpr u32 kDistanceResult = 0x88087b54;  // u32
inline constexpr u32 kShakeList = 0x880884e8;  // u32, u8
inline constexpr u32 kShakeIndex = 0x880884e9;  // u8
inline constexpr u32 kShakeValue = 0x880884eb;  // u8
inline constexpr u32 kScrollTarget = 0x880884ec;  // u32
inline constexpr u32 kScrollTargetX = kScrollTarget;  // the same word: the 2-D camera's target x, which the screen-window clamp reads
inline constexpr u32 kViewCentreX = kScrollTarget;  // the same word, as the frame body names it: the midpoint of the fighters, 24.8
inline constexpr u32 kKnockOutWaitCounter = 0x88088501;  // u8: counts the knock-out's waits for the other fighter, up to 100
inline constexpr u32 kFightSoundWords = 0x88088508;  // u32[2]: the fight's sound entry, twice
inline constexpr u32 kQueuedSound = 0x88088509;  // u8: a sound command sent with the first low-energy warning of the second bar
inline constexpr u32 kRoundEndSound = 0x8808850b;  // u8: sound command of the round-end event
inline constexpr u32 kDrawSwapFlag = 0x8808851b;  // u8
inline constexpr u32 kMatchFlashFlag = 0x88088523;  // u8
inline constexpr u32 kRoundEndCountdown = kMatchFlashFlag;  // the same byte, as the round end names it
inline constexpr u32 kPulseCountdown = 0x88088524;  // u8
inline constexpr u32 kSpecialCountdownByte = kPulseCountdown;  // the same byte, as the fighter code names it
inline constexpr u32 kFadeWord = 0x88088528;  // u16
inline constexpr u32 kScreenFadeBytes = kFadeWord;  // the same two bytes: the current fade level, then the target level
inline constexpr u32 kFadeChannelMask = 0x8808852a;  // u16
inline constexpr u32 kFlashLevel = 0x88088554;  // u8
inline constexpr u32 kEffectCountdownByte = kFlashLevel;  // the same byte, as the timer step names it: counted down while non-zero
inline constexpr u32 kCameraXOffset = 0x88088568;  // u32
inline constexpr u32 kFightMarkByte = 0x88088574;  // u8: set to 1 by one script command
inline constexpr u32 kFocusFighterAddress = 0x88088578;  // u32: a fighter record's address, or 0
inline constexpr u32 kDisplayPassTable = 0x88088d84;  // u32[]
inline constexpr u32 kFrameStartCount = 0x88089f08;  // u32
inline constexpr u32 kFightTableFlag = 0x88089f0c;  // u8
inline constexpr u32 kFightHaltWord = 0x88089f12;  // u16: non-zero holds the round timer
inline constexpr u32 kFightFocusRecord = 0x88089f18;  // u8: a record index plus 16
inline constexpr u32 kFightCountdown = 0x88089f1a;  // u16: counted down each frame while the fight flag 0x88089f10 is set
inline constexpr u32 kWinBonusTimer = kFightCountdown;  // the same halfword: frames until the winner's bonus
inline constexpr u32 kEffectPointsStart = 0x8808a608;  // u32
inline constexpr u32 kEffectDrawWords = kEffectPointsStart;  // effect_draw_words (to 0x8808a61b) start here: the output position, then the pass, return and depth words
inline constexpr u32 kDipFlags = 0x8808dc20;  // u8[]
inline constexpr u32 kOpponentLevel = 0x8808dc2c;  // u8: the computer opponent's level, 1 to 50
inline constexpr u32 kOpponentStrength = 0x8808dc2e;  // s8 of dip_flags: the computer opponent's strength, kept across matches
inline constexpr u32 kSecondsCounter = 0x8808f3d8;  // u32
inline constexpr u32 kSessionTimeCounter = kSecondsCounter;  // the same word: +1 every 60 timer interrupts
inline constexpr u32 kLadderPosition = 0x8808f3e4;  // u8
inline constexpr u32 kCreditCount = 0x8808f3e8;  // u32
inline constexpr u32 kServiceWords = kCreditCount;  // service_words: this word, kUnitsLeft, kBonusUnits and kCreditUnits
inline constexpr u32 kUnitsLeft = 0x8808f3ec;  // u32
inline constexpr u32 kCoinEventByte = 0x8808f3f0;  // u8
inline constexpr u32 kScreenBreakFlag = kCoinEventByte;  // the same byte, as the shell's screens name it: cleared at every entry
inline constexpr u32 kRandomModeOnly = 0x8808f3f1;  // shell: draw the mode at random, no other rule
inline constexpr u32 kDemoFightFlag = kRandomModeOnly;  // the same byte, as the shell names it: a demonstration fight ran
inline constexpr u32 kSoundStatusFlag = 0x8808f3f4;  // u32
inline constexpr u32 kShellRestartRequest = kSoundStatusFlag;  // the same word: the interrupt handler sets it to 1 when it sees the restart input
inline constexpr u32 kIsrStack = 0x8808f4b0;  // u64, u64[]
inline constexpr u32 kCoinSoundRequest = 0x8808f4b8;  // u32
inline constexpr u32 kServiceCreditSample = 0x8808f4bc;  // u32
inline constexpr u32 kMeterCounts = 0x8808f4c0;  // u16, u16[]
inline constexpr u32 kMeterTimers = 0x8808f4c4;  // u8, u8[]
inline constexpr u32 kBonusUnits = 0x8808f4c8;  // u32
inline constexpr u32 kCreditUnits = 0x8808f4cc;  // u32
inline constexpr u32 kCoinInputsOff = 0x8808f4d0;  // test_mode_flags: coin inputs not read
inline constexpr u32 kTestModeFlags = kCoinInputsOff;  // the same byte: test_mode_flags, whose use here turns the coin inputs off
inline constexpr u32 kIsrTick = 0x8808f4d1;  // u8
inline constexpr u32 kFifthCoinToMeter2 = 0x8808f4d2;  // u8
inline constexpr u32 kSoundDisable = 0x8808f5e2;  // u8
inline constexpr u32 kPlayer1Control = 0x8808f5f0;  // byte +0 mode pair, byte +3 computer drive
inline constexpr u32 kPlayerControlWords = kPlayer1Control;  // player_control_words: this word, then player 2's at +4
inline constexpr u32 kPlayer1Drive = 0x8808f5f3;  // u8
inline constexpr u32 kPlayer2Control = 0x8808f5f4;  // u8[]
inline constexpr u32 kPlayer2Drive = 0x8808f5f7;  // u8
inline constexpr u32 kActiveColourTable = 0x88090000;  // u16[], u64[]
inline constexpr u32 kZeroPage = kActiveColourTable;  // the page at guest virtual address 0
inline constexpr u32 kMainBanks = 0x880900fc;  // u32[]
inline constexpr u32 kColourBlocks = 0x88090100;
// The colour blocks on the disk: start-up reads them to kColourBlocks.
inline constexpr u32 kColourBlocksLba = 2730;
inline constexpr u32 kColourBlocksSectors = 266;
inline constexpr u32 kSecondaryBanks = 0x88090140;  // u32[]
inline constexpr u32 kEffectImageBase = kSecondaryBanks;  // u32: the effect drawing's image directory
inline constexpr u32 kEffectImageChain = 0x88090108;  // u32: first node of the image chain of effect kinds 3 and 4

}  // namespace vt::gen
