// Modify: the first record of one title is shown, then replaced in place by new values.
#include <cstdint>
#include <string>
#include <system_error>

#include "app/found_record.h"
#include "app/operations.h"
#include "app/shared_steps.h"
#include "records/book.h"
#include "records/record_writes.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/title_match.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/screen.h"

namespace bookshop {

namespace {

// Copies typed as something other than a 16-bit number are asked for again.
std::int16_t ask_copies(Console& console, Keyboard& keyboard) {
    std::int16_t a = 0;
    do {
        console.print("\n        Enter no. of copies  :");
    } while (keyboard.read_integer(a) != IntegerRead::ok);
    return a;
}

// Overwrites the record shown, found again under the lock: another program may have moved
// or changed it since it was read.
[[nodiscard]] RecordWriteResult store(Screen& screen, std::int64_t start, const BookBytes& shown,
                                      const book& record) {
    return write_under_lock(
        kStockFileName, WhenAbsent::fail,
        [&](const StockLock& lock) { return overwrite_record(lock, start, shown, record); },
        lock_wait_notice(screen));
}

// Shows the found record `b1` (the last one `stock` read), closes the scan, asks for the new
// values and stores them in its place.
void change_found_record(Screen& screen, StockFile& stock, book& b1) {
    Console& console = screen.console;
    Keyboard& keyboard = screen.keyboard;
    print_found_record(console, b1,
                       {"\n        Name     :", "\n        Author   :", "\n        Copies   :"});
    wait_for_line(keyboard);

    const BookBytes shown = exact_bytes(b1);
    // The scan is done: no handle stays open while the new values are typed.
    const std::int64_t l = stock.tell();
    static_cast<void>(stock.close());
    console.print("\n                 Enter New Values");
    console.print("\n\n      Enter the book name  :");
    char name[kFieldSize] = {};
    keyboard.read_word(name);
    console.print("\n        Enter author name    :");
    char author[kFieldSize] = {};
    keyboard.read_word(author);
    const std::int16_t a = ask_copies(console, keyboard);
    set_field(b1.name, field_text(name));
    set_field(b1.author, field_text(author));
    b1.a = a;

    report_record_write(console,
                        store(screen, l - static_cast<std::int64_t>(kBookSize), shown, b1));
}

}  // namespace

ContinueAnswer modify(Screen& screen) {
    Console& console = screen.console;
    Keyboard& keyboard = screen.keyboard;
    operation_frame(screen.graphics, 6);
    screen.graphics.setcolor(15);
    console.clrscr();

    StockFile stock;
    // A failed open finds no records, so nothing is changed; why it failed is said once
    // the title is typed.
    static_cast<void>(stock.open(kStockFileName, OpenMode::read_only));
    console.print("\n");
    console.print(" Enter book name whose record to be changed  :");
    const std::string wanted = keyboard.read_word();
    if (const std::error_code reason = unreadable_stock(stock)) {
        report_unreadable_stock(console, reason);
    }

    const TitleMatch title(wanted);
    book b1;
    if (stock.read_matching(title, b1)) {
        change_found_record(screen, stock, b1);
    } else {
        // No record of the title, or a failed read, which is never taken for "none".
        report_failed_read(console, stock);
    }
    static_cast<void>(stock.close());
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
