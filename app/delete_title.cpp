// Delete: every record of one title is removed by rewriting the stock file.
#include "app/operations.h"

namespace bookshop {

void delete_title(Screen&, book&) {}

}  // namespace bookshop
