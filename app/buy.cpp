// Buy: one record typed on the red screen and appended to the stock file.
#include <string>
#include <system_error>

#include "app/operations.h"
#include "records/stock_file.h"

namespace bookshop {

ContinueAnswer buy(Screen& screen, book& b1) {
    Console& console = screen.console;
    console.gotoxy(1, 1);
    operation_frame(screen.graphics, 4);
    console.textbackground(13);
    console.textcolor(6);
    console.clrscr();

    StockFile stock;
    // A failed open shows up as a failed write below, which is reported.
    static_cast<void>(stock.open(kStockFileName, OpenMode::read_write_append));
    b1.getdata(console, screen.keyboard);
    std::error_code failure = stock.write(b1);
    // Closing writes out the buffered record, so it can fail too.
    const std::error_code close_failure = stock.close();
    if (!failure) {
        failure = close_failure;
    }
    if (failure) {
        console.print("\n\t\tRecord not saved: " + failure.message());
    }
    screen.display.stock_changed();

    screen.keyboard.getch();
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
