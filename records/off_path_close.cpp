// Handles closed off the path once their file has no name left.
#include "records/off_path_close.h"

#include <sys/stat.h>

#include <utility>

#include "records/file_system.h"
#include "records/owned_file.h"
#include "records/stock_file.h"

namespace bookshop {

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
