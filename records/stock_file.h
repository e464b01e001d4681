// A handle on the stock file "book" or the temporary file "book2", in one of four modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"

namespace bookshop {

inline constexpr const char* kStockFileName = "book";
inline constexpr const char* kTemporaryFileName = "book2";

enum class OpenMode {
    read_write_append,  // created when absent; starts at the end; writes go to the end
    read_only,          // fails when absent; starts at the start
    read_only_at_end,   // fails when absent; starts at the end
    write_at_end,       // created when absent, never truncated; writes at the position
};

// Reads and writes are buffered, so a scan of a million records costs about one plain
// read of the file. Offsets are 64-bit. Failures are values: nothing is silently lost.
class StockFile {
  public:
    StockFile() = default;
    ~StockFile();  // closes; a write that then fails is lost, so callers close() first
    StockFile(const StockFile&) = delete;
    StockFile& operator=(const StockFile&) = delete;

    // Opens `path`; a failed open leaves the handle failed (every read fails at once).
    // A successful open clears an earlier failure. Opening a handle that is already open
    // fails and marks it failed, leaving the open file as it was.
    [[nodiscard]] bool open(const std::string& path, OpenMode mode);
    // Takes over `fd`, a file opened by the caller in a way that suits `mode` (the stock
    // replacement's book2, created with its owner and group). A failure closes `fd`.
    [[nodiscard]] bool adopt(int fd, OpenMode mode);
    bool is_open() const { return fd_ >= 0; }

    // Reads one whole record at the position. Fewer than 42 bytes left: the read takes
    // them, fails and marks end of file (`record` keeps its bytes). Fails at once on a
    // failed or write-only handle.
    [[nodiscard]] bool read(book& record) {
        // The common case of a scan, kept inline: the next record is already buffered.
        if (read_limit_ - read_cursor_ >= static_cast<std::ptrdiff_t>(kBookSize)) {
            from_bytes(std::span<const std::uint8_t, kBookSize>(read_cursor_, kBookSize), record);
            read_cursor_ += kBookSize;
            position_ += static_cast<std::int64_t>(kBookSize);
            return true;
        }
        return read_unbuffered(record);
    }
    // Writes one record at the write position (the end in read-write-append mode). The
    // bytes are buffered: a failure may show only at the next write, flush or close, and
    // then whatever that write-out added to the file is cut back off.
    [[nodiscard]] std::error_code write(const book& record);

    std::int64_t tell() const;
    [[nodiscard]] bool seek(std::int64_t offset);  // from the start of the file

    bool good() const { return !failed_ && !at_end_; }
    bool eof() const { return at_end_; }
    // Why the last open, read, write or seek failed; empty after a plain end of file.
    std::error_code last_error() const { return last_error_; }

    // Writes out what is buffered; with `to_disk`, also waits until it is on the disk.
    [[nodiscard]] std::error_code flush(bool to_disk = false);
    // Writes out what is buffered and closes. Closing a handle that is not open only
    // marks it failed.
    [[nodiscard]] std::error_code close();

  private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    [[nodiscard]] bool open_descriptor(int fd, OpenMode mode);
    [[nodiscard]] bool fill_read_buffer();
    [[nodiscard]] bool read_unbuffered(book& record);
    void forget_read_cursor() { read_cursor_ = read_limit_ = nullptr; }
    [[nodiscard]] std::error_code write_out();
    void fail(std::error_code error);
    bool writable() const {
        return mode_ == OpenMode::read_write_append || mode_ == OpenMode::write_at_end;
    }

    int fd_ = -1;
    OpenMode mode_ = OpenMode::read_only;
    bool failed_ = false;
    bool at_end_ = false;
    std::error_code last_error_;
    // A write error met while writing out on a read or seek, for the next write, flush or close.
    std::error_code unreported_write_error_;
    std::int64_t position_ = 0;  // logical position of the next read or write
    // The file's bytes from read_buffer_offset_ on, as last read: read_buffer_length_ of them.
    std::vector<std::uint8_t> read_buffer_;
    std::size_t read_buffer_length_ = 0;
    std::int64_t read_buffer_offset_ = 0;
    // While reads may be served from the buffer: the next record's bytes and the buffer's end.
    const std::uint8_t* read_cursor_ = nullptr;
    const std::uint8_t* read_limit_ = nullptr;
    // Bytes not yet written, due at write_buffer_offset_ (at the end in append mode).
    std::vector<std::uint8_t> write_buffer_;
    std::int64_t write_buffer_offset_ = 0;
};

// The error the last failed system call left in errno.
[[nodiscard]] std::error_code errno_code();

// For a descriptor opened with O_NONBLOCK (so that opening a FIFO never waits): refuses
// what is not a regular file (a FIFO, a device), then clears O_NONBLOCK.
[[nodiscard]] std::error_code refuse_unless_regular(int fd);

// `name` in `directory`; a name alone for the current directory ("" or "."), as the user
// knows the files there.
std::string path_in(const std::string& directory, const std::string& name);

[[nodiscard]] std::error_code remove_file(const std::string& path);
[[nodiscard]] std::error_code rename_file(const std::string& from, const std::string& to);

}  // namespace bookshop
