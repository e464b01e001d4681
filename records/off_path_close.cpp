// Descriptors owned, and handles closed off the path once their file has no name left.
#include "records/off_path_close.h"

#include <sys/stat.h>

#include <utility>

#include "records/file_system.h"
#include "records/stock_file.h"

namespace bookshop {

OwnedFile::~OwnedFile() {
    if (fd_ >= 0) {
        static_cast<void>(close_file(fd_));
    }
}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
        OwnedFile dropped(std::exchange(fd_, other.release()));
    }
    return *this;
}

void OffPathClose::close_handle(StockFile& handle) {
    struct stat status{};
    int copy = -1;
    if (handle.is_open() && !file_status(handle.descriptor(), status) && status.st_nlink == 0 &&
        !duplicate_file(handle.descriptor(), copy)) {
        // The handle's own close is then not the last one: the copy's is, on the helper.
        close_later(OwnedFile(copy));
    }
    static_cast<void>(handle.close());
}

}  // namespace bookshop
