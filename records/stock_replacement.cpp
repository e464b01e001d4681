// A whole new stock file: book2 beside the locked stock, flushed, renamed over it.
#include "records/stock_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "records/file_calls.h"
#include "records/raw_records.h"

namespace bookshop {

namespace {

constexpr int kMostLeftoversKept = 10'000;

// The directory's descriptor, opened before the rename so that the rename is the last
// step that can still leave the old stock in place.
class DirectoryHandle {
  public:
    explicit DirectoryHandle(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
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

// True when every whole record of `leftover` is also in the stock, in the same order, and a
// cut record at its end is the start of a later one: all an interrupted rewrite can leave,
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

// A leftover regular file's verdict; false also when it cannot be opened to be read.
bool leftover_is_discardable(const std::string& path, int stock_fd) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool discardable = only_copies_stock_records(fd, stock_fd);
    ::close(fd);
    return discardable;
}

}  // namespace

StockReplacement::StockReplacement(const StockLock& lock) : lock_(lock) {
    assert(lock.held() && "the stock is replaced only under its lock");
}

StepFailure StockReplacement::begin() {
    assert(!created_ && !replaced_ && "one replacement per begin");
    if (StepFailure failure = resolve_target()) {
        return failure;
    }
    // Renaming needs only the directory's permission; the stock's own protection is
    // what the shop set, so it is honoured here as every other change honours it.
    if (::faccessat(AT_FDCWD, target_path_.c_str(), W_OK, AT_EACCESS) != 0) {
        return {"writing book", errno_code()};
    }
    if (StepFailure failure = clear_leftover()) {
        return failure;
    }
    return create_temporary();
}

StepFailure StockReplacement::resolve_target() {
    struct stat named {};
    if (::lstat(lock_.path().c_str(), &named) != 0) {
        return {"finding book", errno_code()};
    }
    target_path_ = lock_.path();
    if (S_ISLNK(named.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(lock_.path().c_str(), nullptr), &std::free);
        if (!real) {
            return {"finding book", errno_code()};
        }
        target_path_ = real.get();
    }
    directory_ = std::filesystem::path(target_path_).parent_path().string();
    if (directory_.empty()) {
        directory_ = ".";
    }
    temporary_path_ = path_in(directory_, kTemporaryFileName);
    return {};
}

StepFailure StockReplacement::clear_leftover() {
    struct stat leftover {};
    if (::lstat(temporary_path_.c_str(), &leftover) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        return {"looking for a leftover book2", errno_code()};
    }
    // A link holds no records of its own and a directory none this program can judge: the
    // link goes (its target stays), the directory makes unlink fail with its reason.
    if (!S_ISREG(leftover.st_mode) ||
        leftover_is_discardable(temporary_path_, lock_.descriptor())) {
        if (::unlink(temporary_path_.c_str()) != 0) {
            return {"removing the stale book2", errno_code()};
        }
        return {};
    }
    for (int number = 1; number <= kMostLeftoversKept; ++number) {
        const std::string kept = temporary_path_ + "." + std::to_string(number);
        if (rename_without_replacing(temporary_path_.c_str(), kept.c_str()) == 0) {
            kept_leftover_ = kept;
            return {};
        }
        if (errno != EEXIST) {
            return {"keeping the leftover book2", errno_code()};
        }
    }
    return {"keeping the leftover book2", std::make_error_code(std::errc::file_exists)};
}

StepFailure StockReplacement::create_temporary() {
    const struct stat& stock = lock_.status();
    // Only the owner may read the new file until it has the stock's owner, group and bits.
    const int fd =
        ::open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return {"creating book2", errno_code()};
    }
    created_ = true;
    const auto failure = [&](std::string step) {
        StepFailure failed{std::move(step), errno_code()};
        ::close(fd);
        abort();
        return failed;
    };
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        return failure("creating book2");
    }
    // The group is how the shop's other users reach the stock: without it, they would be
    // locked out, so the rewrite is refused instead.
    if (created.st_gid != stock.st_gid && ::fchown(fd, static_cast<uid_t>(-1), stock.st_gid) != 0) {
        return failure("giving book2 the group of book");
    }
    // Only a privileged user can give a file away: otherwise the owner becomes this user.
    if (created.st_uid != stock.st_uid) {
        [[maybe_unused]] const int given = ::fchown(fd, stock.st_uid, static_cast<gid_t>(-1));
    }
    // After the ownership change, which may clear the set-id bits.
    if (::fchmod(fd, stock.st_mode & 07777) != 0) {
        return failure("giving book2 the permissions of book");
    }
    if (!temporary_.adopt(fd, OpenMode::write_at_end)) {
        StepFailure failed{"creating book2", temporary_.last_error()};
        abort();
        return failed;
    }
    return {};
}

StepFailure StockReplacement::commit() {
    assert(created_ && !replaced_ && "commit follows a successful begin");
    if (const std::error_code error = temporary_.flush(true)) {
        abort();
        return {"writing book2", error};
    }
    if (const std::error_code error = temporary_.close()) {
        abort();
        return {"writing book2", error};
    }
    const DirectoryHandle directory(directory_);
    if (!directory.is_open()) {
        StepFailure failed{"opening the directory", errno_code()};
        abort();
        return failed;
    }
    if (const std::error_code error = rename_file(temporary_path_, target_path_)) {
        abort();
        return {"replacing book", error};
    }
    replaced_ = true;
    if (const std::error_code error = directory.sync()) {
        return {"flushing the directory", error};
    }
    return {};
}

void StockReplacement::abort() {
    if (temporary_.is_open()) {
        static_cast<void>(temporary_.close());
    }
    if (created_ && !replaced_) {
        static_cast<void>(remove_file(temporary_path_));
        created_ = false;
    }
}

}  // namespace bookshop
