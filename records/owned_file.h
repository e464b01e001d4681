// One descriptor owned: closed when its owner goes, unless handed on first.
#pragma once

#include <utility>

namespace bookshop {

class OwnedFile {
  public:
    OwnedFile() = default;
    explicit OwnedFile(int fd) : fd_(fd) {}
    ~OwnedFile();
    OwnedFile(OwnedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Gives the descriptor up: the caller closes it.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

}  // namespace bookshop
