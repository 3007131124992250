#include "tests/synthetic/game_set.h"

#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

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

}  // namespace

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
  a[17] = a[3] + a[4];  // no record-store reset due
  return a;
}

ProgramImage program_image() {
  ProgramImage image;
  write_settings_tables(image);
  write_store_tables(image);
  write_coin_inputs(image);
  return image;
}

std::vector<u8> disk_image() {
  std::vector<u8> disk(std::size_t{kDiskSectors} * kStoreBlockBytes, 0);
  const StoreCopyImage copy = store_copy_with(synthetic_settings(), 3);
  put_sectors(disk, kStoreCopy1Block, copy.bytes);
  put_sectors(disk, kStoreCopy2Block, copy.bytes);
  put_sectors(disk, kAuditFirstBlock, audits_sectors(synthetic_audits(), {}));
  return disk;
}

GameFiles game_files() {
  GameFiles files;
  files.boot_rom = boot_rom(program_image());
  files.disk_image = disk_image();
  return files;
}

}  // namespace vt::synthetic
