// Buy: one record typed on the red screen and added to the stock file under its lock.
#include <string>
#include <system_error>

#include "app/operations.h"
#include "records/stock_change.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"

namespace bookshop {

namespace {

// The stock is opened and locked only once the record is typed: the file it names now is
// the one written, whatever another program replaced it with while the user typed.
[[nodiscard]] std::error_code store(const book& record) {
    StockLock lock;
    if (const std::error_code error = lock.acquire(kStockFileName, WhenAbsent::create)) {
        return error;
    }
    const std::error_code appended = append_record(lock, record);
    const std::error_code kept = lock.release();
    return appended ? appended : kept;
}

}  // namespace

ContinueAnswer buy(Screen& screen, book& b1) {
    Console& console = screen.console;
    console.gotoxy(1, 1);
    operation_frame(screen.graphics, 4);
    console.textbackground(13);
    console.textcolor(6);
    console.clrscr();

    b1.getdata(console, screen.keyboard);
    if (const std::error_code failure = store(b1)) {
        console.print("\n\t\tRecord not saved: " + failure.message());
    }

    screen.keyboard.getch();
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
