// Whole reads and writes at a byte offset (pread and pwrite, retried until done).
#include "records/positioned_io.h"

#include <unistd.h>

#include <cerrno>

#include "records/stock_file.h"

namespace bookshop {

// Both loops ask again for what remains, at `offset` plus the bytes already moved: of 42 bytes,
// after 30, the last 12 at `offset` + 30.
std::error_code read_at(int fd, std::span<std::uint8_t> buffer, std::int64_t offset,
                        std::size_t& got) {
    got = 0;
    while (got < buffer.size()) {
        const ssize_t count = ::pread(fd, buffer.data() + got, buffer.size() - got,
                                      static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno_code();
        }
        // The end of the file is no error: RawRecordReader::next() knows it by a short `got`.
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return {};
}

// On failure, bytes already put out stay in the file and their number is not told, so
// append_record() and overwrite_record() do their own undoing.
std::error_code write_at(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                     static_cast<off_t>(offset + static_cast<std::int64_t>(written)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno_code();
        }
        // Zero sets no errno and would leave `written` where it is, looping on.
        if (put == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        written += static_cast<std::size_t>(put);
    }
    return {};
}

}  // namespace bookshop
