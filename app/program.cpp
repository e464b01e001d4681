// The program's entry routine: start-up, credits and the menu cycle.
#include "app/program.h"

#include <array>
#include <cstdint>
#include <string>

#include "app/opening_animation.h"
#include "app/operations.h"
#include "app/shared_steps.h"
#include "app/stock_messages.h"
#include "records/book.h"
#include "records/off_path_close.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/drawing/graphics.h"
#include "screen/screen.h"

namespace bookshop {

namespace {

// `warning`, where not empty, is said below the names: what the clerk must know before the
// first menu.
void show_credits(Graphics& graphics, Console& console, Keyboard& keyboard,
                  const std::string& warning) {
    // Drawn in colour 0 (left by the opening), so this border shows as the background.
    graphics.rectangle(10, 10, 630, 470);
    graphics.setbkcolor(4);
    graphics.rectangle(10, 10, 630, 470);
    graphics.settextstyle(4, 0, 4);
    graphics.setcolor(15);
    graphics.outtextxy(30, 35, "Developed By:-");
    graphics.settextstyle(10, 0, 3);
    graphics.outtextxy(150, 100, "*TEOLAN BRASKE");
    graphics.outtextxy(150, 200, "*PELINO DORVETTI");
    if (!warning.empty()) {
        console.gotoxy(1, 20);
        console.print(warning);
    }
    keyboard.getch();
}

struct MenuEntry {
    int y;
    const char* text;
};

constexpr std::array<MenuEntry, 6> kMenuEntries{{
    {100, "1 . TO BUY"},
    {150, "2 . TO SHOW ALL BOOKS"},
    {200, "3 . TO CHECK AVAILABILITY"},
    {250, "4 . TO MODIFY"},
    {300, "5 . TO DELETE"},
    {350, "6 . TO EXIT"},
}};

// The menu sets no drawing colour: it is drawn in whatever the screen before left.
void draw_menu(Graphics& graphics) {
    graphics.clearviewport();
    graphics.settextstyle(10, 0, 3);
    graphics.setbkcolor(2);
    graphics.rectangle(10, 10, 630, 470);
    graphics.outtextxy(100, 15, "WHAT DO U WANT TO DO:");
    graphics.settextstyle(3, 0, 3);
    for (const MenuEntry& entry : kMenuEntries) {
        graphics.outtextxy(250, entry.y, entry.text);
    }
    graphics.settextstyle(7, 0, 5);
    graphics.outtextxy(20, 400, "ENTER UR CHOICE:");
}

// Nothing is ever written through the cycle's handle, so closing it cannot lose data. After a
// Delete (this program's or another's) it may hold the replaced stock's last reference, whose
// close the clerk must not wait for: `off_path` takes that.
void close_unwritten(StockFile& handle, OffPathClose& off_path) {
    off_path.close_handle(handle);
}

}  // namespace

void run_program(Screen& screen) {
    Graphics& graphics = screen.graphics;
    Console& console = screen.console;
    Keyboard& keyboard = screen.keyboard;

    console.clrscr();
    std::int16_t gdriver = 0, gmode;
    graphics.initgraph(&gdriver, &gmode, "\\tc\\bgi");
    graph(screen);
    // Where the stock's locks stay on this machine (a FUSE folder, as sshfs mounts), tills on
    // other machines that share it do not take turns with this one: said once, before the
    // first menu. Not knowing is no failure: it is only a warning.
    bool locks_stay_local = false;
    static_cast<void>(stock_locks_stay_local(kStockFileName, locks_stay_local));
    show_credits(graphics, console, keyboard, locks_stay_local ? local_locks_message() : "");
    // Joined when the program ends, however it ends: every file handed over is closed then.
    OffPathClose off_path;
    book b1;  // the record buffer of Buy, Show all and Delete, never cleared
    std::int16_t a = 0;
    while (true) {
        // Opened each cycle so that a missing stock file is created; a failed open
        // only means that the operations find no records.
        StockFile cycle_stock;
        static_cast<void>(cycle_stock.open(kStockFileName, OpenMode::read_write_append));
        draw_menu(graphics);
        static_cast<void>(cycle_stock.seek(0));
        console.gotoxy(55, 25);
        const IntegerRead choice = keyboard.read_integer(a);
        console.gotoxy(1, 1);
        // A choice that is not a number brings the menu back rather than repeating `a`.
        if (choice != IntegerRead::ok) {
            close_unwritten(cycle_stock, off_path);
            continue;
        }
        ContinueAnswer answer = ContinueAnswer::menu;
        switch (a) {
            case 1:
                answer = buy(screen, b1);
                break;
            case 2:
                show_all(screen, b1);
                break;
            case 3:
                answer = check_availability(screen);
                break;
            case 4:
                answer = modify(screen);
                break;
            case 5:
                delete_title(screen, b1, off_path);
                break;
            case 6:
                exit_screens(screen);
                break;
            default:
                break;
        }
        close_unwritten(cycle_stock, off_path);
        if (answer == ContinueAnswer::leave) {
            graphics.closegraph();
            return;
        }
    }
}

}  // namespace bookshop
