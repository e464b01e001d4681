// Whole records read as their exact stored bytes through pread.
#include "records/raw_records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "records/stock_file.h"

namespace bookshop {

bool RawRecordReader::next(BookBytes& record) {
    if (buffered_ - used_ < kBookSize && !at_end_ && !error_) {
        // Keeps what is left of the buffer at its start and reads on after it.
        buffer_.resize(kBufferSize);
        std::memmove(buffer_.data(), buffer_.data() + used_, buffered_ - used_);
        buffered_ -= used_;
        used_ = 0;
        while (buffered_ < kBufferSize) {
            const std::int64_t at = offset_ + static_cast<std::int64_t>(buffered_);
            const ssize_t got = ::pread(fd_, buffer_.data() + buffered_, kBufferSize - buffered_,
                                        static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                error_ = errno_code();
                return false;
            }
            if (got == 0) {
                at_end_ = true;
                break;
            }
            buffered_ += static_cast<std::size_t>(got);
        }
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
