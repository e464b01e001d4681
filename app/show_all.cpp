// Show all: every record of the stock file, a page at a time.
#include <cstdint>
#include <system_error>

#include "app/book_dialogs.h"
#include "app/operations.h"
#include "app/shared_steps.h"
#include "records/book.h"
#include "records/stock_file.h"
#include "screen/console/console.h"
#include "screen/screen.h"
#include "screen/surface/program_end.h"

namespace bookshop {

void show_all(Screen& screen, book& b1) {
    Console& console = screen.console;
    operation_frame(screen.graphics, 9);
    console.textbackground(3);
    console.textcolor(6);
    console.print("\n\n");

    StockFile stock;
    // Show all never writes: a stock this user may only read (or one on a read-only file
    // system) is still listed.
    if (!stock.open(kStockFileName, OpenMode::read_write_append)) {
        static_cast<void>(stock.open(kStockFileName, OpenMode::read_only));
    }
    if (const std::error_code reason = unreadable_stock(stock)) {
        report_unreadable_stock(console, reason);
    }
    static_cast<void>(stock.seek(0));
    // The first page holds 7 records, every later page 8.
    std::int16_t ctr = 0;
    while (stock.read(b1)) {
        ++ctr;
        if (ctr == 8) {
            wait_for_line(screen.keyboard);
            console.clrscr();
            ctr = 0;
        }
        show(b1, console);
    }
    report_failed_read(console, stock);
    // Only read from: nothing to lose on close.
    static_cast<void>(stock.close());

    if (continue_prompt(screen, AnswerChannel::formatted) == ContinueAnswer::leave) {
        screen.graphics.closegraph();
        throw ProgramEnd{kExitLeft};
    }
}

}  // namespace bookshop
