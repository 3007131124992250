// The picture decoder's symbol decode, seen by its entry's source and by the block decoder, which
// runs its calls of it in place.
#pragma once

#include "gen/guest.h"
#include "gen/kit/host.h"
#include "gen/picture/reader.h"

namespace vt::gen {

// The symbol decode's lines by the pc at which each run of them begins, each run's cycles its
// lines: a node (its byte, the pointer past it, the branch past the leaf test with the node's bit
// in its slot), the leaf test (with the offset's mask in its slot), a long offset's low byte, the
// take of the bit, the branch back to the child behind the node (bit 1) or past it to the jump to
// the child offset bytes further (bit 0), and the leaf's return.
namespace symbol_line {
inline constexpr u32 kNode = 0x8803228c;
inline constexpr u32 kLeafTest = 0x8803229c;
inline constexpr u32 kLongOffset = 0x880322a4;
inline constexpr u32 kTake = 0x880322b4;
inline constexpr u32 kChild = 0x880322d4;
inline constexpr u32 kOffsetChild = 0x880322dc;
inline constexpr u32 kLeaf = 0x880322e4;
}  // namespace symbol_line

// Decode one symbol: walk the tree at v0, one stream bit per inner node (1 to the subtree right
// after the node, 0 to the one a0 bytes further), up to a leaf; v0 is then its value's address.
VT_ROUTINE(decode_symbol, symbol_line::kNode, 0x88032330) {
  using namespace symbol_line;
  VT_BEGIN
  VT_LABEL_AT(node)
  VT_I_AT(kNode) lb(a0, 0, v0);
  VT_I(88032290) addi(v0, v0, 1);
  VT_BRANCH(88032294, bgtz(a0), andi(a1, s0, 1), VT_GOTO_AT(take, kTake))
  VT_BRANCH_AT(kLeafTest, beq(a0, zero), andi(a0, a0, 127), VT_GOTO_AT(leaf, kLeaf))
  // A long offset: its low byte follows.
  VT_I_AT(kLongOffset) sll(a0, a0, 8);
  VT_I(880322a8) lbu(at, 0, v0);
  VT_I(880322ac) add(a0, a0, at);
  VT_I(880322b0) addi(v0, v0, 1);
  // The node's bit, then its child.
  VT_LABEL_AT(take)
  VT_PICTURE_TAKE_BIT(kTake, bit_taken)
  VT_BRANCH_AT(kChild, bne(a1, zero), nop(), VT_GOTO_AT(node, kNode))
  VT_J_AT(kOffsetChild, add(v0, v0, a0), VT_GOTO_AT(node, kNode))
  // A leaf.
  VT_LABEL_AT(leaf)
  VT_JR_RA_AT(kLeaf, nop())
  VT_END
}

// What the symbol decode's lines leave, worked out on host values: its registers, its cycles
// (the return included) and the cycles from its entry to its last back-edge check.
struct SymbolOnHost {
  u64 v0, a0, a1, at, s0, s1, s2;
  u32 cycles;
  u32 last_check;
};

// The decode's walk on host values from the tree at `tree` and the reader's registers as they
// stand, for a call whose entry comes `ahead` cycles after those charged so far: every node byte
// and every refill's 8 stream bytes from the host bytes of a RAM, each addition checked as its
// line traps. Nothing is stored, so a walk that cannot be done so is simply dropped: false where
// a byte lies outside the RAMs, an addition would trap, or a back-edge check would fire
// (`cpu.quiet_for`), and the call is then made.
VT_INLINE bool symbol_on_host(kit::Cpu& cpu, u32 tree, u32 ahead, SymbolOnHost& out) {
  // The walk keeps four registers in host locals of their names: the registers are named by type.
  u32 node = tree;
  u64 s0 = cpu.r64(Reg::s0);
  u32 s1 = cpu.r(Reg::s1);
  u32 s2 = cpu.r(Reg::s2);
  u64 at = cpu.r64(Reg::at);
  u32 cycles = 0;
  u32 last_check = 0;
  for (;;) {
    // LB a0, ADDI v0, BGTZ with a1 = s0 & 1 in its slot.
    const u8* byte = cpu.host_span(node, 1);
    if (byte == nullptr) return false;
    const s32 head = static_cast<s8>(*byte);
    if (!kit::add_without_trap(node, 1, node)) return false;
    const u64 a1 = s0 & 1;
    cycles += kit::Lines(symbol_line::kNode, symbol_line::kLeafTest).cycles();
    u32 offset = static_cast<u32>(head);
    if (head <= 0) {
      // BEQ with a0 & 127 in its slot: a leaf (its JR ra and slot), or a long offset whose low
      // byte follows.
      cycles += kit::Lines(symbol_line::kLeafTest, symbol_line::kLongOffset).cycles();
      if (head == 0) {
        out = {sx32(node), 0, a1, at, s0, sx32(s1), sx32(s2), cycles + kit::kTransferLines,
               last_check};
        return true;
      }
      const u8* low = cpu.host_span(node, 1);
      if (low == nullptr) return false;
      at = *low;
      offset = ((offset & 127) << 8) + *low;
      if (!kit::add_without_trap(node, 1, node)) return false;
      cycles += kit::Lines(symbol_line::kLongOffset, symbol_line::kTake).cycles();
    }
    // The one-bit take: ADDI s2, BLEZ with the shift in its slot, the refill when s2 passed 0.
    if (!kit::add_without_trap(s2, 1, s2)) return false;
    s0 >>= 1;
    cycles += kTakeBitLines;
    if (static_cast<s32>(s2) > 0) {
      const u8* bytes = cpu.host_span(s1, 8);
      if (bytes == nullptr || !kit::add_without_trap(s1, 7, s1)) return false;
      s0 = read_le<u64>(bytes) >> (s2 & 63);
      if (!kit::sub_without_trap(s2, 56, s2)) return false;
      cycles += kRefillLines;
    }
    // BNE back to the next node right after (bit 1), or J there with the offset added (bit 0).
    if (a1 != 0) {
      cycles += kit::Lines(symbol_line::kChild, symbol_line::kOffsetChild).cycles();
    } else {
      if (!kit::add_without_trap(node, offset, node)) return false;
      cycles += kit::Lines(symbol_line::kChild, symbol_line::kLeaf).cycles();
    }
    last_check = cycles;
    if (!cpu.quiet_for(ahead + last_check)) return false;
  }
}

}  // namespace vt::gen
