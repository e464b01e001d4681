// The program's words for the stock's errors: the step that failed (in records/' words, the
// stock named "book"), then the system's reason.
#include "app/stock_messages.h"

#include <string>

#include "records/stock_errors.h"
#include "records/stock_file.h"

namespace bookshop {

namespace {

// What a change of the stock was doing when it failed, and why.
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
    return "Record not saved: " + failure.error.message();
}

std::string removal_message(const StockError& failure, bool replaced) {
    if (!failure) {
        return "";
    }
    // Once replaced, only the new stock's survival of a power cut is in doubt.
    return (replaced ? "Deleted, but not yet safe on disk: " : "Nothing deleted: ") +
           failure_words(failure);
}

}  // namespace bookshop
