// The operator test mode's driver: the entry (the preset state, disk sector 0 read for the
// disk-text screen, the first page cleared, the root menu page), the per-frame loop of page flip,
// clear, colour phase, page step, command dispatch, switch decode and cache flush until a command
// ends it, and the exit. The page step draws the current page and reads its input; the dispatch
// carries out the command a button posted; four small actions of the menu.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kSwitchBit8 = 0x100;

// The command kinds in the order the dispatch tests them.
constexpr s32 kKindOrder[] = {0, 1, 2, 5, 3, 6, 22};

// One call of the page step: a1 := the word at `offset` of the page in a0, then `fn`.
struct PageCall {
  u32 offset;
  GuestFn fn;
  u32 return_address;
};
constexpr PageCall kListPage[] = {{MenuPage::kFieldList, func_8801fc00, 0x8801f5b0},
                                  {MenuPage::kEntries, func_8801fa8c, 0x8801f5bc},
                                  {MenuPage::kFrameList, func_8801fe54, 0x8801f5c8},
                                  {MenuPage::kListItemTable, func_88020040, 0x8801f5d4}};
constexpr PageCall kItemPage[] = {{MenuPage::kFieldList, func_8801fc00, 0x8801f5e4},
                                  {MenuPage::kEntries, func_8801f61c, 0x8801f5f0},
                                  {MenuPage::kItemTable, func_88020040, 0x8801f5fc},
                                  {MenuPage::kFrameList, func_8801fe54, 0x8801f608}};

bool page_calls(kit::Cpu& c, const PageCall (&calls)[4]) {
  for (const PageCall& call : calls) {
    c.set(a1, c.load32(c.r(a0) + call.offset, call.return_address - 12));
    c.charge(2);
    if (!c.call(call.fn, call.return_address)) return false;
  }
  return true;
}

// The frame's steps after the wait, each a call with the return address given.
struct FrameCall {
  GuestFn fn;
  u32 return_address;
};
constexpr FrameCall kFrameCalls[] = {{func_880206f0, 0x8801f2b8}, {func_88013984, 0x8801f2c4},
                                     {func_88020654, 0x8801f2d0}, {func_88020008, 0x8801f2d8},
                                     {func_8801f58c, 0x8801f2e0}, {func_8801f3cc, 0x8801f2e8},
                                     {func_8801ed58, 0x8801f2f0}, {func_880125d4, 0x8801f2f8}};

}  // namespace

// Test mode: runs the menu a frame at a time until a command of kind 0; then white on black,
// the request, the restart request and the rotation effect cleared, and the test-switch notice.
// Keeps ra and sp.
VT_ROUTINE(test_mode, 0x8801f250, 0x8801f34c) {
  push_frame(8, {ra});
  set(v0, ram32(settings_word(7)));
  ram32(kAppliedPreset, r(v0));
  charge(3);
  // Disk sector 0 into the picture buffer, its first 31 bytes a text; the status is not looked at.
  set(a1, 0);
  set(a2, 1);
  set(t0, kPictureStreamBuffer);
  charge(4);
  if (!call(func_8802d940, 0x8801f274)) return in_turn();
  ram8(kPictureStreamBuffer + kDiskTextLength, 0);
  charge(2);
  if (!call(func_880206c0, 0x8801f280)) return in_turn();
  ram32(kMenuPage, kRootMenuPage);
  ram32(kTestModeExit, 0);
  ram32(kMenuValue, 0);
  set(v0, 1);
  ram32(kMenuButtonHeld, 1);
  charge(9);
  for (;;) {
    if (!call(func_88012614, 0x8801f2ac)) return in_turn();
    for (const FrameCall& step : kFrameCalls) {
      // The console's page and the page clear take the page being drawn, in a0 and v0.
      if (step.fn == func_88013984) {
        set(a0, ram32(kDrawPage));
        charge(2);
      } else if (step.fn == func_88020654) {
        set(v0, ram32(kDrawPage));
        charge(2);
      }
      charge(1);
      if (!call(step.fn, step.return_address)) return in_turn();
    }
    set(v0, ram32(kTestModeExit));
    charge(3);
    if (r(v0) != 0) break;
    flush();
    check(0x8801f2a4);
  }
  if (!console_colours(*this, 0x7fff, 0, 0x8801f310)) return in_turn();
  ram32(kTestModeRequest, 0);
  ram32(kSoundStatusFlag, 0);
  ram32(kRotationEffectActive, 0);
  charge(6);
  if (!call(func_8801f1c4, 0x8801f330)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801f330);
}
VT_ENTRY(8801f250, test_mode)

// Page step: a list page draws its fields, its entries (with their input), its frames and its
// item table; an item page its fields, its item (with the value input), its item table and its
// frames, then clears menu_command and runs the button routine with its command. Other kinds do
// nothing. a0 = the page throughout (every callee keeps it); keeps ra.
VT_ROUTINE(page_step, 0x8801f58c, 0x8801f61c) {
  push_frame(8, {ra});
  set(a0, ram32(kMenuPage));
  set(v0, load32(r(a0) + MenuPage::kKind, 0x8801f598));
  charge(5);
  if (r(v0) == 0) {
    if (!page_calls(*this, kListPage)) return in_turn();
  } else if (r(v0) == 1) {
    if (!page_calls(*this, kItemPage)) return in_turn();
    ram32(kMenuCommand, 0);
    set(a1, load32(r(a0) + MenuPage::kButtonCommand, 0x8801f60c));
    charge(4);
    if (!call(func_8801fba8, 0x8801f610)) return in_turn();
  }
  return pop_frame_and_return(8, {ra}, 0x8801f610);
}
VT_ENTRY(8801f58c, page_step)

// Menu command dispatch: the command in menu_command carried out (it stays posted). Kind 0 ends
// the test mode; 1, 2 and 5 change the page; 3 and 6 run their routine (a1 = the command, a2 =
// the kind, a3 = the routine, a1 and a2 kept on the stack) and change the page unless it did;
// 5 and 6 only while switch bit 8 reads 0; 22 runs the routine at its target. Keeps ra.
VT_ROUTINE(menu_dispatch, 0x8801f3cc, 0x8801f58c) {
  const u32 command = ram32(kMenuCommand);
  set(v0, command);
  charge(3);
  if (command == 0) return ret();
  push_frame(16, {ra});
  const auto leave = [&] { return pop_frame_and_return(16, {ra}, 0x8801f578); };
  const s32 kind = load_s32(command + MenuCommand::kKind, 0x8801f3e0);
  set(v1, static_cast<u32>(kind));
  charge(1 + case_chain_cost(kKindOrder, kind));
  // Bit 8 of a fresh read of the switch word, for kinds 5 and 6.
  const auto switch_bit8 = [&] {
    flush();
    set(t0, static_cast<u32>(io_load(kRegDipSwitches, 4)) & kSwitchBit8);
    charge(3);
    return r(t0);
  };
  // A routine entered as a guest JALR with a1 = the command, a2 = the kind, a3 = its address.
  const auto run_routine = [&](u32 routine_word, u32 jalr_pc) {
    set(a1, command);
    set(a2, static_cast<u32>(kind));
    set(a3, load32(command + routine_word, jalr_pc - 8));
    store32(r(sp) + 4, r(a1));
    store32(r(sp) + 8, r(a2));
    link(ra, jalr_pc + 8);
    charge(6);
    return call_indirect(r(a3), jalr_pc, jalr_pc + 8);
  };
  u32 keep = 0;
  switch (kind) {
    case 0:
      ram32(kTestModeExit, 1);
      charge(3);
      return leave();
    case 1:
      keep = ram32(kMenuValue);
      charge(2);
      break;
    case 2:
      break;
    case 5:
      if (switch_bit8() != 0) return leave();
      keep = ram32(kMenuValue);
      charge(2);
      break;
    case 6:
    case 3:
      if (kind == 6 && switch_bit8() != 0) return leave();
      ram8(kMenuKeepValue, 0);
      ram8(kMenuPageSwitched, 0);
      charge(4);
      if (!run_routine(MenuCommand::kRoutine, 0x8801f488)) return in_turn();
      set(a1, load32(r(sp) + 4, 0x8801f490));
      set(a2, load32(r(sp) + 8));
      set(v0, ram8(kMenuPageSwitched));
      charge(5);
      if (r(v0) != 0) return leave();
      set(v0, ram8(kMenuKeepValue));
      charge(3);
      if (r(v0) != 0) {
        keep = ram32(kMenuValue);
        charge(2);
      }
      // The page change takes its target from the command kept on the stack.
      change_page(*this, keep, load32(r(a1) + MenuCommand::kTarget), 0x8801f4c0);
      return leave();
    case 22:
      if (!run_routine(MenuCommand::kTarget, 0x8801f4f0)) return in_turn();
      return leave();
    default:
      return leave();
  }
  change_page(*this, keep, load32(command + MenuCommand::kTarget, 0x8801f500), 0x8801f500);
  return leave();
}
VT_ENTRY(8801f3cc, menu_dispatch)

// Action: both record-store copies formatted, then the settings saved into them.
VT_ROUTINE(store_format_action, 0x8801e660, 0x8801e688) {
  push_frame(8, {ra});
  if (!call(func_88025e9c, 0x8801e66c)) return in_turn();
  if (!call(func_88020bdc, 0x8801e674)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8801e674);
}
VT_ENTRY(8801e660, store_format_action)

// Action: on into the factory settings.
VT_ROUTINE(factory_settings_action, 0x8801e688, 0x8801e690) {
  charge(2);
  return tail(func_88020c4c);
}
VT_ENTRY(8801e688, factory_settings_action)

// Action: byte 0 of test_mode_flags := 1 (a0 = 1).
VT_ROUTINE(test_flag_set, 0x8801e6c8, 0x8801e6d8) {
  set(a0, 1);
  set(at, 0x88090000);
  ram8(kCoinInputsOff, 1);
  charge(4);
  return ret();
}
VT_ENTRY(8801e6c8, test_flag_set)

// Action: byte 0 of test_mode_flags := 0.
VT_ROUTINE(test_flag_clear, 0x8801e6d8, 0x8801e6e4) {
  set(at, 0x88090000);
  ram8(kCoinInputsOff, 0);
  charge(3);
  return ret();
}
VT_ENTRY(8801e6d8, test_flag_clear)

}  // namespace vt::gen
