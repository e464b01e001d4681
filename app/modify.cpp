// Modify: the first record of one title is shown, then replaced in place by new values.
#include "app/operations.h"

namespace bookshop {

ContinueAnswer modify(Screen& screen) {
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
