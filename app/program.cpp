// The program's entry routine: start-up, credits and the menu cycle.
#include "app/program.h"

namespace bookshop {

void run_program(Screen&) {}

}  // namespace bookshop
