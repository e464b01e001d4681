// A request to end the program with an exit status; only main acts on it.
#pragma once

#include <cstdint>

namespace bookshop {

// The program's exit statuses, one for each way of ending.
enum ProgramExitStatus : std::uint8_t {
    // A "no" at the continue prompt of Buy, Check availability or Modify; the window closed.
    kExitDone = 0,
    // Exit confirmed; a "no" at Show all's continue prompt.
    kExitLeft = 1,
    // A bad command line or setting, an unwritable trace file, a broken installation.
    kExitCannotWork = 2,
    // Headless: keyboard input ended while the program waited for a key.
    kExitInputEnded = 3,
    // No screen could be opened (the BGI error).
    kExitNoScreen = 255,
};

// Thrown by the layers below main (Exit, the BGI error, a closed window, ended
// keyboard input) so that main can save the final screenshot and return the status.
struct ProgramEnd {
    ProgramExitStatus status;
};

}  // namespace bookshop
