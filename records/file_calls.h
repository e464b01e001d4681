// The file calls that the Linux and browser builds make differently: each links one file.
//
// On Linux they are the kernel's: an open file description lock and a rename that refuses to
// replace; the stock lives in its files alone. In the browser the program's files are in
// memory and the stock is kept in the browser's storage, shared by every tab of the page:
// before a read the stored stock is brought in, and a change takes the lock that the tabs
// share, brings the stock in, and writes it back before giving the lock back. With every
// tab's changes under that lock, a look before a rename cannot be raced.
#pragma once

#include <system_error>

namespace bookshop {

// Takes a write lock on the whole of open file `fd` (to its end, however far it grows),
// waiting while another holder has it; released when the file is closed.
[[nodiscard]] std::error_code lock_whole_file(int fd);

// Renames `from` to `to`; fails with EEXIST (in errno, and -1 returned) when `to` exists.
int rename_without_replacing(const char* from, const char* to);

// Where the stock is kept outside this program's files, brings it in as it is kept now, so
// that a read sees every other program's changes; while this program holds the kept stock's
// lock, does nothing (its own files are the stock then). Elsewhere nothing to do.
[[nodiscard]] std::error_code bring_in_kept_stock();

// Takes the lock on the kept stock, shared with every other program that keeps it there,
// waiting while another holds it, and brings the stock in. Taken before the stock file is
// opened and locked, and given back by keep_stock_and_unlock.
[[nodiscard]] std::error_code lock_kept_stock();

// Writes the stock back to where it is kept, then gives the lock back, even when the write
// fails: then the kept stock is as it was before the change, and the failure is returned.
[[nodiscard]] std::error_code keep_stock_and_unlock();

}  // namespace bookshop
