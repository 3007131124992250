#include "frontend/save_state.h"

#include "runtime/runtime.h"

namespace vt {

SaveState* g_save_state = nullptr;

void SaveState::bind(VorthBoard& board, Sbd* sbd, const std::vector<std::vector<u8>>& sound_roms) {
  live_board = &board;
  live_sbd = sbd;
  sbd_copy.reset();
  if (sbd != nullptr) sbd_copy = std::make_unique<Sbd>(sound_roms);
}

void SaveState::request(Context& ctx) {
  pending = true;
  g_save_state = this;
  // Only the frame loop's call is watched: a snapshot inside the sound-command routine would
  // resume in a routine whose callers have no host frames left, and its return would end the run.
  ctx.watch_pc[0] = kWatchFrameUpdate;
  ctx.watch_pc[1] = 0;
  ctx.watch_hook = &SaveState::on_entry;
}

void SaveState::on_entry(Context& ctx, u32 pc) {
  SaveState* state = g_save_state;
  if (state == nullptr || !state->pending || pc != kWatchFrameUpdate) return;
  // The restored run starts afresh at `pc` and continues at the return address, so that must
  // be a translated entry; otherwise the request waits for the next watched entry.
  if (lookup_function(static_cast<u32>(ctx.gpr[31])) == nullptr) return;
  state->take(ctx, pc);
}

void SaveState::take(Context& ctx, u32 pc) {
  // Same-sized vectors: the assignment copies the RAMs into the image's own buffers.
  context_image = ctx;
  entry_pc = pc;
  board_copy.reset();
  board_copy.emplace(*live_board);
  if (live_sbd != nullptr) sbd_copy->copy_state_from(*live_sbd);
  valid = true;
  pending = false;
  just_saved = true;
  ctx.watch_pc[0] = 0;
  ctx.watch_pc[1] = 0;
}

u32 SaveState::restore(Context& ctx) {
  IoHandler* const io = ctx.io;
  ctx = context_image;
  ctx.io = io;
  ctx.continuation = nullptr;
  ctx.depth = 0;
  ctx.watch_pc[0] = 0;
  ctx.watch_pc[1] = 0;
  ctx.watch_hook = nullptr;
  *live_board = *board_copy;
  if (live_sbd != nullptr) live_sbd->copy_state_from(*sbd_copy);
  schedule(ctx);
  return entry_pc;
}

}  // namespace vt
