// The program's entry routine: start-up, credits and the menu cycle.
#pragma once

#include "screen/screen.h"

namespace bookshop {

// Runs until a way of ending is taken: returns when a continue prompt of Buy, Check
// availability or Modify is answered "no" (after closing the graphics screen), and
// throws ProgramEnd for the other ways (Exit and Show all's "no": status 1).
void run_program(Screen& screen);

}  // namespace bookshop
