// The calls of records/file_system.h in the browser, where the file system is the page's own,
// in memory, and the stock is kept in the browser's storage: no file locks (the kept stock's
// lock, shared by the page's tabs, stands for them), no unnamed files, no write-back.
#include "records/file_system.h"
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

// Every change holds the kept stock's lock (lock_kept_stock) before it opens the stock.
std::error_code lock_whole_file(int) {
    return {};
}

std::error_code try_lock_whole_file(int, bool, bool& taken) {
    taken = true;
    return {};
}

std::error_code lock_holder(int, pid_t& holder) {
    holder = 0;
    return {};
}

// With every change under the kept stock's lock, a look before the rename cannot be raced.
std::error_code rename_without_replacing(const std::string& from, const std::string& to) {
    struct stat existing {};
    if (!name_status(to, existing)) {
        return std::make_error_code(std::errc::file_exists);
    }
    return rename_file(from, to);
}

std::error_code open_unnamed_file(const std::string&, int& fd) {
    fd = -1;
    return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code name_unnamed_file(int, const std::string&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

void start_write_back(int, std::int64_t, std::int64_t) {
    // The final sync does all of the work.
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
