// The spool is a scratch file with one handle to write it and one to read it back.
#include "stock_tool/record_spool.h"

#include <string>
#include <system_error>
#include <utility>

#include "records/file_system.h"
#include "records/record_copy.h"
#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"

namespace bookshop::stock_tool {

// Holds records in a scratch file until they are copied to a target. open() comes first, then
// records() takes them, finish_adding() writes out what still waits, and copy_to() reads them back
// through the second handle.
StockError RecordSpool::open(const std::string& stock_path) {
    if (StockError failure = scratch_.begin(stock_path, NewFileUse::scratch)) {
        return failure;
    }
    for (auto [handle, mode] :
         {std::pair{&writer_, OpenMode::write_at_end}, std::pair{&reader_, OpenMode::read_only}}) {
        int fd = -1;
        if (const std::error_code error = duplicate_file(scratch_.descriptor(), fd)) {
            return {StockStep::creating_new_file, error};
        }
        if (!handle->adopt(fd, mode)) {
            return {StockStep::creating_new_file, handle->last_error()};
        }
    }
    return {};
}

std::error_code RecordSpool::finish_adding() {
    // The block goes into writer_ first; flushing writer_ alone would miss the records still
    // waiting in the block.
    if (const std::error_code error = records_.flush()) {
        return error;
    }
    return writer_.flush();
}

StockError RecordSpool::copy_to(StockFile& target) {
    const RecordCopy copy = copy_all_records(reader_, target);
    if (copy.write_error) {
        return {StockStep::writing_new_file, copy.write_error};
    }
    // A failed read is asked of reader_ itself, so that a copy it cut short is not taken for a
    // whole one.
    if (const std::error_code error = reader_.read_error()) {
        return {StockStep::reading_scratch_file, error};
    }
    return {};
}

}  // namespace bookshop::stock_tool
