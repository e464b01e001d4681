// Descriptors closed where nobody waits for them: the last close of a replaced stock's file.
#pragma once

#include <memory>

#include "records/owned_file.h"

namespace bookshop {

class StockFile;

// The last close of a file that has no name left (a stock that a Delete or an import
// replaced) frees its pages and blocks before it returns: a quarter of a second at ten
// million records. Handed here, such a descriptor is closed on a helper thread, started at
// the first hand-over, so that the clerk's next screen follows the key at once. The helper
// only closes descriptors: nothing the program shows or stores, nor the order in which it
// stores it, depends on it. Where there are no threads (the browser build, whose files are in
// memory and close at once), a hand-over closes at once.
class OffPathClose {
  public:
    OffPathClose();
    // Returns once every descriptor handed over is closed.
    ~OffPathClose();
    OffPathClose(const OffPathClose&) = delete;
    OffPathClose& operator=(const OffPathClose&) = delete;

    void close_later(OwnedFile file);
    // Closes `handle`, which nothing was written through; when its file has no name left,
    // the file's last reference, which may be this handle's, is closed off the path.
    void close_handle(StockFile& handle);

  private:
    struct Helper;
    std::unique_ptr<Helper> helper_;
};

}  // namespace bookshop
