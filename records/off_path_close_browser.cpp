// No threads in the browser build, and its files are in memory: a hand-over closes at once.
#include "records/off_path_close.h"

namespace bookshop {

struct OffPathClose::Helper {};

OffPathClose::OffPathClose() = default;
OffPathClose::~OffPathClose() = default;

void OffPathClose::close_later(OwnedFile file) {
    static_cast<void>(file);
}

}  // namespace bookshop
