// The six menu operations, each run by the menu cycle.
#pragma once

#include "app/shared_steps.h"
#include "records/book.h"
#include "records/off_path_close.h"
#include "screen/screen.h"

namespace bookshop {

// `b1` is main's record buffer, shared by Buy, Show all and Delete.
ContinueAnswer buy(Screen& screen, book& b1);
// Throws ProgramEnd{1} after closegraph when the continue prompt is answered "no".
void show_all(Screen& screen, book& b1);
ContinueAnswer check_availability(Screen& screen);
ContinueAnswer modify(Screen& screen);
// Always returns to the menu. The replaced stock's last reference is closed through
// `off_path` once the result is said, so the menu follows the key at once.
void delete_title(Screen& screen, book& b1, OffPathClose& off_path);
// Returns when an extended key abandons the exit; otherwise throws ProgramEnd{1}.
void exit_screens(Screen& screen);

}  // namespace bookshop
