// Modify: the first record of one title is shown, then replaced in place by new values.
#include <cstdint>
#include <string>
#include <system_error>

#include "app/found_record.h"
#include "app/operations.h"
#include "records/stock_file.h"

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

// Overwrites the record that starts at `start` through a write-only handle, so nothing
// else in the stock file is touched or truncated.
[[nodiscard]] std::error_code rewrite_record(const book& record, std::int64_t start) {
    StockFile stock;
    if (!stock.open(kStockFileName, OpenMode::write_at_end)) {
        return stock.last_error();
    }
    if (!stock.seek(start)) {
        const std::error_code failure = stock.last_error();
        static_cast<void>(stock.close());
        return failure;
    }
    const std::error_code failure = stock.write(record);
    // Closing writes out the buffered record, so it can fail too.
    const std::error_code close_failure = stock.close();
    return failure ? failure : close_failure;
}

}  // namespace

ContinueAnswer modify(Screen& screen) {
    Console& console = screen.console;
    Keyboard& keyboard = screen.keyboard;
    operation_frame(screen.graphics, 6);
    screen.graphics.setcolor(15);
    console.clrscr();

    StockFile stock;
    // A failed open finds no records, so nothing is changed.
    static_cast<void>(stock.open(kStockFileName, OpenMode::read_only));
    console.print("\n");
    console.print(" Enter book name whose record to be changed  :");
    char name[kFieldSize] = {};
    keyboard.read_word(name);

    book b1;
    while (stock.read(b1)) {
        if (!has_title(b1, field_text(name))) {
            continue;
        }
        print_found_record(
            console, b1, {"\n        Name     :", "\n        Author   :", "\n        Copies   :"});
        wait_for_line(keyboard);

        const book found = b1;
        console.print("\n                 Enter New Values");
        console.print("\n\n      Enter the book name  :");
        keyboard.read_word(name);
        console.print("\n        Enter author name    :");
        char author[kFieldSize] = {};
        keyboard.read_word(author);
        const std::int16_t a = ask_copies(console, keyboard);
        set_field(b1.name, field_text(name));
        set_field(b1.author, field_text(author));
        b1.a = a;

        const std::int64_t l = stock.tell();
        static_cast<void>(stock.close());
        if (const std::error_code failure = rewrite_record(b1, l - kBookSize)) {
            // A write can fail part-way (a file-size limit inside the record): the bytes
            // that did go out can go out again, so putting the old record back restores
            // them. What stays unwritten was never changed.
            static_cast<void>(rewrite_record(found, l - kBookSize));
            console.print("\n\t\tRecord not saved: " + failure.message());
        }
        screen.display.stock_changed();
        // Only the first record with the title is changed.
        break;
    }
    static_cast<void>(stock.close());
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
