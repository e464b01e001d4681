// The screen's graphics operations, drawing palette indices into the frame.
#include "screen/drawing/graphics.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "screen/drawing/deferred_drawing.h"
#include "screen/drawing/raster.h"
#include "screen/drawing/stroked_font.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "screen/surface/terminal.h"
#include "screen/trace/trace.h"

namespace bookshop {
namespace {

// Turns graphics calls into drawings that carry the colours, thickness and font settings of the
// moment, then rasterises them at once or, while deferring, keeps them in call order. initgraph()
// must succeed before the operations that draw or set state, since require_screen() ends the
// program otherwise. Kept drawings reach the frame through finish_drawing(), which whoever reads
// the pixels needs to have run first, and a clear throws them away. frame_blank_ follows the
// pixels themselves, not the kept drawings, so that repeated clears need not fill the frame again.
constexpr const char* kPackagedFontDirectory = "/usr/share/hershey-fonts";
// What the PC's detection reports for a 640 x 480, 16-colour screen.
constexpr std::int16_t kVgaDriver = 9;
constexpr std::int16_t kVgaHighMode = 2;

// The program hands paths with backslashes between directories.
std::string dos_path(std::string_view path) {
    std::string converted(path);
    std::replace(converted.begin(), converted.end(), '\\', '/');
    return converted;
}

// Whether every pixel is 0: each equal to the one after it, and the first 0.
[[maybe_unused]] bool is_blank(const Frame& frame) {
    const std::uint8_t* pixels = frame.pixels.data();
    return pixels[0] == 0 && std::memcmp(pixels, pixels + 1, frame.pixels.size() - 1) == 0;
}

// Kept drawings beyond this many are rasterised: a program that never clears its screen
// keeps no more memory than this.
constexpr std::size_t kMostKeptDrawings = 4096;

}  // namespace

Graphics::Graphics(Frame& frame, ConsoleText& text, Terminal& terminal, Trace& trace,
                   std::optional<std::string> font_dir_setting)
    : Graphics(frame, text, terminal, trace, std::move(font_dir_setting), kPackagedFontDirectory) {}

Graphics::Graphics(Frame& frame, ConsoleText& text, Terminal& terminal, Trace& trace,
                   std::optional<std::string> font_dir_setting, std::string packaged_font_dir)
    : frame_(frame),
      text_(text),
      terminal_(terminal),
      trace_(trace),
      font_dir_setting_(std::move(font_dir_setting)),
      packaged_font_dir_(std::move(packaged_font_dir)) {
    // clear_frame() trusts frame_blank_ and skips the fill when it is set, so pixels already in
    // the frame could outlive a clear.
    assert(is_blank(frame));
}

void Graphics::initgraph(std::int16_t* gdriver, std::int16_t* gmode, std::string_view path) {
    trace_.record("initgraph", {path});
    // When the terminal does not open, the caller's driver and mode and the earlier drawing state
    // stay untouched, and the next operation that needs the screen ends the program.
    screen_open_ = terminal_.open();
    if (!screen_open_) {
        return;
    }
    if (gdriver != nullptr) {
        *gdriver = kVgaDriver;
    }
    if (gmode != nullptr) {
        *gmode = kVgaHighMode;
    }
    state_ = DrawingState{};
    font_directories_.clear();
    // The list is rebuilt from empty, so a second initgraph() does not add to the first one's:
    // three directories, or four with the setting.
    font_directories_.push_back(dos_path(path));
    if (font_dir_setting_) {
        font_directories_.push_back(*font_dir_setting_);
    }
    font_directories_.push_back(packaged_font_dir_);
    font_directories_.push_back(".");
    // The kept drawings may use the fonts about to be forgotten; the clear drops them.
    clear_frame();
    // Fonts found through an earlier path are dropped, so that later text is looked up in the new
    // directories.
    fonts_ = FontLibrary{};
    frame_.background = 0;
    text_.clear_all();
}

// This does not require an open screen, so closing twice does not end the program. The frame and
// any kept drawings stay as they are.
void Graphics::closegraph() {
    trace_.record("closegraph");
    terminal_.close();
    screen_open_ = false;
}

void Graphics::clearviewport() {
    trace_.record("clearviewport");
    require_screen();
    // The hook runs before anything is wiped, while the kept drawings, the text and the recorded
    // lists are still there for it to use.
    if (before_clear_) {
        before_clear_();
    }
    clear_frame();
    text_.clear_all();
    if (drawn_ != nullptr) {
        drawn_->clear();
    }
    if (borders_ != nullptr) {
        borders_->clear();
    }
}

void Graphics::setbkcolor(int colour) {
    trace_.record("setbkcolor", {colour});
    require_screen();
    // The background is a property of the frame, so no pixel changes and kept drawings need not be
    // finished first.
    frame_.background = colour;
}

void Graphics::setcolor(int colour) {
    trace_.record("setcolor", {colour});
    require_screen();
    state_.colour = colour;
}

void Graphics::setlinestyle(int style, unsigned pattern, int thickness) {
    trace_.record("setlinestyle", {style, static_cast<long long>(pattern), thickness});
    require_screen();
    state_.line_style = style;
    state_.line_pattern = pattern;
    state_.line_thickness = thickness;
}

void Graphics::setfillstyle(int pattern, int colour) {
    trace_.record("setfillstyle", {pattern, colour});
    require_screen();
    state_.fill_pattern = pattern;
    state_.fill_colour = colour;
}

void Graphics::rectangle(int left, int top, int right, int bottom) {
    trace_.record("rectangle", {left, top, right, bottom});
    require_screen();
    if (borders_ != nullptr) {
        // The border is recorded with the corners as given, without the widening for thick lines
        // below.
        borders_->add(DrawnBorder{left, top, right, bottom, colour()});
    }
    // The horizontal sides reach past the corners by the line's half width, so that
    // thick corners are square.
    const int reach = (state_.line_thickness - 1) / 2;
    const int lo = std::min(left, right) - reach;
    // The left end takes the smaller half of the extra width and the right end the rest: thickness
    // 3 adds 1 and 1, thickness 4 adds 1 and 2, thickness 1 adds nothing. min and max let the
    // corners come in either order.
    const int hi = std::max(left, right) + (state_.line_thickness - 1 - reach);
    const int thickness = state_.line_thickness;
    draw(LineDrawing{lo, top, hi, top, thickness, colour()});
    draw(LineDrawing{lo, bottom, hi, bottom, thickness, colour()});
    draw(LineDrawing{left, top, left, bottom, thickness, colour()});
    draw(LineDrawing{right, top, right, bottom, thickness, colour()});
}

void Graphics::line(int x1, int y1, int x2, int y2) {
    trace_.record("line", {x1, y1, x2, y2});
    require_screen();
    draw(LineDrawing{x1, y1, x2, y2, state_.line_thickness, colour()});
}

void Graphics::fillellipse(int x, int y, int x_radius, int y_radius) {
    trace_.record("fillellipse", {x, y, x_radius, y_radius});
    require_screen();
    // The pattern is looked up now, not when rasterised, so a later setfillstyle() cannot change
    // an ellipse that is still kept.
    draw(EllipseDrawing{x, y, x_radius, y_radius, fill_pattern(state_.fill_pattern),
                        static_cast<std::uint8_t>(state_.fill_colour & 15), state_.line_thickness,
                        colour()});
}

void Graphics::settextstyle(int font, int direction, int size) {
    trace_.record("settextstyle", {font, direction, size});
    require_screen();
    state_.font = font;
    state_.direction = direction;
    state_.text_size = size;
}

void Graphics::outtextxy(int x, int y, std::string_view text) {
    trace_.record("outtextxy", {x, y, text});
    require_screen();
    if (drawn_ != nullptr && drawn_->kept()) {
        drawn_->add(drawn_text(x, y, text));
    }
    // The text is copied because the drawing may be rasterised long after the caller's characters
    // are gone.
    draw(TextDrawing{x, y, std::string(text), state_.font, state_.text_size, colour()});
}

// Needs drawn_ to be set, which outtextxy() checks first. Measuring may load a stroked font at
// once, even while the drawing itself is deferred, so it is done just when extents are kept.
DrawnText Graphics::drawn_text(int x, int y, std::string_view text) {
    DrawnText drawn{x, y, std::string(text), colour()};
    if (drawn_->extents_kept()) {
        // As the text is rasterised: a missing font file is the bitmap font at size 1.
        const StrokedFont* font =
            state_.font == 0 ? nullptr : fonts_.find(state_.font, font_directories_);
        const int bitmap_size = state_.font == 0 ? state_.text_size : 1;
        // In the bitmap font, "Book" at size 2 measures 4 * 8 * 2 = 64 by 16; in a stroked font
        // whose file is missing it measures 32 by 8, whatever the size.
        drawn.width = font != nullptr ? font->width(text, state_.text_size)
                                      : static_cast<int>(text.size()) * 8 * bitmap_size;
        drawn.height = font != nullptr ? font->height(state_.text_size) : 8 * bitmap_size;
    }
    return drawn;
}

// Rasterises in call order, so later drawings cover earlier ones. With nothing kept it returns
// early and leaves frame_blank_ alone, which spares the next clear a fill.
void Graphics::finish_drawing() {
    if (kept_.empty()) {
        return;
    }
    for (const Drawing& drawing : kept_) {
        rasterise(frame_, drawing, fonts_, font_directories_);
    }
    kept_.clear();
    frame_blank_ = false;
}

void Graphics::require_screen() {
    if (screen_open_) {
        return;
    }
    std::fputs("\nBGI Error: Graphics not initialized (use 'initgraph')\n\n", stdout);
    // Flushed before the throw, so the message is out however the program then ends.
    std::fflush(stdout);
    throw ProgramEnd{kExitNoScreen};
}

std::uint8_t Graphics::colour() const {
    // The low four bits keep the index within the 16 colours: 17 becomes 1 and -1 becomes 15.
    return static_cast<std::uint8_t>(state_.colour & 15);
}

void Graphics::draw(Drawing drawing) {
    if (!deferring_) {
        rasterise(frame_, drawing, fonts_, font_directories_);
        frame_blank_ = false;
        return;
    }
    // frame_blank_ stays as it is here, because keeping a drawing changes no pixel;
    // finish_drawing() resets it once the pixels are written.
    kept_.push_back(std::move(drawing));
    if (kept_.size() >= kMostKeptDrawings) {
        finish_drawing();
    }
}

// What was kept is wiped unseen, and a frame still blank since the last clear is not
// filled again.
void Graphics::clear_frame() {
    kept_.clear();
    if (!frame_blank_) {
        std::fill(frame_.pixels.begin(), frame_.pixels.end(), 0);
        frame_blank_ = true;
    }
}

}  // namespace bookshop
