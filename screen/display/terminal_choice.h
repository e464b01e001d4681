// The terminal display, where the platform has one and standard input and output are a
// terminal: made here, so that the program knows no more of it than this.
#pragma once

#include <memory>
#include <string>

#include "screen/display/display.h"

namespace bookshop {

struct TerminalSettings {
    std::string term;        // TERM: which terminal it is
    bool no_colour = false;  // NO_COLOR is set: the same grid without colours
};

// The terminal display on standard input and output; none when it cannot be had, with the
// one-line reason in `refusal`.
std::unique_ptr<Display> make_terminal_display(const TerminalSettings& settings,
                                               std::string& refusal);

}  // namespace bookshop
