// A request to end the program with an exit status; only main acts on it.
#pragma once

namespace bookshop {

// The program's exit statuses, one for each way of ending.
enum ExitStatus : int {
    // A "no" at the continue prompt of Buy, Check availability or Modify; the window closed.
    kExitDone = 0,
    kExitLeft = 1,        // Exit confirmed; a "no" at Show all's continue prompt
    kExitCannotWork = 2,  // a bad command line or setting, an unwritable trace file, a broken install
    kExitInputEnded = 3,  // headless: keyboard input ended while the program waited for a key
    kExitNoScreen = 255,  // no screen could be opened (the BGI error)
};

// Thrown by the layers below main (Exit, the BGI error, a closed window, ended
// keyboard input) so that main can save the final screenshot and return the status.
struct ProgramEnd {
    ExitStatus status;
};

}  // namespace bookshop
