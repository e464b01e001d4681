// Buy: one record typed on the red screen and appended to the stock file.
#include "app/operations.h"

namespace bookshop {

ContinueAnswer buy(Screen&, book&) { return ContinueAnswer::menu; }

}  // namespace bookshop
