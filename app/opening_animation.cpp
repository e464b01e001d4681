// The opening: falling balls, rising balls, a growing disc, then the title until a key.
#include "app/opening_animation.h"

#include <cstdint>

#include "screen/drawing/graphics.h"
#include "screen/screen.h"

namespace bookshop {

namespace {

// The 3-px lines from both sides (the right-hand start lies off screen) to a point below the
// bottom centre, one pair for each c from 440 to 479, every one setting its style and colour.
void draw_wedges(Graphics& graphics, int colour) {
    for (std::int16_t c = 440; c <= 479; ++c) {
        graphics.setlinestyle(0, 1, 3);
        graphics.setcolor(colour);
        graphics.line(0, c, 325, 480);
        graphics.line(680, c, 325, 480);
    }
}

}  // namespace

void graph(Screen& screen) {
    Graphics& graphics = screen.graphics;
    std::int16_t y;
    std::int16_t x[5];
    std::int16_t c;

    // Falling balls over two white wedges that meet below the bottom centre; each fill style set
    // applies to the next ball.
    for (y = 0; y < 440; y += 10) {
        graphics.fillellipse(50, y, 50, 50);
        graphics.setfillstyle(2, 2);
        graphics.fillellipse(100, y, 50, 50);
        graphics.setfillstyle(3, 14);
        graphics.fillellipse(200, y + 10, 50, 50);
        graphics.setfillstyle(2, 15);
        graphics.fillellipse(300, y - 15, 50, 50);
        graphics.setfillstyle(3, 6);
        graphics.fillellipse(400, y - 5, 50, 50);
        graphics.setfillstyle(2, 1);
        graphics.fillellipse(500, y + 20, 50, 50);
        graphics.setfillstyle(3, 3);
        graphics.clearviewport();
        draw_wedges(graphics, 15);
        screen.console.delay(20);
    }

    // Rising small balls, drifting sideways; the wedges are drawn in colour 0 now.
    x[0] = 50;
    x[1] = 100;
    x[2] = 200;
    x[3] = 400;
    x[4] = 500;
    for (y = 450; y >= 240;) {
        graphics.fillellipse(x[0], y, 20, 20);
        graphics.setfillstyle(1, 2);
        graphics.fillellipse(x[1], y, 20, 20);
        graphics.setfillstyle(1, 14);
        graphics.fillellipse(x[2], y + 10, 20, 20);
        graphics.setfillstyle(1, 15);
        graphics.fillellipse(300, y - 15, 20, 20);
        graphics.setfillstyle(1, 6);
        graphics.fillellipse(x[3], y - 5, 20, 20);
        graphics.setfillstyle(1, 1);
        graphics.fillellipse(x[4], y + 20, 20, 20);
        graphics.setfillstyle(1, 3);
        graphics.clearviewport();
        draw_wedges(graphics, 0);
        screen.console.delay(20);
        y -= 10;
        x[0] += 13;
        x[2] += 6;
        x[1] += 11;
        x[3] -= 4;
        x[4] -= 9;
    }

    // A black-edged cyan disc growing from the centre.
    for (c = 0; c <= 149; ++c) {
        graphics.setcolor(0);
        graphics.fillellipse(325, 240, static_cast<int>(1.5f * static_cast<float>(c)), c);
        screen.console.delay(10);
    }

    graphics.setcolor(0);
    graphics.settextstyle(7, 0, 5);
    graphics.outtextxy(115, 200, "B O O K - S H O P");
    screen.keyboard.getch();
    graphics.clearviewport();
}

}  // namespace bookshop
