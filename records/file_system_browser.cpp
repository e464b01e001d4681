// The calls of records/file_system.h in the browser, where the file system is the page's own
// and this program its only user: no locks, no unnamed files, no write-back.
#include <cerrno>
#include <cstdio>

#include "records/file_system.h"

namespace bookshop {

std::error_code lock_whole_file(int) {
    return {};
}

std::error_code try_lock_whole_file(int, bool, bool& taken) {
    taken = true;
    return {};
}

// With one program on the file system, a look before the rename cannot be raced.
std::error_code rename_without_replacing(const std::string& from, const std::string& to) {
    struct stat existing {};
    if (!name_status(to, existing)) {
        return std::make_error_code(std::errc::file_exists);
    }
    return rename_file(from, to);
}

std::error_code open_unnamed_file(const std::string&, int& fd) {
    fd = -1;
    return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code name_unnamed_file(int, const std::string&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

void start_write_back(int, std::int64_t, std::int64_t) {
    // The final sync does all of the work.
}

}  // namespace bookshop
