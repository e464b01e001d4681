// The screen steps the operations share: the frame, a console screen's opening, the wait for
// a line, the continue prompt, the program's own messages, saying that the stock cannot be
// read and that a change waits for it.
#include "app/shared_steps.h"

#include <string>

#include <system_error>

#include "app/stock_messages.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/drawing/graphics.h"
#include "screen/screen.h"

namespace bookshop {

void operation_frame(Graphics& graphics, int background_colour) {
    graphics.clearviewport();
    graphics.rectangle(10, 10, 630, 470);
    graphics.setbkcolor(background_colour);
}

void open_console_screen(Screen& screen, const ConsoleScreenLook& look) {
    screen.console.gotoxy(look.cursor_column, look.cursor_row);
    operation_frame(screen.graphics, look.background);
    screen.console.textbackground(look.text_background);
    screen.console.textcolor(look.text_colour);
    screen.console.clrscr();
}

void wait_for_line(Keyboard& keyboard) {
    keyboard.fflush();
    // The character itself is dropped: only its arrival matters, as at a page turn in Show all.
    static_cast<void>(keyboard.get_character());
}

ContinueAnswer continue_prompt(Screen& screen, AnswerChannel channel) {
    screen.graphics.settextstyle(7, 0, 1);
    screen.graphics.outtextxy(250, 410, "Do You Want To Continue:");
    char answer;
    // Only the character channel is flushed here; on the formatted one, anything still pending is
    // left for read_character to deal with.
    if (channel == AnswerChannel::character) {
        screen.keyboard.fflush();
        answer = screen.keyboard.get_character();
    } else {
        answer = screen.keyboard.read_character();
    }
    // Every answer but 'Y' and 'y' means leave, so 'n' or a digit does so as well.
    return (answer == 'Y' || answer == 'y') ? ContinueAnswer::menu : ContinueAnswer::leave;
}

void print_notice(Console& console, std::string_view text) {
    std::string line(text);
    line += '\n';
    console.print(line);
}

std::error_code unreadable_stock(const StockFile& stock) {
    // The open check comes first, so an error from a failed attempt does not count once a later
    // open has succeeded, as when Show all falls back to read-only. A refused permission, for
    // example, passes both tests and is returned below.
    if (stock.is_open() || stock.last_error() == std::errc::no_such_file_or_directory) {
        return {};
    }
    return stock.last_error();
}

void report_unreadable_stock(Console& console, std::error_code reason) {
    print_notice(console, "\n\t\tStock file not readable: " + reason.message());
}

LockWaitNotice lock_wait_notice(Screen& screen) {
    // Both lambdas hold `screen` by reference, so the notice must not outlive it. The process id
    // given to the first is ignored.
    return {[&screen](pid_t) {
                screen.console.print("\n\t\tAnother program is using the stock; waiting for it...");
                // Said while nothing else is drawn: the window must show it now.
                screen.presenter.show();
            },
            [&screen] {
                // No leading line end: the word completes the waiting line already on the console.
                screen.console.print(" finished.");
                screen.presenter.show();
            }};
}

void report_record_write(Console& console, const RecordWriteResult& result) {
    // Leftovers are told even when the write succeeded: result.error is not looked at until after
    // the loop.
    for (const std::string& leftover : result.leftovers_set_aside) {
        print_notice(console, "\n\t\t" + leftover_kept_message(leftover));
    }
    if (const std::string message = record_store_message(result.error); !message.empty()) {
        print_notice(console, "\n\t\t" + message);
    }
}

void report_failed_read(Console& console, const StockFile& stock) {
    if (!stock.is_open()) {
        return;
    }
    // Reaching the end of the file normally prints nothing. If reading the sixth record fails, the
    // five already listed stay and the notice follows them.
    if (const std::error_code reason = stock.read_error()) {
        report_unreadable_stock(console, reason);
    }
}

}  // namespace bookshop
