// The file calls of records/file_calls.h in the browser: files in memory, the stock kept in the
// browser's storage (records/stock_storage.js) under the lock that the page's tabs share.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "records/file_calls.h"
#include "records/stock_errors.h"

// Implemented in stock_storage.js; each waits (Asyncify) and returns 0, or 1 on a failure.
extern "C" {
int bookshop_stock_bring_in();
int bookshop_stock_lock();
int bookshop_stock_unlock();
}

namespace bookshop {

namespace {

std::error_code storage_result(int failed) {
    return failed != 0 ? make_error_code(StockErrc::browser_storage_failed) : std::error_code();
}

}  // namespace

// The file lock is the shared lock of lock_kept_stock, taken before the file was opened.
std::error_code lock_whole_file(int) {
    return {};
}

int rename_without_replacing(const char* from, const char* to) {
    struct stat existing {};
    if (::lstat(to, &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from, to);
}

std::error_code bring_in_kept_stock() {
    return storage_result(bookshop_stock_bring_in());
}

std::error_code lock_kept_stock() {
    return storage_result(bookshop_stock_lock());
}

std::error_code keep_stock_and_unlock() {
    return storage_result(bookshop_stock_unlock());
}

}  // namespace bookshop
