// Check availability: every record of one title, each shown until a line is typed.
#include "app/operations.h"

namespace bookshop {

ContinueAnswer check_availability(Screen& screen) {
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
