// The program's own small font, for the few words it draws into its window itself (the drop
// window's instruction): printable ASCII in cells of 6 by 11 pixels, capitals and digits 5 by 7
// with two rows below the line for descenders.
#pragma once

#include <SDL.h>

#include <string_view>

namespace vt {

inline constexpr int kFontCellWidth = 6;
inline constexpr int kFontCellHeight = 11;

// Draws `text` in `colour`, one line of cells for each of its lines, the lines centred each and
// the block of them centred in the renderer's logical area (its output where it has none). A
// UTF-8 sequence counts as one character outside ASCII. The renderer's draw colour is kept.
void draw_centred_text(SDL_Renderer* renderer, std::string_view text, SDL_Color colour);

}  // namespace vt
