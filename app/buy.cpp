// Buy: one record typed on the red screen and added to the stock file under its lock.
#include <string>

#include "app/book_dialogs.h"
#include "app/operations.h"
#include "records/record_writes.h"
#include "records/stock_file.h"

namespace bookshop {

namespace {

// The stock is opened and locked only once the record is typed: the file it names now is
// the one written, whatever another program replaced it with while the user typed.
[[nodiscard]] RecordWriteResult store(Screen& screen, const book& record) {
    return write_under_lock(
        kStockFileName, WhenAbsent::create,
        [&](const StockLock& lock) { return append_record(lock, record); },
        lock_wait_notice(screen));
}

}  // namespace

ContinueAnswer buy(Screen& screen, book& b1) {
    Console& console = screen.console;
    console.gotoxy(1, 1);
    operation_frame(screen.graphics, 4);
    console.textbackground(13);
    console.textcolor(6);
    console.clrscr();

    getdata(b1, console, screen.keyboard);
    report_record_write(console, store(screen, b1));

    screen.keyboard.getch();
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
