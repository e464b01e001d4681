// Delete's new stock: every record but those with a title, in one pass under the lock.
#pragma once

#include <string>
#include <string_view>

#include "records/book.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"

namespace bookshop {

// The replacement's outcome, and how many records Delete copied into the new stock and dropped.
struct TitleRemoval : StockReplacement {
    long long records_copied = 0;
    long long records_dropped = 0;
};

// Replaces `directory`/book (an absent one is created empty) through replace_stock, copying
// every record whose title is not `title`, in order and byte for byte, and dropping a short
// fragment at the end. The lock is held for the whole pass, so two removals run one after
// the other and each sees the other's result. `buffer` (main's shared record buffer) ends
// holding the last whole record read. A wait for the lock is told to `notice`.
[[nodiscard]] TitleRemoval remove_title(const std::string& directory, std::string_view title,
                                        book& buffer, const LockWaitNotice& notice = {});

}  // namespace bookshop
