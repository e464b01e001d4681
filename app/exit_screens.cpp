// Exit: the question screen and the farewell screen.
#include "app/operations.h"
#include "app/shared_steps.h"
#include "screen/console/keyboard.h"
#include "screen/drawing/graphics.h"
#include "screen/screen.h"
#include "screen/surface/program_end.h"

namespace bookshop {

void exit_screens(Screen& screen) {
    Graphics& graphics = screen.graphics;
    Keyboard& keyboard = screen.keyboard;

    operation_frame(graphics, 6);
    graphics.setcolor(1);
    graphics.settextstyle(8, 0, 4);
    graphics.outtextxy(150, 200, "NOW YOU WANT TO GO");
    // An extended key (0 first) abandons the exit; the colour stays 1 for the next menu.
    if (keyboard.getch() == 0) {
        return;
    }

    keyboard.fflush();
    graphics.clearviewport();
    graphics.rectangle(10, 10, 630, 470);
    graphics.setbkcolor(9);
    graphics.setcolor(4);
    screen.console.window(10, 10, 40, 11);
    graphics.settextstyle(8, 0, 4);
    graphics.outtextxy(150, 200, "\"THANKS FOR VISITING\"");
    keyboard.getch();
    graphics.closegraph();
    throw ProgramEnd{kExitLeft};
}

}  // namespace bookshop
