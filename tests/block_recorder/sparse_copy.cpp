// Copies of disk images that keep their holes: only the data extents (SEEK_DATA, SEEK_HOLE)
// are read and written.
#include "tests/block_recorder/sparse_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace bookshop::testing {

namespace {

// Owns one descriptor and closes it on every way out of copy_sparse. It cannot be copied, since
// two owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    [[nodiscard]] bool close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the number again.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Copies the bytes from start up to, not including, end, to the same offsets, at most 1 MiB a
// read: 2.5 MiB takes at least three reads.
[[nodiscard]] bool copy_range(int from, int to, off_t start, off_t end) {
    std::vector<char> buffer(1 << 20);
    for (off_t at = start; at < end;) {
        const auto wanted =
            static_cast<std::size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), wanted, at);
        // Zero means the source ended before `end`, which counts as a failure too.
        if (got <= 0) {
            return false;
        }
        // pwrite may take less than it was given, so the rest is sent on from where it stopped.
        for (ssize_t put = 0; put < got;) {
            const ssize_t written =
                ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), at + put);
            if (written <= 0) {
                return false;
            }
            put += written;
        }
        at += got;
    }
    return true;
}

}  // namespace

bool copy_sparse(const std::filesystem::path& from, const std::filesystem::path& to) {
    const Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    Descriptor copy(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    struct stat status{};
    // The copy gets its full size before any data, so whatever the loop skips stays a hole, even
    // at the end.
    if (source.get() < 0 || copy.get() < 0 || ::fstat(source.get(), &status) != 0 ||
        ::ftruncate(copy.get(), status.st_size) != 0) {
        return false;
    }
    for (off_t at = 0; at < status.st_size;) {
        // With data at 0 to 4096 and at 1 MiB to 1 MiB + 4096, the first turn copies up to 4096,
        // the second jumps to 1 MiB, and the third finds no more data (ENXIO).
        const off_t data = ::lseek(source.get(), at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break;  // holes to the end
            }
            return false;
        }
        // The end of the file counts as a hole, so data that runs to the end still gives a bound.
        const off_t hole = ::lseek(source.get(), data, SEEK_HOLE);
        if (hole < 0 || !copy_range(source.get(), copy.get(), data, hole)) {
            return false;
        }
        at = hole;
    }
    // Closed by hand because a write error may show only here, and the destructor would drop it.
    return copy.close();
}

}  // namespace bookshop::testing
