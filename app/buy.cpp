// Buy: one record typed on the red screen and added to the stock file under its lock.
#include <string>

#include "app/book_dialogs.h"
#include "app/operations.h"
#include "app/shared_steps.h"
#include "records/book.h"
#include "records/record_writes.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "screen/console/console.h"
#include "screen/screen.h"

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
    open_console_screen(screen, {.cursor_column = 1,
                                 .cursor_row = 1,
                                 .background = 4,
                                 .text_background = 13,
                                 .text_colour = 6});

    getdata(b1, console, screen.keyboard);
    report_record_write(console, store(screen, b1));

    screen.keyboard.getch();
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
