// The file calls of records/file_calls.h, as Linux gives them.
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "records/file_calls.h"
#include "records/stock_file.h"

namespace bookshop {

std::error_code lock_whole_file(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    while (::fcntl(fd, F_OFD_SETLKW, &whole) != 0) {
        if (errno != EINTR) {
            return errno_code();
        }
    }
    return {};
}

int rename_without_replacing(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// The stock lives in its files alone: every program reads and locks those.
std::error_code bring_in_kept_stock() {
    return {};
}

std::error_code lock_kept_stock() {
    return {};
}

std::error_code keep_stock_and_unlock() {
    return {};
}

}  // namespace bookshop
