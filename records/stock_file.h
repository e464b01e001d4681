// A handle on a stock file: "book", or a new stock file being written, in one of four modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/title_match.h"

struct iovec;

namespace bookshop {

inline constexpr const char* kStockFileName = "book";

enum class OpenMode : std::uint8_t {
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
    // Takes over `fd`, a file opened by the caller in a way that suits `mode` (a new stock
    // file, a scratch file, the lock's own file). A failure closes `fd`.
    [[nodiscard]] bool adopt(int fd, OpenMode mode);
    bool is_open() const { return fd_ >= 0; }
    // The open file itself, for reading its bytes exactly as stored (positioned reads, which
    // leave this handle's position alone). -1 when not open.
    int descriptor() const { return fd_; }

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
    // Reads on to the next record that `title` matches and decodes only that one into
    // `record`: the records passed over are matched where they lie in the buffer. Ends as
    // read() does: false at the end of the file (a short fragment taken) or on a failure.
    [[nodiscard]] bool read_matching(const TitleMatch& title, book& record);
    // Reads every whole record now buffered (reading on when none is) and hands back their
    // stored bytes, valid until the next call on this handle. Empty where read() would
    // fail: at the end of the file (a short fragment taken) or on a failure.
    [[nodiscard]] std::span<const std::uint8_t> read_stored();
    // Writes one record at the write position (the end in read-write-append mode). The
    // bytes are buffered: a failure may show only at the next write, flush or close, and
    // then whatever that write-out added to the file is cut back off.
    [[nodiscard]] std::error_code write(const book& record);
    // Writes the stored bytes of whole records exactly as they are, run after run, straight
    // from `runs` (nothing is buffered). On a failure whatever this call added to the file
    // is cut back off.
    [[nodiscard]] std::error_code write_stored(std::span<const std::span<const std::uint8_t>> runs);
    // Starts writing these bytes of the file out to the disk and does not wait, so that a
    // later flush to disk has little left to wait for. Only a head start: that flush
    // reports any failure.
    void start_write_back(std::int64_t offset, std::int64_t length);

    std::int64_t tell() const;
    // The file's size now, as written so far (what is buffered not counted).
    [[nodiscard]] std::error_code size(std::int64_t& bytes) const;
    [[nodiscard]] bool seek(std::int64_t offset);  // from the start of the file

    bool good() const { return !failed_ && !at_end_; }
    bool eof() const { return at_end_; }
    // Why the last open, read, write or seek failed; empty after a plain end of file.
    std::error_code last_error() const { return last_error_; }
    // Why a scan's reads stopped before the end of the file, so that a failed read is never
    // taken for the end: empty while reads go on and after the end, else the reason (an I/O
    // error when no other is known).
    std::error_code read_error() const {
        if (good() || at_end_) {
            return {};
        }
        return last_error_ ? last_error_ : std::make_error_code(std::errc::io_error);
    }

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
    // Makes read_cursor_ point at a whole buffered record, or fails as a read does.
    [[nodiscard]] bool buffer_next_record();
    // Why a write cannot go ahead on this handle now; empty when it can.
    [[nodiscard]] std::error_code write_refusal();
    void forget_read_cursor() { read_cursor_ = read_limit_ = nullptr; }
    [[nodiscard]] std::error_code write_out();
    // Writes all of `pieces` at `offset` (at the end in append mode); on a failure cuts the
    // file back to `size_before` and fails the handle.
    [[nodiscard]] std::error_code write_pieces(std::span<iovec> pieces, std::int64_t offset,
                                               std::int64_t size_before);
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

}  // namespace bookshop
