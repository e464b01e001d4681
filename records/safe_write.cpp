// A new file beside its target: unnamed or made exclusively, locked, flushed, renamed over.
#include "records/safe_write.h"

#include <fcntl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "records/file_system.h"
#include "records/marked_names.h"
#include "records/paths.h"
#include "records/stock_errors.h"

namespace bookshop {

namespace {

// Names are random: a clash is so rare that this many in a row means something else.
constexpr int kMostNameTries = 100;

std::string new_file_name(const std::string& folder, const std::string& target_name) {
    return marked_name(folder, target_name, kNewFileMark);
}

// Holds a folder open so that its entries can be flushed after a rename or a creation. Opening and
// flushing are separate steps, which lets commit() find out that the folder cannot be opened while
// the old file is still in place.
class FolderHandle {
  public:
    explicit FolderHandle(const std::string& folder)
        : error_(open_file(folder, O_RDONLY | O_DIRECTORY, 0, fd_)) {}
    ~FolderHandle() {
        if (fd_ >= 0) {
            static_cast<void>(close_file(fd_));
        }
    }
    // A copy would close the same descriptor a second time.
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    std::error_code open_error() const { return error_; }
    [[nodiscard]] std::error_code sync() const { return sync_file(fd_); }

  private:
    // This must stay declared before error_. Members are initialised in the order of declaration,
    // and error_'s initialiser stores the descriptor here; the other way round, the -1 would
    // overwrite it.
    int fd_ = -1;
    std::error_code error_;
};

}  // namespace

std::error_code sync_folder(const std::string& folder) {
    const FolderHandle handle(folder);
    return handle.open_error() ? handle.open_error() : handle.sync();
}

std::error_code open_or_create(const std::string& path, int flags, int& fd, bool& created) {
    created = false;
    const std::error_code error = open_file(path, flags, 0, fd);
    if (error != std::errc::no_such_file_or_directory) {
        return error;
    }
    std::string target;
    if (const StockError failure = follow_links(path, target)) {
        return failure.error;
    }
    const std::error_code made = open_file(target, flags | O_CREAT | O_EXCL, 0666, fd);
    if (made == std::errc::file_exists) {
        // Another program made it in the meantime: that one is the file.
        return open_file(path, flags, 0, fd);
    }
    if (made) {
        return made;
    }
    if (const std::error_code unsynced = sync_folder(folder_of(target))) {
        // Made here and still empty: gone again, as if the open had failed (a program that
        // opened it meanwhile finds the name gone once it holds the lock, and starts over).
        static_cast<void>(close_file(fd));
        created = static_cast<bool>(remove_file(target));
        return unsynced;
    }
    created = true;
    return {};
}

bool is_new_file_name(std::string_view name, std::string_view target_name) {
    return is_marked_name(name, target_name, kNewFileMark);
}

StockError SafeWrite::begin(const std::string& target, NewFileUse use) {
    std::string followed;
    if (StockError failure = follow_links(target, followed)) {
        return failure;
    }
    return begin_unfollowed(followed, use);
}

StockError SafeWrite::begin_unfollowed(const std::string& target, NewFileUse use) {
    abandon();
    replaced_ = false;
    target_ = target;
    folder_ = folder_of(target_);
    const std::error_code unnamed = open_unnamed_file(folder_, fd_);
    if (unnamed && unnamed != std::errc::operation_not_supported) {
        return {StockStep::creating_new_file, unnamed};
    }
    if (unnamed) {
        // Its status is taken as it is made, while its name can still be taken back.
        return create_named(use == NewFileUse::scratch);
    }
    if (use == NewFileUse::replacement) {
        // Locked from the start, so it is never taken for a leftover once it has a name.
        if (const std::error_code error = lock_whole_file(fd_)) {
            abandon();
            return {StockStep::creating_new_file, error};
        }
    }
    if (const std::error_code error = file_status(fd_, made_)) {
        abandon();
        return {StockStep::creating_new_file, error};
    }
    return {};
}

StockError SafeWrite::create_named(bool scratch) {
    for (int tries = 0; tries < kMostNameTries; ++tries) {
        const std::string name = new_file_name(folder_, name_of(target_));
        const std::error_code error =
            open_file(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, fd_);
        if (error == std::errc::file_exists) {
            continue;
        }
        if (error) {
            return {StockStep::creating_new_file, error};
        }
        const auto given_up = [&](std::error_code failed) -> StockError {
            static_cast<void>(close_file(fd_));
            static_cast<void>(remove_file(name));
            return {StockStep::creating_new_file, failed};
        };
        if (scratch) {
            // Gone at once; another change's tidying may have been quicker, which is as good.
            static_cast<void>(remove_file(name));
            if (const std::error_code failed = file_status(fd_, made_)) {
                static_cast<void>(close_file(fd_));
                return {StockStep::creating_new_file, failed};
            }
            return {};
        }
        if (const std::error_code failed = lock_whole_file(fd_)) {
            return given_up(failed);
        }
        if (const std::error_code failed = file_status(fd_, made_)) {
            return given_up(failed);
        }
        // Between the creation and the lock, another change's tidying could have judged the
        // empty file a leftover and removed it: then it is made again.
        struct stat named{};
        const std::error_code look = name_status(name, named);
        if (look && look != std::errc::no_such_file_or_directory) {
            return given_up(look);
        }
        if (!look && same_file(named, made_)) {
            name_ = name;
            return {};
        }
        static_cast<void>(close_file(fd_));
    }
    return {StockStep::creating_new_file, std::make_error_code(std::errc::file_exists)};
}

// Gives the unnamed file its name beside the target. commit() calls this only after the flush and
// only when name_ is empty, so a file made by create_named() keeps the name it has.
StockError SafeWrite::give_name() {
    for (int tries = 0; tries < kMostNameTries; ++tries) {
        const std::string name = new_file_name(folder_, name_of(target_));
        const std::error_code error = name_unnamed_file(fd_, name);
        if (error == std::errc::file_exists) {
            continue;
        }
        if (error) {
            return {StockStep::naming_new_file, error};
        }
        name_ = name;
        return {};
    }
    return {StockStep::naming_new_file, std::make_error_code(std::errc::file_exists)};
}

StockError SafeWrite::rename_over_target() {
    // Only a name that is gone or leads elsewhere says another program took the file; a
    // failed look is said as the failure it is.
    struct stat named{};
    if (const std::error_code error = name_status(name_, named);
        error && error != std::errc::no_such_file_or_directory) {
        return {StockStep::replacing_target, error};
    } else if (error || !same_file(named, made_)) {
        return {StockStep::replacing_target, StockErrc::new_file_taken};
    }
    if (const std::error_code error = rename_file(name_, target_)) {
        return {StockStep::replacing_target, error};
    }
    name_.clear();
    replaced_ = true;
    return {};
}

StockError SafeWrite::commit() {
    // Used for each failure up to and including the rename. After the rename the target is already
    // the new file, so a failed folder flush is returned without abandoning anything.
    const auto failed = [this](StockError failure) {
        abandon();
        return failure;
    };
    // The contents must reach the disk before the rename does. Otherwise a crash could leave the
    // target's name on a file whose data was never written.
    if (const std::error_code error = sync_file(fd_)) {
        return failed({StockStep::syncing_new_file, error});
    }
    // Opened before the rename, so that the rename is the last step that can still leave
    // the old file in place.
    const FolderHandle folder(folder_);
    if (folder.open_error()) {
        return failed({StockStep::opening_folder, folder.open_error()});
    }
    if (name_.empty()) {
        if (StockError failure = give_name()) {
            return failed(failure);
        }
    }
    if (StockError failure = rename_over_target()) {
        return failed(failure);
    }
    static_cast<void>(close_file(fd_));
    if (const std::error_code error = folder.sync()) {
        return {StockStep::syncing_folder, error};
    }
    return {};
}

StockError SafeWrite::name_as_new(std::string& path_template, int suffix_length) {
    constexpr std::string_view kLetters = "XXXXXX";
    const std::size_t at = path_template.size() - static_cast<std::size_t>(suffix_length);
    if (at < kLetters.size() ||
        path_template.compare(at - kLetters.size(), kLetters.size(), kLetters) != 0 ||
        folder_of(path_template) != folder_) {
        return {StockStep::naming_new_file, std::make_error_code(std::errc::invalid_argument)};
    }
    for (int tries = 0; tries < kMostNameTries; ++tries) {
        std::string name = path_template;
        name.replace(at - kLetters.size(), kLetters.size(), random_letters());
        const std::error_code error =
            name_.empty() ? name_unnamed_file(fd_, name) : rename_without_replacing(name_, name);
        if (error == std::errc::file_exists) {
            continue;
        }
        if (error) {
            return {StockStep::naming_new_file, error};
        }
        path_template = name;
        name_.clear();
        return {};
    }
    return {StockStep::naming_new_file, std::make_error_code(std::errc::file_exists)};
}

void SafeWrite::abandon() {
    // The name is removed only while it still leads to the file this write made, so another
    // program's file under it is left alone. Removal comes before the close, while a replacement
    // file is still locked and cannot pass for a leftover.
    if (!name_.empty() && !replaced_ && names_file(name_, made_)) {
        static_cast<void>(remove_file(name_));
    }
    name_.clear();
    if (fd_ >= 0) {
        static_cast<void>(close_file(fd_));
    }
}

}  // namespace bookshop
