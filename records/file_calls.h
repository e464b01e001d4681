// The two file calls that the Linux and browser builds make differently: each links one file.
//
// On Linux they are the kernel's: an open file description lock and a rename that refuses to
// replace. The browser's file system has neither, and there the one program is the only
// writer: the page moves whole files only while the program waits, so it needs no lock, and a
// look before the rename cannot be raced.
#pragma once

#include <system_error>

namespace bookshop {

// Takes a write lock on the whole of open file `fd` (to its end, however far it grows),
// waiting while another holder has it; released when the file is closed.
[[nodiscard]] std::error_code lock_whole_file(int fd);

// Renames `from` to `to`; fails with EEXIST (in errno, and -1 returned) when `to` exists.
int rename_without_replacing(const char* from, const char* to);

}  // namespace bookshop
