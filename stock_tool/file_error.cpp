// The stock tool's one form of error line, as coreutils write theirs, with records/' words for
// the steps of a change of the stock.
#include "stock_tool/file_error.h"

#include <cstdio>
#include <string>

#include "records/stock_errors.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"

namespace bookshop::stock_tool {

namespace {

// Empty for the steps that need no words: the reason alone says it, after the stock's name.
std::string step_text(StockStep step) {
    const bool said_by_reason =
        step == StockStep::opening_stock || step == StockStep::reading_stock;
    return said_by_reason ? "" : step_words(step, "the stock");
}

}  // namespace

bool report_replacement(const std::string& stock_path, const StockReplacement& replacement) {
    for (const std::string& leftover : replacement.leftovers_set_aside) {
        std::fprintf(stderr, "bookshop-stock: %s: a leftover of an earlier change was kept as %s\n",
                     quoted_name(stock_path).c_str(), quoted_name(leftover).c_str());
    }
    if (!replacement.error) {
        return false;
    }
    FileError error = stock_error(stock_path, replacement.error);
    if (replacement.replaced) {
        error.reason =
            "replaced, but " + error.reason + " (the new stock may not survive a power cut)";
    }
    report(error);
    return true;
}

FileError stock_error(const std::string& stock_path, const StockError& failure) {
    if (failure.error == StockErrc::several_names) {
        return {stock_path, several_names_words(failure.names)};
    }
    return file_error(stock_path, failure.error, step_text(failure.step));
}

void report(const FileError& error) {
    std::fprintf(stderr, "bookshop-stock: %s: %s\n", quoted_name(error.file).c_str(),
                 escape_for_terminal(error.reason).c_str());
}

}  // namespace bookshop::stock_tool
