/*
 * Runs the whole game from its boot entry on a board built from the caller's files, under checks
 * made at the board's frame callback. run() installs that callback, which measures the frame,
 * looks for a stuck game, calls the test's own hook and sets the input words. The run ends when
 * the boot function returns, when a guest fault is caught, or when an exception thrown by the
 * callback or by a watched entry unwinds the guest. Watches have to be set before run() to see its
 * entries, and they reach their object through g_watching, which run() sets and clears.
 */
#include "tests/synthetic/whole_run.h"

#include <bit>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "frontend/input_map.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/sound_roms.h"

namespace vt::synthetic {

namespace {

// Thrown by the frame callback to end a run: it unwinds every translated frame to run().
struct StopRun {};

// The run whose frame guard watch fires; one run at a time.
WholeRun* g_watching = nullptr;

}  // namespace

LongFrame::LongFrame(u64 frame_number, u64 length)
    : std::runtime_error("frame " + std::to_string(frame_number) + " lasted " + std::to_string(length) +
                         " guest cycles, more than one frame's " + std::to_string(kFrameCycles) +
                         " and the longest stretch without a service check, " +
                         std::to_string(kLongestUninterruptible)),
      frame(frame_number),
      cycles(length) {}

namespace {

// The ring is printed in the order given, so the caller has to pass it oldest first.
std::string stuck_text(u64 frame, u32 entries, u32 median, const std::vector<u32>& recent) {
  std::string text = "the game stopped at frame " + std::to_string(frame) + ": " + std::to_string(kStuckFrames) +
                     " frames in a row without a step of its frame counter, each entering more than " +
                     std::to_string(kStuckFactor) + " times the median of " + std::to_string(median) +
                     " entries a frame (the last " + std::to_string(entries) + "); the last entries, oldest first:";
  for (const u32 pc : recent) {
    // One space, eight hex digits and the terminating null fill the ten bytes exactly.
    char hex[10];
    std::snprintf(hex, sizeof hex, " %08x", pc);
    text += hex;
  }
  return text;
}

// The bin of a frame's entry count: 0 for none, else eight bins per bit length, by the three bits
// below the top one.
u32 entry_bin(u32 entries) {
  if (entries == 0) return 0;
  const u32 width = static_cast<u32>(std::bit_width(entries));
  // Brings the top bit to bit 3 and keeps the three bits below it. For 100, the width is 7, 100 >>
  // 3 is 12, the eighth is 4 and the bin is 53; it holds 96 to 103.
  const u32 eighth = (width >= 4 ? entries >> (width - 4) : entries << (4 - width)) & 7;
  return 8 * (width - 1) + eighth + 1;
}
// The smallest count of a bin, the inverse of entry_bin: bin 53 gives width 7 and lead 12, so 12
// << 3 = 96.
u32 bin_edge(u32 bin) {
  if (bin == 0) return 0;
  const u32 width = (bin - 1) / 8 + 1;
  const u32 lead = 8 + (bin - 1) % 8;
  return width >= 4 ? lead << (width - 4) : lead >> (4 - width);
}

}  // namespace

// The base class is initialised first, so the text is built from ring before ring is moved into
// recent.
Stuck::Stuck(u64 frame_number, u32 frame_entries, u32 run_median, std::vector<u32> ring)
    : std::runtime_error(stuck_text(frame_number, frame_entries, run_median, ring)),
      frame(frame_number),
      entries(frame_entries),
      median(run_median),
      recent(std::move(ring)) {}

void EntryMedian::add(u32 entries) {
  counts_[entry_bin(entries)] += 1;
  frames_ += 1;
}

u32 EntryMedian::median() const {
  if (frames_ == 0) return 0;
  u64 below = 0;
  for (u32 bin = 0; bin < kBins; ++bin) {
    below += counts_[bin];
    // Strictly more than half: with four frames the third smallest decides. The result is the
    // bin's lower edge, so it can lie below the true median but not above it.
    if (2 * below > frames_) return bin_edge(bin);
  }
  return bin_edge(kBins - 1);
}

std::function<std::vector<u32>(u64)> presses(std::vector<std::pair<u64, u32>> script) {
  return [script = std::move(script)](u64 frame) {
    std::vector<u32> keys;
    for (const auto& [from, key] : script) {
      // A key is held for five frames: a press at frame 10 covers frames 10 to 14.
      if (frame >= from && frame < from + 5) keys.push_back(key);
    }
    return keys;
  };
}

WholeRun::WholeRun(GameFiles files) {
  const u32 entry = cold_reset(ctx);
  if (entry != kBootEntry) throw std::logic_error("cold reset did not enter the boot ROM");
  board = std::make_unique<VorthBoard>(std::move(files.disk_image), std::move(files.boot_rom));
  // The context and the board get plain pointers; this object keeps ownership of both boards.
  ctx.io = board.get();
  board->set_cycles_to_vblank(0);
  if (!files.sound_roms.empty()) {
    sound_board = std::make_unique<Sbd>(files.sound_roms);
    board->sound_board = sound_board.get();
  }
}

WholeRun::~WholeRun() {
  // A later hook call must not reach a destroyed run.
  if (g_watching == this) g_watching = nullptr;
}

void WholeRun::watch(u32 pc, bool stop) {
  if (watched_ >= 2) throw std::logic_error("two watched entries at most");
  stops_[watched_] = stop;
  ctx.watch_pc[watched_++] = pc;
  ctx.watch_hook = &WholeRun::watch_hook;
}

// Empty both for an entry that was not reached and for one that was not watched.
std::optional<u64> WholeRun::entered(u32 pc) const {
  for (u32 i = 0; i < watched_; ++i) {
    if (ctx.watch_pc[i] == pc) return entered_[i];
  }
  return std::nullopt;
}

void WholeRun::watch_hook(Context& ctx, u32 pc) {
  WholeRun* run = g_watching;
  // The hook is static and gets no object, so it ignores a context that is not the current run's.
  if (run == nullptr || &run->ctx != &ctx) return;
  for (u32 i = 0; i < run->watched_; ++i) {
    if (ctx.watch_pc[i] != pc) continue;
    // Keeps the frame of the first entry; later ones do not overwrite it.
    if (!run->entered_[i]) run->entered_[i] = run->board->frame_count;
    // The frame guard calls the hook before it counts the entry, so nothing is left to undo.
    if (run->stops_[i]) throw StopRun{};
  }
}

std::vector<u16> WholeRun::page(int page) const {
  std::vector<u16> out(kScreenWidth * kScreenHeight);
  const u8* bytes = test::guest_bytes(ctx, page == 0 ? gen::kFramePage0 : gen::kFramePage1, 2 * kScreenWidth * kScreenHeight);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = read_le<u16>(bytes + 2 * i);
  return out;
}

std::vector<u16> WholeRun::sound_words() {
  if (!sound_board) return {};
  // Brings the sound board up to the guest's present time, converted to its own cycles, so that
  // commands sent up to now are taken.
  sound_board->run_until(ctx.cycles / kGuestCyclesPerDspCycle);
  return sound_commands_taken(*sound_board);
}

// At every vertical blank: the entries since the blank before and whether the frame counter
// moved; throws Stuck at the kStuckFrames-th frame in a row that looked stuck.
void WholeRun::check_stuck(u64 frame) {
  // Unsigned subtraction gives the right difference even if the count has wrapped.
  const u32 entries = ctx.entry_count - entries_at_blank_;
  entries_at_blank_ = ctx.entry_count;
  const u32 counter = read_le<u32>(ctx.dram.data() + (gen::kFrameCounter & 0x7fffff));
  const bool counter_moved = counter != counter_at_blank_;
  counter_at_blank_ = counter;
  // Until kMedianFrames frames have been counted there is no judgement, and frames go into the
  // median even if the counter stands still.
  const bool judged = !counter_moved && entry_median_.frames() >= kMedianFrames;
  const u32 median = judged ? entry_median_.median() : 0;
  // The product is taken in 64 bits so that a large median cannot overflow it.
  if (judged && entries > u64{kStuckFactor} * median) {
    if (++stuck_frames_ >= kStuckFrames) {
      constexpr u32 kRing = std::extent_v<decltype(Context::recent_entries)>;
      std::vector<u32> recent(kRing);
      // Starts at the slot the next entry would take, which holds the oldest one, and goes once
      // round the ring.
      for (u32 i = 0; i < kRing; ++i) recent[i] = ctx.recent_entries[(ctx.entry_count + i) % kRing];
      throw Stuck(frame, entries, median, std::move(recent));
    }
  } else {
    // One normal frame breaks the row. Suspect frames stay out of the median, since they would
    // raise the limit they are measured against.
    stuck_frames_ = 0;
    entry_median_.add(entries);
  }
}

WholeRun::End WholeRun::run(u64 frames) {
  // Compared with the board's own frame number, not with a count from this call.
  stop_frame_ = frames;
  frame_start_ = ctx.cycles;
  entries_at_blank_ = ctx.entry_count;
  counter_at_blank_ = read_le<u32>(ctx.dram.data() + (gen::kFrameCounter & 0x7fffff));
  board->frame_callback = [this](Context&, u64 frame) {
    const u64 length = ctx.cycles - frame_start_;
    frame_start_ = ctx.cycles;
    if (length > kLongestFrame) throw LongFrame(frame, length);
    check_stuck(frame);
    // Called before the samples are cleared and before the stop test, so the hook can still read
    // this frame's samples and also sees the last frame.
    const bool go_on = on_frame ? on_frame(*this, frame) : true;
    if (sound_board) {
      sound_samples += sound_board->samples.size();
      sound_board->samples.clear();
    }
    if (!go_on || frame >= stop_frame_) throw StopRun{};
    std::array<u8, 512> keyboard{};
    if (keys) {
      for (const u32 scancode : keys(frame)) {
        // Scancodes beyond the table are ignored, and a key listed twice just sets the same byte
        // again.
        if (scancode < keyboard.size()) keyboard[scancode] = 1;
      }
    }
    const std::array<u32, 2> words = input_words(keyboard, {});
    board->input_words[0] = words[0];
    board->input_words[1] = words[1];
  };
  g_watching = this;
  schedule(ctx);
  End end;
  try {
    run_guest(ctx, lookup_function(kBootEntry));
    // A StopRun leaves returned false and fault unset, which tells a requested stop from a return
    // or a fault.
    end.returned = true;
  } catch (const StopRun&) {
  } catch (const GuestFault& fault) {
    end.fault = fault;
  } catch (const LongFrame&) {
    g_watching = nullptr;
    throw;
  } catch (const Stuck&) {
    g_watching = nullptr;
    throw;
  }
  g_watching = nullptr;
  end.frames = board->frame_count;
  return end;
}

}  // namespace vt::synthetic
