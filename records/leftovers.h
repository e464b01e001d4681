// What a change that died before its commit left beside its target: the stock's, judged under
// the stock's lock, and any other safe write's (export's output, edit's files).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "records/stock_errors.h"
#include "records/stock_lock.h"

namespace bookshop {

// A dead new file is one with a new-file name of its target's own (records/safe_write.h), a
// regular file of one name, owned by the target's owner or this user, that no program holds
// locked: a live change holds the lock on its new file from the start, and a program that
// died holds none. Its change never reached its commit (the rename), so nothing it held was
// ever reported done. Anything else, another user's file above all, is left alone.

// With the stock's lock held: every dead new file of the stock (lock.target_path()) among
// the names the lock found beside it is removed, but where the stock itself was missing (the
// lock had to create it) or is empty (as one made where it was missing is): there a file
// that holds anything is set aside under the first free name "NAME.leftover-1",
// "NAME.leftover-2", ... beside it and added to `set_aside`, since it may be all that is left
// of the stock. `own`, the caller's own new file where it has one, is left alone (where there
// are no locks, as in the browser, it is the one live). Where no name is a new file's, this
// costs nothing beyond the lock's own look at the folder.
[[nodiscard]] StockError tidy_leftovers(const StockLock& lock, const struct stat* own,
                                        std::vector<std::string>& set_aside);

// The same for a file written without a lock of its own (export's output, edit's files):
// every dead new file of `target_path`, whose owner is `owner` (this user's for a file of
// this program's own), is removed, quietly; what cannot be looked at or removed stays, as
// it harms nothing.
void remove_dead_new_files(const std::string& target_path, uid_t owner);

}  // namespace bookshop
