// Leftovers of changes cut short: found by name, proved dead by their lock, judged by records.
#include "records/leftovers.h"

#include <fcntl.h>

#include <algorithm>
#include <span>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/raw_records.h"
#include "records/safe_write.h"

namespace bookshop {

namespace {

constexpr int kMostLeftoversSetAside = 10'000;

// True when every whole record of `leftover` is also in the stock, in the same order, and a
// cut record at its end is the start of a later one: all that a change cut short can leave,
// so discarding it loses nothing. A leftover that cannot be read counts as holding more.
bool only_copies_stock_records(int leftover_fd, int stock_fd) {
    RawRecordReader leftover(leftover_fd);
    RawRecordReader stock(stock_fd);
    BookBytes wanted{};
    BookBytes candidate{};
    while (leftover.next(wanted)) {
        bool found = false;
        while (!found && stock.next(candidate)) {
            found = candidate == wanted;
        }
        if (!found) {
            return false;
        }
    }
    if (leftover.error()) {
        return false;
    }
    const std::span<const std::uint8_t> cut = leftover.fragment();
    if (cut.empty()) {
        return true;
    }
    while (stock.next(candidate)) {
        if (std::equal(cut.begin(), cut.end(), candidate.begin())) {
            return true;
        }
    }
    return false;
}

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

// A leftover opened and locked: judged, then discarded or set aside.
[[nodiscard]] StockError judge_locked(int fd, const std::string& path, const StockLock& lock,
                                      const std::string& target_path,
                                      std::vector<std::string>& set_aside) {
    struct stat held {};
    // Locked only now: it must still be the file under that name, with that name alone.
    if (file_status(fd, held) || !names_file(path, held) || held.st_nlink != 1) {
        return {};
    }
    if (only_copies_stock_records(fd, lock.descriptor())) {
        if (const std::error_code error = remove_file(path)) {
            return {StockStep::removing_leftover, error};
        }
        return {};
    }
    return set_leftover_aside(path, target_path, set_aside);
}

[[nodiscard]] StockError judge(const std::string& path, const StockLock& lock,
                               const std::string& target_path, const struct stat& own,
                               std::vector<std::string>& set_aside) {
    struct stat status {};
    if (name_status(path, status) || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        same_file(status, own)) {
        return {};
    }
    int fd = -1;
    if (open_file(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, fd)) {
        return {};
    }
    bool taken = false;
    StockError result;
    if (!try_lock_whole_file(fd, true, taken) && taken) {
        result = judge_locked(fd, path, lock, target_path, set_aside);
    }
    static_cast<void>(close_file(fd));
    return result;
}

}  // namespace

StockError tidy_leftovers(const StockLock& lock, const std::string& target_path,
                          const struct stat& own, std::vector<std::string>& set_aside) {
    const std::string folder = folder_of(target_path);
    const std::string target_name = name_of(target_path);
    std::vector<std::string> names;
    if (const std::error_code error = list_folder(folder, names)) {
        return {StockStep::looking_for_leftovers, error};
    }
    for (const std::string& name : names) {
        if (!is_new_file_name(name, target_name)) {
            continue;
        }
        if (StockError failure = judge(path_in(folder, name), lock, target_path, own, set_aside)) {
            return failure;
        }
    }
    return {};
}

}  // namespace bookshop
