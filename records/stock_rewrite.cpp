// Delete's rewrite: stream the stock into a fresh temporary file and swap it in atomically.
#include "records/stock_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "records/record_copy.h"
#include "records/stock_file.h"
#include "records/title_match.h"

namespace bookshop {

namespace {

std::string in_directory(const std::string& directory, const char* name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The directory's descriptor, opened before the rename so that the rename is the last
// step that can still leave the old stock in place.
class DirectoryHandle {
  public:
    explicit DirectoryHandle(const std::string& directory)
        : fd_(::open(directory.empty() ? "." : directory.c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~DirectoryHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    bool is_open() const { return fd_ >= 0; }
    [[nodiscard]] std::error_code sync() const {
        return ::fsync(fd_) == 0 ? std::error_code{} : errno_code();
    }

  private:
    int fd_;
};

}  // namespace

RewriteResult remove_title(const std::string& directory, std::string_view title, book& buffer) {
    const std::string stock_path = in_directory(directory, kStockFileName);
    const std::string temporary_path = in_directory(directory, kTemporaryFileName);
    RewriteResult result;
    StockFile source;
    StockFile target;
    bool target_created = false;

    // Leaves "book" as it was and takes away what was made of "book2".
    const auto failure = [&](std::string step, std::error_code error) {
        if (target.is_open()) {
            (void)target.close();
        }
        if (target_created) {
            (void)remove_file(temporary_path);
        }
        result.error = error;
        result.failed_step = std::move(step);
        return result;
    };

    // A stale book2 is only ever discarded; unlinking a link never touches its target.
    if (const std::error_code error = remove_file(temporary_path);
        error && error != std::errc::no_such_file_or_directory) {
        return failure("removing the stale book2", error);
    }

    // An absent stock is an empty one; the replacement keeps the stock's permission bits.
    std::optional<unsigned> permissions;
    struct stat stock_status {};
    if (::stat(stock_path.c_str(), &stock_status) == 0) {
        permissions = static_cast<unsigned>(stock_status.st_mode & 07777);
        if (!source.open(stock_path, OpenMode::read_only)) {
            return failure("reading book", source.last_error());
        }
    } else if (errno != ENOENT) {
        return failure("reading book", errno_code());
    }

    if (!target.create_new(temporary_path, permissions)) {
        return failure("creating book2", target.last_error());
    }
    target_created = true;

    if (source.is_open()) {
        const RecordCopy copy = copy_records_without(source, target, TitleMatch(title), buffer);
        result.records_kept = copy.records_kept;
        result.records_dropped = copy.records_dropped;
        if (copy.write_error) {
            return failure("writing book2", copy.write_error);
        }
    }
    if (source.is_open() && !source.eof()) {
        return failure("reading book", source.last_error());
    }

    if (const std::error_code error = target.flush(true)) {
        return failure("writing book2", error);
    }
    if (const std::error_code error = target.close()) {
        return failure("writing book2", error);
    }
    const DirectoryHandle directory_handle(directory);
    if (!directory_handle.is_open()) {
        return failure("opening the directory", errno_code());
    }
    if (const std::error_code error = rename_file(temporary_path, stock_path)) {
        return failure("replacing book", error);
    }
    result.stock_replaced = true;
    if (const std::error_code error = directory_handle.sync()) {
        result.error = error;
        result.failed_step = "flushing the directory";
    }
    return result;
}

}  // namespace bookshop
