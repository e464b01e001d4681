// Draws the icon through the program's own graphics layer, as the title screen is drawn.
#include "desktop/icon_picture.h"

#include <cassert>
#include <optional>
#include <string_view>

#include "screen/console/console_text.h"
#include "screen/display/compose.h"
#include "screen/display/headless_display.h"
#include "screen/drawing/frame.h"
#include "screen/drawing/graphics.h"
#include "screen/drawing/stroked_font.h"
#include "screen/trace/trace.h"

namespace bookshop::desktop {
namespace {

// The title's look: script font at its largest, black on the cyan disc.
constexpr int kTitleFont = 7;
constexpr int kTitleSize = 10;
constexpr int kCyan = 3;
constexpr int kBlack = 0;
constexpr const char* kPackagedFontDirectory = "/usr/share/hershey-fonts";

constexpr int kCentreX = kScreenWidth / 2;
constexpr int kCentreY = kScreenHeight / 2;
constexpr int kDiscRadius = kIconSquare / 2 - 10;

// The two words of the title, one above the other, so that they stay large on a square icon.
constexpr std::string_view kUpperWord = "BOOK";
constexpr std::string_view kLowerWord = "SHOP";
constexpr int kUpperTop = 150;
constexpr int kLowerTop = 245;

// A word centred on the screen's middle column, drawn once for every point of a round pen
// `stroke_width` pixels across.
void draw_word(Graphics& graphics, const StrokedFont& font, std::string_view word, int top,
               int stroke_width) {
    const int left = kCentreX - font.width(word, kTitleSize) / 2;
    const int reach = stroke_width / 2;
    for (int dy = -reach; dy <= stroke_width - 1 - reach; ++dy) {
        for (int dx = -reach; dx <= stroke_width - 1 - reach; ++dx) {
            if (4 * (dx * dx + dy * dy) <= stroke_width * stroke_width) {
                graphics.outtextxy(left + dx, top + dy, word);
            }
        }
    }
}

}  // namespace

std::error_code draw_icon(int stroke_width, Image& square, std::string& error) {
    assert(stroke_width >= 1);
    // A missing font would be drawn as the small bitmap font: a wrong icon, so no icon.
    FontLibrary fonts;
    const StrokedFont* title_font = fonts.find(kTitleFont, {kPackagedFontDirectory});
    if (title_font == nullptr) {
        error = std::string("no stroked script font in ") + kPackagedFontDirectory;
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }

    Frame frame;
    ConsoleText text;
    HeadlessDisplay display;
    Trace trace;
    Graphics graphics(frame, text, display, trace, std::nullopt, kPackagedFontDirectory);
    graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
    graphics.setfillstyle(1, kCyan);
    graphics.setcolor(kBlack);
    graphics.fillellipse(kCentreX, kCentreY, kDiscRadius, kDiscRadius);
    graphics.settextstyle(kTitleFont, 0, kTitleSize);
    draw_word(graphics, *title_font, kUpperWord, kUpperTop, stroke_width);
    draw_word(graphics, *title_font, kLowerWord, kLowerTop, stroke_width);

    const Image screen = compose(frame, text);
    const int left = kCentreX - kIconSquare / 2;
    const int top = kCentreY - kIconSquare / 2;
    square.assign(static_cast<std::size_t>(kIconSquare) * kIconSquare, 0);
    for (int y = 0; y < kIconSquare; ++y) {
        for (int x = 0; x < kIconSquare; ++x) {
            square[static_cast<std::size_t>(y) * kIconSquare + x] =
                screen[static_cast<std::size_t>(top + y) * kScreenWidth + left + x];
        }
    }
    return {};
}

}  // namespace bookshop::desktop
