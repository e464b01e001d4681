// The stock tool's one form of error line, as coreutils write theirs, with records/' words for
// the steps of a change of the stock.
#include "stock_tool/file_error.h"

#include <cstdint>
#include <span>
#include <string>

#include "records/file_system.h"
#include "records/stock_errors.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

// Empty for the steps that need no words: the reason alone says it, after the stock's name.
std::string step_text(StockStep step) {
    const bool said_by_reason =
        step == StockStep::opening_stock || step == StockStep::reading_stock;
    return said_by_reason ? "" : step_words(step, "the stock");
}

}  // namespace

int report_replacement(const std::string& stock_path, const StockReplacement& replacement) {
    for (const std::string& leftover : replacement.leftovers_set_aside) {
        say_error_line("bookshop-stock: " + quoted_name(stock_path) +
                       ": a leftover of an earlier change was kept as " + quoted_name(leftover));
    }
    if (!replacement.error) {
        return kSuccess;
    }
    FileError error = stock_error(stock_path, replacement.error);
    if (replacement.replaced) {
        error.reason =
            "replaced, but " + error.reason + " (the new stock may not survive a power cut)";
    }
    report(error);
    return replacement.replaced ? kChangedDoNotRepeat : kCannotWork;
}

FileError stock_error(const std::string& stock_path, const StockError& failure) {
    if (failure.error == StockErrc::several_names) {
        return {stock_path, several_names_words(failure.names)};
    }
    FileError error = file_error(stock_path, failure.error, step_text(failure.step));
    // The tool writes nothing in place: what it may leave is the empty stock its lock made.
    if (failure.left == LeftBehind::empty_stock) {
        error.reason += "; an empty stock file is left where there was none";
    }
    return error;
}

void say_error_line(const std::string& line) {
    const std::string text = line + "\n";
    static_cast<void>(
        write_all(2, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

void report(const FileError& error) {
    say_error_line("bookshop-stock: " + quoted_name(error.file) + ": " +
                   escape_for_terminal(error.reason));
}

}  // namespace bookshop::stock_tool
