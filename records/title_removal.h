// Delete's new stock: every record but those with a title, in one pass under the lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/stock_errors.h"

namespace bookshop {

struct TitleRemoval {
    StockError error;  // empty when the new stock is in place and on the disk
    // True once the new stock replaced the old. Only a failed flush of the folder is an
    // error after that: the new stock is then in place but may not survive a power cut.
    bool stock_replaced = false;
    // Where leftovers that held records found nowhere in the stock were kept.
    std::vector<std::string> kept_leftovers;
    long long records_kept = 0;
    long long records_dropped = 0;
};

// Replaces `directory`/book (an absent one is created empty) through replace_stock, keeping
// every record whose title is not `title`, in order and byte for byte, and dropping a short
// fragment at the end. The lock is held for the whole pass, so two removals run one after
// the other and each sees the other's result. `buffer` (main's shared record buffer) ends
// holding the last whole record read.
[[nodiscard]] TitleRemoval remove_title(const std::string& directory, std::string_view title,
                                        book& buffer);

}  // namespace bookshop
