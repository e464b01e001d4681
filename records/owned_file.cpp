// One descriptor owned, closed through the door.
#include "records/owned_file.h"

#include <utility>

#include "records/file_system.h"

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

}  // namespace bookshop
