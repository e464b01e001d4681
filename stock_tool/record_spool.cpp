// The spool is a scratch file with one handle to write it and one to read it back.
#include "stock_tool/record_spool.h"

#include "records/file_system.h"

namespace bookshop::stock_tool {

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
    if (const std::error_code error = records_.flush()) {
        return error;
    }
    return writer_.flush();
}

std::error_code RecordSpool::read_error() const {
    if (reader_.eof()) {
        return {};
    }
    return reader_.last_error() ? reader_.last_error() : std::make_error_code(std::errc::io_error);
}

}  // namespace bookshop::stock_tool
