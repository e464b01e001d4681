// The stock's own failure reasons, their plain reasons as every error code has one, and the
// words for the steps of a change.
#include "records/stock_errors.h"

#include <string>
#include <string_view>
#include <system_error>

namespace bookshop {

namespace {

// Gives each StockErrc and StockStep its words, and lets a StockErrc travel as a std::error_code.
// make_error_code pairs the enum's number with the single StockCategory object, and message()
// later turns that number back into a reason. step_words and several_names_words stand apart from
// this: they only build phrases from their arguments, for the caller to place in a sentence.
class StockCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "stock"; }
    std::string message(int value) const override {
        // An error code can carry a number that is no enumerator, and the cast lets it through.
        // With no default case, a compiler can warn when a new enumerator gets no words here.
        switch (static_cast<StockErrc>(value)) {
            case StockErrc::not_a_regular_file:
                return "not a regular file";
            case StockErrc::record_changed:
                return "the record was changed by another program";
            case StockErrc::several_names:
                return "the file has more than one name (hard links)";
            case StockErrc::stock_moved:
                return "the stock's name now leads to another folder";
            case StockErrc::new_file_taken:
                return "the new file was removed or replaced by another program";
            case StockErrc::stock_changed:
                return "the stock was changed by another program";
            case StockErrc::browser_storage_failed:
                return "the browser's storage failed";
            case StockErrc::planted_link:
                return "another user's symbolic link in a world-writable sticky folder, not "
                       "followed (the protected-symlinks rule)";
        }
        // Zero ends here too: the enumerators start at 1, because a zero error code means success.
        return "unknown stock error";
    }
};

}  // namespace

// Error categories compare by address, so all the stock's codes must refer to this one object. As
// a local static it is built on first use, which also serves code that runs during static
// initialisation.
const std::error_category& stock_category() {
    static const StockCategory category;
    return category;
}

// Argument-dependent lookup finds this when a StockErrc converts to std::error_code, which the
// is_error_code_enum specialisation in the header allows. That is how a function can simply return
// StockErrc::record_changed.
std::error_code make_error_code(StockErrc error) {
    return {static_cast<int>(error), stock_category()};
}

// The phrases start in lower case and have no full stop, so they fit inside a sentence:
// syncing_record with "book" gives "flushing book to disk".
std::string step_words(StockStep step, std::string_view stock) {
    const std::string name(stock);
    switch (step) {
        case StockStep::none:
            return "";
        case StockStep::opening_stock:
            return "opening " + name;
        case StockStep::reading_stock:
            return "reading " + name;
        case StockStep::finding_target:
            return "finding " + name;
        // Both steps read the same to the user, so these words alone do not tell a refused access
        // check from a failed write.
        case StockStep::checking_write_access:
        case StockStep::writing_record:
            return "writing " + name;
        case StockStep::checking_names:
            return "looking at the names of " + name;
        case StockStep::looking_for_leftovers:
            return "looking for leftovers of an earlier change";
        case StockStep::removing_leftover:
            return "removing a leftover of an earlier change";
        case StockStep::setting_leftover_aside:
            return "keeping a leftover of an earlier change";
        case StockStep::creating_new_file:
            return "creating the new stock file";
        case StockStep::giving_group:
            return "giving the new stock file the group of " + name;
        case StockStep::giving_permissions:
            return "giving the new stock file the permissions of " + name;
        case StockStep::giving_access_list:
            return "giving the new stock file the access list of " + name;
        case StockStep::giving_attributes:
            return "giving the new stock file the extended attributes of " + name;
        case StockStep::writing_new_file:
            return "writing the new stock file";
        case StockStep::reading_scratch_file:
            return "reading back the checked records";
        case StockStep::syncing_new_file:
            return "flushing the new stock file to disk";
        case StockStep::opening_folder:
            return "opening the directory";
        case StockStep::naming_new_file:
            return "naming the new stock file";
        case StockStep::replacing_target:
            return "replacing " + name;
        case StockStep::syncing_folder:
            return "flushing the directory";
        case StockStep::syncing_record:
            return "flushing " + name + " to disk";
        case StockStep::restoring_record:
            return "putting back a record that an earlier change left half written";
        case StockStep::reading_journal:
            return "reading the journal of an earlier change";
        case StockStep::saving_stock:
            return "keeping " + name + " in the browser";
    }
    // Only a value outside the enum gets here, and it reads like StockStep::none.
    return "";
}

// The wording is plural, for a count of two or more.
std::string several_names_words(nlink_t names) {
    return "has " + std::to_string(names) + " names (hard links); a rewrite would split them";
}

}  // namespace bookshop
