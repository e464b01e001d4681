// Whole records read as their exact stored bytes through pread.
#include "records/raw_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "records/book.h"
#include "records/file_system.h"

namespace bookshop {

bool RawRecordReader::next(BookBytes& record) {
    if (buffered_ - used_ < kBookSize && !at_end_ && !error_) {
        // Keeps what is left of the buffer at its start and reads on after it.
        buffer_.resize(kBufferSize);
        std::memmove(buffer_.data(), buffer_.data() + used_, buffered_ - used_);
        buffered_ -= used_;
        used_ = 0;
        std::size_t got = 0;
        error_ = read_at(fd_, std::span(buffer_).subspan(buffered_),
                         offset_ + static_cast<std::int64_t>(buffered_), got);
        if (error_) {
            return false;
        }
        at_end_ = buffered_ + got < kBufferSize;
        buffered_ += got;
    }
    if (error_ || buffered_ - used_ < kBookSize) {
        return false;
    }
    std::copy_n(buffer_.data() + used_, kBookSize, record.begin());
    used_ += kBookSize;
    offset_ += static_cast<std::int64_t>(kBookSize);
    return true;
}

std::span<const std::uint8_t> RawRecordReader::fragment() const {
    if (!at_end_ || buffered_ - used_ >= kBookSize) {
        return {};
    }
    return {buffer_.data() + used_, buffered_ - used_};
}

}  // namespace bookshop
