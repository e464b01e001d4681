// What a change of the stock that died part-way left beside it, judged under the stock's lock.
#pragma once

#include <string>
#include <vector>

#include "records/stock_errors.h"
#include "records/stock_lock.h"

namespace bookshop {

// With the stock's lock held: every leftover new file of the stock whose file is
// `target_path` (see records/safe_write.h) is discarded when every record it holds is also
// in the stock, in the same order (all that a change cut short can leave), or else set aside
// under the first free name "NAME.leftover-1", "NAME.leftover-2", ... beside it, added to
// `set_aside`. A leftover is only a regular file of one name, with a new-file name of this
// stock's own, that no program holds locked: a live change holds the lock on its new file,
// and a program that died holds none. Anything else is left alone, and so is `own`, the
// caller's own new file (where there are no locks, as in the browser, that is the one live).
[[nodiscard]] StockError tidy_leftovers(const StockLock& lock, const std::string& target_path,
                                        const struct stat& own,
                                        std::vector<std::string>& set_aside);

}  // namespace bookshop
