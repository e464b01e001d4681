// The spool is an unlinked file with one handle to write it and one to read it back.
#include "stock_tool/record_spool.h"

#include <stdlib.h>
#include <unistd.h>

namespace bookshop::stock_tool {

std::error_code RecordSpool::open(const std::string& directory) {
    std::string path = directory + "/.bookshop-stock-import-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return errno_code();
    }
    ::close(fd);
    const bool opened =
        writer_.open(path, OpenMode::write_at_end) && reader_.open(path, OpenMode::read_only);
    const std::error_code error =
        opened ? std::error_code{} : (writer_.is_open() ? reader_ : writer_).last_error();
    (void)remove_file(path);
    return error;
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
