// The audits: 21 counters and a table of 242 words kept on disk blocks 2 to 4 outside the record
// store, read and written whole through the first bytes of the store's arena. The load, the save
// with the kernel's verified write, the reset, the test menu's two clear groups, the clear of the
// shell's service words and the factory restore of settings, audits and store together.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/kernel.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using namespace testmode;

constexpr u32 kBufferTable = kStoreArena + kAuditTableOffset;

// The disk routines' arguments: a1 first block, a2 sector count, t0 the buffer.
void audit_sectors(kit::Cpu& cpu) {
  cpu.set(a1, kAuditFirstBlock);
  cpu.set(a2, kAuditSectors);
  cpu.set(t0, kStoreArena);
  cpu.charge(4);
}

// Audit words `words` := 0, one store each, the stores reporting `pc`.
void clear_audits(kit::Cpu& cpu, std::initializer_list<u32> words, u32 pc) {
  for (const u32 n : words) cpu.store32(kAudits + 4 * n, 0, pc);
  cpu.charge(static_cast<u32>(words.size()));
}

}  // namespace

// Audits load: the three sectors into the arena, then the counters and the table out of it.
VT_ROUTINE(audits_load, 0x88020cb0, 0x88020d30) {
  push_frame(24, {ra}, 0, Slots::kDown);
  audit_sectors(*this);
  if (!call(func_8802d940, 0x88020cd0)) return in_turn();
  set(a0, kStoreArena);
  set(a1, kAudits);
  charge(4);
  copy_words(*this, kAudits, kStoreArena, kAuditWords, 0x88020cf0);
  set(a0, kBufferTable);
  set(a1, kAuditTable);
  charge(4);
  copy_words(*this, kAuditTable, kBufferTable, kAuditTableWords, 0x88020d14);
  return pop_frame_and_return(24, {ra}, 0x88020d1c, Slots::kDown);
}
VT_ENTRY(88020cb0, audits_load)

// Audits save: the counters and the table into the arena (the bytes between and after them as
// they are), then the three sectors written and verified.
VT_ROUTINE(audits_save, 0x88020d30, 0x88020db0) {
  push_frame(24, {ra}, 0, Slots::kDown);
  set(a0, kAudits);
  set(a1, kStoreArena);
  charge(4);
  copy_words(*this, kStoreArena, kAudits, kAuditWords, 0x88020d54);
  set(a0, kAuditTable);
  set(a1, kBufferTable);
  charge(4);
  copy_words(*this, kBufferTable, kAuditTable, kAuditTableWords, 0x88020d78);
  audit_sectors(*this);
  if (!call(func_8802da38, 0x88020d98)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x88020d98, Slots::kDown);
}
VT_ENTRY(88020d30, audits_save)

// Audits reset: every counter and table word zero, then saved.
VT_ROUTINE(audits_reset, 0x88020db0, 0x88020ea0) {
  push_frame(24, {ra}, 0, Slots::kDown);
  set(a0, kAudits);
  charge(2);
  clear_words(*this, kAudits, kAuditWords, 0x88020dd0);
  set(a0, kAuditTable);
  charge(2);
  clear_words(*this, kAuditTable, kAuditTableWords, 0x88020df0);
  if (!call(func_88020d30, 0x88020e00)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x88020e00, Slots::kDown);
}
VT_ENTRY(88020db0, audits_reset)

// Clear group A: counters 1, 0, 2 and 7 to 11; the save returns to the caller.
VT_ROUTINE(audits_clear_a, 0x8801e590, 0x8801e5d4) {
  clear_audits(*this, {1, 0, 2, 7, 8, 9, 10, 11}, 0x8801e594);
  charge(3);
  return tail(func_88020d30);
}
VT_ENTRY(8801e590, audits_clear_a)

// Clear group B: counters 3 to 6 and 12 to 20 and the whole table; the save returns to the caller.
VT_ROUTINE(audits_clear_b, 0x8801e5d4, 0x8801e660) {
  clear_audits(*this, {3, 4, 5, 6, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0x8801e5d8);
  set(a0, kAuditTable);
  charge(3);
  clear_words(*this, kAuditTable, kAuditTableWords, 0x8801e650);
  charge(1);
  return tail(func_88020d30);
}
VT_ENTRY(8801e5d4, audits_clear_b)

// Service-word clear: the shell's four credit words zero, without a frame.
VT_ROUTINE(service_words_clear, 0x8801e56c, 0x8801e590) {
  ram32(kCreditCount, 0);
  ram32(kUnitsLeft, 0);
  ram32(kCreditUnits, 0);
  ram32(kBonusUnits, 0);
  charge(7);
  return ret();
}
VT_ENTRY(8801e56c, service_words_clear)

// Factory restore: service words clear, both store copies formatted, factory settings saved into
// the fresh store, audits reset.
VT_ROUTINE(factory_restore, 0x8801e690, 0x8801e6c8) {
  push_frame(24, {ra}, 0, Slots::kDown);
  if (!call(func_8801e56c, 0x8801e6a0)) return in_turn();
  if (!call(func_88025e9c, 0x8801e6a8)) return in_turn();
  if (!call(func_88020c4c, 0x8801e6b0)) return in_turn();
  if (!call(func_88020db0, 0x8801e6b8)) return in_turn();
  return pop_frame_and_return(24, {ra}, 0x8801e6b8, Slots::kDown);
}
VT_ENTRY(8801e690, factory_restore)

}  // namespace vt::gen
