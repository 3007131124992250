// Picture streams: the open entries, which read a stream's PictureStreamHeader (format, frame
// count, the divisors of the dequantiser tables) and its six code tables, and the next-frame
// entries, which read a PictureFrameHeader (magic, size in macroblocks) and decode one frame of
// macroblocks into 640-byte rows at k0; channel B mirrored. A bad format or frame magic stops the
// game with the guest's trap. The readers stay parked between calls.
#include "gen/guest.h"

namespace vt::gen {

// Open a stream on channel A.
VT_ROUTINE(open_stream_a, 0x88031170, 0x88031250) {
  VT_BEGIN
  // The reader initialised on the stream at a1, then loaded.
  VT_I(88031170) addiu(sp, sp, -8);
  VT_I(88031174) sd(ra, 0, sp);
  VT_I(88031178) lui(a0, 0x8804);
  VT_I(8803117c) ori(a0, a0, 0x0f50);
  VT_JAL(88031180, &func_88032170, nop())
  VT_JAL(88031188, &func_88032194, nop())
  // The format byte must be 3.
  VT_JAL(88031190, &func_880321f0, nop())
  VT_I(88031198) addiu(at, zero, 3);
  VT_BRANCH(8803119c, beq(v0, at), nop(), VT_GOTO(880311a8))
  VT_I(880311a4) syscall_();
  // Frame count, AC and DC divisors; the dequantiser tables from them.
  VT_LABEL(880311a8)
  VT_JAL(880311a8, &func_880321e8, nop())
  VT_JAL(880311b0, &func_880321f0, move(t2, v0))
  VT_JAL(880311b8, &func_880321f0, move(t0, v0))
  VT_I(880311c0) move(t1, v0);
  VT_I(880311c4) move(a0, t0);
  VT_I(880311c8) move(a1, t1);
  VT_I(880311cc) sll(a2, a0, 1);
  VT_I(880311d0) add(a2, a2, a0);
  VT_I(880311d4) sll(a3, a1, 1);
  VT_I(880311d8) add(a3, a3, a1);
  VT_JAL(880311dc, &func_88031504, addiu(t0, zero, 256))
  // The six code tables: their addresses into the channel's tree words.
  VT_I(880311e4) lui(a2, 0x8804);
  VT_JAL(880311e8, &func_880314d0, ori(a2, a2, 0x0f10))
  VT_I(880311f0) lui(a2, 0x8804);
  VT_JAL(880311f4, &func_880314d0, ori(a2, a2, 0x0f14))
  VT_I(880311fc) lui(a2, 0x8804);
  VT_JAL(88031200, &func_880314d0, ori(a2, a2, 0x0f18))
  VT_I(88031208) lui(a2, 0x8804);
  VT_JAL(8803120c, &func_880314d0, ori(a2, a2, 0x0f1c))
  VT_I(88031214) lui(a2, 0x8804);
  VT_JAL(88031218, &func_880314d0, ori(a2, a2, 0x0f20))
  VT_I(88031220) lui(a2, 0x8804);
  VT_JAL(88031224, &func_880314d0, ori(a2, a2, 0x0f24))
  // The reader parked; the frame count, kept in picture_frames_left_a.
  VT_I(8803122c) lui(a0, 0x8804);
  VT_JAL(88031230, &func_880321a4, ori(a0, a0, 0x0f50))
  VT_I(88031238) ld(ra, 0, sp);
  VT_I(8803123c) addiu(sp, sp, 8);
  VT_I(88031240) lui(at, 0x8804);
  VT_I(88031244) sw(t2, 0x0f40, at);
  VT_JR_RA(88031248, move(v0, t2))
  VT_END
}
VT_ENTRY(88031170, open_stream_a)

// The next frame of channel A's stream into the area whose top-left pixel is at k0.
VT_ROUTINE(next_frame_a, 0x88031250, 0x8803131c) {
  VT_BEGIN
  // No frame left: back at once with the count.
  VT_I(88031250) lui(v0, 0x8804);
  VT_I(88031254) lw(v0, 0x0f40, v0);
  VT_I(88031258) addiu(sp, sp, -8);
  VT_I(8803125c) sd(ra, 0, sp);
  VT_BRANCH(88031260, blez(v0), nop(), VT_GOTO(8803130c))
  // One frame fewer; the reader loaded.
  VT_I(88031268) addi(v0, v0, -1);
  VT_I(8803126c) lui(at, 0x8804);
  VT_I(88031270) sw(v0, 0x0f40, at);
  VT_I(88031274) lui(a0, 0x8804);
  VT_JAL(88031278, &func_88032194, ori(a0, a0, 0x0f50))
  // The frame's magic.
  VT_JAL(88031280, &func_880321e0, nop())
  VT_I(88031288) lui(at, 0x5649);
  VT_I(8803128c) ori(at, at, 0x4d31);
  VT_BRANCH(88031290, beq(v0, at), nop(), VT_GOTO(8803129c))
  VT_I(88031298) syscall_();
  // Width and height in macroblocks.
  VT_LABEL(8803129c)
  VT_JAL(8803129c, &func_880321f4, addiu(a0, zero, 12))
  VT_I(880312a4) addi(k1, v0, 15);
  VT_I(880312a8) srl(k1, k1, 4);
  VT_JAL(880312ac, &func_880321f4, addiu(a0, zero, 12))
  VT_I(880312b4) addi(gp, v0, 15);
  VT_I(880312b8) srl(gp, gp, 4);
  VT_I(880312bc) lui(t0, 0x8804);
  VT_I(880312c0) ori(t0, t0, 0x0f10);
  // A row of k1 macroblocks, then on to the next row 16 lines down.
  VT_L(880312c4) move(fp, k1);
  VT_LABEL(880312c8)
  VT_JAL(880312c8, &func_88031690, nop())
  VT_I(880312d0) addi(fp, fp, -1);
  VT_BRANCH(880312d4, bne(fp, zero), nop(), VT_GOTO(880312c8))
  VT_I(880312dc) addiu(v0, zero, 20);
  VT_I(880312e0) sub(v0, v0, k1);
  VT_I(880312e4) sll(v0, v0, 5);
  VT_I(880312e8) add(k0, k0, v0);
  VT_I(880312ec) addi(gp, gp, -1);
  VT_BRANCH(880312f0, bne(gp, zero), addi(k0, k0, 9600), VT_GOTO(880312c4))
  // The reader parked; the count left.
  VT_I(880312f8) lui(a0, 0x8804);
  VT_JAL(880312fc, &func_880321a4, ori(a0, a0, 0x0f50))
  VT_I(88031304) lui(v0, 0x8804);
  VT_I(88031308) lw(v0, 0x0f40, v0);
  VT_L(8803130c) ld(ra, 0, sp);
  VT_I(88031310) addiu(sp, sp, 8);
  VT_JR_RA(88031314, nop())
  VT_END
}
VT_ENTRY(88031250, next_frame_a)

// Open a stream on channel B.
VT_ROUTINE(open_stream_b, 0x8803131c, 0x880313fc) {
  VT_BEGIN
  // The reader initialised on the stream at a1, then loaded.
  VT_I(8803131c) addiu(sp, sp, -8);
  VT_I(88031320) sd(ra, 0, sp);
  VT_I(88031324) lui(a0, 0x8804);
  VT_I(88031328) ori(a0, a0, 0x0f60);
  VT_JAL(8803132c, &func_88032170, nop())
  VT_JAL(88031334, &func_88032194, nop())
  // The format byte must be 3.
  VT_JAL(8803133c, &func_880321f0, nop())
  VT_I(88031344) addiu(at, zero, 3);
  VT_BRANCH(88031348, beq(v0, at), nop(), VT_GOTO(88031354))
  VT_I(88031350) syscall_();
  // Frame count, AC and DC divisors; the dequantiser tables from them.
  VT_LABEL(88031354)
  VT_JAL(88031354, &func_880321e8, nop())
  VT_JAL(8803135c, &func_880321f0, move(t2, v0))
  VT_JAL(88031364, &func_880321f0, move(t0, v0))
  VT_I(8803136c) move(t1, v0);
  VT_I(88031370) move(a0, t0);
  VT_I(88031374) move(a1, t1);
  VT_I(88031378) sll(a2, a0, 1);
  VT_I(8803137c) add(a2, a2, a0);
  VT_I(88031380) sll(a3, a1, 1);
  VT_I(88031384) add(a3, a3, a1);
  VT_JAL(88031388, &func_880315c8, addiu(t0, zero, 256))
  // The six code tables: their addresses into the channel's tree words.
  VT_I(88031390) lui(a2, 0x8804);
  VT_JAL(88031394, &func_880314d0, ori(a2, a2, 0x0f28))
  VT_I(8803139c) lui(a2, 0x8804);
  VT_JAL(880313a0, &func_880314d0, ori(a2, a2, 0x0f2c))
  VT_I(880313a8) lui(a2, 0x8804);
  VT_JAL(880313ac, &func_880314d0, ori(a2, a2, 0x0f30))
  VT_I(880313b4) lui(a2, 0x8804);
  VT_JAL(880313b8, &func_880314d0, ori(a2, a2, 0x0f34))
  VT_I(880313c0) lui(a2, 0x8804);
  VT_JAL(880313c4, &func_880314d0, ori(a2, a2, 0x0f38))
  VT_I(880313cc) lui(a2, 0x8804);
  VT_JAL(880313d0, &func_880314d0, ori(a2, a2, 0x0f3c))
  // The reader parked; the frame count, kept in picture_frames_left_b.
  VT_I(880313d8) lui(a0, 0x8804);
  VT_JAL(880313dc, &func_880321a4, ori(a0, a0, 0x0f60))
  VT_I(880313e4) ld(ra, 0, sp);
  VT_I(880313e8) addiu(sp, sp, 8);
  VT_I(880313ec) lui(at, 0x8804);
  VT_I(880313f0) sw(t2, 0x0f48, at);
  VT_JR_RA(880313f4, move(v0, t2))
  VT_END
}
VT_ENTRY(8803131c, open_stream_b)

// The next frame of channel B's stream, mirrored, into the area whose top-left pixel is at k0.
VT_ROUTINE(next_frame_b, 0x880313fc, 0x880314d0) {
  VT_BEGIN
  // No frame left: back at once with the count.
  VT_I(880313fc) lui(v0, 0x8804);
  VT_I(88031400) lw(v0, 0x0f48, v0);
  VT_I(88031404) addiu(sp, sp, -8);
  VT_I(88031408) sd(ra, 0, sp);
  VT_BRANCH(8803140c, blez(v0), nop(), VT_GOTO(880314c0))
  // One frame fewer; the reader loaded.
  VT_I(88031414) addi(v0, v0, -1);
  VT_I(88031418) lui(at, 0x8804);
  VT_I(8803141c) sw(v0, 0x0f48, at);
  VT_I(88031420) lui(a0, 0x8804);
  VT_JAL(88031424, &func_88032194, ori(a0, a0, 0x0f60))
  // The frame's magic.
  VT_JAL(8803142c, &func_880321e0, nop())
  VT_I(88031434) lui(at, 0x5649);
  VT_I(88031438) ori(at, at, 0x4d31);
  VT_BRANCH(8803143c, beq(v0, at), nop(), VT_GOTO(88031448))
  VT_I(88031444) syscall_();
  // Width and height in macroblocks (the first row drawn leftwards from the right edge).
  VT_LABEL(88031448)
  VT_JAL(88031448, &func_880321f4, addiu(a0, zero, 12))
  VT_I(88031450) addi(k1, v0, 15);
  VT_I(88031454) srl(k1, k1, 4);
  VT_I(88031458) sll(v0, k1, 5);
  VT_I(8803145c) add(k0, k0, v0);
  VT_JAL(88031460, &func_880321f4, addiu(a0, zero, 12))
  VT_I(88031468) addi(gp, v0, 15);
  VT_I(8803146c) srl(gp, gp, 4);
  VT_I(88031470) lui(t0, 0x8804);
  VT_I(88031474) ori(t0, t0, 0x0f28);
  // A row of k1 macroblocks, then on to the next row 16 lines down.
  VT_L(88031478) move(fp, k1);
  VT_LABEL(8803147c)
  VT_JAL(8803147c, &func_88031974, nop())
  VT_I(88031484) addi(fp, fp, -1);
  VT_BRANCH(88031488, bne(fp, zero), nop(), VT_GOTO(8803147c))
  VT_I(88031490) addiu(v0, zero, 20);
  VT_I(88031494) sub(v0, v0, k1);
  VT_I(88031498) sll(v0, v0, 5);
  VT_I(8803149c) add(k0, k0, v0);
  VT_I(880314a0) addi(gp, gp, -1);
  VT_BRANCH(880314a4, bne(gp, zero), addi(k0, k0, 10240), VT_GOTO(88031478))
  // The reader parked; the count left.
  VT_I(880314ac) lui(a0, 0x8804);
  VT_JAL(880314b0, &func_880321a4, ori(a0, a0, 0x0f60))
  VT_I(880314b8) lui(v0, 0x8804);
  VT_I(880314bc) lw(v0, 0x0f48, v0);
  VT_L(880314c0) ld(ra, 0, sp);
  VT_I(880314c4) addiu(sp, sp, 8);
  VT_JR_RA(880314c8, nop())
  VT_END
}
VT_ENTRY(880313fc, next_frame_b)

}  // namespace vt::gen
