// What the icon shows, shared by its pixel and its scalable drawing: the title screen's cyan
// disc with the title's two words on it in the stroked script font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/drawing/stroked_font.h"
#include "screen/surface/frame.h"

namespace bookshop::desktop {

// The icon is a square this many pixels across, cut from the middle of the program's screen.
inline constexpr int kIconSquare = 480;
inline constexpr int kSquareLeft = (kScreenWidth - kIconSquare) / 2;
inline constexpr int kSquareTop = (kScreenHeight - kIconSquare) / 2;

// In the square's own pixels.
inline constexpr int kDiscCentre = kIconSquare / 2;
inline constexpr int kDiscRadius = kIconSquare / 2 - 10;

// The disc on black, or the whole square in the disc's colour: the form an app icon takes when
// the system cuts its own shape (a circle, a rounded square) out of it. The title lies within
// the middle 80 % circle that every such shape keeps.
enum class IconShape : std::uint8_t { disc, full_square };

// The title's look: script font at its largest, black on cyan, in the program's palette.
inline constexpr int kTitleFont = 7;
inline constexpr int kTitleSize = 10;
inline constexpr int kCyan = 3;
inline constexpr int kBlack = 0;

// The two words of the title, one above the other so that they stay large on a square, each
// centred across the square with the top of its line at `top`.
struct TitleWord {
    std::string_view text;
    int top;
};
inline constexpr TitleWord kTitleWords[] = {{"BOOK", 150}, {"SHOP", 245}};

// The title's font from the packaged Hershey fonts, or null with the reason in `error`. A
// missing font would otherwise be drawn as the small bitmap font: a wrong icon, so no icon.
const StrokedFont* find_title_font(FontLibrary& fonts, std::string& error);

// Where a word starts so that it is centred across the square, in the square's pixels.
int word_left(const StrokedFont& font, std::string_view word);

}  // namespace bookshop::desktop
