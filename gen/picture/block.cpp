// The picture decoder's 8 by 8 block: the DC symbol, the AC symbols (a step through the scan order
// and a level each) up to the terminating 0, every coefficient multiplied by its dequantiser entry
// and placed at a3 + picture_scan_order[k]; then the inverse transform over the columns into the
// scratch area 256 bytes on and over the scratch columns back into the block.
#include "gen/guest.h"

namespace vt::gen {

// It holds a3, the block's address that every sample load and store is based on.
VT_ROUTINE_HOLDING(block_decoder, 0x88031c58, 0x88032170, a3) {
  VT_BEGIN
  // Clear the block's 8 by 8 samples; the scan index 0 and its table.
  VT_I(88031c58) addiu(sp, sp, -8);
  VT_I(88031c5c) sd(ra, 0, sp);
  VT_I(88031c60) move(t1, zero);
  VT_I(88031c64) lui(t2, 0x8803);  // picture_scan_order
  VT_I(88031c68) ori(t2, t2, 0x38c0);
  VT_I(88031c6c) sd(zero, 0, a3);
  VT_I(88031c70) sd(zero, 8, a3);
  VT_I(88031c74) sd(zero, 32, a3);
  VT_I(88031c78) sd(zero, 40, a3);
  VT_I(88031c7c) sd(zero, 64, a3);
  VT_I(88031c80) sd(zero, 72, a3);
  VT_I(88031c84) sd(zero, 96, a3);
  VT_I(88031c88) sd(zero, 104, a3);
  VT_I(88031c8c) sd(zero, 128, a3);
  VT_I(88031c90) sd(zero, 136, a3);
  VT_I(88031c94) sd(zero, 192, a3);
  VT_I(88031c98) sd(zero, 200, a3);
  VT_I(88031c9c) sd(zero, 224, a3);
  VT_I(88031ca0) sd(zero, 232, a3);
  VT_I(88031ca4) sd(zero, 168, a3);
  VT_I(88031ca8) sd(zero, 160, a3);
  // The DC coefficient: symbol times dequantiser entry 0, plus t3.
  VT_JAL(88031cac, &func_8803228c, lw(v0, 0, t0))
  VT_I(88031cb4) lwl(a1, 1, v0);
  VT_I(88031cb8) lwr(a1, -2, v0);
  VT_I(88031cbc) sra(a1, a1, 16);
  VT_I(88031cc0) lbu(at, 0, a2);
  VT_I(88031cc4) mult(at, a1);
  VT_I(88031cc8) mflo(a1);
  VT_I(88031ccc) add(a1, a1, t3);
  VT_I(88031cd0) sh(a1, 0, a3);
  // One AC symbol: 0 ends the block; else the index advances by its low 6 bits and the rest is
  // the level.
  VT_LABEL(88031cd4)
  VT_JAL(88031cd4, &func_8803228c, lw(v0, 4, t0))
  VT_I(88031cdc) lwl(a1, 1, v0);
  VT_I(88031ce0) lwr(a1, -2, v0);
  VT_I(88031ce4) sra(a1, a1, 16);
  VT_BRANCH(88031ce8, beq(a1, zero), andi(v0, a1, 63), VT_GOTO(88031d1c))
  VT_I(88031cf0) add(a2, a2, v0);
  VT_I(88031cf4) lbu(at, 0, a2);
  VT_I(88031cf8) sra(a1, a1, 6);
  VT_I(88031cfc) mult(at, a1);
  VT_I(88031d00) add(t2, t2, v0);
  VT_I(88031d04) lbu(at, 0, t2);
  VT_I(88031d08) add(t1, t1, v0);
  VT_I(88031d0c) add(at, a3, at);
  VT_I(88031d10) mflo(a1);
  VT_J(88031d14, sh(a1, 0, at), VT_GOTO(88031cd4))
  // The inverse transform: the columns into the scratch rows, then the scratch columns into the
  // block's rows.
  VT_L(88031d1c) nop();
  // Pass 1, column by column.
  VT_I(88031d20) lh(t1, 0, a3);
  VT_I(88031d24) lh(t2, 32, a3);
  VT_I(88031d28) lh(t3, 64, a3);
  VT_I(88031d2c) lh(t4, 96, a3);
  VT_I(88031d30) lh(t5, 128, a3);
  VT_I(88031d34) lh(t6, 160, a3);
  VT_I(88031d38) lh(t7, 192, a3);
  VT_JAL(88031d3c, &func_88032330, lh(s3, 224, a3))
  VT_I(88031d44) sh(s4, 256, a3);
  VT_I(88031d48) sh(t2, 258, a3);
  VT_I(88031d4c) sh(s5, 260, a3);
  VT_I(88031d50) sh(s6, 262, a3);
  VT_I(88031d54) sh(s7, 264, a3);
  VT_I(88031d58) sh(t8, 266, a3);
  VT_I(88031d5c) sh(t1, 268, a3);
  VT_I(88031d60) sh(t9, 270, a3);
  VT_I(88031d64) lh(t1, 2, a3);
  VT_I(88031d68) lh(t2, 34, a3);
  VT_I(88031d6c) lh(t3, 66, a3);
  VT_I(88031d70) lh(t4, 98, a3);
  VT_I(88031d74) lh(t5, 130, a3);
  VT_I(88031d78) lh(t6, 162, a3);
  VT_I(88031d7c) lh(t7, 194, a3);
  VT_JAL(88031d80, &func_88032330, lh(s3, 226, a3))
  VT_I(88031d88) sh(s4, 288, a3);
  VT_I(88031d8c) sh(t2, 290, a3);
  VT_I(88031d90) sh(s5, 292, a3);
  VT_I(88031d94) sh(s6, 294, a3);
  VT_I(88031d98) sh(s7, 296, a3);
  VT_I(88031d9c) sh(t8, 298, a3);
  VT_I(88031da0) sh(t1, 300, a3);
  VT_I(88031da4) sh(t9, 302, a3);
  VT_I(88031da8) lh(t1, 4, a3);
  VT_I(88031dac) lh(t2, 36, a3);
  VT_I(88031db0) lh(t3, 68, a3);
  VT_I(88031db4) lh(t4, 100, a3);
  VT_I(88031db8) lh(t5, 132, a3);
  VT_I(88031dbc) lh(t6, 164, a3);
  VT_I(88031dc0) lh(t7, 196, a3);
  VT_JAL(88031dc4, &func_88032330, lh(s3, 228, a3))
  VT_I(88031dcc) sh(s4, 320, a3);
  VT_I(88031dd0) sh(t2, 322, a3);
  VT_I(88031dd4) sh(s5, 324, a3);
  VT_I(88031dd8) sh(s6, 326, a3);
  VT_I(88031ddc) sh(s7, 328, a3);
  VT_I(88031de0) sh(t8, 330, a3);
  VT_I(88031de4) sh(t1, 332, a3);
  VT_I(88031de8) sh(t9, 334, a3);
  VT_I(88031dec) lh(t1, 6, a3);
  VT_I(88031df0) lh(t2, 38, a3);
  VT_I(88031df4) lh(t3, 70, a3);
  VT_I(88031df8) lh(t4, 102, a3);
  VT_I(88031dfc) lh(t5, 134, a3);
  VT_I(88031e00) lh(t6, 166, a3);
  VT_I(88031e04) lh(t7, 198, a3);
  VT_JAL(88031e08, &func_88032330, lh(s3, 230, a3))
  VT_I(88031e10) sh(s4, 352, a3);
  VT_I(88031e14) sh(t2, 354, a3);
  VT_I(88031e18) sh(s5, 356, a3);
  VT_I(88031e1c) sh(s6, 358, a3);
  VT_I(88031e20) sh(s7, 360, a3);
  VT_I(88031e24) sh(t8, 362, a3);
  VT_I(88031e28) sh(t1, 364, a3);
  VT_I(88031e2c) sh(t9, 366, a3);
  VT_I(88031e30) lh(t1, 8, a3);
  VT_I(88031e34) lh(t2, 40, a3);
  VT_I(88031e38) lh(t3, 72, a3);
  VT_I(88031e3c) lh(t4, 104, a3);
  VT_I(88031e40) lh(t5, 136, a3);
  VT_I(88031e44) lh(t6, 168, a3);
  VT_I(88031e48) lh(t7, 200, a3);
  VT_JAL(88031e4c, &func_88032330, lh(s3, 232, a3))
  VT_I(88031e54) sh(s4, 384, a3);
  VT_I(88031e58) sh(t2, 386, a3);
  VT_I(88031e5c) sh(s5, 388, a3);
  VT_I(88031e60) sh(s6, 390, a3);
  VT_I(88031e64) sh(s7, 392, a3);
  VT_I(88031e68) sh(t8, 394, a3);
  VT_I(88031e6c) sh(t1, 396, a3);
  VT_I(88031e70) sh(t9, 398, a3);
  VT_I(88031e74) lh(t1, 10, a3);
  VT_I(88031e78) lh(t2, 42, a3);
  VT_I(88031e7c) lh(t3, 74, a3);
  VT_I(88031e80) lh(t4, 106, a3);
  VT_I(88031e84) lh(t5, 138, a3);
  VT_I(88031e88) lh(t6, 170, a3);
  VT_I(88031e8c) lh(t7, 202, a3);
  VT_JAL(88031e90, &func_88032330, lh(s3, 234, a3))
  VT_I(88031e98) sh(s4, 416, a3);
  VT_I(88031e9c) sh(t2, 418, a3);
  VT_I(88031ea0) sh(s5, 420, a3);
  VT_I(88031ea4) sh(s6, 422, a3);
  VT_I(88031ea8) sh(s7, 424, a3);
  VT_I(88031eac) sh(t8, 426, a3);
  VT_I(88031eb0) sh(t1, 428, a3);
  VT_I(88031eb4) sh(t9, 430, a3);
  VT_I(88031eb8) lh(t1, 12, a3);
  VT_I(88031ebc) lh(t2, 44, a3);
  VT_I(88031ec0) lh(t3, 76, a3);
  VT_I(88031ec4) lh(t4, 108, a3);
  VT_I(88031ec8) lh(t5, 140, a3);
  VT_I(88031ecc) lh(t6, 172, a3);
  VT_I(88031ed0) lh(t7, 204, a3);
  VT_JAL(88031ed4, &func_88032330, lh(s3, 236, a3))
  VT_I(88031edc) sh(s4, 448, a3);
  VT_I(88031ee0) sh(t2, 450, a3);
  VT_I(88031ee4) sh(s5, 452, a3);
  VT_I(88031ee8) sh(s6, 454, a3);
  VT_I(88031eec) sh(s7, 456, a3);
  VT_I(88031ef0) sh(t8, 458, a3);
  VT_I(88031ef4) sh(t1, 460, a3);
  VT_I(88031ef8) sh(t9, 462, a3);
  VT_I(88031efc) lh(t1, 14, a3);
  VT_I(88031f00) lh(t2, 46, a3);
  VT_I(88031f04) lh(t3, 78, a3);
  VT_I(88031f08) lh(t4, 110, a3);
  VT_I(88031f0c) lh(t5, 142, a3);
  VT_I(88031f10) lh(t6, 174, a3);
  VT_I(88031f14) lh(t7, 206, a3);
  VT_JAL(88031f18, &func_88032330, lh(s3, 238, a3))
  VT_I(88031f20) sh(s4, 480, a3);
  VT_I(88031f24) sh(t2, 482, a3);
  VT_I(88031f28) sh(s5, 484, a3);
  VT_I(88031f2c) sh(s6, 486, a3);
  VT_I(88031f30) sh(s7, 488, a3);
  VT_I(88031f34) sh(t8, 490, a3);
  VT_I(88031f38) sh(t1, 492, a3);
  VT_I(88031f3c) sh(t9, 494, a3);
  // Pass 2, scratch column by scratch column.
  VT_I(88031f40) lh(t1, 256, a3);
  VT_I(88031f44) lh(t2, 288, a3);
  VT_I(88031f48) lh(t3, 320, a3);
  VT_I(88031f4c) lh(t4, 352, a3);
  VT_I(88031f50) lh(t5, 384, a3);
  VT_I(88031f54) lh(t6, 416, a3);
  VT_I(88031f58) lh(t7, 448, a3);
  VT_JAL(88031f5c, &func_88032330, lh(s3, 480, a3))
  VT_I(88031f64) sh(s4, 0, a3);
  VT_I(88031f68) sh(t2, 2, a3);
  VT_I(88031f6c) sh(s5, 4, a3);
  VT_I(88031f70) sh(s6, 6, a3);
  VT_I(88031f74) sh(s7, 8, a3);
  VT_I(88031f78) sh(t8, 10, a3);
  VT_I(88031f7c) sh(t1, 12, a3);
  VT_I(88031f80) sh(t9, 14, a3);
  VT_I(88031f84) lh(t1, 258, a3);
  VT_I(88031f88) lh(t2, 290, a3);
  VT_I(88031f8c) lh(t3, 322, a3);
  VT_I(88031f90) lh(t4, 354, a3);
  VT_I(88031f94) lh(t5, 386, a3);
  VT_I(88031f98) lh(t6, 418, a3);
  VT_I(88031f9c) lh(t7, 450, a3);
  VT_JAL(88031fa0, &func_88032330, lh(s3, 482, a3))
  VT_I(88031fa8) sh(s4, 32, a3);
  VT_I(88031fac) sh(t2, 34, a3);
  VT_I(88031fb0) sh(s5, 36, a3);
  VT_I(88031fb4) sh(s6, 38, a3);
  VT_I(88031fb8) sh(s7, 40, a3);
  VT_I(88031fbc) sh(t8, 42, a3);
  VT_I(88031fc0) sh(t1, 44, a3);
  VT_I(88031fc4) sh(t9, 46, a3);
  VT_I(88031fc8) lh(t1, 260, a3);
  VT_I(88031fcc) lh(t2, 292, a3);
  VT_I(88031fd0) lh(t3, 324, a3);
  VT_I(88031fd4) lh(t4, 356, a3);
  VT_I(88031fd8) lh(t5, 388, a3);
  VT_I(88031fdc) lh(t6, 420, a3);
  VT_I(88031fe0) lh(t7, 452, a3);
  VT_JAL(88031fe4, &func_88032330, lh(s3, 484, a3))
  VT_I(88031fec) sh(s4, 64, a3);
  VT_I(88031ff0) sh(t2, 66, a3);
  VT_I(88031ff4) sh(s5, 68, a3);
  VT_I(88031ff8) sh(s6, 70, a3);
  VT_I(88031ffc) sh(s7, 72, a3);
  VT_I(88032000) sh(t8, 74, a3);
  VT_I(88032004) sh(t1, 76, a3);
  VT_I(88032008) sh(t9, 78, a3);
  VT_I(8803200c) lh(t1, 262, a3);
  VT_I(88032010) lh(t2, 294, a3);
  VT_I(88032014) lh(t3, 326, a3);
  VT_I(88032018) lh(t4, 358, a3);
  VT_I(8803201c) lh(t5, 390, a3);
  VT_I(88032020) lh(t6, 422, a3);
  VT_I(88032024) lh(t7, 454, a3);
  VT_JAL(88032028, &func_88032330, lh(s3, 486, a3))
  VT_I(88032030) sh(s4, 96, a3);
  VT_I(88032034) sh(t2, 98, a3);
  VT_I(88032038) sh(s5, 100, a3);
  VT_I(8803203c) sh(s6, 102, a3);
  VT_I(88032040) sh(s7, 104, a3);
  VT_I(88032044) sh(t8, 106, a3);
  VT_I(88032048) sh(t1, 108, a3);
  VT_I(8803204c) sh(t9, 110, a3);
  VT_I(88032050) lh(t1, 264, a3);
  VT_I(88032054) lh(t2, 296, a3);
  VT_I(88032058) lh(t3, 328, a3);
  VT_I(8803205c) lh(t4, 360, a3);
  VT_I(88032060) lh(t5, 392, a3);
  VT_I(88032064) lh(t6, 424, a3);
  VT_I(88032068) lh(t7, 456, a3);
  VT_JAL(8803206c, &func_88032330, lh(s3, 488, a3))
  VT_I(88032074) sh(s4, 128, a3);
  VT_I(88032078) sh(t2, 130, a3);
  VT_I(8803207c) sh(s5, 132, a3);
  VT_I(88032080) sh(s6, 134, a3);
  VT_I(88032084) sh(s7, 136, a3);
  VT_I(88032088) sh(t8, 138, a3);
  VT_I(8803208c) sh(t1, 140, a3);
  VT_I(88032090) sh(t9, 142, a3);
  VT_I(88032094) lh(t1, 266, a3);
  VT_I(88032098) lh(t2, 298, a3);
  VT_I(8803209c) lh(t3, 330, a3);
  VT_I(880320a0) lh(t4, 362, a3);
  VT_I(880320a4) lh(t5, 394, a3);
  VT_I(880320a8) lh(t6, 426, a3);
  VT_I(880320ac) lh(t7, 458, a3);
  VT_JAL(880320b0, &func_88032330, lh(s3, 490, a3))
  VT_I(880320b8) sh(s4, 160, a3);
  VT_I(880320bc) sh(t2, 162, a3);
  VT_I(880320c0) sh(s5, 164, a3);
  VT_I(880320c4) sh(s6, 166, a3);
  VT_I(880320c8) sh(s7, 168, a3);
  VT_I(880320cc) sh(t8, 170, a3);
  VT_I(880320d0) sh(t1, 172, a3);
  VT_I(880320d4) sh(t9, 174, a3);
  VT_I(880320d8) lh(t1, 268, a3);
  VT_I(880320dc) lh(t2, 300, a3);
  VT_I(880320e0) lh(t3, 332, a3);
  VT_I(880320e4) lh(t4, 364, a3);
  VT_I(880320e8) lh(t5, 396, a3);
  VT_I(880320ec) lh(t6, 428, a3);
  VT_I(880320f0) lh(t7, 460, a3);
  VT_JAL(880320f4, &func_88032330, lh(s3, 492, a3))
  VT_I(880320fc) sh(s4, 192, a3);
  VT_I(88032100) sh(t2, 194, a3);
  VT_I(88032104) sh(s5, 196, a3);
  VT_I(88032108) sh(s6, 198, a3);
  VT_I(8803210c) sh(s7, 200, a3);
  VT_I(88032110) sh(t8, 202, a3);
  VT_I(88032114) sh(t1, 204, a3);
  VT_I(88032118) sh(t9, 206, a3);
  VT_I(8803211c) lh(t1, 270, a3);
  VT_I(88032120) lh(t2, 302, a3);
  VT_I(88032124) lh(t3, 334, a3);
  VT_I(88032128) lh(t4, 366, a3);
  VT_I(8803212c) lh(t5, 398, a3);
  VT_I(88032130) lh(t6, 430, a3);
  VT_I(88032134) lh(t7, 462, a3);
  VT_JAL(88032138, &func_88032330, lh(s3, 494, a3))
  VT_I(88032140) sh(s4, 224, a3);
  VT_I(88032144) sh(t2, 226, a3);
  VT_I(88032148) sh(s5, 228, a3);
  VT_I(8803214c) sh(s6, 230, a3);
  VT_I(88032150) sh(s7, 232, a3);
  VT_I(88032154) sh(t8, 234, a3);
  VT_I(88032158) sh(t1, 236, a3);
  VT_I(8803215c) sh(t9, 238, a3);
  VT_I(88032160) ld(ra, 0, sp);
  VT_I(88032164) addiu(sp, sp, 8);
  VT_JR_RA(88032168, nop())
  VT_END
}
VT_ENTRY(88031c58, block_decoder)

}  // namespace vt::gen
