// The file calls of records/file_calls.h in the browser, where this program is the only writer.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "records/file_calls.h"

namespace bookshop {

std::error_code lock_whole_file(int) {
    return {};
}

int rename_without_replacing(const char* from, const char* to) {
    struct stat existing {};
    if (::lstat(to, &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from, to);
}

}  // namespace bookshop
