// The console operations the program calls: each is traced, then acts on the cells.
#include "screen/console/console.h"

#include <string>

namespace bookshop {

void Console::clrscr() {
    trace_.record("clrscr");
    text_.clear_window();
}

void Console::gotoxy(int column, int row) {
    trace_.record("gotoxy", {column, row});
    text_.go_to(column, row);
}

void Console::textcolor(int colour) {
    trace_.record("textcolor", {colour});
    text_.set_text_colour(colour);
}

void Console::textbackground(int colour) {
    trace_.record("textbackground", {colour});
    text_.set_text_background(colour);
}

void Console::window(int left, int top, int right, int bottom) {
    trace_.record("window", {left, top, right, bottom});
    text_.set_window(left, top, right, bottom);
}

void Console::print(std::string_view text) {
    trace_.record("print", {text});
    text_.write(text);
}

void Console::print(int number) {
    print(std::to_string(number));
}

void Console::delay(int milliseconds) {
    trace_.record("delay", {milliseconds});
    presenter_.show_for_delay(milliseconds);
    display_.sleep_ms(milliseconds);
}

}  // namespace bookshop
