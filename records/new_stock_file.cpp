// The new stock file: a safe write beside the stock, given the stock's ownership at commit.
#include "records/new_stock_file.h"

#include <string>
#include <system_error>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"

namespace bookshop {

StockError NewStockFile::create(const std::string& stock_path) {
    abandon();
    if (StockError failure = write_.begin(stock_path)) {
        return failure;
    }
    int fd = -1;
    if (const std::error_code error = duplicate_file(write_.descriptor(), fd)) {
        abandon();
        return {StockStep::creating_new_file, error};
    }
    if (!file_.adopt(fd, OpenMode::write_at_end)) {
        const std::error_code error = file_.last_error();
        abandon();
        return {StockStep::creating_new_file, error};
    }
    return {};
}

StockError NewStockFile::ready_for(const StockLock& lock) {
    if (const std::error_code error = check_write_access(target_path())) {
        // Renaming needs only the folder's permission; the stock's own protection is what
        // the shop set, so it is honoured here as every other change honours it.
        return {StockStep::checking_write_access, error};
    }
    if (lock.status().st_nlink > 1) {
        return {StockStep::checking_names, StockErrc::several_names, lock.status().st_nlink};
    }
    std::string target_now;
    if (StockError failure = follow_links(lock.path(), target_now)) {
        return failure;
    }
    if (target_now != target_path()) {
        return {StockStep::finding_target, StockErrc::stock_moved};
    }
    return match_stock(lock);
}

StockError NewStockFile::match_stock(const StockLock& lock) {
    const struct stat& stock = lock.status();
    const int fd = write_.descriptor();
    struct stat made{};
    if (const std::error_code error = file_status(fd, made)) {
        return {StockStep::creating_new_file, error};
    }
    if (made.st_gid != stock.st_gid) {
        if (const std::error_code error = change_owner(fd, static_cast<uid_t>(-1), stock.st_gid)) {
            return {StockStep::giving_group, error};
        }
    }
    // Only a privileged user can give a file away: otherwise the owner becomes this user.
    if (made.st_uid != stock.st_uid) {
        static_cast<void>(change_owner(fd, stock.st_uid, static_cast<gid_t>(-1)));
    }
    // After the ownership change, which may clear the set-id bits.
    if (const std::error_code error = change_mode(fd, stock.st_mode & 07777)) {
        return {StockStep::giving_permissions, error};
    }
    // A stock that cannot keep what guards it is not rewritten: it would come out more open
    // (or closed) than the shop made it.
    if (const std::error_code error = copy_access_list(target_path(), fd)) {
        return {StockStep::giving_access_list, error};
    }
    if (const std::error_code error = copy_extended_attributes(lock.descriptor(), fd)) {
        return {StockStep::giving_attributes, error};
    }
    return {};
}

StockError NewStockFile::commit(const StockLock& lock) {
    const auto failed = [this](StockError failure) {
        abandon();
        return failure;
    };
    if (StockError failure = ready_for(lock)) {
        return failed(failure);
    }
    if (const std::error_code error = file_.close()) {
        return failed({StockStep::writing_new_file, error});
    }
    return write_.commit();
}

void NewStockFile::abandon() {
    if (file_.is_open()) {
        static_cast<void>(file_.close());
    }
    write_.abandon();
}

}  // namespace bookshop
