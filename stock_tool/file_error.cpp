// The stock tool's one form of error line, as coreutils write theirs, and its words for the
// steps of a change of the stock.
#include "stock_tool/file_error.h"

#include <cstdio>

#include "screen/text/terminal_text.h"

namespace bookshop::stock_tool {

namespace {

// Empty for the steps that need no words: the reason alone says it.
const char* step_text(StockStep step) {
    switch (step) {
        case StockStep::none:
        case StockStep::opening_stock:
        case StockStep::reading_stock:
            return "";
        case StockStep::finding_target:
            return "following its links";
        case StockStep::checking_write_access:
        case StockStep::writing_record:
            return "writing it";
        case StockStep::checking_names:
            return "looking at its names";
        case StockStep::looking_for_leftovers:
            return "looking for leftovers of an earlier change";
        case StockStep::removing_leftover:
            return "removing a leftover of an earlier change";
        case StockStep::keeping_leftover:
            return "keeping a leftover of an earlier change";
        case StockStep::creating_new_file:
            return "creating the new stock file";
        case StockStep::giving_group:
            return "giving the new stock file the stock's group";
        case StockStep::giving_permissions:
            return "giving the new stock file the stock's permissions";
        case StockStep::giving_access_list:
            return "giving the new stock file the stock's access list";
        case StockStep::giving_attributes:
            return "giving the new stock file the stock's extended attributes";
        case StockStep::writing_new_file:
            return "writing the new stock file";
        case StockStep::reading_scratch_file:
            return "reading back the checked rows";
        case StockStep::syncing_new_file:
            return "flushing the new stock file to disk";
        case StockStep::opening_folder:
            return "opening its directory";
        case StockStep::naming_new_file:
            return "naming the new stock file";
        case StockStep::replacing_target:
            return "replacing it";
        case StockStep::syncing_folder:
            return "flushing its directory";
        case StockStep::syncing_record:
            return "flushing it to disk";
        case StockStep::keeping_stock:
            return "keeping it";
    }
    return "";
}

}  // namespace

bool report_replacement(const std::string& stock_path, const StockReplacement& replacement) {
    for (const std::string& kept : replacement.kept_leftovers) {
        std::fprintf(stderr, "bookshop-stock: %s: a leftover of an earlier change was kept as %s\n",
                     quoted_name(stock_path).c_str(), quoted_name(kept).c_str());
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
        return {stock_path, "has " + std::to_string(failure.names) +
                                " names (hard links); a rewrite would split them"};
    }
    return file_error(stock_path, failure.error, step_text(failure.step));
}

void report(const FileError& error) {
    std::fprintf(stderr, "bookshop-stock: %s: %s\n", quoted_name(error.file).c_str(),
                 escape_for_terminal(error.reason).c_str());
}

}  // namespace bookshop::stock_tool
