// What a terminal can show and the bytes that make it do so, as terminfo describes it
// (screen/display/terminfo.*): the painter (screen/display/terminal_painter.*) needs nothing
// else, so tests give it a look of their own.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace bookshop {

struct TerminalLook {
    // Colours shown: 0 (none, or none wanted), 8 (bright text as bold) or 16.
    int colours = 0;
    bool utf8 = false;
    // Whether its font has the braille patterns (the Linux console's has not).
    bool braille = false;

    std::string enter;  // at the start: the alternate screen, the keypad's own sequences
    std::string leave;  // at the end: what undoes `enter`, attributes off, the cursor shown
    std::string clear;  // the whole screen cleared in the default colours
    std::string reset;  // attributes off
    std::string bold;
    std::string hide_cursor;
    std::string show_cursor;
    // By the terminal's colour number: 0 black, 1 red, 2 green, 3 yellow (brown), 4 blue,
    // 5 magenta, 6 cyan, 7 white (light grey), and from 8 their bright forms.
    std::array<std::string, 16> foreground;
    std::array<std::string, 16> background;
    // The line-drawing set, where no UTF-8 can draw lines: the terminal's pairs of a VT100
    // line-drawing letter and what it sends for it, and how to switch to it and back.
    std::string line_drawing;
    std::string line_drawing_on;
    std::string line_drawing_off;
    // Moves the cursor to a row and column, from 0.
    std::function<std::string(int row, int column)> cursor_to;
};

}  // namespace bookshop
