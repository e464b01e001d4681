// Leftovers of changes cut short: found by name, proved dead by their lock and ours by their
// owner, then removed (or set aside, where the stock itself is gone).
#include "records/leftovers.h"

#include <fcntl.h>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/stock_lock.h"

namespace bookshop {

namespace {

constexpr int kMostLeftoversSetAside = 10'000;

[[nodiscard]] StockError set_leftover_aside(const std::string& path, const std::string& target_path,
                                            std::vector<std::string>& set_aside) {
    for (int number = 1; number <= kMostLeftoversSetAside; ++number) {
        const std::string name = target_path + ".leftover-" + std::to_string(number);
        const std::error_code error = rename_without_replacing(path, name);
        if (!error) {
            set_aside.push_back(name);
            return {};
        }
        if (error != std::errc::file_exists) {
            return {StockStep::setting_leftover_aside, error};
        }
    }
    return {StockStep::setting_leftover_aside, std::make_error_code(std::errc::file_exists)};
}

// What is done with a dead new file once it is proved one.
using Settle = std::function<StockError(const std::string& path, const struct stat& held)>;

// Whether `status` may be a dead new file of a target owned by `owner`: a regular file of
// one name, owned by that owner or this user (another user's file is never judged), and not
// `own`.
bool may_be_dead_new_file(const struct stat& status, uid_t owner, const struct stat* own) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1 &&
           (status.st_uid == owner || status.st_uid == acting_user()) &&
           (own == nullptr || !same_file(status, *own));
}

// Opens and read-locks the file `path`; only when nobody holds it (a live writer holds its
// new file locked from the start, a dead one holds nothing) and it is still the file under
// that name, with that name alone, is it settled.
[[nodiscard]] StockError judge(const std::string& path, uid_t owner, const struct stat* own,
                               const Settle& settle) {
    struct stat status{};
    if (name_status(path, status) || !may_be_dead_new_file(status, owner, own)) {
        return {};
    }
    int fd = -1;
    if (open_file(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, fd)) {
        return {};
    }
    bool taken = false;
    StockError result;
    struct stat held{};
    if (!try_lock_whole_file(fd, true, taken) && taken && !file_status(fd, held) &&
        names_file(path, held) && may_be_dead_new_file(held, owner, own)) {
        result = settle(path, held);
    }
    static_cast<void>(close_file(fd));
    return result;
}

[[nodiscard]] StockError judge_all(const std::string& target_path,
                                   const std::vector<std::string>& names, uid_t owner,
                                   const struct stat* own, const Settle& settle) {
    const std::string folder = folder_of(target_path);
    const std::string target_name = name_of(target_path);
    for (const std::string& name : names) {
        if (!is_new_file_name(name, target_name)) {
            continue;
        }
        if (StockError failure = judge(path_in(folder, name), owner, own, settle)) {
            return failure;
        }
    }
    return {};
}

}  // namespace

StockError tidy_leftovers(const StockLock& lock, const struct stat* own,
                          std::vector<std::string>& set_aside) {
    // A stock this change had to create was missing, and an empty one may have been made
    // where one was missing (the program's menu makes one): what a dead change left may be
    // all that is left of it.
    const bool stock_was_missing = lock.created() || lock.status().st_size == 0;
    const std::string& target_path = lock.target_path();
    return judge_all(target_path, lock.names_beside(), lock.status().st_uid, own,
                     [&](const std::string& path, const struct stat& held) -> StockError {
                         if (stock_was_missing && held.st_size > 0) {
                             return set_leftover_aside(path, target_path, set_aside);
                         }
                         if (const std::error_code error = remove_file(path)) {
                             return {StockStep::removing_leftover, error};
                         }
                         return {};
                     });
}

void remove_dead_new_files(const std::string& target_path, uid_t owner) {
    std::vector<std::string> names;
    if (list_folder(folder_of(target_path), names)) {
        return;
    }
    static_cast<void>(judge_all(target_path, names, owner, nullptr,
                                [](const std::string& path, const struct stat&) -> StockError {
                                    static_cast<void>(remove_file(path));
                                    return {};
                                }));
}

}  // namespace bookshop
