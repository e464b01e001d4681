// Another program holding a lock on a file, as a backup tool or any reader might: a child
// process that takes the lock (an fcntl record lock, or a BSD lock as flock(1) takes) and
// keeps it until the test lets it go.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace bookshop::testing {

enum class LockKind { record, bsd };

class LockHolder {
  public:
    // Returns once the child holds a lock of `type` (F_RDLCK or F_WRLCK: shared or
    // exclusive) on the whole of `path`: a process's own record lock, whose holder the system
    // names, or a BSD lock.
    LockHolder(const std::filesystem::path& path, short type, LockKind kind = LockKind::record) {
        int ready[2];
        int go[2];
        // Close-on-exec: a program the test starts must not keep the helper's pipe open.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int fd = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
            struct flock whole{};
            whole.l_type = type;
            whole.l_whence = SEEK_SET;
            const bool locked = kind == LockKind::bsd
                                    ? ::flock(fd, type == F_RDLCK ? LOCK_SH : LOCK_EX) == 0
                                    : ::fcntl(fd, F_SETLKW, &whole) == 0;
            if (fd < 0 || !locked) {
                ::_exit(1);
            }
            char byte = 'l';
            if (::write(ready[1], &byte, 1) != 1) {
                ::_exit(1);
            }
            // Held until the test closes its end: the read then ends.
            const ssize_t ended = ::read(go[0], &byte, 1);
            ::_exit(ended == 0 ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char byte = 0;
        const bool held = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!held) {
            release();
            throw std::runtime_error("the helper could not lock " + path.string());
        }
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    pid_t pid() const { return pid_; }

    // The child lets go of the lock and ends. Safe to call again.
    void release() {
        if (go_ >= 0) {
            ::close(go_);
            go_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int go_ = -1;
};

}  // namespace bookshop::testing
