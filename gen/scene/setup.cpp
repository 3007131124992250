// The polygon set-up of the 3D models' faces (one guest routine, 0x88014dfc..0x880159c8): a face
// whose four corners are visible is filled as two triangles through the rasteriser family of its
// kind, then each of its marked edges is counted in its shared edge record and smoothed by the
// face that comes by last. The routine holds an edge pass per face layout and mode: the front
// mode after a fill seen from the front, the unfilled mode for faces not filled or seen from
// behind. The unfilled-mode passes are entries of their own, reached by the edge-only face drawing
// through the outline dispatcher at the end.
#include "gen/guest.h"
#include "gen/vars/kernel.h"
#include "gen/vars/scene.h"

namespace vt::gen {

// ---- The edge pass ---------------------------------------------------------------------------
// Laid out at X (81 instructions): the flags, then for edge k = 0..3 at P = X + 0x10 + 0x4c k its
// step (the edge record counted: visit + 1, filled + 1 in front mode; both stored; smoothed from
// the edge's first corner to its second when the filled count is not 0 and the visits reach the
// share count), each further edge's bit test at P + 0x40, the return from X + 0x134. FLAGS and E
// are the offsets of the face's edge flags and of its edge slot E0 (kind 0 keeps them at +12 and
// +32, the other kinds at +8 and +28); the blocks are the labels T, T_1, T_2, T_3 and T_end.
// Each layout has its pass of either mode at an address of its own.

// The modes of a pass, and the corners V0..V3 of a face in t8, t9, k0, k1: edge k runs from
// V(k+1) to Vk in front mode, from Vk to V(k+1) in the unfilled mode.
constexpr bool kFront = true;
constexpr bool kUnfilled = false;
constexpr Reg kCorners[4] = {t8, t9, k0, k1};
constexpr Reg first_corner(bool front, u32 k) { return front ? kCorners[(k + 1) % 4] : kCorners[k]; }
constexpr Reg second_corner(bool front, u32 k) { return front ? kCorners[k] : kCorners[(k + 1) % 4]; }

#define VT_EDGE_STEP(P, E, K, MODE, NEXT, NEXT_PC)                                     \
  VT_I_AT((P) + 0) lw(t3, E, s7);                                                      \
  VT_I_AT((P) + 4) lw(t5, 12, t3);                                                     \
  VT_I_AT((P) + 8) lw(t6, 16, t3);                                                     \
  VT_I_AT((P) + 12) lw(t4, 8, t3);                                                     \
  VT_I_AT((P) + 16) addiu(t5, t5, 1);                                                  \
  VT_I_AT((P) + 20) if constexpr (MODE == kFront) addiu(t6, t6, 1); else nop();        \
  VT_I_AT((P) + 24) sw(t6, 16, t3);                                                    \
  VT_BRANCH_AT((P) + 28, beq(t6, zero), sw(t5, 12, t3), VT_GOTO_AT(NEXT, NEXT_PC));    \
  VT_BRANCH_AT((P) + 36, bne(t4, t5), nop(), VT_GOTO_AT(NEXT, NEXT_PC));               \
  VT_I_AT((P) + 44) lh(a2, 2, second_corner(MODE, K));                                 \
  VT_I_AT((P) + 48) lh(a3, 6, second_corner(MODE, K));                                 \
  VT_I_AT((P) + 52) lh(a0, 2, first_corner(MODE, K));                                  \
  VT_JAL_AT((P) + 56, func_8801cd40, lh(a1, 6, first_corner(MODE, K)))

#define VT_EDGE_TEST(P, BIT, NEXT, NEXT_PC) \
  VT_I_AT(P) andi(at, t2, BIT);             \
  VT_BRANCH_AT((P) + 4, beq(at, zero), nop(), VT_GOTO_AT(NEXT, NEXT_PC));

#define VT_EDGE_PASS(X, T, FLAGS, E, MODE)                               \
  VT_LABEL_AT(T)                                                         \
  VT_I_AT(X) lw(t2, FLAGS, s7);                                          \
  VT_EDGE_TEST((X) + 4, 0x1, T##_1, (X) + 0x50)                          \
  VT_EDGE_STEP((X) + 0x10, (E) + 0, 0, MODE, T##_1, (X) + 0x50)          \
  VT_LABEL_AT(T##_1)                                                     \
  VT_EDGE_TEST((X) + 0x50, 0x10, T##_2, (X) + 0x9c)                      \
  VT_EDGE_STEP((X) + 0x5c, (E) + 4, 1, MODE, T##_2, (X) + 0x9c)          \
  VT_LABEL_AT(T##_2)                                                     \
  VT_EDGE_TEST((X) + 0x9c, 0x100, T##_3, (X) + 0xe8)                     \
  VT_EDGE_STEP((X) + 0xa8, (E) + 8, 2, MODE, T##_3, (X) + 0xe8)          \
  VT_LABEL_AT(T##_3)                                                     \
  VT_EDGE_TEST((X) + 0xe8, 0x1000, T##_end, (X) + 0x134)                 \
  VT_EDGE_STEP((X) + 0xf4, (E) + 12, 3, MODE, T##_end, (X) + 0x134)      \
  VT_LABEL_AT(T##_end)                                                   \
  VT_I_AT((X) + 0x134) lw(ra, 0, sp);                                    \
  VT_I_AT((X) + 0x138) nop();                                            \
  VT_JR_RA_AT((X) + 0x13c, addiu(sp, sp, 8))

// ---- The set-up ------------------------------------------------------------------------------

// One face (s7): the frame (ra at sp+0), the kind, the corners' visibility, the fills of its kind
// with v0 = draw_page, then the edge pass of its layout in the mode face_back_flag gives.
VT_ROUTINE(polygon_setup, 0x88014dfc, 0x880159cc) {
  VT_BEGIN
  VT_I(88014dfc) addiu(sp, sp, -8);
  VT_I(88014e00) sw(ra, 0, sp);
  VT_I(88014e04) lw(t0, 0, s7);
  VT_BRANCH(88014e08, beq(t0, zero), addiu(at, zero, 2), VT_GOTO(88014e20))
  VT_BRANCH(88014e10, beq(t0, at), nop(), VT_GOTO(88015554))
  VT_J(88014e18, nop(), VT_GOTO(880151b0))

  // Kind 0: the colour word, 6342 standing for entry 32 of the first shade ramp.
  VT_L(88014e20) lw(v1, 4, s7);
  VT_I(88014e24) addiu(at, zero, 6342);
  VT_BRANCH(88014e28, bne(v1, at), nop(), VT_GOTO(88014e3c))
  VT_I(88014e30) lui(at, 0x8861);
  VT_I(88014e34) lh(v1, kShadeRamps + 0x40);
  VT_I(88014e38) nop();
  // The skip word and the corners.
  VT_L(88014e3c) lw(t1, 8, s7);
  VT_I(88014e40) lw(t8, 16, s7);
  VT_I(88014e44) lw(t9, 20, s7);
  VT_I(88014e48) lw(k0, 24, s7);
  VT_BRANCH(88014e4c, bne(t1, zero), lw(k1, 28, s7), VT_GOTO(8801518c))
  // Each corner visible, else only the unfilled-mode pass.
  VT_I(88014e54) lw(t0, 8, t8);
  VT_BRANCH(88014e58, beq(t0, zero), nop(), VT_GOTO(88015048))
  VT_I(88014e60) lw(t0, 8, t9);
  VT_BRANCH(88014e64, beq(t0, zero), nop(), VT_GOTO(88015048))
  VT_I(88014e6c) lw(t0, 8, k0);
  VT_BRANCH(88014e70, beq(t0, zero), nop(), VT_GOTO(88015048))
  VT_I(88014e78) lw(t0, 8, k1);
  VT_BRANCH(88014e7c, beq(t0, zero), nop(), VT_GOTO(88015048))
  // (V0, V1, V2) in the colour v1, through the shadow entries when it is negative.
  VT_I(88014e84) lui(at, 0x8804);
  VT_I(88014e88) lw(v0, kDrawPage);
  VT_I(88014e8c) lh(a0, 2, t8);
  VT_I(88014e90) lh(a1, 6, t8);
  VT_I(88014e94) lh(a2, 2, t9);
  VT_I(88014e98) lh(a3, 6, t9);
  VT_I(88014e9c) lh(t0, 2, k0);
  VT_BRANCH(88014ea0, bltz(v1), lh(t1, 6, k0), VT_GOTO(88014eb8))
  VT_JAL(88014ea8, func_8801a280, nop())
  VT_J(88014eb0, nop(), VT_GOTO(88014ec0))
  VT_LABEL(88014eb8)
  VT_JAL(88014eb8, func_8801a3c8, nop())
  // (V0, V2, V3).
  VT_L(88014ec0) lh(a0, 2, t8);
  VT_I(88014ec4) lh(a1, 6, t8);
  VT_I(88014ec8) lh(a2, 2, k0);
  VT_I(88014ecc) lh(a3, 6, k0);
  VT_I(88014ed0) lh(t0, 2, k1);
  VT_BRANCH(88014ed4, bltz(v1), lh(t1, 6, k1), VT_GOTO(88014eec))
  VT_JAL(88014edc, func_8801a280, nop())
  VT_J(88014ee4, nop(), VT_GOTO(88014ef4))
  VT_LABEL(88014eec)
  VT_JAL(88014eec, func_8801a324, nop())
  // The pass of the mode face_back_flag gives.
  VT_L(88014ef4) lui(at, 0x8809);
  VT_I(88014ef8) lw(t0, kReverseSideFlag);
  VT_BRANCH(88014efc, bne(t0, zero), nop(), VT_GOTO(88015048))
  VT_EDGE_PASS(0x88014f04, L_88014f04, 12, 32, kFront)
  VT_EDGE_PASS(0x88015048, L_88015048, 12, 32, kUnfilled)

  // A kind-0 face with its skip word set: nothing filled, nothing counted.
  VT_L(8801518c) lw(ra, 0, sp);
  VT_I(88015190) nop();
  VT_I(88015194) nop();
  VT_JR_RA(88015198, addiu(sp, sp, 8))

  // Other kinds, textured: the corners, each visible.
  VT_L(880151b0) lw(t8, 12, s7);
  VT_I(880151b4) lw(t9, 16, s7);
  VT_I(880151b8) lw(k0, 20, s7);
  VT_I(880151bc) lw(k1, 24, s7);
  VT_I(880151c0) lw(t0, 8, t8);
  VT_BRANCH(880151c4, beq(t0, zero), nop(), VT_GOTO(88015410))
  VT_I(880151cc) lw(t1, 8, t9);
  VT_BRANCH(880151d0, beq(t1, zero), nop(), VT_GOTO(88015410))
  VT_I(880151d8) lw(t2, 8, k0);
  VT_BRANCH(880151dc, beq(t2, zero), nop(), VT_GOTO(88015410))
  VT_I(880151e4) lw(t3, 8, k1);
  VT_BRANCH(880151e8, beq(t3, zero), nop(), VT_GOTO(88015410))
  // Level of detail from the sum of the scales >> 17: 18 and more level 0, 12 and more level 1,
  // 6 and more level 2, else level 3 (t4 = 32 bytes a level).
  VT_I(880151f0) addu(t0, t0, t1);
  VT_I(880151f4) addu(t2, t2, t3);
  VT_I(880151f8) addu(t0, t0, t2);
  VT_I(880151fc) sra(t0, t0, 17);
  VT_I(88015200) slti(at, t0, 18);
  VT_BRANCH(88015204, beq(at, zero), addu(t4, zero, zero), VT_GOTO(88015224))
  VT_I(8801520c) slti(at, t0, 12);
  VT_LIKELY(88015210, beq(at, zero), addiu(t4, zero, 32), VT_GOTO(88015224))
  VT_I(88015218) slti(at, t0, 6);
  VT_I(8801521c) sll(at, at, 5);
  VT_I(88015220) addiu(t4, at, 64);
  // The texture n of the level (its texels 8 bytes in), the row shift, (V0, V1, V2).
  VT_L(88015224) lui(at, 0x8803);
  VT_I(88015228) lw(t5, kTextureDirectory);
  VT_I(8801522c) lw(t6, 4, s7);
  VT_I(88015230) sll(t6, t6, 2);
  VT_I(88015234) addu(t5, t5, t6);
  VT_I(88015238) addu(t5, t5, t4);
  VT_I(8801523c) lw(gp, 0, t5);
  VT_I(88015240) lw(fp, 76, s7);
  VT_I(88015244) addiu(gp, gp, 8);
  VT_I(88015248) lui(at, 0x8804);
  VT_I(8801524c) lw(v0, kDrawPage);
  VT_I(88015250) lh(a0, 2, t8);
  VT_I(88015254) lh(a1, 6, t8);
  VT_I(88015258) lh(a2, 2, t9);
  VT_I(8801525c) lh(a3, 6, t9);
  VT_I(88015260) lh(t0, 2, k0);
  VT_I(88015264) lh(t1, 6, k0);
  VT_I(88015268) lw(t2, 44, s7);
  VT_I(8801526c) lw(t3, 48, s7);
  VT_I(88015270) lw(t4, 52, s7);
  VT_I(88015274) lw(t5, 56, s7);
  VT_I(88015278) lw(t6, 60, s7);
  VT_I(8801527c) lw(t7, 64, s7);
  VT_JAL(88015280, func_8801b0c0, nop())
  // (V0, V3, V2).
  VT_I(88015288) lh(a0, 2, t8);
  VT_I(8801528c) lh(a1, 6, t8);
  VT_I(88015290) lh(a2, 2, k1);
  VT_I(88015294) lh(a3, 6, k1);
  VT_I(88015298) lh(t0, 2, k0);
  VT_I(8801529c) lh(t1, 6, k0);
  VT_I(880152a0) lw(t2, 44, s7);
  VT_I(880152a4) lw(t3, 48, s7);
  VT_I(880152a8) lw(t4, 68, s7);
  VT_I(880152ac) lw(t5, 72, s7);
  VT_I(880152b0) lw(t6, 60, s7);
  VT_JAL(880152b4, func_8801b0c0, lw(t7, 64, s7))
  VT_I(880152bc) lui(at, 0x8809);
  VT_I(880152c0) lw(t0, kReverseSideFlag);
  VT_BRANCH(880152c4, bne(t0, zero), nop(), VT_GOTO(88015410))
  VT_EDGE_PASS(0x880152cc, L_880152cc, 8, 28, kFront)
  VT_EDGE_PASS(0x88015410, L_88015410, 8, 28, kUnfilled)

  // Kind 2, indexed colour: the corners, each visible.
  VT_L(88015554) lw(t8, 12, s7);
  VT_I(88015558) lw(t9, 16, s7);
  VT_I(8801555c) lw(k0, 20, s7);
  VT_I(88015560) lw(k1, 24, s7);
  VT_I(88015564) lw(t0, 8, t8);
  VT_BRANCH(88015568, beq(t0, zero), nop(), VT_GOTO(88015888))
  VT_I(88015570) lw(t0, 8, t9);
  VT_BRANCH(88015574, beq(t0, zero), nop(), VT_GOTO(88015888))
  VT_I(8801557c) lw(t0, 8, k0);
  VT_BRANCH(88015580, beq(t0, zero), nop(), VT_GOTO(88015888))
  VT_I(88015588) lw(t0, 8, k1);
  VT_BRANCH(8801558c, beq(t0, zero), nop(), VT_GOTO(88015888))
  // While the object list is drawn, only colour table 5.
  VT_I(88015594) lw(t6, 4, s7);
  VT_I(88015598) lui(at, 0x8809);
  VT_I(8801559c) lb(t0, kRepeatDrawFlag);
  VT_BRANCH(880155a0, beq(t0, zero), addiu(at, zero, 5), VT_GOTO(880155b0))
  VT_BRANCH(880155a8, bne(t6, at), nop(), VT_GOTO(8801571c))
  // The colour table: the cycling one for a negative n, entry n (n < 20) or entry n - 10 of the
  // table plus the phase.
  VT_LABEL(880155b0)
  VT_BRANCH(880155b0, bltz(t6), nop(), VT_GOTO(88015670))
  VT_I(880155b8) slti(at, t6, 20);
  VT_BRANCH(880155bc, bne(at, zero), sll(fp, t6, 2), VT_GOTO(880155e8))
  VT_I(880155c4) lui(at, 0x8803);
  VT_I(880155c8) addu(at, at, fp);
  VT_I(880155cc) lw(gp, kScenePointers & 0xffff, at);
  VT_I(880155d0) lui(at, 0x8809);
  VT_I(880155d4) lw(fp, kTexturePhase);
  VT_I(880155d8) nop();
  VT_I(880155dc) addu(gp, gp, fp);
  VT_J(880155e0, nop(), VT_GOTO(880155f8))
  VT_L(880155e8) lui(at, 0x8803);
  VT_I(880155ec) addu(at, at, fp);
  VT_I(880155f0) lw(gp, kIndexedColourTables & 0xffff, at);
  VT_I(880155f4) nop();
  // (V0, V1, V2) with their indices, then (V0, V3, V2), both copied.
  VT_L(880155f8) lui(at, 0x8804);
  VT_I(880155fc) lw(v0, kDrawPage);
  VT_I(88015600) lh(a0, 2, t8);
  VT_I(88015604) lh(a1, 6, t8);
  VT_I(88015608) lh(a2, 2, t9);
  VT_I(8801560c) lh(a3, 6, t9);
  VT_I(88015610) lh(t0, 2, k0);
  VT_I(88015614) lh(t1, 6, k0);
  VT_I(88015618) lw(t2, 44, s7);
  VT_I(8801561c) lw(t3, 48, s7);
  VT_JAL(88015620, func_8801beb0, lw(t4, 52, s7))
  VT_I(88015628) lh(a0, 2, t8);
  VT_I(8801562c) lh(a1, 6, t8);
  VT_I(88015630) lh(a2, 2, k1);
  VT_I(88015634) lh(a3, 6, k1);
  VT_I(88015638) lh(t0, 2, k0);
  VT_I(8801563c) lh(t1, 6, k0);
  VT_I(88015640) lw(t2, 44, s7);
  VT_I(88015644) lw(t3, 56, s7);
  VT_JAL(88015648, func_8801beb0, lw(t4, 52, s7))
  VT_J(88015650, nop(), VT_GOTO(88015734))
  // A negative n: the cycling colours from the phase; the two keyed half-bright entries in the
  // order face_back_flag gives.
  VT_L(88015670) lui(at, 0x8809);
  VT_I(88015674) lw(fp, kTexturePhase);
  VT_I(88015678) lui(gp, 0x8803);
  VT_I(8801567c) addiu(gp, gp, kCyclingColourTable & 0xffff);
  VT_I(88015680) nop();
  VT_I(88015684) addu(gp, gp, fp);
  VT_I(88015688) lw(t5, kReverseSideFlag);
  VT_I(8801568c) lui(at, 0x8804);
  VT_I(88015690) lw(v0, kDrawPage);
  VT_I(88015694) lh(a0, 2, t8);
  VT_I(88015698) lh(a1, 6, t8);
  VT_I(8801569c) lh(a2, 2, t9);
  VT_I(880156a0) lh(a3, 6, t9);
  VT_I(880156a4) lh(t0, 2, k0);
  VT_I(880156a8) lh(t1, 6, k0);
  VT_I(880156ac) lw(t2, 44, s7);
  VT_I(880156b0) lw(t3, 48, s7);
  VT_I(880156b4) lw(t4, 52, s7);
  VT_I(880156b8) nop();
  VT_BRANCH(880156bc, bne(t5, zero), nop(), VT_GOTO(880156d4))
  VT_JAL(880156c4, func_8801bff8, nop())
  VT_J(880156cc, nop(), VT_GOTO(880156dc))
  VT_LABEL(880156d4)
  VT_JAL(880156d4, func_8801bf54, nop())
  VT_L(880156dc) lh(a0, 2, t8);
  VT_I(880156e0) lh(a1, 6, t8);
  VT_I(880156e4) lh(a2, 2, k1);
  VT_I(880156e8) lh(a3, 6, k1);
  VT_I(880156ec) lh(t0, 2, k0);
  VT_I(880156f0) lh(t1, 6, k0);
  VT_I(880156f4) lw(t2, 44, s7);
  VT_I(880156f8) lw(t3, 56, s7);
  VT_I(880156fc) lw(t4, 52, s7);
  VT_I(88015700) nop();
  VT_BRANCH(88015704, bne(t5, zero), nop(), VT_GOTO(8801572c))
  VT_JAL(8801570c, func_8801bf54, nop())
  VT_J(88015714, nop(), VT_GOTO(88015734))
  // A kind-2 face left out by the object pass: nothing filled, nothing counted.
  VT_L(8801571c) lw(ra, 0, sp);
  VT_I(88015720) nop();
  VT_JR_RA(88015724, addiu(sp, sp, 8))
  VT_LABEL(8801572c)
  VT_JAL(8801572c, func_8801bff8, nop())
  VT_L(88015734) lui(at, 0x8809);
  VT_I(88015738) lw(t0, kReverseSideFlag);
  VT_BRANCH(8801573c, bne(t0, zero), nop(), VT_GOTO(88015888))
  VT_EDGE_PASS(0x88015744, L_88015744, 8, 28, kFront)
  VT_EDGE_PASS(0x88015888, L_88015888, 8, 28, kUnfilled)
  VT_END
}
VT_ENTRY(88014dfc, polygon_setup)

// ---- The unfilled-mode passes as entries -----------------------------------------------------
// Reached from the outline dispatcher with the face's corners in t8..k1 and its frame pushed.

VT_ROUTINE(kind0_unfilled_pass, 0x88015048, 0x8801518c) {
  VT_BEGIN
  VT_EDGE_PASS(0x88015048, L_88015048, 12, 32, kUnfilled)
  VT_END
}
VT_ENTRY(88015048, kind0_unfilled_pass)

// The same pass for the layout of the other kinds, written once, at its two addresses.
VT_ROUTINE(textured_unfilled_pass, 0x88015410, 0x88015554) {
  VT_BEGIN
  VT_EDGE_PASS(0x88015410, L_88015410, 8, 28, kUnfilled)
  VT_END
}
VT_ENTRY(88015410, textured_unfilled_pass)

VT_ROUTINE(indexed_unfilled_pass, 0x88015888, 0x880159cc) {
  VT_BEGIN
  VT_EDGE_PASS(0x88015888, L_88015888, 8, 28, kUnfilled)
  VT_END
}
VT_ENTRY(88015888, indexed_unfilled_pass)

// ---- The outline dispatcher ------------------------------------------------------------------

// An edge-only face (s7): the set-up's frame pushed, the corners of its layout into t8..k1, then
// on (a jump) into the unfilled-mode pass of kind 0, kind 1 or any other kind.
VT_ROUTINE(outline_dispatch, 0x880159cc, 0x88015a2c) {
  VT_BEGIN
  VT_I(880159cc) addiu(sp, sp, -8);
  VT_I(880159d0) sw(ra, 0, sp);
  VT_I(880159d4) lw(a0, 0, s7);
  VT_BRANCH(880159d8, beq(a0, zero), addiu(at, zero, 1), VT_GOTO(880159f0))
  VT_BRANCH(880159e0, beq(a0, at), nop(), VT_GOTO(88015a04))
  VT_J(880159e8, nop(), VT_GOTO(88015a18))
  VT_L(880159f0) lw(t8, 16, s7);
  VT_I(880159f4) lw(t9, 20, s7);
  VT_I(880159f8) lw(k0, 24, s7);
  VT_J(880159fc, lw(k1, 28, s7), VT_TAIL(func_88015048))
  VT_L(88015a04) lw(t8, 12, s7);
  VT_I(88015a08) lw(t9, 16, s7);
  VT_I(88015a0c) lw(k0, 20, s7);
  VT_J(88015a10, lw(k1, 24, s7), VT_TAIL(func_88015410))
  VT_L(88015a18) lw(t8, 12, s7);
  VT_I(88015a1c) lw(t9, 16, s7);
  VT_I(88015a20) lw(k0, 20, s7);
  VT_J(88015a24, lw(k1, 24, s7), VT_TAIL(func_88015888))
  VT_END
}
VT_ENTRY(880159cc, outline_dispatch)

}  // namespace vt::gen
