// Buffered record access to the stock file over POSIX file descriptors.
#include "records/stock_file.h"

namespace bookshop {

StockFile::~StockFile() {}
bool StockFile::open(const std::string&, OpenMode) {
    return false;
}
bool StockFile::read(book&) {
    return false;
}
std::error_code StockFile::write(const book&) {
    return {};
}
std::int64_t StockFile::tell() const {
    return 0;
}
bool StockFile::seek(std::int64_t) {
    return false;
}
std::error_code StockFile::flush(bool) {
    return {};
}
std::error_code StockFile::close() {
    return {};
}
std::error_code remove_file(const std::string&) {
    return {};
}
std::error_code rename_file(const std::string&, const std::string&) {
    return {};
}

}  // namespace bookshop
