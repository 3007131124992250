// The game shell's main program: one guest routine that the restart entry jumps to at power-on
// and after every restart. It is entered at three points: its head, the attract-cycle head and
// the title loop (the return point of the attract cycle's closing sound command). The body is
// written once, as parts that each run from their head and name the part they go on to; every
// entry runs the same parts from where it enters.
#pragma once

#include <initializer_list>

#include "gen/guest.h"

namespace vt::gen::shell {

// One JAL with an empty delay slot, and the pc it returns to.
struct Step {
  GuestFn fn;
  u32 return_pc;
};

// Calls in order, each a JAL with an empty slot; false once the guest has left the routine.
inline bool call_each(kit::Cpu& cpu, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    cpu.charge(2);
    if (!cpu.call(step.fn, step.return_pc)) return false;
  }
  return true;
}

class MainProgram final : public kit::Routine<0x8802aa24, 0x8802ba30> {
 public:
  using Routine::Routine;

  // Heads of the parts.
  static constexpr u32 kHead = 0x8802aa24;
  static constexpr u32 kAttract = 0x8802ad28;
  static constexpr u32 kTitle = 0x8802af78;
  static constexpr u32 kSelection = 0x8802b164;
  // What a part returns once the guest has left the routine (a jump out, a restart, a return
  // somewhere else): the host follows the guest out.
  static constexpr u32 kLeft = 0;

  kit::Exit run();

 private:
  // Start-up, operator requests and dispatch: goes on to kAttract or kSelection.
  u32 head();
  // The attract cycle up to and including its closing sound command: goes on to kTitle.
  u32 attract();
  // The title loop: goes on to kSelection, or back to kAttract with back_edge_ set to the pc of
  // the jump that goes back.
  u32 title();
  // The selection loop and the fight hand-over, which jumps out to the fight initialisation.
  u32 selection();

  // head and selection helpers
  bool head_setup();
  bool head_threshold();
  void head_clear_requests();
  bool head_request(GuestFn screen, bool silence, u32 base);
  bool per_player(GuestFn fn, u32 player, u32 return_address);
  bool local_return(u32 return_address);
  bool glyph_copy_local(u32 return_address);
  bool glyph_step_local();
  bool selection_frame();
  void selection_reset();
  u32 fight_hand_over();

  u32 back_edge_ = 0;
};

}  // namespace vt::gen::shell
