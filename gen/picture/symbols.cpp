// The picture decoder's code tables: the header that places a table in the stream, the walk of
// a code tree in place (one inner node per stream bit), and the two channels' dequantiser
// tables derived from the stream header's divisors.
#include "gen/guest.h"
#include "gen/picture/symbol.h"
#include "gen/vars/picture.h"

namespace vt::gen {
namespace {

// The dequantiser tables of one channel: luma from the first base table with divisors a1 (DC)
// and a0 (AC), chroma from the second with a3 (DC) and a2 (AC) and the scale t0. Quotients are
// the guest's (a zero divisor leaves LO as it was); AC factors are raised to 2. v1 walks the
// base tables, t1 the tables written (ending just past the chroma table), v0 holds each factor.
kit::Exit build_dequantisers(kit::Cpu& cpu, u32 luma, u32 chroma, u32 luma_back_edge, u32 chroma_back_edge) {
  const auto quotient = [&](Reg divisor) {
    cpu.set(v0, static_cast<u32>(cpu.load_s8(cpu.r(v1))) << 3);
    cpu.div(v0, divisor);
    cpu.mflo(v0);
  };
  const auto raise = [&] {
    cpu.slti(at, v0, 2);
    if (cpu.r64(at) != 0) {
      cpu.set(v0, 2);
      cpu.charge(1);
    }
  };
  const auto scale = [&] {
    cpu.mult(v0, t0);
    cpu.mflo(v0);
    cpu.srl(v0, v0, 8);
  };
  const auto store_and_step = [&] {
    cpu.store8(cpu.r(t1), static_cast<u8>(cpu.r(v0)));
    cpu.addiu(t1, t1, 1);
    cpu.addiu(v1, v1, 1);
  };
  cpu.at_pc(0x88031504);
  // Luma: entry 0 by the DC divisor, then the AC entries.
  cpu.set(v1, kPictureQuantBase);
  cpu.set(t1, luma);
  quotient(a1);
  store_and_step();
  cpu.charge(10);
  for (u32 i = 1; i < 64; ++i) {
    quotient(a0);
    raise();
    store_and_step();
    cpu.charge(10);
    cpu.flush();
    if (i < 63) cpu.check(luma_back_edge);
  }
  // Chroma: the same with its own divisors, each factor scaled by t0 / 256.
  cpu.set(t1, chroma);
  quotient(a3);
  scale();
  store_and_step();
  cpu.charge(12);
  for (u32 i = 1; i < 64; ++i) {
    quotient(a2);
    raise();
    scale();
    store_and_step();
    cpu.charge(13);
    cpu.flush();
    if (i < 63) cpu.check(chroma_back_edge);
  }
  cpu.charge(2);
  return cpu.ret();
}

}  // namespace

// Table header: a 16-bit length L; the table's first byte (the next whole byte) stored at [a2];
// the reader restarted on the byte after the table.
VT_ROUTINE(table_header, 0x880314d0, 0x88031504) {
  VT_BEGIN
  VT_I(880314d0) addiu(sp, sp, -8);
  VT_I(880314d4) sd(ra, 0, sp);
  VT_JAL(880314d8, &func_880321e8, nop())
  VT_JAL(880314e0, &func_8803227c, move(a1, v0))
  VT_I(880314e8) sw(v0, 0, a2);
  VT_JAL(880314ec, &func_88032268, addu(v0, v0, a1))
  VT_I(880314f4) ld(ra, 0, sp);
  VT_I(880314f8) addiu(sp, sp, 8);
  VT_JR_RA(880314fc, nop())
  VT_END
}
VT_ENTRY(880314d0, table_header)

// Channel A's dequantiser tables.
VT_ROUTINE(dequantisers_a, 0x88031504, 0x880315c8) {
  return build_dequantisers(*this, kPictureQuantA, kPictureQuantAChroma, 0x88031550, 0x880315b8);
}
VT_ENTRY(88031504, dequantisers_a)

// Channel B's dequantiser tables.
VT_ROUTINE(dequantisers_b, 0x880315c8, 0x88031690) {
  return build_dequantisers(*this, kPictureQuantB, kPictureQuantBChroma, 0x88031614, 0x8803167c);
}
VT_ENTRY(880315c8, dequantisers_b)

VT_ENTRY(8803228c, decode_symbol)

}  // namespace vt::gen
