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
    long long records_kept = 0;
    long long records_dropped = 0;
};

// Streams `directory`/book into a freshly created `directory`/book2 (a stale book2 is
// discarded first; never followed through a link), keeping every record whose title is
// not `title`, in order, and dropping a short fragment at the end. Flushes book2 to disk,
// renames it over book and flushes the directory: a crash at any moment leaves either the
// whole old stock or the whole new one. On failure book is untouched and book2 removed.
// Kept records are copied exactly as stored, bytes after a zero byte included. `buffer`
// (main's shared record buffer) ends holding the last whole record read.
[[nodiscard]] RewriteResult remove_title(const std::string& directory, std::string_view title,
                                         book& buffer);

}  // namespace bookshop
