/*
 * Fingerprints the two frame pages of a guest run and, when the fingerprint is not the expected
 * one, explains where the pictures part from a stored run. take() gathers a digest per frame and
 * calls keep() at the checked frame; keep() copies the pixels that matches() later judges, so
 * matches() comes last. Once pages are kept, the number passed to matches() alone decides between
 * pass and failure, and the .pages file serves only the explanation.
 */
#include "tests/whole/page_check.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "board/board.h"
#include "gen/vars/shell.h"
#include "tests/common/guest_memory.h"

namespace vt::whole {

namespace {

// Pixels are u16, so 2 * kPagePixels is the byte size of one page in frame_digest(), but the pixel
// count of both pages together where a pages vector is measured.
constexpr std::size_t kPagePixels = std::size_t{kScreenWidth} * kScreenHeight;
constexpr u32 kPages[2] = {gen::kFramePage0, gen::kFramePage1};
constexpr char kMagic[8] = {'V', 'T', 'P', 'A', 'G', 'E', 'S', '1'};

// The frame digest of the trail: FNV-1a over the pages' bytes eight at a time, cheap enough for
// every frame of a run (it is compared only with the expected run's trail).
u64 frame_digest(const Context& ctx) {
  u64 h = 14695981039346656037u;
  for (const u32 base : kPages) {
    const u8* bytes = test::guest_bytes(ctx, base, 2 * kPagePixels);
    for (std::size_t i = 0; i < 2 * kPagePixels; i += 8) {
      u64 word;
      // Copying avoids any demand on the alignment of the guest bytes. The step of 8 needs a
      // page's byte count to be a multiple of 8, or the last copy would read past the page.
      std::memcpy(&word, bytes + i, 8);
      h = (h ^ word) * 1099511628211u;
    }
  }
  return h;
}

// The expected run as its file keeps it: the checked pages' digest and frame, the frame digests
// up to that frame, and both pages run-length coded as (count, colour) pairs of u16.
struct Expected {
  u64 digest = 0;
  u64 frame = 0;
  std::vector<std::pair<u64, u64>> trail;
  std::vector<u16> pages;
};

std::string file_of(const std::string& name) { return std::string(VT_WHOLE_PAGES_DIR) + "/" + name + ".pages"; }

void put(std::string& out, u64 value, int bytes) {
  // Lowest byte first, whatever the host's order: put(out, 0x1234, 2) appends 0x34, then 0x12.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void write_expected(const std::string& path, const Expected& e) {
  std::string out(kMagic, sizeof kMagic);
  put(out, e.digest, 8);
  put(out, e.frame, 8);
  put(out, e.trail.size(), 4);
  for (const auto& [frame, digest] : e.trail) {
    put(out, frame, 8);
    put(out, digest, 8);
  }
  // The number of runs is not stored, as read_expected() stops once both pages are full. A run may
  // cross from page 0 into page 1, since both lie in one vector.
  for (std::size_t i = 0; i < e.pages.size();) {
    // The cap keeps the count within its two bytes: 70000 equal pixels become runs of 65535 and
    // 4465.
    std::size_t n = 1;
    while (i + n < e.pages.size() && n < 0xffff && e.pages[i + n] == e.pages[i]) ++n;
    put(out, n, 2);
    put(out, e.pages[i], 2);
    i += n;
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::optional<Expected> read_expected(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  bool short_file = false;
  auto get = [&](int bytes) {
    u64 value = 0;
    // A read past the end consumes nothing and yields 0; since 0 is also a valid value, the flag
    // is what ends the loops below and rejects the file.
    if (at + static_cast<std::size_t>(bytes) > in.size()) {
      short_file = true;
      return value;
    }
    // Going through u8 keeps a char of 0x80 or more from being sign-extended over the higher
    // bytes.
    for (int i = 0; i < bytes; ++i) value |= u64{static_cast<u8>(in[at + static_cast<std::size_t>(i)])} << (8 * i);
    at += static_cast<std::size_t>(bytes);
    return value;
  };
  // A file that cannot be opened reads as an empty string and is turned away here too.
  if (in.size() < sizeof kMagic || in.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) return std::nullopt;
  at = sizeof kMagic;
  Expected e;
  e.digest = get(8);
  e.frame = get(8);
  const u64 count = get(4);
  for (u64 i = 0; i < count && !short_file; ++i) {
    // Read in its own statement because the evaluation order of two get() calls in one argument
    // list is unspecified.
    const u64 frame = get(8);
    e.trail.emplace_back(frame, get(8));
  }
  while (e.pages.size() < 2 * kPagePixels && !short_file) {
    const u64 n = get(2);
    const u16 colour = static_cast<u16>(get(2));
    e.pages.insert(e.pages.end(), n, colour);
  }
  // A last run that overshoots the two pages is refused as well, so callers can index both pages
  // of any result.
  if (short_file || e.pages.size() != 2 * kPagePixels) return std::nullopt;
  return e;
}

std::string hex(u64 value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// Where one page differs from the expected one: its first differing pixel with both colours, the
// number of differing pixels and the rows they lie in.
std::string page_difference(int page, const u16* expected, const u16* drawn) {
  std::size_t count = 0, first = kPagePixels, last = 0;
  for (std::size_t i = 0; i < kPagePixels; ++i) {
    if (expected[i] == drawn[i]) continue;
    if (count == 0) first = i;
    last = i;
    ++count;
  }
  std::ostringstream out;
  out << "page " << page;
  if (count == 0) {
    out << " is the same";
    return out.str();
  }
  // The index runs row by row: with rows of 320 pixels, 643 is x 3, y 2.
  out << " first differs at x " << first % kScreenWidth << ", y " << first / kScreenWidth << ": " << hex(expected[first], 4)
      << " expected, " << hex(drawn[first], 4) << " drawn (" << count << " pixels differ, in rows "
      << first / kScreenWidth << " to " << last / kScreenWidth << ")";
  return out.str();
}

}  // namespace

u64 pages_digest(const synthetic::WholeRun& run) {
  u64 h = 14695981039346656037u;
  for (int p = 0; p < 2; ++p) {
    for (const u16 v : run.page(p)) h = (h ^ v) * 1099511628211u;
  }
  return h;
}

void PageCheck::take(const synthetic::WholeRun& run, u64 frame) {
  if (frame_ != 0 && frame > frame_) return;
  trail_.emplace_back(frame, frame_digest(run.ctx));
  if (frame == frame_) keep(run, frame);
}

void PageCheck::keep(const synthetic::WholeRun& run, u64 frame) {
  kept_frame_ = frame;
  digest_ = pages_digest(run);
  pages_ = run.page(0);
  const std::vector<u16> second = run.page(1);
  pages_.insert(pages_.end(), second.begin(), second.end());
}

::testing::AssertionResult PageCheck::matches(u64 expected) const {
  const std::string path = file_of(name_);
  if (pages_.empty()) return ::testing::AssertionFailure() << "the run never reached the checked frame " << frame_;
  const char* write = std::getenv("VT_WRITE_PAGES");
  // Written before the read below, so a fresh file is what this same call then compares with.
  if (write != nullptr && std::string(write) == "1") write_expected(path, {digest_, kept_frame_, trail_, pages_});
  const std::optional<Expected> file = read_expected(path);
  const bool file_fits = file && file->digest == expected && file->frame == kept_frame_;
  if (digest_ == expected) {
    // The digest decides; a file of another run (its digest changed without it) is only told of,
    // as it could not tell where the pages differ on the day they do.
    if (!file_fits) {
      std::fprintf(stderr, "note: %s is not of the run its check expects: write it anew with VT_WRITE_PAGES=1\n",
                   path.c_str());
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the pages at frame " << kept_frame_ << " have digest " << digest_ << ", not the expected " << expected;
  if (!file_fits) {
    return failure << "; " << path << " is not of the expected run, so nothing more can be told (VT_WRITE_PAGES=1 "
                   << "writes it from the code that draws the expected pages)";
  }
  for (const auto& [frame, digest] : trail_) {
    // The init-capture copies the structured binding, which C++17 does not let a lambda capture by
    // name.
    const auto same = std::find_if(file->trail.begin(), file->trail.end(), [frame = frame](const auto& e) { return e.first == frame; });
    // Frames absent from the stored trail are passed over, not counted as differences.
    if (same != file->trail.end() && same->second != digest) {
      failure << "\nthe pages first differ from the expected run's at frame " << frame;
      break;
    }
  }
  for (int p = 0; p < 2; ++p) {
    failure << "\nat frame " << kept_frame_ << ", "
            << page_difference(p, file->pages.data() + p * kPagePixels, pages_.data() + p * kPagePixels);
  }
  return failure;
}

}  // namespace vt::whole
