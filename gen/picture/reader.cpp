// The picture decoder's bit reader: s0 the bit buffer (the next stream bit in bit 0), s1 the
// pointer to the byte after the buffered bits, s2 minus the number of bits buffered. Streams
// are read least significant bit first; one unaligned doubleword load refills up to 56 bits.
#include "gen/guest.h"

namespace vt::gen {

// Initialise the PictureBitReader at a0 on the stream at a1 (the registers are not loaded).
VT_ROUTINE(reader_init, 0x88032170, 0x88032194) {
  VT_BEGIN
  VT_I(88032170) ldl(at, 7, a1);
  VT_I(88032174) ldr(at, 0, a1);
  VT_I(88032178) addiu(a1, a1, 7);
  VT_I(8803217c) sw(a1, 8, a0);
  VT_I(88032180) sd(at, 0, a0);
  VT_I(88032184) addiu(at, zero, -56);
  VT_I(88032188) sb(at, 12, a0);
  VT_JR_RA(8803218c, addiu(a1, a1, -7))
  VT_END
}
VT_ENTRY(88032170, reader_init)

// Load the reader registers from the block at a0.
VT_ROUTINE(reader_load, 0x88032194, 0x880321a4) {
  VT_BEGIN
  VT_I(88032194) ld(s0, 0, a0);
  VT_I(88032198) lw(s1, 8, a0);
  VT_JR_RA(8803219c, lb(s2, 12, a0))
  VT_END
}
VT_ENTRY(88032194, reader_load)

// Park the reader registers in the block at a0.
VT_ROUTINE(reader_store, 0x880321a4, 0x880321b4) {
  VT_BEGIN
  VT_I(880321a4) sd(s0, 0, a0);
  VT_I(880321a8) sw(s1, 8, a0);
  VT_JR_RA(880321ac, sb(s2, 12, a0))
  VT_END
}
VT_ENTRY(880321a4, reader_store)

// Read a0 bits (0 to 56) into v0, zero-extended. The entries for 32 and 16 bits jump to the body
// with their count set; the one for 8 runs into it.
VT_ROUTINE(reader_read, 0x880321e0, 0x88032238) {
  VT_BEGIN
  VT_J(880321e0, addiu(a0, zero, 32), VT_GOTO(880321f4))
  VT_J(880321e8, addiu(a0, zero, 16), VT_GOTO(880321f4))
  VT_I(880321f0) addiu(a0, zero, 8);
  // The 8 bytes at s1 above the buffered bits; the mask of n bits.
  VT_L(880321f4) ldl(v1, 7, s1);
  VT_I(880321f8) ldr(v1, 0, s1);
  VT_I(880321fc) sub(s2, zero, s2);
  VT_I(88032200) dsllv(v0, v1, s2);
  VT_I(88032204) or_(s0, s0, v0);
  VT_I(88032208) sub(s2, a0, s2);
  VT_I(8803220c) daddiu(v0, zero, 1);
  VT_I(88032210) dsllv(v0, v0, a0);
  VT_I(88032214) daddi(v0, v0, -1);
  VT_BRANCH(88032218, bgtz(s2), and_(v0, s0, v0), VT_GOTO(88032228))
  // Enough bits were buffered: drop the n taken.
  VT_JR_RA(88032220, dsrlv(s0, s0, a0))
  // Refill: the rest of the 8 bytes just loaded, the pointer 7 bytes on.
  VT_L(88032228) addi(s1, s1, 7);
  VT_I(8803222c) dsrlv(s0, v1, s2);
  VT_JR_RA(88032230, addi(s2, s2, -56))
  VT_END
}
VT_ENTRY(880321e0, reader_read)
VT_ENTRY(880321e8, reader_read)
VT_ENTRY(880321f0, reader_read)
VT_ENTRY(880321f4, reader_read)

// Restart the reader on the byte at v0.
VT_ROUTINE(reader_restart, 0x88032268, 0x8803227c) {
  VT_BEGIN
  VT_I(88032268) ldl(s0, 7, v0);
  VT_I(8803226c) ldr(s0, 0, v0);
  VT_I(88032270) addiu(s1, v0, 7);
  VT_JR_RA(88032274, addiu(s2, zero, -56))
  VT_END
}
VT_ENTRY(88032268, reader_restart)

// The address of the first byte none of whose bits has been read.
VT_ROUTINE(reader_byte_position, 0x8803227c, 0x8803228c) {
  VT_BEGIN
  VT_I(8803227c) subu(v0, zero, s2);
  VT_I(88032280) sra(v0, v0, 3);
  VT_JR_RA(88032284, subu(v0, s1, v0))
  VT_END
}
VT_ENTRY(8803227c, reader_byte_position)

}  // namespace vt::gen
