// Copy loops from one stock file to another (Delete's, import's): records as stored bytes.
#pragma once

#include <system_error>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/title_match.h"

namespace bookshop {

struct RecordCopy {
    std::error_code write_error;  // the first failed write to the target; the copy stops there
    long long records_kept = 0;
    long long records_dropped = 0;
};

// Copies every whole record of `source`, from its position on, that `dropped` does not
// match to the write position of `target`, in order and byte for byte, in runs of
// consecutive kept records straight from the read buffer. Nothing is decoded but the last
// record read, into `last_read`. Ends at the first failed read (source.read_error() tells it from a
// plain end) or the first failed write. The target's new bytes are sent on to the disk every few
// MiB, so that its final flush to disk does not wait for the whole file.
[[nodiscard]] RecordCopy copy_records_without(StockFile& source, StockFile& target,
                                              const TitleMatch& dropped, book& last_read);

// Copies every whole record of `source`, from its position on, to `target` in the same way,
// with the same ends and the same write-back.
[[nodiscard]] RecordCopy copy_all_records(StockFile& source, StockFile& target);

}  // namespace bookshop
