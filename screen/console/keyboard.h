// The keyboard, read three ways: getch, formatted input and character input.
//
// Formatted and character input each keep their own buffer of typed text; getch
// bypasses both. Lines are typed with echo at the console cursor and ended with Enter;
// Backspace erases the last typed character; extended keys typed into a line are ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/surface/console_text.h"
#include "screen/surface/presentation.h"
#include "screen/surface/terminal.h"
#include "screen/trace/trace.h"

namespace bookshop {

enum class IntegerRead : std::uint8_t {
    ok,
    not_a_number,  // the target keeps its value; the rest of that line is discarded
    out_of_range,  // outside -32768 ... 32767: the target keeps its value; line discarded
};

class Keyboard {
  public:
    Keyboard(ConsoleText& text, Terminal& terminal, Presentation& presenter, Trace& trace)
        : text_(text), terminal_(terminal), presenter_(presenter), trace_(trace) {}

    // A key press without echo; an extended key gives 0, then its scan code.
    int getch();

    // --- formatted input (scanf-like) ---
    // One word: blanks and line ends skipped; ends before the next blank, tab or line
    // end. A longer word is cut to field.size() - 1 bytes; the field always ends in 0.
    void read_word(std::span<char> field);
    // The same word, whole: what a search compares, so a long word is never cut into
    // another, shorter one.
    std::string read_word();
    // An optional sign and digits: decimal, octal after a leading 0, hexadecimal after
    // 0x / 0X; 0 followed by anything else reads 0 and leaves that character pending.
    [[nodiscard]] IntegerRead read_integer(std::int16_t& target);
    // One character that is not a blank or line end.
    char read_character();

    // --- character input (getchar-like) ---
    // The next character of its own buffer; when empty, waits for a line.
    char get_character();
    // fflush of standard input: empties the character input's buffer.
    void fflush();

  private:
    // One typed line, with its line end; traced under `trace_operation`.
    std::string read_line(std::string_view trace_operation);
    void fill_formatted_if_empty();
    void skip_formatted_white_space();
    void discard_formatted_line();

    ConsoleText& text_;
    Terminal& terminal_;
    Presentation& presenter_;
    Trace& trace_;
    std::string formatted_pending_;
    std::string character_pending_;
    // Set when getch returned the 0 of an extended key and its scan code is still unread.
    bool scan_code_pending_ = false;
};

}  // namespace bookshop
