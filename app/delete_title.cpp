// Delete: every record of one title is removed by rewriting the stock file under its lock.
#include <string>
#include <utility>

#include "app/operations.h"
#include "app/shared_steps.h"
#include "app/stock_messages.h"
#include "records/book.h"
#include "records/off_path_close.h"
#include "records/title_removal.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/screen.h"

namespace bookshop {

void delete_title(Screen& screen, book& b1, OffPathClose& off_path) {
    Console& console = screen.console;
    Keyboard& keyboard = screen.keyboard;
    operation_frame(screen.graphics, 6);
    screen.graphics.setcolor(15);
    screen.graphics.settextstyle(7, 0, 3);
    screen.graphics.outtextxy(200, 30, "DELETING:-");
    console.print("\n\n\n\n\n\n     Enter The  Name U Want To delete:\t");
    keyboard.fflush();
    const std::string name = keyboard.read_word();

    TitleRemoval result = remove_title(".", name, b1, lock_wait_notice(screen));
    for (const std::string& leftover : result.leftovers_set_aside) {
        // Records found nowhere in the stock: set aside for the shop to look at, never dropped.
        print_notice(console, "\n\t" + leftover_kept_message(leftover));
    }
    if (const std::string message = removal_message(result.error, result.replaced);
        !message.empty()) {
        print_notice(console, "\n\t" + message);
    }
    console.print("\n\n\n\n\n\tPress Any Key...");
    off_path.close_later(std::move(result.old_stock));
    keyboard.getch();
}

}  // namespace bookshop
