// A terminal as its terminfo entry describes it (ncurses' tinfo): how the screen is drawn
// on it and what its keys send. The only file that includes the terminfo headers, whose
// macros would clash with any other code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/display/terminal_keys.h"
#include "screen/display/terminal_look.h"

namespace bookshop {

struct TerminalDescription {
    TerminalLook look;
    // The terminal's own key sequences, by terminfo's names for the PC's extended keys.
    std::vector<KeySequence> keys;
};

struct TerminalWishes {
    bool utf8 = false;    // the locale's character set is UTF-8
    bool colours = true;  // false where NO_COLOR is set
};

// The terminal `term` names (TERM), for output on `fd`. A terminal terminfo does not know is
// taken as an ANSI one; none when it cannot place the cursor, with the reason in `refusal`.
std::optional<TerminalDescription> describe_terminal(const std::string& term, int fd,
                                                     TerminalWishes wishes, std::string& refusal);

}  // namespace bookshop
