// Show all: every record of the stock file, a page at a time.
#include "app/operations.h"

namespace bookshop {

void show_all(Screen&, book&) {}

}  // namespace bookshop
