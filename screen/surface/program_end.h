// A request to end the program with an exit status; only main acts on it.
#pragma once

namespace bookshop {

// Thrown by the layers below main (Exit, the BGI error, a closed window, ended
// keyboard input) so that main can save the final screenshot and return the status.
struct ProgramEnd {
    int status;
};

}  // namespace bookshop
