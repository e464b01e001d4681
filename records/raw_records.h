// Whole records read as their exact 42 stored bytes, for comparing records byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "records/book.h"

namespace bookshop {

// Reads an open file from its start without moving its descriptor's offset (pread), so it
// can read through a lock's descriptor that is also written through.
class RawRecordReader {
  public:
    explicit RawRecordReader(int fd) : fd_(fd) {}

    // The next whole record. False at the end, where fragment() holds what is left of a cut
    // record, or on a failed read (error()).
    [[nodiscard]] bool next(BookBytes& record);
    // Where the record that next() returned last starts.
    std::int64_t record_offset() const { return offset_ - static_cast<std::int64_t>(kBookSize); }
    std::span<const std::uint8_t> fragment() const;
    std::error_code error() const { return error_; }

  private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    int fd_;
    std::int64_t offset_ = 0;  // of the next record
    std::vector<std::uint8_t> buffer_;
    std::size_t buffered_ = 0;
    std::size_t used_ = 0;
    bool at_end_ = false;
    std::error_code error_;
};

}  // namespace bookshop
