// The console operations the program calls: each is traced, then acts on the cells.
#include "screen/console/console.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace bookshop {

// Passes the program's calls on to the text cells, making a trace record first, so the trace keeps
// their order and their arguments even where the cells ignore a value. Only delay asks for the
// screen to be shown; the other operations just change the text's state. That state lives in the
// objects the constructor was given.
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
    std::array<char, 12> digits;  // "-2147483648"
    const auto [end, error] = std::to_chars(digits.begin(), digits.end(), number);
    assert(error == std::errc{});
    // The text overload does the tracing, so print(42) leaves one record, holding the text 42.
    print(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

void Console::delay(int milliseconds) {
    trace_.record("delay", {milliseconds});
    presenter_.show_for_delay(milliseconds);
    terminal_.sleep_ms(milliseconds);
}

}  // namespace bookshop
