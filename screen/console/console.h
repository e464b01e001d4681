// The console operations: text output at the cursor, the text window and attribute, delay.
#pragma once

#include <string_view>

#include "screen/surface/console_text.h"
#include "screen/surface/presentation.h"
#include "screen/surface/terminal.h"
#include "screen/trace/trace.h"

namespace bookshop {

class Console {
  public:
    Console(ConsoleText& text, Terminal& terminal, Presentation& presenter, Trace& trace)
        : text_(text), terminal_(terminal), presenter_(presenter), trace_(trace) {}

    void clrscr();
    void gotoxy(int column, int row);
    void textcolor(int colour);
    void textbackground(int colour);
    void window(int left, int top, int right, int bottom);

    // Standard output: strings as given, integers in decimal.
    void print(std::string_view text);
    void print(int number);

    // Shows the screen, then waits (the headless display does not sleep).
    void delay(int milliseconds);

  private:
    ConsoleText& text_;
    Terminal& terminal_;
    Presentation& presenter_;
    Trace& trace_;
};

}  // namespace bookshop
