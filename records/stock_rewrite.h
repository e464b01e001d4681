// Delete's rewrite of the stock file: every record but those with a title, in one pass.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "records/book.h"

namespace bookshop {

struct RewriteResult {
    std::error_code error;    // empty when the new stock file is in place and on disk
    std::string failed_step;  // what failed, for the user ("writing book2", ...)
    // True once book2 has replaced book. Only a failed flush of the directory reports an
    // error after that: the new stock is then in place but may not survive a power cut.
    bool stock_replaced = false;
    // Where a leftover book2 that held records found nowhere in book was kept, or empty.
    std::string kept_leftover;
    long long records_kept = 0;
    long long records_dropped = 0;
};

// Rewrites `directory`/book (an absent one is created empty) under the stock's lock,
// keeping every record whose title is not `title`, in order, and dropping a short fragment
// at the end. The lock is held for the whole rewrite, so two rewrites run one after the
// other and each sees the other's result. The new stock replaces the old one through
// StockReplacement: a crash at any moment leaves either the whole old stock or the whole
// new one; on failure book is untouched and book2 removed. `buffer` receives each record
// read (main's shared record buffer).
[[nodiscard]] RewriteResult remove_title(const std::string& directory, std::string_view title,
                                         book& buffer);

}  // namespace bookshop
