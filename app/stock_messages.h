// The program's words for what went wrong with the stock, from records/' errors.
#pragma once

#include <string>

#include "records/stock_errors.h"

namespace bookshop {

// What Buy and Modify say when their record was not stored ("Record not saved: …", and what
// is left where the old bytes could not be put back), or was written but could not be made
// safe on the disk ("Record stored, but not yet safe on disk: …"). Empty when all went well.
std::string record_store_message(const StockError& failure);

// What the program says once where the stock's folder keeps its locks on this machine
// (records/stock_lock.h, stock_locks_stay_local): two lines, each after a tab.
std::string local_locks_message();

// What a change says of a leftover of an earlier change that it set aside as `name`.
std::string leftover_kept_message(const std::string& name);

// What Delete says when it failed ("Nothing deleted: …"), or when its new stock is in place
// but may not survive a power cut ("Deleted, but not yet safe on disk: …"). Empty when all
// went well.
std::string removal_message(const StockError& failure, bool replaced);

}  // namespace bookshop
