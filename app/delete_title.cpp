// Delete: every record of one title is removed by rewriting the stock file under its lock.
#include <string>

#include "app/operations.h"
#include "records/stock_rewrite.h"

namespace bookshop {

void delete_title(Screen& screen, book& b1) {
    Console& console = screen.console;
    Keyboard& keyboard = screen.keyboard;
    operation_frame(screen.graphics, 6);
    screen.graphics.setcolor(15);
    screen.graphics.settextstyle(7, 0, 3);
    screen.graphics.outtextxy(200, 30, "DELETING:-");
    console.print("\n\n\n\n\n\n     Enter The  Name U Want To delete:\t");
    keyboard.fflush();
    const std::string name = keyboard.read_word();

    const RewriteResult result = remove_title(".", name, b1);
    if (!result.kept_leftover.empty()) {
        // Records found nowhere in the stock: kept for the shop to look at, never dropped.
        console.print("\n\tA leftover book2 was kept as " + result.kept_leftover);
    }
    if (result.error && !result.stock_replaced) {
        console.print("\n\tNothing deleted: " + result.failed_step + ": " + result.error.message());
    } else if (result.error) {
        // The new stock is in place; only its survival of a power cut is in doubt.
        console.print("\n\tDeleted, but not yet safe on disk: " + result.failed_step + ": " +
                      result.error.message());
    }
    console.print("\n\n\n\n\n\tPress Any Key...");
    keyboard.getch();
}

}  // namespace bookshop
