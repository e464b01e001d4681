// The screen steps the operations share: the frame, a console screen's opening, the wait for
// a line, the continue prompt, the program's own messages, saying that the stock cannot be
// read and that a change waits for it.
#pragma once

#include <cstdint>
#include <string_view>
#include <system_error>

#include "records/record_writes.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/drawing/graphics.h"
#include "screen/screen.h"

namespace bookshop {

// clearviewport, the border in the current colour and line style, then the background.
void operation_frame(Graphics& graphics, int background_colour);

// A screen of console dialogs: where the cursor is put before the frame is drawn, the
// frame's background and the console's colours.
struct ConsoleScreenLook {
    int cursor_column;
    int cursor_row;
    int background;
    int text_background;
    int text_colour;
};
// The opening of Buy's and Check availability's screens: the cursor placed, the frame, the
// console's colours set and its text cleared.
void open_console_screen(Screen& screen, const ConsoleScreenLook& look);

// Waits for the user's own line on the character input: whatever an earlier answer left
// pending (at least its line end) is discarded first, so it never passes the wait.
void wait_for_line(Keyboard& keyboard);

enum class ContinueAnswer : std::uint8_t { menu, leave };
enum class AnswerChannel : std::uint8_t { character, formatted };

// "Do You Want To Continue:" and one answer character: 'Y' or 'y' goes back to the menu.
// The character channel is emptied first, so that a line end left by an earlier answer
// can never answer the prompt.
ContinueAnswer continue_prompt(Screen& screen, AnswerChannel channel);

// A message of the program's own beyond the screens' fixed texts ("Record not saved: …"),
// `text` with its leading line end and indent: it ends with a line end, so that what is
// typed or shown next starts on a line of its own.
void print_notice(Console& console, std::string_view text);

// Why a scan's handle found no stock to read: empty when it is open, and when the stock is
// just absent (an absent stock is an empty one, as the menu cycle creates it).
std::error_code unreadable_stock(const StockFile& stock);
// "Stock file not readable: " and the reason, instead of a listing that looks empty.
void report_unreadable_stock(Console& console, std::error_code reason);
// What a change says on the console when it has waited about a second for the stock's lock
// ("Another program is using the stock; waiting for it..."), shown at once, and
// what it adds once the lock is taken (" finished."); its usual result follows.
LockWaitNotice lock_wait_notice(Screen& screen);

// After Buy's or Modify's write: each leftover of an earlier change set aside, then what
// went wrong ("Record not saved: …"), each on a line of its own; nothing when all went well.
void report_record_write(Console& console, const RecordWriteResult& result);

// After a scan's last read: says "Stock file not readable: …" when a read failed before the
// end of the file, so that a shortened listing, or none, is never taken for the stock. A
// handle that never opened has already been said (or found no stock).
void report_failed_read(Console& console, const StockFile& stock);

}  // namespace bookshop
