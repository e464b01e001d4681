// The one error type of records/: the step that failed and why, as an error code, and the
// words for the steps, which the program and the stock tool put into their own sentences.
#pragma once

#include <sys/types.h>
#include <cstdint>

#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace bookshop {

enum class StockErrc : std::uint8_t {
    // The stock name names a FIFO, a device or a socket: reading it could hang or lose data.
    not_a_regular_file = 1,
    // The record that Modify showed is no longer in the stock, so overwriting would hit another.
    record_changed,
    // The stock file has more than one name (hard links): a new file renamed over one of them
    // would leave the others holding the old stock, so the stock would split in two.
    several_names,
    // The stock's name now leads to another folder than the one its new file was made in.
    stock_moved,
    // The name a new file was given no longer names it: another program removed or replaced it.
    new_file_taken,
    // The stock is no longer byte for byte what a change read from it before it took the lock.
    stock_changed,
    // The browser's storage, where the browser build saves the stock, failed to load or save it.
    browser_storage_failed,
    // A symbolic link in a folder anyone may write into and only owners may remove from (as
    // the system's temporary folder is), of neither this user nor the folder's owner: another
    // user may have planted it to lead this program into a file of theirs or of this user.
    planted_link,
};

const std::error_category& stock_category();
std::error_code make_error_code(StockErrc error);

// What was being done. The steps of a change of the whole file name its two files: the
// target (the stock, or export's output) and the new file that replaces it.
enum class StockStep : std::uint8_t {
    none,
    opening_stock,  // opening and locking it
    reading_stock,
    finding_target,  // following symbolic links to the file itself
    checking_write_access,
    checking_names,  // StockErrc::several_names: `names` says how many
    looking_for_leftovers,
    removing_leftover,
    setting_leftover_aside,
    creating_new_file,
    giving_group,
    giving_permissions,
    giving_access_list,  // the stock's POSIX access control list
    giving_attributes,   // the stock's other extended attributes
    writing_new_file,
    reading_scratch_file,  // reading back records held in a scratch file
    syncing_new_file,
    opening_folder,
    naming_new_file,
    replacing_target,
    syncing_folder,
    writing_record,  // Buy's and Modify's one record
    syncing_record,
    restoring_record,  // putting back a record that an earlier change left half written
    reading_journal,   // reading such a change's journal, without the lock, applying nothing
    saving_stock,      // where the stock lives outside its files (the browser's storage): saving it
};

// What a failed change could not put back as it was, beyond its step and its reason.
enum class LeftBehind : std::uint8_t {
    nothing,
    // A record written in place may be part old, part new: the journal beside the stock puts
    // it back at the next change (records/stock_journal.h).
    half_written_record,
    // A piece of the record being added, shorter than a record, may end the stock: a cut
    // record, which no scan shows, which the next Buy writes over and Delete drops.
    piece_at_end,
    // The empty stock file that the change's lock made where there was none could not be
    // removed again: it stays, holding no record.
    empty_stock,
};

struct [[nodiscard]] StockError {
    StockStep step = StockStep::none;
    std::error_code error;
    nlink_t names = 0;  // for StockErrc::several_names
    LeftBehind left = LeftBehind::nothing;

    explicit operator bool() const { return static_cast<bool>(error); }
};

// What was being done at `step`, in words that name the stock as `stock` ("book", "the
// stock"): "giving the new stock file the group of book". Empty for StockStep::none.
std::string step_words(StockStep step, std::string_view stock);

// Why a stock with `names` names (hard links) is not rewritten, after its name: "has 2
// names (hard links); a rewrite would split them".
std::string several_names_words(nlink_t names);

}  // namespace bookshop

template <>
struct std::is_error_code_enum<bookshop::StockErrc> : std::true_type {};
