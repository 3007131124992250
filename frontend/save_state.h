// The one save slot, held in memory: F5 arms it, the snapshot is taken at the next entry of the
// game's per-frame object update called from the frame loop, and F9 puts it back.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "board/board.h"
#include "runtime/context.h"
#include "sound/sbd.h"

namespace vt {

// The watched entry: the per-frame update of the object records, which the top of the frame loop
// calls with the frame body's translated entry as its return address. A run restored there goes
// on in the frame loop, which never returns to the host.
inline constexpr u32 kWatchFrameUpdate = 0x88002038;

class SaveState {
 public:
  bool valid = false;       // a snapshot exists
  bool pending = false;     // a request waits for its snapshot
  bool just_saved = false;  // a snapshot was taken since the frame callback last looked
  u32 entry_pc = 0;         // the watched entry at which the snapshot was taken
  Context context_image;    // registers, timer state and both RAMs at the snapshot
  std::optional<VorthBoard> board_copy;
  std::unique_ptr<Sbd> sbd_copy;  // built from the same ROMs; only its changing state is copied
  VorthBoard* live_board = nullptr;
  Sbd* live_sbd = nullptr;

  SaveState() = default;
  SaveState(const SaveState&) = delete;
  SaveState& operator=(const SaveState&) = delete;

  // Stores the live board and sound board (null when there is none) and builds the private
  // sound board from the same ROM images.
  void bind(VorthBoard& board, Sbd* sbd, const std::vector<std::vector<u8>>& sound_roms);
  // Arms the slot: the next qualifying watched entry takes the snapshot.
  void request(Context& ctx);
  // The Context's watch hook: takes the armed snapshot when the entry's return address is a
  // translated entry.
  static void on_entry(Context& ctx, u32 pc);
  // Puts the snapshot back into the Context, the board and the sound board and returns the
  // entry to run it from. Only called when `valid` is set.
  u32 restore(Context& ctx);

 private:
  void take(Context& ctx, u32 pc);
};

// The save state that the last request armed; on_entry reaches it through this.
extern SaveState* g_save_state;

}  // namespace vt
