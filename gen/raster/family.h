// What the polygon rasteriser families share: the routine of a family's entries (its entry
// blocks, walkers and restore), the register frame of their entries (register n at 4n, ra at 0,
// the lowered sp at 0x74), the outcodes of the trivial rejection and the page address of a row.
#pragma once

#include <iterator>
#include <utility>

#include "gen/guest.h"
#include "gen/vars/raster.h"

namespace vt::gen::raster {

// The addresses of a family's state words, from its state (flat_raster_state and the others).
struct StateWords {
  u32 first_member, second_member;  // the span-routine pair
  u32 middle_x, bottom_x, bottom_y, long_step;
};
constexpr StateWords state_words(u32 state) {
  return {state + kRasterFirstMember, state + kRasterSecondMember, state + kRasterMiddleX,
          state + kRasterBottomX,     state + kRasterBottomY,      state + kRasterLongStep};
}

// v0 to fp at their offsets of the frame at sp; k1 too unless the entry stored it first. A frame
// wholly in one RAM is written through its host bytes, any other store by store, each store
// reporting `pc`. The register arithmetic names the enumerators with their type: clang 15 crashes
// on arithmetic of enumerators that `using enum` brought in.
inline void store_registers(kit::Cpu& cpu, u32 pc, bool with_k1) {
  const u32 frame = cpu.r(sp);
  if (u8* saved = cpu.host_span(frame + 4 * Reg::v0, 4 * (Reg::ra - Reg::v0), 4)) {
    u32 words[Reg::ra - Reg::v0];
    for (u32 reg = Reg::v0; reg < Reg::ra; ++reg) {
      words[reg - Reg::v0] = cpu.r(static_cast<Reg>(reg));
    }
    if (!with_k1) words[Reg::k1 - Reg::v0] = read_le<u32>(saved + 4 * (Reg::k1 - Reg::v0));
    for (u32 i = 0; i < Reg::ra - Reg::v0; ++i) write_le<u32>(saved + 4 * i, words[i]);
    return;
  }
  for (u32 reg = Reg::v0; reg < Reg::ra; ++reg) {
    if (with_k1 || reg != Reg::k1) cpu.store32(frame + 4 * reg, cpu.r(static_cast<Reg>(reg)), pc);
  }
}

// Every register back from the frame with 32-bit loads (sp from its own slot, then fp), sp raised
// by the frame's size as the routine returns: 33 cycles; each load reports `pc`. A frame wholly in
// one RAM is read through its host bytes.
inline kit::Exit restore_and_return(kit::Cpu& cpu, u32 pc, u32 frame) {
  // ra from the frame's word 0, at..sp from their own words, fp then from the loaded sp's frame.
  const u32 saved = cpu.r(sp);
  if (const u8* words = cpu.host_span(saved, 4 * fp, 4)) {
    cpu.set(ra, read_le<u32>(words));
    for (u32 reg = at; reg <= sp; ++reg) cpu.set(static_cast<Reg>(reg), read_le<u32>(words + 4 * reg));
  } else {
    cpu.set(ra, cpu.load32(saved, pc));
    for (u32 reg = at; reg <= sp; ++reg) cpu.set(static_cast<Reg>(reg), cpu.load32(saved + 4 * reg));
  }
  cpu.lw(fp, 0x78, sp, pc);
  cpu.set(sp, cpu.r(sp) + frame);
  cpu.charge(33);
  return cpu.ret();
}

// The outcodes of the vertices (a0, a1), (a2, a3), (t0, t1): 8 x < 0, else 4 x >= 320; 2 y < 0,
// else 1 y >= 240; each part 4, 5 or 6 cycles (negative, inside, beyond). The AND of the three:
// not 0 when all lie beyond one edge.
inline u32 common_outcode(kit::Cpu& cpu) {
  auto code = [&cpu](Reg c, s64 limit, u32 below, u32 beyond) {
    const s64 v = cpu.s64_(c);
    if (v < 0) {
      cpu.charge(4);
      return below;
    }
    if (v >= limit) {
      cpu.charge(6);
      return beyond;
    }
    cpu.charge(5);
    return 0u;
  };
  u32 all = 15;
  for (const auto& [x, y] : {std::pair{a0, a1}, std::pair{a2, a3}, std::pair{t0, t1}}) {
    const u32 cx = code(x, 320, 8, 4);
    all &= cx | code(y, 240, 2, 1);
  }
  return all;
}

// v1 := v0 + 640 * a1, the page address of row a1, by shifts through two scratch registers.
inline void row_address(kit::Cpu& cpu, Reg scratch1, Reg scratch2) {
  cpu.sll(scratch1, a1, 7);
  cpu.sll(scratch2, a1, 9);
  cpu.addu(scratch1, scratch1, scratch2);
  cpu.addu(v1, v0, scratch1);
}

// dst := ((a - b) << Shift) / d by the guest division (the quotient from LO), through `scratch`.
template <u32 Shift>
inline void scaled_quotient(kit::Cpu& cpu, Reg dst, Reg a, Reg b, Reg d, Reg scratch) {
  cpu.subu(scratch, a, b);
  cpu.sll(scratch, scratch, kit::Shamt(Shift));
  cpu.div(scratch, d);
  cpu.mflo(dst);
}

// A walker's call of the span routine whose address the word `member_word` holds, by jalr at
// `jalr_pc` through `via`; false when the guest did not come back.
inline bool span_call(kit::Cpu& cpu, u32 member_word, u32 jalr_pc, Reg via = t9) {
  cpu.set(via, cpu.load32(member_word));
  cpu.link(ra, jalr_pc + 8);
  return cpu.call_indirect(cpu.r(via), jalr_pc, jalr_pc + 8);
}

// The start of a span routine: sp lowered by `frame` and ra stored (the instruction after the
// entry), a3 := min(a3, 239) + 1; 8 cycles, 9 when clamped. True when a1 is below a3.
inline bool span_rows_begin(kit::Cpu& cpu, u32 entry, u32 frame) {
  cpu.push_frame(frame, {ra}, entry + 4);
  if (cpu.s64_(a3) >= 240) {
    cpu.set(a3, 239);
    cpu.charge(1);
  }
  cpu.addiu(a3, a3, 1);
  cpu.charge(6);
  return cpu.s64_(a1) < cpu.s64_(a3);
}

// The end of a span routine (and of a walker's call): ra reloaded, sp raised; 4 cycles with the
// return and the instruction before it.
inline void pop_ra(kit::Cpu& cpu, u32 pc, u32 frame) {
  cpu.pop_frame(frame, {ra}, pc);
  cpu.charge(2);
}

// The extent of a triangle whose three vertices lie on one row, x1 <= x2: a0 := min(x1, x3),
// a2 := max(x2, x3) (6 cycles, +1 for each end x3 replaces); then the row tests (2 cycles, 3
// more), leaving by the backward jump to the restore at `above_pc` or `below_pc` with its service
// check. True when the row y1 lies on the page.
inline bool one_row_extent(kit::Cpu& cpu, u32 above_pc, u32 below_pc) {
  cpu.charge(6);
  if (cpu.s64_(t0) < cpu.s64_(a0)) {
    cpu.move(a0, t0);
    cpu.charge(1);
  }
  if (cpu.s64_(a2) < cpu.s64_(t0)) {
    cpu.move(a2, t0);
    cpu.charge(1);
  }
  cpu.charge(2);
  if (cpu.s64_(a1) < 0) {
    cpu.flush();
    cpu.check(above_pc);
    return false;
  }
  cpu.charge(3);
  if (cpu.s64_(a1) >= 240) {
    cpu.flush();
    cpu.check(below_pc);
    return false;
  }
  return true;
}

// The row loop of a span routine (ra kept in a 4-byte frame): rows a1..min(a3, 239), each above
// the screen stepped for 2 cycles, any other drawn by `row`; `step` advances to the next row and
// charges it; the loop's back-edge at `row_close` checks for service.
template <class Row, class Step>
kit::Exit span_rows(kit::Cpu& cpu, u32 entry, u32 row_close, Row row, Step step) {
  if (span_rows_begin(cpu, entry, 4)) {
    for (;;) {
      if (cpu.s64_(a1) < 0) {
        cpu.charge(2);
      } else {
        row();
      }
      step();
      cpu.flush();
      if (cpu.r64(a1) == cpu.r64(a3)) break;
      cpu.check(row_close);
    }
  }
  pop_ra(cpu, row_close + 8, 4);
  return cpu.ret();
}

// Vertices i and j (0, 1, 2) of a family whose vertices are the registers of `vertex` exchange
// them, each through s0: 3 cycles a register.
template <u32 N>
inline void swap_vertices(kit::Cpu& cpu, const Reg (&vertex)[3][N], u32 i, u32 j) {
  for (u32 k = 0; k < N; ++k) {
    cpu.move(s0, vertex[i][k]);
    cpu.move(vertex[i][k], vertex[j][k]);
    cpu.move(vertex[j][k], s0);
  }
  cpu.charge(3 * N);
}

// An entry of a family's routine and the pair of span routines that its entry block stores.
struct PairEntry {
  u32 entry;
  u32 first, second;
};

// Where the code of a family's routine lies: the walkers' own entries, the return points that a
// walker's ra can name (after the general and the flat-bottom walker's calls, or the restore
// itself), the service points of the local calls of the walkers, the register frame's size and
// the family's state words.
struct FamilyLayout {
  u32 flat_bottom_walker, flat_top_walker, general_walker;
  u32 general_return, flat_bottom_return, restore;
  u32 top_call, bottom_call, general_call;
  u32 frame;
  StateWords state;
};

// The routine of a family's entries, written once for the three families. An entry's block
// stores its pair of span routines and runs on into the family's body (the rejection, the sort
// and the choice of walker); a walker entered at its own address runs, then goes on where its ra
// says; the restore brings every register back as the routine returns. `Family`, derived from
// this, gives kLayout, kEntries and its blocks: body() and the three walkers (each false when the
// guest did not come back from a span routine), entry_block() where it is not the pair prologue
// below, and kVertex, the registers of its vertices, for sort_and_walk().
template <class Family, u32 Base, u32 End>
class FamilyRoutine : public kit::Routine<Base, End> {
 public:
  using kit::Routine<Base, End>::Routine;

  VT_INLINE kit::Exit run() {
    Family& family = static_cast<Family&>(*this);
    switch (this->pc()) {
      case Family::kLayout.flat_bottom_walker:
        return after_walker(family.flat_bottom_walker());
      case Family::kLayout.flat_top_walker:
        return after_walker(family.flat_top_walker());
      case Family::kLayout.general_walker:
        return after_walker(family.general_walker());
      default:
        family.entry_block(entry_at(this->pc()));
        return family.body();
    }
  }

 protected:
  // The entry block that stores a span-routine pair: sp lowered by the frame, k1 and at saved
  // first, the pair's two addresses passed through k1 into the state's member words (the second
  // in the jump's delay slot), ra and v0..fp into the frame; 41 cycles.
  void entry_block(const PairEntry& e) {
    this->set(sp, this->r(sp) - Family::kLayout.frame);
    this->sw(k1, 0x6c, sp, e.entry + 4);
    this->sw(at, 4, sp);
    this->set(k1, e.first);
    this->lui(at, 0x8803);
    this->store32(Family::kLayout.state.first_member, this->r(k1));
    this->set(k1, e.second);
    this->sw(ra, 0, sp);
    store_registers(*this, e.entry + 4, false);
    this->store32(Family::kLayout.state.second_member, this->r(k1));
    this->charge(41);
  }

  // Every register back from the frame, sp raised as the routine returns.
  kit::Exit restore() { return restore_and_return(*this, Family::kLayout.restore, Family::kLayout.frame); }

  // A walker's jr ra: on at the return point that ra names (the two that branch to the restore
  // cost 2 cycles, the restore itself none), else an ordinary return.
  kit::Exit after_walker(bool came_back) {
    if (!came_back) return this->in_turn();
    const u32 target = this->r(ra);
    if (target == Family::kLayout.general_return || target == Family::kLayout.flat_bottom_return) {
      this->charge(2);
      return restore();
    }
    if (target == Family::kLayout.restore) return restore();
    return this->ret_to(target);
  }

  // The local call of walker `Walk` with ra := `back`: the block's `cost` cycles, the call's
  // service check at `call` in place of the walker's entry check, then on where its ra says.
  template <bool (Family::*Walk)()>
  kit::Exit call_walker(u32 back, u32 cost, u32 call) {
    this->link(ra, back);
    this->charge(cost);
    this->flush();
    this->check(call);
    return after_walker((static_cast<Family&>(*this).*Walk)());
  }

  // Vertices i and j (0, 1, 2) exchange their registers.
  void swap_vertices(u32 i, u32 j) { raster::swap_vertices(*this, Family::kVertex, i, j); }

  // The body of the families whose vertices carry texture coordinates or an index (2 and 3),
  // after the entry block: the trivial rejection, the sort by y exchanging whole vertices, then
  // flat top (all three on one row: the family's zero_height()), flat bottom or general.
  kit::Exit sort_and_walk() {
    Family& family = static_cast<Family&>(*this);
    if (common_outcode(*this) != 0) {
      this->charge(4);
      return restore();
    }
    // The sort by y, vertices whole.
    this->charge(6);
    if (!(this->s64_(a1) < this->s64_(a3))) swap_vertices(0, 1);
    this->charge(3);
    if (!(this->s64_(a3) < this->s64_(t1))) swap_vertices(1, 2);
    this->charge(3);
    if (!(this->s64_(a1) < this->s64_(a3))) swap_vertices(0, 1);

    if (this->r64(a1) == this->r64(a3)) {
      // Flat top: vertex 1 the left one.
      if (this->s64_(a2) < this->s64_(a0)) swap_vertices(0, 1);
      this->charge(7);
      if (this->r64(a3) == this->r64(t1)) return family.zero_height();
      return call_walker<&Family::flat_top_walker>(Family::kLayout.restore, 2, Family::kLayout.top_call);
    }
    if (this->r64(a3) == this->r64(t1)) {
      // Flat bottom: vertex 3 the left one.
      if (this->s64_(a2) < this->s64_(t0)) swap_vertices(1, 2);
      return call_walker<&Family::flat_bottom_walker>(Family::kLayout.flat_bottom_return, 9,
                                                      Family::kLayout.bottom_call);
    }
    return call_walker<&Family::general_walker>(Family::kLayout.general_return, 6, Family::kLayout.general_call);
  }

 private:
  // The entry block of entry `pc`: the last entry's for any other (the routine has no other).
  static constexpr const PairEntry& entry_at(u32 pc) {
    for (const PairEntry& e : Family::kEntries) {
      if (e.entry == pc) return e;
    }
    return std::end(Family::kEntries)[-1];
  }
};

}  // namespace vt::gen::raster
