// The stock tool's changes of the stock: a fresh book2 beside it, renamed over it.
#include "stock_tool/stock_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace bookshop::stock_tool {

namespace {

std::string directory_of(const std::string& path) {
    const std::string directory = std::filesystem::path(path).parent_path().string();
    return directory.empty() ? "." : directory;
}

}  // namespace

bool CurrentStock::next(book& record) {
    if (stock_ == nullptr) {
        return false;
    }
    if (stock_->read(record)) {
        ++records_;
        return true;
    }
    if (stock_->eof()) {
        fragment_size_ = stock_->tell() - records_ * static_cast<std::int64_t>(kBookSize);
    } else {
        error_ =
            stock_->last_error() ? stock_->last_error() : std::make_error_code(std::errc::io_error);
    }
    return false;
}

MaybeError change_stock(const std::string& stock_path, const StockWriter& write) {
    const std::string directory = directory_of(stock_path);
    const std::string temporary_path = directory + "/" + kTemporaryFileName;
    StockFile old_stock;
    StockFile new_stock;
    bool created = false;
    const auto fail = [&](FileError error) -> MaybeError {
        if (new_stock.is_open()) {
            (void)new_stock.close();
        }
        if (created) {
            (void)remove_file(temporary_path);
        }
        return error;
    };

    std::optional<unsigned> permissions;
    struct stat status {};
    if (::stat(stock_path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return FileError{stock_path, "not a regular file"};
        }
        permissions = static_cast<unsigned>(status.st_mode & 07777);
        if (!old_stock.open(stock_path, OpenMode::read_only)) {
            return file_error(stock_path, old_stock.last_error());
        }
    } else if (errno != ENOENT) {
        return file_error(stock_path, errno_code());
    }
    // A stale book2 is only ever discarded; unlinking a link never touches its target.
    if (const std::error_code error = remove_file(temporary_path);
        error && error != std::errc::no_such_file_or_directory) {
        return fail(
            file_error(stock_path, error, std::string("removing the stale ") + kTemporaryFileName));
    }
    if (!new_stock.create_new(temporary_path, permissions)) {
        return fail(file_error(stock_path, new_stock.last_error(),
                               std::string("creating ") + kTemporaryFileName));
    }
    created = true;

    CurrentStock current(old_stock.is_open() ? &old_stock : nullptr);
    if (MaybeError error = write(current, new_stock)) {
        return fail(std::move(*error));
    }
    if (const std::error_code error = new_stock.flush(true)) {
        return fail(file_error(stock_path, error, std::string("writing ") + kTemporaryFileName));
    }
    if (const std::error_code error = new_stock.close()) {
        return fail(file_error(stock_path, error, std::string("writing ") + kTemporaryFileName));
    }
    const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0) {
        return fail(file_error(stock_path, errno_code(), "opening its directory"));
    }
    if (const std::error_code error = rename_file(temporary_path, stock_path)) {
        ::close(directory_fd);
        return fail(
            file_error(stock_path, error, std::string("replacing it with ") + kTemporaryFileName));
    }
    const bool synced = ::fsync(directory_fd) == 0;
    const std::error_code sync_error = synced ? std::error_code{} : errno_code();
    ::close(directory_fd);
    if (!synced) {
        return file_error(stock_path, sync_error,
                          "replaced, but flushing the directory failed (may not survive a "
                          "power cut)");
    }
    return std::nullopt;
}

}  // namespace bookshop::stock_tool
