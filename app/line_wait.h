// The wait for Enter after each record that Check availability and Modify show.
#pragma once

#include "screen/keyboard.h"

namespace bookshop {

// Waits for the user's own line: a line end left pending by an earlier answer must not
// pass the wait.
inline void wait_for_line(Keyboard& keyboard) {
    keyboard.fflush();
    static_cast<void>(keyboard.get_character());
}

}  // namespace bookshop
