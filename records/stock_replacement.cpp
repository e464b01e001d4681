// The whole stock replaced: lock, checks, leftovers, the new file written and committed.
#include "records/stock_replacement.h"

#include <string>
#include <system_error>

#include "records/file_system.h"
#include "records/leftovers.h"
#include "records/new_stock_file.h"
#include "records/paths.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"

namespace bookshop {

namespace {

// Runs `write` with the stock read through the lock's own open file, so that the records it
// reads are the locked file's.
[[nodiscard]] StockError write_records(const StockLock& lock, NewStockFile& new_stock,
                                       const NewStockWriter& write) {
    int fd = -1;
    if (const std::error_code error = duplicate_file(lock.descriptor(), fd)) {
        return {StockStep::reading_stock, error};
    }
    StockFile current;
    if (!current.adopt(fd, OpenMode::read_only)) {
        return {StockStep::reading_stock, current.last_error()};
    }
    return write(current, new_stock.file());
}

[[nodiscard]] StockError replace_locked(const StockLock& lock, NewStockFile& new_stock,
                                        const NewStockWriter& write, StockReplacement& result) {
    if (!new_stock.created()) {
        if (StockError failure = new_stock.create(lock.path())) {
            return failure;
        }
    }
    // Checked before anything is written, so that a refusal costs no copy.
    if (StockError failure = new_stock.ready_for(lock)) {
        return failure;
    }
    if (StockError failure = tidy_leftovers(lock, &new_stock.made(), result.leftovers_set_aside)) {
        return failure;
    }
    if (write) {
        if (StockError failure = write_records(lock, new_stock, write)) {
            return failure;
        }
    }
    StockError committed = new_stock.commit(lock);
    result.replaced = new_stock.replaced();
    return committed;
}

}  // namespace

StockReplacement replace_stock(const std::string& stock_path, WhenAbsent when_absent,
                               const NewStockWriter& write, const LockWaitNotice& notice) {
    NewStockFile new_stock;
    return replace_stock(stock_path, when_absent, new_stock, write, notice);
}

StockReplacement replace_stock(const std::string& stock_path, WhenAbsent when_absent,
                               NewStockFile& new_stock, const NewStockWriter& write,
                               const LockWaitNotice& notice) {
    StockReplacement result;
    StockLock lock;
    if (StockError failure = lock.acquire(stock_path, when_absent, notice)) {
        new_stock.abandon();
        result.error = failure;
        return result;
    }
    result.error = replace_locked(lock, new_stock, write, result);
    if (result.error && !result.replaced) {
        new_stock.abandon();
        result.error.left = lock.remove_if_created();
    }
    int old_stock = -1;
    const std::error_code unsaved =
        result.replaced ? lock.release_leaving_file_open(old_stock) : lock.release();
    result.old_stock = OwnedFile(old_stock);
    if (unsaved && !result.error) {
        // Where the stock lives outside its files (the browser's storage), it is the old one.
        result.replaced = false;
        result.error = {StockStep::saving_stock, unsaved};
    }
    return result;
}

}  // namespace bookshop
