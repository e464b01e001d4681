// Check availability: every record of one title, each shown until a line is typed.
#include <string>
#include <system_error>

#include "app/found_record.h"
#include "app/operations.h"
#include "app/shared_steps.h"
#include "records/book.h"
#include "records/stock_file.h"
#include "records/title_match.h"
#include "screen/console/console.h"
#include "screen/screen.h"

namespace bookshop {

ContinueAnswer check_availability(Screen& screen) {
    Console& console = screen.console;
    open_console_screen(screen, {.cursor_column = 60,
                                 .cursor_row = 25,
                                 .background = 8,
                                 .text_background = 3,
                                 .text_colour = 5});

    StockFile stock;
    // A failed open finds no records; why it failed is said once the title is typed.
    static_cast<void>(stock.open(kStockFileName, OpenMode::read_only));
    console.print("\n\n\n          Enter book name whose record to be seen  :");
    const std::string name = screen.keyboard.read_word();
    if (const std::error_code reason = unreadable_stock(stock)) {
        report_unreadable_stock(console, reason);
    }

    const TitleMatch wanted(name);
    book b1;
    while (stock.read_matching(wanted, b1)) {
        print_found_record(console, b1,
                           {"\n                  Name     :", "\n                 author   :",
                            "\n                 copies   :"});
        wait_for_line(screen.keyboard);
    }
    report_failed_read(console, stock);
    // Only read from: nothing to lose on close.
    static_cast<void>(stock.close());
    return continue_prompt(screen, AnswerChannel::character);
}

}  // namespace bookshop
