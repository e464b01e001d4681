// The one way the whole stock is replaced (Delete, the stock tool's import, repair and
// edit): under the stock's lock, a new stock file written beside it and swapped in at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/new_stock_file.h"
#include "records/owned_file.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"

namespace bookshop {

struct StockReplacement {
    StockError error;  // empty when the new stock is in place and on the disk
    // True once the new stock is in place. Only a failed flush of the folder is an error
    // after that: the new stock may then not survive a power cut.
    bool replaced = false;
    // Where leftovers of earlier changes cut short, holding records found nowhere in the
    // stock, were set aside (records/leftovers.h).
    std::vector<std::string> leftovers_set_aside;
    // Once replaced, the old stock's file, still open (its lock given back): its last close
    // frees its pages and blocks, so the caller says the result first and then closes it,
    // off the clerk's path where someone waits for the next screen (OffPathClose).
    OwnedFile old_stock;
};

// Writes the records of the new stock into `new_stock`, reading the stock as it is under the
// lock from `current` (a handle of its own, at the start) as it needs. Its error ends the
// replacement with the stock untouched.
using NewStockWriter = std::function<StockError(StockFile& current, StockFile& new_stock)>;

// Takes the stock's lock on `stock_path` (the lock every change takes, so nothing another
// program stores is lost); an absent stock fails, or with WhenAbsent::create is an empty
// one. Then: the stock is checked (NewStockFile::ready_for: it must be writable and have one
// name), leftovers are tidied, `write` fills a new stock file beside it, and the new file is
// committed over it. On any failure, `write`'s own included, the stock is left exactly as it
// was, the new file is removed, and a stock that was absent is absent again. A wait for the
// lock is told to `notice` (StockLock::acquire).
[[nodiscard]] StockReplacement replace_stock(const std::string& stock_path, WhenAbsent when_absent,
                                             const NewStockWriter& write,
                                             const LockWaitNotice& notice = {});

// The same with a new stock file made, and perhaps filled, before the lock was taken (see
// records/new_stock_file.h); `write`, when given, adds to it under the lock. `new_stock` is
// made here when it was not.
[[nodiscard]] StockReplacement replace_stock(const std::string& stock_path, WhenAbsent when_absent,
                                             NewStockFile& new_stock, const NewStockWriter& write,
                                             const LockWaitNotice& notice = {});

}  // namespace bookshop
