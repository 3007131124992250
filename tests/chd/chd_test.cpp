// The CHD reader against the sample images and against images made by the test writer,
// well-formed and damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chd/chd.h"
#include "chd/chd_bits.h"
#include "chd/chd_codecs.h"
#include "chd/chd_huffman.h"
#include "frontend/sha1.h"
#include "tests/chd/support/chd_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::ChdPlan;
using test::HunkPlan;
using test::HunkType;

// A file that can't be opened gives an empty vector, not an error, so callers that need the data
// must check for emptiness.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Owns one directory for the life of a test and deletes it with everything in it at the end. The
// process id keeps test programs running side by side apart, and the counter does the same for
// several objects in one process.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("vt_chd_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    // The overload with an error code reports failure through `ec` instead of throwing, and an
    // exception leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path write(const std::string& name, const Bytes& bytes) const {
    const fs::path p = path_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // file is complete before its path goes to chd_open. Writing the same name again replaces the
    // earlier content, which the loops over damaged images rely on.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads every hunk in order as the game-file loader does; returns the first failure.
struct SequentialResult {
  ChdError error = ChdError::None;
  // Stays kChdNoHunk on success, the same value chd_read_image must report, so the two results can
  // be compared directly.
  std::uint32_t hunk = kChdNoHunk;
  Bytes image;
};

// Decodes into a buffer of whole hunks and cuts it to the logical size only when every hunk was
// read. With 5 hunks of 4096 and 17384 logical bytes, the buffer starts at 20480 bytes and loses
// the last 3096. After a failure it keeps its full size, and the hunks behind the failing one are
// still zero.
SequentialResult read_sequentially(ChdFile* chd) {
  const ChdHeader* h = chd_get_header(chd);
  SequentialResult r;
  // Widening before the multiplication keeps the product from wrapping at 32 bits; the offset in
  // the loop needs the same.
  r.image.assign(std::size_t{h->hunk_bytes} * h->total_hunks, 0);
  for (std::uint32_t j = 0; j < h->total_hunks; ++j) {
    const ChdError e = chd_read(chd, j, r.image.data() + std::size_t{j} * h->hunk_bytes);
    if (e != ChdError::None) {
      r.error = e;
      r.hunk = j;
      return r;
    }
  }
  r.image.resize(h->logical_bytes);
  return r;
}

// Makes repeatable data that compresses, though not to nothing: every seventh byte is noise, and
// the rest hold a value that rises by one every 64 bytes. With seed 3, bytes 1 to 6 are 3, byte 7
// is noise and byte 64 is 4. Different seeds give different hunks, so a hunk decoded into the
// wrong place shows up.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  // Unsigned arithmetic wraps modulo 2^32, here and in the step below, so the sequence is the same
  // on every run.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<std::uint8_t>(i % 7 == 0 ? x >> 24 : (i / 64 + seed) & 0xff);
  }
  return b;
}

// The default size is that of a hunk in small_plan's images. Tests that want a block holding too
// little or too much change `data` afterwards.
HunkPlan data_hunk(HunkType type, unsigned seed, std::uint32_t hunk_bytes = 4096) {
  HunkPlan h;
  h.type = type;
  h.data = pattern(hunk_bytes, seed);
  return h;
}

// `ref` is the index of the hunk to repeat. It isn't checked here, which lets the failure tests
// build copies of themselves, of later hunks and of hunks that don't exist.
HunkPlan copy_hunk(std::uint64_t ref) {
  HunkPlan h;
  h.type = HunkType::Copy;
  h.ref = ref;
  return h;
}

// A well-formed image of 8 hunks: Zstandard, Deflate, stored and copies.
ChdPlan small_plan() {
  ChdPlan plan;
  // The damage tests address these hunks by index, so their order matters: 0, 4 and 6 use the
  // first codec, 1 the second, 2 is stored, 3 copies 0, 5 copies 3 and thereby 0, and 7 copies 1.
  plan.hunks = {data_hunk(HunkType::Codec0, 1), data_hunk(HunkType::Codec1, 2), data_hunk(HunkType::Stored, 3),
                copy_hunk(0),                   data_hunk(HunkType::Codec0, 4), copy_hunk(3),
                data_hunk(HunkType::Codec0, 5), copy_hunk(1)};
  return plan;
}

// Builds the expected data from the plan alone, without the reader. It follows a copy to the hunk
// that holds data: in small_plan, 5 leads to 3 and then to 0. Use it only on plans whose copies
// lead to such a hunk, since a copy of itself would loop forever.
Bytes expected_image(const ChdPlan& plan) {
  Bytes out;
  for (const HunkPlan& h : plan.hunks) {
    const HunkPlan* src = &h;
    while (src->type == HunkType::Copy) src = &plan.hunks[src->ref];
    out.insert(out.end(), src->data.begin(), src->data.end());
  }
  // A logical size of 0 in the plan means that the image ends with its last whole hunk.
  if (plan.logical_bytes != 0) out.resize(plan.logical_bytes);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Samples made by an independent writer.

struct Sample {
  const char* chd;
  const char* raw;
  std::uint32_t hunks;
};

// Runs once for each Sample listed below, comparing the decoded image with a raw file stored
// beside it.
class ChdSampleTest : public ::testing::TestWithParam<Sample> {};

TEST_P(ChdSampleTest, DecodesToTheRawFile) {
  const fs::path dir = fs::path(VT_TEST_DATA_DIR) / "chd";
  const Bytes raw = read_file(dir / GetParam().raw);
  // read_file returns nothing for a missing file, so this separates absent test data from a
  // decoding fault.
  ASSERT_FALSE(raw.empty());
  ChdFile* opened = nullptr;
  ASSERT_EQ(chd_open(dir / GetParam().chd, &opened), ChdError::None);
  ChdHandle chd(opened);
  const ChdHeader* h = chd_get_header(chd.get());
  EXPECT_EQ(h->version, 5u);
  EXPECT_EQ(h->hunk_bytes, 4096u);
  EXPECT_EQ(h->unit_bytes, 512u);
  EXPECT_EQ(h->logical_bytes, raw.size());
  EXPECT_EQ(h->total_hunks, GetParam().hunks);

  const SequentialResult seq = read_sequentially(chd.get());
  ASSERT_EQ(seq.error, ChdError::None) << "hunk " << seq.hunk;
  EXPECT_TRUE(seq.image == raw);
  // The result must not depend on the number of threads, and a request for 0 threads has to work
  // too.
  for (unsigned threads : {1u, 3u, 0u}) {
    Bytes image;
    // Starts as a valid hunk number, so the check below proves that success really writes
    // kChdNoHunk.
    std::uint32_t failed = 0;
    ASSERT_EQ(chd_read_image(chd.get(), image, threads, &failed), ChdError::None) << threads;
    EXPECT_EQ(failed, kChdNoHunk);
    EXPECT_TRUE(image == raw) << threads << " threads";
  }
  // The header's own digest of the data, where the writer filled it in.
  const std::uint8_t zero[20] = {};
  if (std::memcmp(h->raw_sha1, zero, 20) != 0) {
    std::string stated;
    // Writes each byte as two lowercase hex digits, high half first: 0xa3 becomes "a3". The comma
    // joins both appends into the single statement that the loop repeats.
    for (std::uint8_t b : h->raw_sha1) stated += "0123456789abcdef"[b >> 4], stated += "0123456789abcdef"[b & 15];
    EXPECT_EQ(stated, sha1_hex(raw));
  }
}

// Six of the images must decode to one and the same raw file.
INSTANTIATE_TEST_SUITE_P(Samples, ChdSampleTest,
                         ::testing::Values(Sample{"hd_default.chd", "hd_data.raw", 64},
                                           Sample{"hd_flac.chd", "hd_data.raw", 64},
                                           Sample{"hd_huff.chd", "hd_data.raw", 64},
                                           Sample{"hd_lzma.chd", "hd_data.raw", 64},
                                           Sample{"hd_none.chd", "hd_data.raw", 64},
                                           Sample{"hd_zlib.chd", "hd_data.raw", 64},
                                           Sample{"raw_odd_logical.chd", "raw_odd_data.raw", 38}),
                         [](const auto& info) {
                           // googletest allows only letters, digits and underscores in a test
                           // name, so the name is cut at the dot: "hd_flac.chd" becomes "hd_flac".
                           std::string name = info.param.chd;
                           return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------------------------
// Images from the test writer.

TEST(ChdReader, DecodesWriterImagesWithEveryHunkKind) {
  ScratchDir dir;
  ChdPlan plan = small_plan();
  // Audio-like data for the FLAC slot, in both byte orders through the writer's choice.
  HunkPlan audio;
  audio.type = HunkType::Codec2;
  Bytes tone(4096);
  // `k` counts bytes and each sample takes two, stored low byte first. The amplitude of 8000 fits
  // a signed 16-bit sample. A negative value keeps its two's complement bytes: -300 is 0xfed4 and
  // is stored as d4 fe.
  for (std::size_t k = 0; k < tone.size(); k += 2) {
    const int v = static_cast<int>(8000.0 * std::sin(static_cast<double>(k) * 0.01));
    tone[k] = static_cast<std::uint8_t>(v);
    tone[k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  audio.data = tone;
  // small_plan fills indices 0 to 7, so the audio hunk is 8 and the LZMA hunk 9; the two copies
  // below refer to them by those numbers.
  plan.hunks.push_back(audio);
  plan.hunks.push_back(data_hunk(HunkType::Codec3, 6));  // LZMA
  plan.hunks.push_back(copy_hunk(8));
  plan.hunks.push_back(copy_hunk(9));
  const test::ChdLayout layout = test::write_chd(plan);
  ASSERT_LT(layout.block_length[8], 4096u);  // FLAC really compressed it

  ChdFile* opened = nullptr;
  ASSERT_EQ(chd_open(dir.write("w.chd", layout.bytes), &opened), ChdError::None);
  ChdHandle chd(opened);
  EXPECT_EQ(chd_get_header(chd.get())->total_hunks, plan.hunks.size());
  const SequentialResult seq = read_sequentially(chd.get());
  ASSERT_EQ(seq.error, ChdError::None) << seq.hunk;
  EXPECT_TRUE(seq.image == expected_image(plan));
  Bytes image;
  ASSERT_EQ(chd_read_image(chd.get(), image, 4, nullptr), ChdError::None);
  EXPECT_TRUE(image == expected_image(plan));
}

TEST(ChdReader, LogicalSizeBelowTheHunksCutsTheLastHunk) {
  ScratchDir dir;
  ChdPlan plan = small_plan();
  // Keeps hunks 0 to 4. The only copy left is 3, which refers to hunk 0, so no reference points
  // past the new end.
  plan.hunks.resize(5);
  // 16384 + 1000 = 17384 bytes: four full hunks and 1000 bytes of the fifth.
  plan.logical_bytes = 4 * 4096 + 1000;
  ChdFile* opened = nullptr;
  ASSERT_EQ(chd_open(dir.write("w.chd", test::write_chd(plan).bytes), &opened), ChdError::None);
  ChdHandle chd(opened);
  EXPECT_EQ(chd_get_header(chd.get())->total_hunks, 5u);
  const Bytes expected = expected_image(plan);
  ASSERT_EQ(expected.size(), 4 * 4096u + 1000);
  EXPECT_TRUE(read_sequentially(chd.get()).image == expected);
  for (unsigned threads : {1u, 2u}) {
    // Filled beforehand to show that chd_read_image replaces both the size and the content of the
    // vector it is given.
    Bytes image(10, 0xee);
    ASSERT_EQ(chd_read_image(chd.get(), image, threads, nullptr), ChdError::None);
    EXPECT_TRUE(image == expected);
  }
}

TEST(ChdReader, ZstandardHunksOfALargerImage) {
  ScratchDir dir;
  // 600 full hunks and 300 bytes, so the image has 601 hunks and the last is mostly padding.
  const Bytes disk = test::mixed_disk(600 * 2048 + 300, 2048, 3);
  const ChdPlan plan = test::plan_image(disk, 2048, {test::kTagZstd, 0, 0, 0});
  std::set<HunkType> kinds;
  for (const HunkPlan& h : plan.hunks) kinds.insert(h.type);
  // Guards the test itself: if the generated disk stopped producing one of these kinds, the decode
  // below would still pass while covering less.
  EXPECT_EQ(kinds, (std::set<HunkType>{HunkType::Codec0, HunkType::Stored, HunkType::Copy}));
  ChdFile* opened = nullptr;
  ASSERT_EQ(chd_open(dir.write("z.chd", test::write_chd(plan).bytes), &opened), ChdError::None);
  ChdHandle chd(opened);
  Bytes image;
  ASSERT_EQ(chd_read_image(chd.get(), image, 0, nullptr), ChdError::None);
  // A mismatch prints two short digests instead of more than a megabyte of bytes.
  EXPECT_EQ(sha1_hex(image), sha1_hex(disk));
}

// Damage that chd_open must refuse.
struct OpenCase {
  const char* name;
  // Changes a copy of a good image in place; the layout tells it where the map begins.
  std::function<void(Bytes&, const test::ChdLayout&)> damage;
  ChdError expected;
};

// Overwrites `n` bytes at `at`, most significant first: put_be(b, 8, 100, 4) stores 00 00 00 64.
// It doesn't grow the vector, so the field must already lie inside it.
void put_be(Bytes& b, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
}

TEST(ChdReader, RefusesDamagedHeadersAndMaps) {
  // Each case also fixes which check wins. An image with both an excessive logical size and
  // excessive hunks must report TooLarge. 1 GiB in hunks of 16 bytes is 67108864 hunks and exceeds
  // the cap, while in hunks of 4096 it is 262144, which passes the cap but is more than the small
  // map could describe. Map offsets count from `l.map_offset`: the length is in the first 4 bytes,
  // the CRC ends at byte 11, and the bit stream starts at byte 16.
  const std::vector<OpenCase> cases = {
      {"empty file", [](Bytes& b, auto&) { b.clear(); }, ChdError::NotChd},
      {"wrong tag", [](Bytes& b, auto&) { b[0] = 'X'; }, ChdError::NotChd},
      {"cut inside the tag", [](Bytes& b, auto&) { b.resize(5); }, ChdError::NotChd},
      {"cut inside the header", [](Bytes& b, auto&) { b.resize(60); }, ChdError::Truncated},
      {"version 4", [](Bytes& b, auto&) { put_be(b, 12, 4, 4); }, ChdError::UnsupportedVersion},
      {"header length 100", [](Bytes& b, auto&) { put_be(b, 8, 100, 4); }, ChdError::InvalidHeader},
      {"hunk bytes 0", [](Bytes& b, auto&) { put_be(b, 56, 0, 4); }, ChdError::InvalidHeader},
      {"unit bytes 0", [](Bytes& b, auto&) { put_be(b, 60, 0, 4); }, ChdError::InvalidHeader},
      {"hunk bytes 4097, no whole number of units", [](Bytes& b, auto&) { put_be(b, 56, 4097, 4); },
       ChdError::InvalidHeader},
      {"unit bytes 3 in hunks of 4096", [](Bytes& b, auto&) { put_be(b, 60, 3, 4); }, ChdError::InvalidHeader},
      {"hunk bytes 32 MiB", [](Bytes& b, auto&) { put_be(b, 56, 32u << 20, 4); }, ChdError::HunkTooLarge},
      {"logical bytes 1 GiB + 1", [](Bytes& b, auto&) { put_be(b, 32, (1ull << 30) + 1, 8); }, ChdError::TooLarge},
      {"logical bytes 2^64 - 1", [](Bytes& b, auto&) { put_be(b, 32, ~0ull, 8); }, ChdError::TooLarge},
      {"logical bytes 1 GiB + 1 in hunks of 32 MiB",
       [](Bytes& b, auto&) { put_be(b, 32, (1ull << 30) + 1, 8); put_be(b, 56, 32u << 20, 4); }, ChdError::TooLarge},
      {"more hunks than the cap", [](Bytes& b, auto&) { put_be(b, 56, 16, 4); put_be(b, 32, 1ull << 30, 8); },
       ChdError::TooManyHunks},
      {"more hunks than the map could hold", [](Bytes& b, auto&) { put_be(b, 32, 1ull << 30, 8); },
       ChdError::InvalidMap},
      {"parent digest set", [](Bytes& b, auto&) { b[110] = 1; }, ChdError::RequiresParent},
      {"CD codec", [](Bytes& b, auto&) { put_be(b, 20, test::chd_tag("cdzl"), 4); }, ChdError::UnsupportedCodec},
      {"unknown codec", [](Bytes& b, auto&) { put_be(b, 16, test::chd_tag("abcd"), 4); }, ChdError::UnsupportedCodec},
      {"map offset past the end", [](Bytes& b, auto&) { put_be(b, 40, b.size() - 8, 8); }, ChdError::Truncated},
      {"map offset 2^64 - 1", [](Bytes& b, auto&) { put_be(b, 40, ~0ull, 8); }, ChdError::Truncated},
      {"map length past the end", [](Bytes& b, const auto& l) { put_be(b, l.map_offset, b.size(), 4); },
       ChdError::Truncated},
      {"map CRC", [](Bytes& b, const auto& l) { b[l.map_offset + 11] ^= 1; }, ChdError::MapCrcMismatch},
      {"map length field changed", [](Bytes& b, const auto& l) { b[l.map_offset + 16 + 12] ^= 0x01; },
       ChdError::MapCrcMismatch},
      {"map stream cut short", [](Bytes& b, const auto& l) { put_be(b, l.map_offset, 10, 4); },
       ChdError::InvalidMap},
      {"length field wider than 32 bits", [](Bytes& b, const auto& l) { b[l.map_offset + 12] = 33; },
       ChdError::InvalidMap},
      {"hunk type 14", [](Bytes& b, const auto& l) { b[l.map_offset + 16 + 8] = 0xe0; }, ChdError::InvalidMap},
      {"hunk of an unused codec slot", [](Bytes& b, auto&) { put_be(b, 20, 0, 4); }, ChdError::InvalidMap},
  };
  ScratchDir dir;
  const test::ChdLayout layout = test::write_chd(small_plan());
  for (const OpenCase& c : cases) {
    // Every case starts from the undamaged bytes, so damage doesn't add up.
    Bytes bytes = layout.bytes;
    c.damage(bytes, layout);
    ChdFile* chd = reinterpret_cast<ChdFile*>(&dir);  // must be reset to null on failure
    EXPECT_EQ(chd_open(dir.write("bad.chd", bytes), &chd), c.expected) << c.name;
    EXPECT_EQ(chd, nullptr) << c.name;
    // EXPECT doesn't stop the test, so an image that opens against expectation is closed here. In
    // the expected case this passes null.
    chd_close(chd);
  }
}

TEST(ChdReader, RefusesMapEntriesItCannotUse) {
  ScratchDir dir;
  ChdPlan parent = small_plan();
  parent.hunks[6].type = HunkType::Parent;
  // The type alone makes the entry unusable; the header still names no parent.
  parent.hunks[6].ref = 12;
  // A block far longer than its hunk: no writer makes one, and reading it would waste memory.
  ChdPlan long_block = small_plan();
  std::mt19937 noise(5);
  // Noise hardly compresses, so the block stays near 12288 bytes for a hunk of 4096. The
  // generator's fixed seed gives the same bytes on every run.
  long_block.hunks[4].data.resize(3 * 4096);
  for (std::uint8_t& b : long_block.hunks[4].data) b = static_cast<std::uint8_t>(noise());
  // A header without a parent makes a map entry that refers to one damage, even where the map's
  // CRC holds.
  const std::pair<ChdPlan, ChdError> cases[] = {{parent, ChdError::InvalidMap},
                                                {long_block, ChdError::InvalidMap}};
  for (const auto& [plan, expected] : cases) {
    const test::ChdLayout layout = test::write_chd(plan);
    ChdFile* chd = nullptr;
    EXPECT_EQ(chd_open(dir.write("p.chd", layout.bytes), &chd), expected);
    EXPECT_EQ(chd, nullptr);
  }
}

// One damaged byte in the map of a file without a parent that turns a hunk into a reference to a
// parent is reported as damage, never as a parent that would be needed.
TEST(ChdReader, AMapDamagedIntoParentEntriesIsDamage) {
  ScratchDir dir;
  const test::ChdLayout layout = test::write_chd(small_plan());
  // The type stream follows the 64 bits of the writer's code lengths: hunk 0's type is the high
  // half of its ninth byte, hunk 1's the low half.
  // {bits kept, parent type set}: types 6 (parent), 11 (parent self), 12 and 13 (last parent).
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x0f, 0x60}, {0x0f, 0xb0}, {0x0f, 0xc0}, {0x0f, 0xd0},
                                                         {0xf0, 0x06}};
  for (const auto& [kept, types] : cases) {
    Bytes bytes = layout.bytes;
    // 16 bytes of map header, then 8 bytes of code lengths, lead to the ninth byte of the stream.
    std::uint8_t& byte = bytes[layout.map_offset + 16 + 8];
    // Replaces one half and keeps the other: a byte of 0x01 with {0x0f, 0x60} becomes 0x61, so
    // only hunk 0 changes its type.
    byte = static_cast<std::uint8_t>((byte & kept) | types);
    ChdFile* chd = nullptr;
    const ChdError err = chd_open(dir.write("d.chd", bytes), &chd);
    // Either error will do, because the damage may be noticed at the entry or at the CRC. What
    // must not come back is RequiresParent. The braces around `types` make it print as a number,
    // not as a character.
    EXPECT_TRUE(err == ChdError::MapCrcMismatch || err == ChdError::InvalidMap) << int{types} << ": " << chd_error_string(err);
    EXPECT_EQ(chd, nullptr);
  }
  EXPECT_STREQ(chd_error_string(ChdError::InvalidMap), "hunk map damaged");
}

// Damage found when a hunk is read: every reader reports the lowest failing hunk, with its error.
struct ReadCase {
  const char* name;
  // Runs before the image is written, so the writer's map and its CRC agree with the change.
  std::function<void(ChdPlan&)> plan_change;
  // Runs on the finished bytes, for damage the writer wouldn't produce.
  std::function<void(Bytes&, const test::ChdLayout&)> damage;
  std::uint32_t hunk;
  ChdError expected;
};

TEST(ChdReader, FirstFailingHunkIsTheSameForEveryReader) {
  // Takes any number of arguments of any type, so it fits both function members of ReadCase.
  auto none = [](auto&...) {};
  // Several cases break more than one hunk on purpose. With bad CRCs in 4 and 6 the answer is 4.
  // With a bad CRC in 1, its copy 7 fails as well, but 1 is reported. In "copy of a bad copy", 3
  // refers forward to 7 and 5 refers to 3, so 3 decides.
  const std::vector<ReadCase> cases = {
      {"copy of itself", [](ChdPlan& s) { s.hunks[5] = copy_hunk(5); }, none, 5, ChdError::BadSelfReference},
      {"copy of a later hunk", [](ChdPlan& s) { s.hunks[3] = copy_hunk(6); }, none, 3, ChdError::BadSelfReference},
      {"copy of a bad copy", [](ChdPlan& s) { s.hunks[3] = copy_hunk(7); s.hunks[5] = copy_hunk(3); }, none, 3,
       ChdError::BadSelfReference},
      {"copy past the hunk count", [](ChdPlan& s) { s.hunks[7] = copy_hunk(1000); }, none, 7,
       ChdError::BadSelfReference},
      {"hunk CRC", [](ChdPlan& s) { s.hunks[4].bad_crc = true; s.hunks[6].bad_crc = true; }, none, 4,
       ChdError::HunkCrcMismatch},
      {"stored hunk CRC", [](ChdPlan& s) { s.hunks[2].bad_crc = true; }, none, 2, ChdError::HunkCrcMismatch},
      {"copy of a hunk with a bad CRC", [](ChdPlan& s) { s.hunks[1].bad_crc = true; }, none, 1,
       ChdError::HunkCrcMismatch},
      {"Zstandard block damaged", none, [](Bytes& b, const auto& l) { b[l.block_offset[4]] ^= 0xff; }, 4,
       ChdError::DecompressionError},
      {"Deflate block damaged", none, [](Bytes& b, const auto& l) { b[l.block_offset[1]] = 0xff; }, 1,
       ChdError::DecompressionError},
      {"Zstandard frame short of the hunk", [](ChdPlan& s) { s.hunks[4].data.resize(4000); }, none, 4,
       ChdError::DecompressionError},
      {"Deflate stream short of the hunk", [](ChdPlan& s) { s.hunks[1].data.resize(100); }, none, 1,
       ChdError::DecompressionError},
      {"last block cut off", none, [](Bytes& b, const auto& l) { b.resize(l.block_offset[6] + 3); }, 6,
       ChdError::BlockOutsideFile},
      {"file cut inside the stored block", none, [](Bytes& b, const auto& l) { b.resize(l.block_offset[2] + 100); },
       2, ChdError::BlockOutsideFile},
  };
  ScratchDir dir;
  for (const ReadCase& c : cases) {
    ChdPlan plan = small_plan();
    c.plan_change(plan);
    const test::ChdLayout layout = test::write_chd(plan);
    Bytes bytes = layout.bytes;
    c.damage(bytes, layout);
    ChdFile* opened = nullptr;
    // Opening must succeed for all of these: such damage is reported only when the hunk is read,
    // even for a copy of hunk 1000 or a file cut short behind its map.
    ASSERT_EQ(chd_open(dir.write("r.chd", bytes), &opened), ChdError::None) << c.name;
    ChdHandle chd(opened);
    const SequentialResult seq = read_sequentially(chd.get());
    EXPECT_EQ(seq.error, c.expected) << c.name;
    EXPECT_EQ(seq.hunk, c.hunk) << c.name;
    // From a single thread up to one for each of the 8 hunks; the order in which threads finish
    // must not change the answer.
    for (unsigned threads : {1u, 2u, 8u}) {
      Bytes image;
      std::uint32_t failed = 0;
      EXPECT_EQ(chd_read_image(chd.get(), image, threads, &failed), c.expected) << c.name << " " << threads;
      EXPECT_EQ(failed, c.hunk) << c.name << " " << threads;
    }
  }
}

TEST(ChdReader, ParallelDecodeFindsTheLowestOfManyFailures) {
  // Enough hunks for every thread to get work; failures scattered, the lowest decides.
  ScratchDir dir;
  const Bytes disk = test::mixed_disk(2000 * 512, 512, 11);
  ChdPlan plan = test::plan_image(disk, 512, {test::kTagZstd, test::kTagZlib, 0, 0});
  for (std::uint32_t first : {1500u, 700u, 64u}) {
    // A fresh copy for each round, so the bad hunks of an earlier, higher start don't remain.
    ChdPlan damaged = plan;
    for (std::uint32_t i = first; i < damaged.hunks.size(); i += 97) {
      // Only hunks with data of their own are damaged; copies of them fail through the hunk they
      // refer to.
      if (damaged.hunks[i].type != HunkType::Copy) damaged.hunks[i].bad_crc = true;
    }
    ChdFile* opened = nullptr;
    ASSERT_EQ(chd_open(dir.write("m.chd", test::write_chd(damaged).bytes), &opened), ChdError::None);
    ChdHandle chd(opened);
    const SequentialResult seq = read_sequentially(chd.get());
    ASSERT_EQ(seq.error, ChdError::HunkCrcMismatch);
    // Copies refer only to earlier hunks, so nothing before `first` can be affected.
    ASSERT_GE(seq.hunk, first);
    // Damaged hunks lie 97 apart, so this holds only if hunk `first` itself was damaged. If the
    // generated disk changed so that `first` became a copy, the test would stop here, and another
    // start would be needed.
    ASSERT_LT(seq.hunk, first + 97);
    for (unsigned threads : {2u, 5u, 8u}) {
      Bytes image;
      std::uint32_t failed = 0;
      EXPECT_EQ(chd_read_image(chd.get(), image, threads, &failed), seq.error);
      EXPECT_EQ(failed, seq.hunk) << threads;
    }
  }
}

TEST(ChdReader, ReportsMisuseAndMissingFiles) {
  ScratchDir dir;
  ChdFile* chd = nullptr;
  EXPECT_EQ(chd_open(dir.path() / "missing.chd", &chd), ChdError::FileNotFound);
  // A directory exists but is no file to read, and counts as not found.
  EXPECT_EQ(chd_open(dir.path(), &chd), ChdError::FileNotFound);
  // x.chd doesn't exist either, so this also shows that the null pointer is checked before the
  // file is looked for.
  EXPECT_EQ(chd_open(dir.path() / "x.chd", nullptr), ChdError::InvalidParameter);
  EXPECT_EQ(chd_get_header(nullptr), nullptr);
  Bytes hunk(4096);
  EXPECT_EQ(chd_read(nullptr, 0, hunk.data()), ChdError::InvalidParameter);
  std::uint32_t failed = 0;
  EXPECT_EQ(chd_read_image(nullptr, hunk, 1, &failed), ChdError::InvalidParameter);
  EXPECT_EQ(failed, kChdNoHunk);
  chd_close(nullptr);

  ASSERT_EQ(chd_open(dir.write("ok.chd", test::write_chd(small_plan()).bytes), &chd), ChdError::None);
  ChdHandle owner(chd);
  // The image has hunks 0 to 7, so 8 is the first number out of range.
  EXPECT_EQ(chd_read(chd, 8, hunk.data()), ChdError::HunkOutOfRange);
  // The largest number catches a range check that adds one first, which would wrap to 0.
  EXPECT_EQ(chd_read(chd, 0xffffffff, hunk.data()), ChdError::HunkOutOfRange);
  EXPECT_EQ(chd_read(chd, 0, nullptr), ChdError::InvalidParameter);
}

TEST(ChdReader, EveryErrorHasItsOwnText) {
  std::set<std::string> texts;
  // Relies on HunkCrcMismatch being the last error and on the values running from 0 without gaps.
  // An error added behind it isn't covered until this bound moves.
  for (int e = 0; e <= static_cast<int>(ChdError::HunkCrcMismatch); ++e) {
    const std::string text = chd_error_string(static_cast<ChdError>(e));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown error") << e;
    texts.insert(text);
  }
  // The set drops duplicates, so its size equals the number of codes only if no two share a text.
  // The added one counts code 0.
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(ChdError::HunkCrcMismatch) + 1);
  EXPECT_STREQ(chd_error_string(static_cast<ChdError>(999)), "unknown error");
}

TEST(ChdHuffman, DecodesCodesOfEveryLengthUpToSixteenBits) {
  // Symbol s < 15 gets length s + 1; symbols 15 and 16 get 16 bits: a full tree.
  chd_detail::HuffmanDecoder tree(256, 16);
  std::uint8_t lengths[17];
  // These lengths use up the code space exactly: 1/2 + 1/4 + ... + 1/32768 leaves 1/32768, which
  // the two 16-bit codes share.
  for (unsigned s = 0; s < 17; ++s) lengths[s] = static_cast<std::uint8_t>(s < 15 ? s + 1 : 16);
  std::copy(std::begin(lengths), std::end(lengths), tree.lengths_);
  ASSERT_TRUE(tree.build());
  // Codes as the format assigns them: longer codes first, symbols in order within a length.
  std::uint32_t start[17] = {};
  std::uint32_t next = 0;
  // Goes from the longest length to the shortest. After each one, halving the next free code drops
  // a bit for the shorter length. Length 16 starts at 0 with two codes, so length 15 starts at (0
  // + 2) / 2 = 1; that has one code, so length 14 starts at (1 + 1) / 2 = 1, and so on down to
  // length 1.
  for (unsigned len = 16; len >= 1; --len) {
    unsigned count = 0;
    for (std::uint8_t l : lengths) count += l == len;
    start[len] = next;
    next = (next + count) / 2;
  }
  std::uint32_t code[17];
  // Taking and advancing the start gives symbols of equal length consecutive codes: symbol 15 gets
  // 0 and symbol 16 gets 1, both in 16 bits.
  for (unsigned s = 0; s < 17; ++s) code[s] = start[lengths[s]]++;
  // Contains each of the 17 symbols at least once and puts 16-bit codes next to the 1-bit code, so
  // the reader has to cope with every length at shifting bit positions.
  const unsigned message[] = {16, 0, 15, 3, 14, 1, 10, 11, 12, 13, 2, 16, 16, 0, 5, 6, 7, 8, 9, 4};
  test::writer_detail::BitWriter bits;
  for (unsigned s : message) bits.write(code[s], lengths[s]);
  chd_detail::BitReader reader(bits.bytes().data(), bits.bytes().size());
  bool invalid = false;
  for (unsigned s : message) EXPECT_EQ(tree.decode(reader, invalid), s);
  EXPECT_FALSE(invalid);
  EXPECT_FALSE(reader.overflow());

  // An over-full tree is refused.
  chd_detail::HuffmanDecoder bad(256, 16);
  // Three codes of one bit would claim 3/2 of the code space.
  bad.lengths_[0] = bad.lengths_[1] = bad.lengths_[2] = 1;
  EXPECT_FALSE(bad.build());
}

TEST(ChdCodecs, FlacBlocksInBothByteOrders) {
  Bytes tone(4096);
  for (std::size_t k = 0; k < tone.size(); k += 2) {
    // Ranges from -15000 to 9000, which fits a signed 16-bit sample.
    const int v = static_cast<int>(12000.0 * std::sin(static_cast<double>(k) * 0.003)) - 3000;
    tone[k] = static_cast<std::uint8_t>(v);
    tone[k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  // One decoder serves both rounds, so the blocks it refuses in the first must not spoil the good
  // block of the second.
  chd_detail::HunkDecoder decoder;
  for (bool little : {true, false}) {
    const Bytes block = test::writer_detail::flac_compress(tone, little);
    // The first byte of a block names the byte order of its samples. Either way the decoded hunk
    // must have the bytes of `tone`.
    ASSERT_EQ(block[0], little ? 'L' : 'B');
    Bytes out(tone.size());
    ASSERT_TRUE(decoder.decode(chd_detail::Codec::Flac, block.data(), block.size(), out.data(), out.size()));
    EXPECT_TRUE(out == tone) << little;
    // The frames hold exactly one hunk: a larger hunk is short of samples, a smaller one has too many.
    Bytes larger(tone.size() * 2);
    EXPECT_FALSE(decoder.decode(chd_detail::Codec::Flac, block.data(), block.size(), larger.data(), larger.size()));
    Bytes smaller(tone.size() / 2);
    EXPECT_FALSE(decoder.decode(chd_detail::Codec::Flac, block.data(), block.size(), smaller.data(), smaller.size()));
    Bytes bad_order = block;
    bad_order[0] = 'X';
    EXPECT_FALSE(decoder.decode(chd_detail::Codec::Flac, bad_order.data(), bad_order.size(), out.data(), out.size()));
  }
}

TEST(ChdCrc16, MatchesTheCheckValueAndTheBitwiseForm) {
  // 0x29b1 is the widely published check value for the CRC with polynomial 0x1021 and start value
  // 0xffff.
  EXPECT_EQ(chd_detail::crc16("123456789", 9), 0x29b1);
  // With no input the start value comes back unchanged.
  EXPECT_EQ(chd_detail::crc16("", 0), 0xffff);
  // Every length around the block sizes of the fast paths, at several alignments.
  const Bytes data = pattern(5000, 9);
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t n = 0; n < 300; ++n) {
      // ASSERT stops at the first mismatch, where EXPECT could print up to 1200 of them.
      ASSERT_EQ(chd_detail::crc16(data.data() + start, n), test::writer_detail::crc16(data.data() + start, n))
          << start << " " << n;
    }
  }
  // Each length must be at least 100, because the split below subtracts 100 from an unsigned
  // number.
  for (std::size_t n : {1000u, 4095u, 4096u, 4097u, 4990u}) {
    EXPECT_EQ(chd_detail::crc16(data.data(), n), test::writer_detail::crc16(data.data(), n)) << n;
    // Continuing a CRC over a second part gives the CRC of the whole.
    EXPECT_EQ(chd_detail::crc16_update(chd_detail::crc16(data.data(), 100), data.data() + 100, n - 100),
              chd_detail::crc16(data.data(), n));
  }
}

}  // namespace
}  // namespace vt
