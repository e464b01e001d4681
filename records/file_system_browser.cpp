// The entries of the table of calls in the browser, where the file system is the page's own,
// in memory, and the stock is saved in the browser's storage: no file locks (the storage's
// lock, shared by the page's tabs, stands for them), no unnamed files, no write-back, no
// access lists, no file system shared with another machine.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstddef>
#include <system_error>

#include "records/file_system.h"
#include "records/file_system_platform.h"
#include "records/stock_errors.h"

// Implemented in stock_storage.js; each waits (Asyncify) and returns 0, or 1 on a failure.
extern "C" {
int bookshop_stock_load();
int bookshop_stock_lock();
int bookshop_stock_save_and_unlock();
}

namespace bookshop {

namespace {

std::error_code storage_result(int failed) {
    return failed != 0 ? make_error_code(StockErrc::browser_storage_failed) : std::error_code();
}

int not_supported() {
    errno = EOPNOTSUPP;
    return -1;
}

// This Emscripten's pwritev writes every piece at `offset`, each over the one before, and says
// it wrote them all: Delete's runs of copied records would land on one another. One pwrite a
// piece puts each where it belongs; it ends as pwritev does, short at the first piece that is.
ssize_t write_each_piece(int fd, const iovec* pieces, int count, off_t offset) {
    ssize_t total = 0;
    for (int index = 0; index < count; ++index) {
        const ssize_t put = ::pwrite(fd, pieces[index].iov_base, pieces[index].iov_len,
                                     offset + static_cast<off_t>(total));
        if (put < 0) {
            return total > 0 ? total : put;
        }
        total += put;
        if (static_cast<std::size_t>(put) < pieces[index].iov_len) {
            break;
        }
    }
    return total;
}

}  // namespace

void set_platform_calls(FileCalls& calls) {
    // The page's files carry no access lists or extended attributes.
    calls.copy_access_list = [](const char*, int) { return 0; };
    calls.copy_attributes = [](int, int) { return 0; };
    calls.open_unnamed = [](const char*) { return not_supported(); };
    calls.link = [](int, const char*) { return not_supported(); };
    // With every change under the storage's lock, a look before the rename cannot be raced.
    calls.rename_without_replacing = [](const char* from, const char* to) {
        struct stat existing{};
        if (::lstat(to, &existing) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::rename(from, to);
    };
    calls.pwritev = write_each_piece;
    // The final sync does all of the work.
    calls.sync_file_range = [](int, off_t, off_t) { return 0; };
    // Every change holds the storage's lock (lock_and_load_stock) before it opens the stock.
    calls.lock = [](int, const struct flock*) { return 0; };
    calls.try_lock = [](int, const struct flock*) { return 0; };
    // No other program holds a file lock here.
    calls.get_lock = [](int, struct flock* lock) {
        lock->l_type = F_UNLCK;
        return 0;
    };
    calls.flock = [](int, int) { return 0; };
    // The page's own files, which no other machine shares.
    calls.fstatfs = [](int, struct statfs* status) {
        *status = {};
        return 0;
    };
}

// The page's files are the program's alone: no list of locks to look in.
std::error_code holder_in_lock_list(dev_t, ino_t, pid_t& holder) {
    holder = 0;
    return {};
}

std::error_code load_stored_stock() {
    return storage_result(bookshop_stock_load());
}

std::error_code lock_and_load_stock() {
    return storage_result(bookshop_stock_lock());
}

std::error_code save_stock_and_unlock() {
    return storage_result(bookshop_stock_save_and_unlock());
}

}  // namespace bookshop
