// Exit: the question screen and the farewell screen.
#include "app/operations.h"

namespace bookshop {

void exit_screens(Screen&) {}

}  // namespace bookshop
