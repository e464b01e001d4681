// The program's words for the stock's errors: the step that failed, then the system's reason.
#include "app/stock_messages.h"

namespace bookshop {

namespace {

const char* step_text(StockStep step) {
    switch (step) {
        case StockStep::none:
            return "";
        case StockStep::opening_stock:
            return "opening book";
        case StockStep::reading_stock:
            return "reading book";
        case StockStep::finding_target:
            return "finding book";
        case StockStep::checking_write_access:
        case StockStep::writing_record:
            return "writing book";
        case StockStep::checking_names:
            return "looking at the names of book";
        case StockStep::looking_for_leftovers:
            return "looking for leftovers of an earlier change";
        case StockStep::removing_leftover:
            return "removing a leftover of an earlier change";
        case StockStep::keeping_leftover:
            return "keeping a leftover of an earlier change";
        case StockStep::creating_new_file:
            return "creating the new stock file";
        case StockStep::giving_group:
            return "giving the new stock file the group of book";
        case StockStep::giving_permissions:
            return "giving the new stock file the permissions of book";
        case StockStep::giving_access_list:
            return "giving the new stock file the access list of book";
        case StockStep::giving_attributes:
            return "giving the new stock file the extended attributes of book";
        case StockStep::writing_new_file:
            return "writing the new stock file";
        case StockStep::reading_scratch_file:
            return "reading back the records";
        case StockStep::syncing_new_file:
            return "flushing the new stock file to disk";
        case StockStep::opening_folder:
            return "opening the directory";
        case StockStep::naming_new_file:
            return "naming the new stock file";
        case StockStep::replacing_target:
            return "replacing book";
        case StockStep::syncing_folder:
            return "flushing the directory";
        case StockStep::syncing_record:
            return "flushing book to disk";
        case StockStep::keeping_stock:
            return "keeping book in the browser";
    }
    return "";
}

// What a change of the stock was doing when it failed, and why.
std::string step_words(const StockError& failure) {
    if (failure.error == StockErrc::several_names) {
        return "book has " + std::to_string(failure.names) +
               " names (hard links); a rewrite would split them";
    }
    return std::string(step_text(failure.step)) + ": " + failure.error.message();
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
           step_words(failure);
}

}  // namespace bookshop
