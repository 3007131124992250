// The handlers that the record update's entry holds as inline copies for record 0: each is the
// body of that handler's entry (written once, with the handler), run in place without an entry of
// its own. Defined with VT_IN_PLACE next to the handler's VT_ENTRY.
#pragma once

#include "gen/guest.h"

namespace vt::gen {

void in_place_8800271c(Context& ctx);  // controlled fighter
void in_place_8800420c(Context& ctx);  // burst spawner
void in_place_88004408(Context& ctx);  // type-21 set-up
void in_place_88004434(Context& ctx);  // shrinking falling object
void in_place_88004574(Context& ctx);  // script-driven object
void in_place_880045bc(Context& ctx);  // projectile set-up
void in_place_8800464c(Context& ctx);  // projectile
void in_place_88004d90(Context& ctx);  // sliding object
void in_place_88004e10(Context& ctx);  // held object
void in_place_88004e54(Context& ctx);  // rising object
void in_place_88004e8c(Context& ctx);  // display object (kRecDisplayByte)
void in_place_88004e94(Context& ctx);  // display object by column
void in_place_88004ef4(Context& ctx);  // display object (2)
void in_place_88004f14(Context& ctx);  // follower
void in_place_88004fd8(Context& ctx);  // sweeping display object
void in_place_88004ffc(Context& ctx);  // mover
void in_place_880050c4(Context& ctx);  // orbiting object

// The inline targets in ascending pc order.
inline constexpr FuncEntry kInlineHandlers[] = {
    {0x8800271c, in_place_8800271c}, {0x8800420c, in_place_8800420c}, {0x88004408, in_place_88004408},
    {0x88004434, in_place_88004434}, {0x88004574, in_place_88004574}, {0x880045bc, in_place_880045bc},
    {0x8800464c, in_place_8800464c}, {0x88004d90, in_place_88004d90}, {0x88004e10, in_place_88004e10},
    {0x88004e54, in_place_88004e54}, {0x88004e8c, in_place_88004e8c}, {0x88004e94, in_place_88004e94},
    {0x88004ef4, in_place_88004ef4}, {0x88004f14, in_place_88004f14}, {0x88004fd8, in_place_88004fd8},
    {0x88004ffc, in_place_88004ffc}, {0x880050c4, in_place_880050c4},
};

}  // namespace vt::gen
