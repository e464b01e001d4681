// The screen steps the operations share: the frame, the wait for a line, the continue prompt.
#include "app/shared_steps.h"

namespace bookshop {

void operation_frame(Graphics& graphics, int background_colour) {
    graphics.clearviewport();
    graphics.rectangle(10, 10, 630, 470);
    graphics.setbkcolor(background_colour);
}

void wait_for_line(Keyboard& keyboard) {
    keyboard.fflush();
    static_cast<void>(keyboard.get_character());
}

ContinueAnswer continue_prompt(Screen& screen, AnswerChannel channel) {
    screen.graphics.settextstyle(7, 0, 1);
    screen.graphics.outtextxy(250, 410, "Do You Want To Continue:");
    char answer;
    if (channel == AnswerChannel::character) {
        screen.keyboard.fflush();
        answer = screen.keyboard.get_character();
    } else {
        answer = screen.keyboard.read_character();
    }
    return (answer == 'Y' || answer == 'y') ? ContinueAnswer::menu : ContinueAnswer::leave;
}

}  // namespace bookshop
