// The browser build has no terminal: its page is the screen.
#include "screen/display/terminal_choice.h"

namespace bookshop {

std::unique_ptr<Display> make_terminal_display(const TerminalSettings&, std::string& refusal) {
    refusal = "bookshop: the browser build has no terminal display";
    return nullptr;
}

}  // namespace bookshop
