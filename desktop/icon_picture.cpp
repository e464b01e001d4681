// Draws the icon through the program's own graphics layer, as the title screen is drawn.
#include "desktop/icon_picture.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "desktop/icon_design.h"
#include "screen/drawing/graphics.h"
#include "screen/drawing/stroked_font.h"
#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "screen/surface/terminal.h"
#include "screen/trace/trace.h"

namespace bookshop::desktop {
namespace {

// The icon is drawn, never shown or typed into: a screen that opens and has no keys.
class Canvas : public Terminal {
  public:
    bool open() override { return true; }
    void close() override {}
    std::uint8_t next_key() override { throw ProgramEnd{kExitInputEnded}; }
    void sleep_ms(int) override {}
};

// A word centred across the square, drawn once for every point of a round pen `stroke_width`
// pixels across.
void draw_word(Graphics& graphics, const StrokedFont& font, const TitleWord& word,
               int stroke_width) {
    const int left = kSquareLeft + word_left(font, word.text);
    const int top = kSquareTop + word.top;
    // Offsets run from -reach to stroke_width - 1 - reach, exactly stroke_width of them: -1 to 1
    // for width 3, -2 to 1 for width 4, and just 0 for width 1.
    const int reach = stroke_width / 2;
    for (int dy = -reach; dy <= stroke_width - 1 - reach; ++dy) {
        for (int dx = -reach; dx <= stroke_width - 1 - reach; ++dx) {
            // Keeps offsets within half the pen width of the centre, multiplied out to stay in
            // integers. At width 5 the corner (2, 2) gives 32 > 25 and is dropped, while (2, 1)
            // gives 20 and stays.
            if (4 * (dx * dx + dy * dy) <= stroke_width * stroke_width) {
                graphics.outtextxy(left + dx, top + dy, word.text);
            }
        }
    }
}

}  // namespace

std::error_code draw_icon(int stroke_width, Image& square, std::string& error) {
    assert(stroke_width >= 1);
    FontLibrary fonts;
    const StrokedFont* title_font = find_title_font(fonts, error);
    if (title_font == nullptr) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }

    Frame frame;
    ConsoleText text;
    Canvas canvas;
    Trace trace;
    Graphics graphics(frame, text, canvas, trace, std::nullopt);
    graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
    graphics.setfillstyle(1, kCyan);
    graphics.setcolor(kBlack);
    graphics.fillellipse(kSquareLeft + kDiscCentre, kSquareTop + kDiscCentre, kDiscRadius,
                         kDiscRadius);
    graphics.settextstyle(kTitleFont, 0, kTitleSize);
    for (const TitleWord& word : kTitleWords) {
        draw_word(graphics, *title_font, word, stroke_width);
    }

    const Image screen = compose(frame, text);
    square.assign(static_cast<std::size_t>(kIconSquare) * kIconSquare, 0);
    for (int y = 0; y < kIconSquare; ++y) {
        for (int x = 0; x < kIconSquare; ++x) {
            square[static_cast<std::size_t>(y) * kIconSquare + x] =
                screen[static_cast<std::size_t>(kSquareTop + y) * kScreenWidth + kSquareLeft + x];
        }
    }
    return {};
}

}  // namespace bookshop::desktop
