// The screen's graphics operations, drawing palette indices into the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/drawing/deferred_drawing.h"
#include "screen/drawing/stroked_font.h"
#include "screen/surface/console_text.h"
#include "screen/surface/drawn_borders.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/surface/terminal.h"
#include "screen/trace/trace.h"

namespace bookshop {

// The one drawing state: every operation reads it, and only the screen's opening (initgraph)
// sets it back to these values; it carries over from one screen to the next.
struct DrawingState {
    int colour = 15;
    int fill_pattern = 1;  // 1 solid, 2 horizontal lines, 3 thin slanted lines
    int fill_colour = 15;
    int line_style = 0;
    unsigned line_pattern = 1;
    int line_thickness = 1;  // 1 or 3 pixels
    int font = 0;
    int direction = 0;
    int text_size = 1;
};

// Draws into its frame, which starts blank (a new Frame) and which nothing else writes.
class Graphics {
  public:
    // `font_dir_setting` is BOOKSHOP_FONT_DIR, searched after initgraph's directory.
    Graphics(Frame& frame, ConsoleText& text, Terminal& terminal, Trace& trace,
             std::optional<std::string> font_dir_setting);
    // As above, with the packaged Hershey directory elsewhere (tests make it miss).
    Graphics(Frame& frame, ConsoleText& text, Terminal& terminal, Trace& trace,
             std::optional<std::string> font_dir_setting, std::string packaged_font_dir);

    // Opens the screen. When it cannot be opened, the first drawing operation writes
    // the BGI error to standard output and throws ProgramEnd{kExitNoScreen}.
    void initgraph(std::int16_t* gdriver, std::int16_t* gmode, std::string_view path);
    void closegraph();
    void clearviewport();
    void setbkcolor(int colour);
    void setcolor(int colour);
    void setlinestyle(int style, unsigned pattern, int thickness);
    void setfillstyle(int pattern, int colour);
    void rectangle(int left, int top, int right, int bottom);
    void line(int x1, int y1, int x2, int y2);
    void fillellipse(int x, int y, int x_radius, int y_radius);
    void settextstyle(int font, int direction, int size);
    void outtextxy(int x, int y, std::string_view text);

    const DrawingState& state() const { return state_; }

    // Runs just before clearviewport wipes the screen, while what was drawn is still there:
    // the presenter shows it then, so that an animation's frames are seen in the window.
    void call_before_clear(std::function<void()> before_clear) {
        before_clear_ = std::move(before_clear);
    }
    // Every text drawn goes into `drawn` too (which keeps it only when it is read), and a
    // clear empties it.
    void note_texts_in(DrawnTexts& drawn) { drawn_ = &drawn; }
    // Every rectangle drawn goes into `borders` too (kept only when read); a clear empties it.
    void note_borders_in(DrawnBorders& borders) { borders_ = &borders; }

    // From now on the operations keep what they draw unrasterised until finish_drawing(),
    // and a clear drops what is kept unseen: an animation's frames that nobody looks at cost
    // no pixels. Whoever reads the frame must finish the drawing first (the screen's
    // presenter does, before every picture). The calls, their trace and the state they
    // change are the same either way.
    void defer_drawing() { deferring_ = true; }
    // Rasterises what was kept, in the order it was drawn: the frame is then exactly as if
    // every operation had drawn at once.
    void finish_drawing();

  private:
    void require_screen();        // the BGI error when no screen was opened
    std::uint8_t colour() const;  // the drawing colour as a palette index
    void draw(Drawing drawing);   // now, or kept while deferring
    // The text as the drawn texts keep it: with its extent where that is kept.
    DrawnText drawn_text(int x, int y, std::string_view text);
    void clear_frame();

    Frame& frame_;
    ConsoleText& text_;
    Terminal& terminal_;
    Trace& trace_;
    std::optional<std::string> font_dir_setting_;
    std::string packaged_font_dir_;
    std::vector<std::string> font_directories_;  // in search order, set by initgraph
    FontLibrary fonts_;
    DrawingState state_;
    bool screen_open_ = false;
    std::function<void()> before_clear_;
    DrawnTexts* drawn_ = nullptr;
    DrawnBorders* borders_ = nullptr;
    bool deferring_ = false;
    std::vector<Drawing> kept_;  // drawn since the last clear, not yet rasterised
    // Whether the frame's pixels are all 0, so that a clear need not fill them again: a new
    // frame's pages stay untouched until something is drawn.
    bool frame_blank_ = true;
};

}  // namespace bookshop
