// Shared by the test mode's tests: the record store's fixture with a disk on the real board that
// holds two store copies (settings in block 1 of each) and the audit sectors 2 to 4, a board
// that counts the reads of the switch word, and the settings and preset tables in guest RAM.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "tests/gen/store/fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace vt::testmode_test {

using namespace vt::harness;
using namespace vt::gen;
using namespace vt::store_test;

using Settings = std::array<s32, 22>;

// The real board, counting the reads of the switch word.
class CountingBoard : public VorthBoard {
 public:
  using VorthBoard::VorthBoard;
  u64 switch_reads = 0;
  u64 read(Context& ctx, u32 address, int size) override {
    if (address == board_map::kRegDipSwitches) switch_reads += 1;
    return VorthBoard::read(ctx, address, size);
  }
};

// A board for the long waits: every read answers `value` (all ones: no input, every switch open)
// and only the reads of the switch word are counted; writes are kept with the count of switch
// reads made before them.
class QuietBoard : public IoHandler {
 public:
  struct Write {
    u32 address;
    int size;
    u64 value;
    u64 switch_reads;
    bool operator==(const Write&) const = default;
  };
  u64 value = ~u64{0};
  u64 next = ~u64{0};  // 0: every service check fires
  u64 switch_reads = 0;
  std::vector<Write> writes;
  std::map<u32, std::deque<u64>> replies;  // answered first, by physical address
  void reply(u32 address, u64 v) { replies[kseg_physical(address)].push_back(v); }
  u64 read(Context&, u32 address, int size) override {
    if (address == board_map::kRegDipSwitches) switch_reads += 1;
    u64 answer = value;
    if (auto found = replies.find(address); found != replies.end() && !found->second.empty()) {
      answer = found->second.front();
      found->second.pop_front();
    }
    return size == 8 ? answer : answer & ((u64{1} << (8 * size)) - 1);
  }
  void write(Context&, u32 address, int size, u64 v) override { writes.push_back({address, size, v, switch_reads}); }
  u32 interrupt_lines(Context&) override { return 0; }
  u64 next_event(Context&) override { return next; }
  void update(Context&) override {}
};

// A block that passes every range check.
inline Settings valid_settings() {
  return {1, 3, 5, 50, 200, 2, 4, 12, 20, 1, 2, 3, 4, 300, 5, 6, 7, 8, 9, 10, 15, 12345};
}

// Preset row 1 of the fixture (bytes 11 and 15 negative, to show the sign extension) and the
// factory block that it gives, word by word.
inline constexpr std::array<s8, 16> kRow1 = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, -3, 7, 3, 4, -5};
inline constexpr Settings kFactoryBlock = {0, 3, 4, 30, 170, 0, 2, 1, 25, 11, 13, 12, 14, -3, 15, 16, 18, 17, 19, 20, 7, -5};

class TestModeTest : public StoreTest {
 protected:
  std::unique_ptr<CountingBoard> disk;

  void poke_settings(const Settings& words) {
    for (u32 n = 0; n < 22; ++n) poke32(kSettings + 4 * n, static_cast<u32>(words[n]));
  }
  Settings settings() {
    Settings out{};
    for (u32 n = 0; n < 22; ++n) out[n] = static_cast<s32>(peek32(kSettings + 4 * n));
    return out;
  }
  void poke_row(u32 k, const std::array<s8, 16>& row) {
    for (u32 i = 0; i < 16; ++i) poke8(kSettingsPresetTable + 16 * k + i, static_cast<u8>(row[i]));
  }

  // A copy image whose block 1 starts with `words`.
  static CopyImage copy_with(const Settings& words, u8 tag, u32 generation) {
    CopyImage copy;
    copy.pattern(tag);
    for (u32 n = 0; n < 22; ++n) copy.set32(512 + 4 * n, static_cast<u32>(words[n]));
    copy.stamps(generation, generation, generation, generation);
    copy.seal();
    return copy;
  }

  // A disk of kDiskSectors sectors: a pattern of its own, the two copies at blocks 5 and 12 and
  // `audits` (1,536 bytes, or the pattern when empty) at blocks 2 to 4; copy 1 current.
  void insert_disk(const CopyImage& copy1, const CopyImage& copy2, const std::vector<u8>& audits = {}) {
    std::vector<u8> image(std::size_t{kDiskSectors} * 512);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 13 + (i >> 9));
    std::copy(copy1.bytes.begin(), copy1.bytes.end(), image.begin() + kCopy1Block * 512);
    std::copy(copy2.bytes.begin(), copy2.bytes.end(), image.begin() + kCopy2Block * 512);
    std::copy(audits.begin(), audits.end(), image.begin() + 2 * 512);
    disk = std::make_unique<CountingBoard>(std::move(image), std::vector<u8>{});
    ctx.io = disk.get();
    schedule(ctx);
    poke8(kStoreCopy, 1);
    for (u32 i = 0; i < 7; ++i) poke8(kStoreBlockState + i, 0);
    set32(R::ra, kCaller);
    const Result r = run(func_8802d8d0);  // the driver's initialisation: the drive's geometry
    ASSERT_FALSE(r.fault);
  }
  CopyImage copy_on_disk(u32 copy) {
    CopyImage out;
    const u32 block = copy == 1 ? kCopy1Block : kCopy2Block;
    std::copy_n(disk->ide.image.begin() + block * 512, kCopyBytes, out.bytes.begin());
    return out;
  }
  static Settings settings_of(const CopyImage& copy) {
    Settings out{};
    for (u32 n = 0; n < 22; ++n) out[n] = static_cast<s32>(copy.get32(512 + 4 * n));
    return out;
  }
  std::vector<u8> audit_sectors() {
    return {disk->ide.image.begin() + 2 * 512, disk->ide.image.begin() + 5 * 512};
  }
  std::vector<u32> written() {
    std::vector<u32> out = disk->ide.written_lbas;
    disk->ide.written_lbas.clear();
    return out;
  }
};

}  // namespace vt::testmode_test
