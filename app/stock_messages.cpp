// The program's words for the stock's errors: the step that failed (in records/' words, the
// stock named "book"), then the system's reason.
#include "app/stock_messages.h"

#include <string>

#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "screen/text/terminal_text.h"

namespace bookshop {

namespace {

// What a change of the stock was doing when it failed, and why.
// Where a change that found no stock could not remove the empty one its lock made.
std::string empty_stock_left() {
    return "An empty " + std::string(kStockFileName) + " is left where there was none.";
}

std::string failure_words(const StockError& failure) {
    if (failure.error == StockErrc::several_names) {
        return std::string(kStockFileName) + " " + several_names_words(failure.names);
    }
    return step_words(failure.step, kStockFileName) + ": " + failure.error.message();
}

}  // namespace

std::string record_store_message(const StockError& failure) {
    if (!failure) {
        return "";
    }
    if (failure.step == StockStep::syncing_record) {
        return "Record stored, but not yet safe on disk: " + failure.error.message();
    }
    // Writing the record, and opening or reading the stock for it, are said by the reason
    // alone; what else the change had to do first is named.
    const bool said_by_reason = failure.step == StockStep::writing_record ||
                                failure.step == StockStep::opening_stock ||
                                failure.step == StockStep::reading_stock;
    std::string message =
        "Record not saved: " + (said_by_reason ? failure.error.message() : failure_words(failure));
    switch (failure.left) {
        case LeftBehind::nothing:
            break;
        case LeftBehind::half_written_record:
            message +=
                ". The record may be half written: the next change of the stock puts it "
                "back as it was.";
            break;
        case LeftBehind::piece_at_end:
            message += ". A piece of it may be left at the end of " + std::string(kStockFileName) +
                       ", where nothing shows it; the next Buy writes over it.";
            break;
        case LeftBehind::empty_stock:
            message += ". " + empty_stock_left();
            break;
    }
    return message;
}

std::string local_locks_message() {
    return "\tThe locks on this folder stay on this machine (FUSE, as sshfs):\n"
           "\ta till on another machine sharing it may lose a change.";
}

std::string leftover_kept_message(const std::string& name) {
    return "A leftover of an earlier change was kept as " + quoted_name(name);
}

std::string removal_message(const StockError& failure, bool replaced) {
    if (!failure) {
        return "";
    }
    // Once replaced, only the new stock's survival of a power cut is in doubt.
    const std::string left =
        failure.left == LeftBehind::empty_stock ? ". " + empty_stock_left() : "";
    return (replaced ? "Deleted, but not yet safe on disk: " : "Nothing deleted: ") +
           failure_words(failure) + left;
}

}  // namespace bookshop
