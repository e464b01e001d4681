// The rule for names that another user may have planted in a shared sticky folder.
#include "records/planted_names.h"

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/stock_errors.h"

namespace bookshop {

// Judges a name by three things: its folder's mode bits, who owns the name and what type it is.
// The overload taking a path fetches the folder's status and passes it to the one taking two
// statuses, which holds the rule itself.
bool is_shared_sticky(const struct stat& folder) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    // Both bits are needed: mode 1777 passes, while 0777 or 1755 does not.
    return (folder.st_mode & kShared) == kShared;
}

std::error_code refuse_planted(const struct stat& folder, const struct stat& existing) {
    if (!is_shared_sticky(folder) || existing.st_uid == acting_user() ||
        existing.st_uid == folder.st_uid) {
        return {};
    }
    switch (existing.st_mode & S_IFMT) {
        case S_IFLNK:
            return StockErrc::planted_link;
        case S_IFREG:
            return StockErrc::planted_file;
        case S_IFIFO:
            return StockErrc::planted_fifo;
        case S_IFDIR:
            return StockErrc::planted_folder;
        default:
            return {};
    }
}

std::error_code refuse_planted(const std::string& path, const struct stat& existing) {
    struct stat folder{};
    // When the folder cannot be looked up the rule cannot be judged, so that error is returned and
    // follow_links stops on it as on a refusal.
    if (const std::error_code error = followed_status(folder_of(path), folder)) {
        return error;
    }
    return refuse_planted(folder, existing);
}

}  // namespace bookshop
