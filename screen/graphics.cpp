// The BGI-style graphics operations, drawing palette indices into the frame.
#include "screen/graphics.h"

namespace bookshop {

// Passes each graphics call to the trace under its own name, with its arguments in parameter
// order. Only initgraph and closegraph also drive the display, and both record the call before
// they touch it.
Graphics::Graphics(Frame& frame, ConsoleText& text, Display& display, Trace& trace,
                   std::optional<std::string> font_dir_setting)
    : frame_(frame),
      text_(text),
      display_(display),
      trace_(trace),
      font_dir_setting_(std::move(font_dir_setting)) {}

void Graphics::initgraph(std::int16_t*, std::int16_t*, std::string_view path) {
    // Recorded before the display opens, so the call is already noted if opening fails. The two
    // unnamed pointers are neither read nor written.
    trace_.record("initgraph", {path});
    screen_open_ = display_.open();
}
void Graphics::closegraph() {
    trace_.record("closegraph");
    display_.close();
}
void Graphics::clearviewport() {
    trace_.record("clearviewport");
}
void Graphics::setbkcolor(int colour) {
    // The colour goes on as passed, without masking or a range check: 17 stays 17.
    trace_.record("setbkcolor", {colour});
}
void Graphics::setcolor(int colour) {
    trace_.record("setcolor", {colour});
}
void Graphics::setlinestyle(int style, unsigned pattern, int thickness) {
    // The cast gives the unsigned pattern the same type as its int neighbours; 0xFFFF becomes
    // 65535.
    trace_.record("setlinestyle", {style, static_cast<int>(pattern), thickness});
}
void Graphics::setfillstyle(int pattern, int colour) {
    trace_.record("setfillstyle", {pattern, colour});
}
void Graphics::rectangle(int left, int top, int right, int bottom) {
    trace_.record("rectangle", {left, top, right, bottom});
}
void Graphics::line(int x1, int y1, int x2, int y2) {
    trace_.record("line", {x1, y1, x2, y2});
}
void Graphics::fillellipse(int x, int y, int x_radius, int y_radius) {
    trace_.record("fillellipse", {x, y, x_radius, y_radius});
}
void Graphics::settextstyle(int font, int direction, int size) {
    trace_.record("settextstyle", {font, direction, size});
}
void Graphics::outtextxy(int x, int y, std::string_view text) {
    trace_.record("outtextxy", {x, y, text});
}
void Graphics::require_screen() {}

}  // namespace bookshop
