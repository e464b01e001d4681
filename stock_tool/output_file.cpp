// Output through one buffer; files are written beside their name and renamed into place.
#include "stock_tool/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bookshop::stock_tool {

namespace {

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

// The permissions any newly created file gets from this process.
mode_t new_file_permissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    if (!temporary_path_.empty()) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        ::unlink(temporary_path_.c_str());
    }
}

MaybeError OutputFile::open_beside(const std::string& path) {
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return file_error(path, last_errno());
    }
    fd_ = fd;
    temporary_path_ = pattern;
    name_ = path;
    final_path_ = path;
    if (::fchmod(fd_, new_file_permissions()) != 0) {
        return file_error(path, last_errno());
    }
    return std::nullopt;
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
    std::size_t written = 0;
    while (written < used_ && write_errno_ == 0) {
        const ssize_t put = ::write(fd_, buffer_.data() + written, used_ - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            write_errno_ = put < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    used_ = 0;
}

MaybeError OutputFile::commit() {
    write_out();
    if (write_errno_ != 0) {
        return file_error(name_, {write_errno_, std::generic_category()});
    }
    if (final_path_.empty()) {
        return std::nullopt;
    }
    if (::fsync(fd_) != 0) {
        return file_error(name_, last_errno());
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        return file_error(name_, last_errno());
    }
    if (::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
        const std::error_code error = last_errno();
        ::unlink(temporary_path_.c_str());
        temporary_path_.clear();
        return file_error(name_, error);
    }
    temporary_path_.clear();
    return std::nullopt;
}

}  // namespace bookshop::stock_tool
