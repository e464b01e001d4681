// The stock tool's changes of the stock: under the stock's lock, a whole new file swapped in.
#include "stock_tool/stock_update.h"

#include <fcntl.h>

#include <cstdio>

#include "records/stock_replacement.h"

namespace bookshop::stock_tool {

// Replaces the stock while holding its lock. change_stock begins a new file, hands the caller's
// writer the old records and that file, and commits only when the writer returns no error. The
// writer takes records from CurrentStock::next until it returns false; fragment_size and error
// then tell a clean end from a cut record or a failed read.
bool CurrentStock::next(book& record) {
    if (stock_.read(record)) {
        ++records_;
        return true;
    }
    if (stock_.eof()) {
        // Two whole records of 42 bytes and 16 bytes more end at 100, and 100 - 2 * 42 leaves a
        // fragment of 16.
        fragment_size_ = stock_.tell() - records_ * static_cast<std::int64_t>(kBookSize);
    } else {
        // The fallback keeps error() from being empty after a failure that was not the end.
        error_ =
            stock_.last_error() ? stock_.last_error() : std::make_error_code(std::errc::io_error);
    }
    return false;
}

MaybeError change_stock(const std::string& stock_path, WhenAbsent when_absent,
                        const StockWriter& write) {
    StockLock lock;
    if (const std::error_code error = lock.acquire(stock_path, when_absent)) {
        return file_error(stock_path, error);
    }
    StockReplacement replacement(lock);
    if (const StepFailure failed = replacement.begin()) {
        return file_error(stock_path, failed.error, failed.step);
    }
    if (!replacement.kept_leftover().empty()) {
        std::fprintf(stderr, "bookshop-stock: %s: an earlier book2 was kept as %s\n",
                     stock_path.c_str(), replacement.kept_leftover().c_str());
    }
    // The old records come through the lock's own open file, so they are the locked file's.
    StockFile old_stock;
    const int old_fd = ::fcntl(lock.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (old_fd < 0 || !old_stock.adopt(old_fd, OpenMode::read_only)) {
        return file_error(stock_path, old_fd < 0 ? errno_code() : old_stock.last_error());
    }
    CurrentStock current(old_stock);
    if (MaybeError error = write(current, replacement.file())) {
        return error;  // the replacement's destructor removes book2
    }
    if (const StepFailure failed = replacement.commit()) {
        // A commit can fail after the swap; the message must then not suggest that the old stock
        // is still there.
        if (replacement.replaced()) {
            return file_error(stock_path, failed.error,
                              "replaced, but " + failed.step +
                                  " failed (the new stock may not survive a power cut)");
        }
        return file_error(stock_path, failed.error, failed.step);
    }
    return std::nullopt;
}

}  // namespace bookshop::stock_tool
