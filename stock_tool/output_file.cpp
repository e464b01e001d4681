// Output through one buffer: into standard output, a FIFO or a device directly, or into a
// new file that replaces the named one whole.
#include "stock_tool/output_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "records/file_system.h"
#include "records/leftovers.h"
#include "records/paths.h"
#include "records/stock_errors.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

namespace {

// An existing file or FIFO in a folder that anyone may write into and only owners may remove
// from (as /tmp is) is an output only when it is this user's or the folder owner's, as the
// kernel's protected-regular and protected-fifos rules have it, whatever this machine's
// setting: anyone else's may have been planted there to be given this user's data.
MaybeError refuse_planted(const std::string& path, const std::string& target,
                          const struct stat& existing) {
    struct stat folder{};
    if (const std::error_code error = followed_status(folder_of(target), folder)) {
        return file_error(path, error);
    }
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & kShared) != kShared || existing.st_uid == acting_user() ||
        existing.st_uid == folder.st_uid) {
        return std::nullopt;
    }
    return FileError{path, S_ISFIFO(existing.st_mode)
                               ? "another user's FIFO in a world-writable sticky folder, not "
                                 "written into (the protected-fifos rule)"
                               : "another user's file in a world-writable sticky folder, not "
                                 "written over (the protected-regular rule)"};
}

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    if (owns_fd_) {
        static_cast<void>(close_file(fd_));
    }
}

MaybeError OutputFile::open(const std::string& path) {
    if (path == "-") {
        return std::nullopt;
    }
    name_ = path;
    std::string target;
    if (const StockError refusal = follow_links(path, target)) {
        return file_error(path, refusal.error);
    }
    struct stat named{};
    const std::error_code look = name_status(target, named);
    if (look && look != std::errc::no_such_file_or_directory) {
        return file_error(path, look);
    }
    if (!look && S_ISDIR(named.st_mode)) {
        return file_error(path, std::make_error_code(std::errc::is_a_directory));
    }
    if (!look && (S_ISREG(named.st_mode) || S_ISFIFO(named.st_mode))) {
        if (MaybeError refusal = refuse_planted(path, target, named)) {
            return refusal;
        }
    }
    if (!look && !S_ISREG(named.st_mode)) {
        // Replacing a FIFO or a device would break what it is there for: written into.
        if (const std::error_code error = open_file(target, O_WRONLY | O_NOFOLLOW, 0, fd_)) {
            return file_error(path, error);
        }
        owns_fd_ = true;
        return std::nullopt;
    }
    replaces_existing_ = !look;
    existing_ = named;
    if (const StockError failure = new_file_.begin(target)) {
        return file_error(path, failure.error);
    }
    remove_dead_new_files(new_file_.target_path(),
                          replaces_existing_ ? existing_.st_uid : acting_user());
    fd_ = new_file_.descriptor();
    return std::nullopt;
}

void OutputFile::open_descriptor(int fd, const std::string& name) {
    fd_ = fd;
    name_ = name;
}

void OutputFile::write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t size = std::min(text.size(), kRoomMost);
        std::memcpy(room(size), text.data(), size);
        added(size);
        text.remove_prefix(size);
    }
}

void OutputFile::write_out() {
    if (!write_error_) {
        write_error_ =
            write_all(fd_, std::span(reinterpret_cast<const std::uint8_t*>(buffer_.data()), used_));
    }
    used_ = 0;
}

MaybeError OutputFile::put_in_place() {
    if (replaces_existing_) {
        // What the system does not allow (another's group, another owner) is let be; any
        // other failure stops the export before the file is replaced.
        for (const auto& [owner, group] : {std::pair(static_cast<uid_t>(-1), existing_.st_gid),
                                           std::pair(existing_.st_uid, static_cast<gid_t>(-1))}) {
            const std::error_code error = change_owner(fd_, owner, group);
            if (error && error != std::errc::operation_not_permitted) {
                return file_error(name_, error);
            }
        }
    }
    const mode_t mode = replaces_existing_ ? existing_.st_mode & 07777 : new_file_mode();
    if (const std::error_code error = change_mode(fd_, mode)) {
        return file_error(name_, error);
    }
    // An existing file keeps who else may read or write it; a new one gets what its folder
    // gives.
    if (replaces_existing_) {
        if (const std::error_code error = copy_access_list(new_file_.target_path(), fd_)) {
            return file_error(name_, error, "giving the new file its access list");
        }
    }
    const StockError failure = new_file_.commit();
    if (failure && new_file_.replaced()) {
        return file_error(name_, failure.error,
                          "written, but flushing its directory failed (it may not survive a "
                          "power cut)");
    }
    if (failure) {
        return file_error(name_, failure.error);
    }
    return std::nullopt;
}

MaybeError OutputFile::commit() {
    write_out();
    if (write_error_) {
        return file_error(name_, write_error_);
    }
    if (owns_fd_) {
        owns_fd_ = false;
        if (const std::error_code error = close_file(fd_)) {
            return file_error(name_, error);
        }
    }
    if (!new_file_.begun()) {
        return std::nullopt;
    }
    return put_in_place();
}

}  // namespace bookshop::stock_tool
