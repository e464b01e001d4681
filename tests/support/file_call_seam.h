// The door's table of calls changed for one scope and put back at its end: entries replaced
// by substitutes (ScopedCalls), or every entry asked about first (ScopedSeam), which can fail
// a call with any errno, make a transfer come up short, or end the process at that call.
#pragma once

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/file_system.h"

namespace bookshop::testing {

// Keeps the table as it is and puts it back at the end of the scope, whatever the test
// changed in between.
class ScopedCalls {
  public:
    ScopedCalls() : kept_(file_calls()) {}
    ~ScopedCalls() { file_calls() = kept_; }
    ScopedCalls(const ScopedCalls&) = delete;
    ScopedCalls& operator=(const ScopedCalls&) = delete;

  private:
    FileCalls kept_;
};

// What the seam makes of one call: go ahead, perhaps with at most `most_bytes` for a read or
// a write, or fail with `error` (an errno value) without being made (a close is made anyway,
// as the system's close releases the descriptor whatever it reports). A call that cannot fail
// (file_call_can_fail) is made whatever the answer: no system gives it a failure to handle.
struct SeamAnswer {
    int error = 0;
    std::size_t most_bytes = SIZE_MAX;
};

// Asked before every call: the call, its descriptor (-1 for a call by name; a process's id
// for wait) and its name (the name a rename or link makes; empty for a call by descriptor).
using FileCallSeam = std::function<SeamAnswer(FileCall call, int fd, std::string_view path)>;

namespace seam_detail {

template <typename First, typename... Rest>
int descriptor_of(const First& first, const Rest&...) {
    if constexpr (std::is_same_v<First, int>) {
        return first;
    } else {
        return -1;
    }
}
inline int descriptor_of() {
    return -1;
}

template <typename... Args>
std::string_view path_of(const Args&... args) {
    std::string_view path;
    (
        [&] {
            if constexpr (std::is_same_v<Args, const char*> || std::is_same_v<Args, std::string>) {
                path = args;
            }
        }(),
        ...);
    return path;
}

// Cuts a transfer to `most` bytes; calls that move no bytes are left as they are.
template <typename... Args>
void shorten(std::size_t, std::vector<iovec>&, Args&...) {}
inline void shorten(std::size_t most, std::vector<iovec>&, int&, void*&, std::size_t& size) {
    size = std::min(size, most);
}
inline void shorten(std::size_t most, std::vector<iovec>&, int&, void*&, std::size_t& size,
                    off_t&) {
    size = std::min(size, most);
}
inline void shorten(std::size_t most, std::vector<iovec>&, int&, const void*&, std::size_t& size) {
    size = std::min(size, most);
}
inline void shorten(std::size_t most, std::vector<iovec>&, int&, const void*&, std::size_t& size,
                    off_t&) {
    size = std::min(size, most);
}
inline void shorten_pieces(std::size_t most, std::vector<iovec>& cut, const iovec*& pieces,
                           int& count) {
    cut.assign(pieces, pieces + count);
    std::size_t total = 0;
    for (std::size_t index = 0; index < cut.size(); ++index) {
        if (total + cut[index].iov_len >= most) {
            cut[index].iov_len = most - total;
            cut.resize(index + 1);
            break;
        }
        total += cut[index].iov_len;
    }
    pieces = cut.data();
    count = static_cast<int>(cut.size());
}
inline void shorten(std::size_t most, std::vector<iovec>& cut, int&, const iovec*& pieces,
                    int& count) {
    shorten_pieces(most, cut, pieces, count);
}
inline void shorten(std::size_t most, std::vector<iovec>& cut, int&, const iovec*& pieces,
                    int& count, off_t&) {
    shorten_pieces(most, cut, pieces, count);
}

// The seam and whose calls it is asked about; with every thread's, one call at a time.
struct SharedSeam {
    FileCallSeam ask;
    bool every_thread = false;
    std::mutex asking;

    SeamAnswer answer(FileCall call, int fd, std::string_view path) {
        if (!every_thread) {
            return ask(call, fd, path);
        }
        const std::lock_guard<std::mutex> one_at_a_time(asking);
        return ask(call, fd, path);
    }
};

template <typename Result, typename... Args>
void put_seam_before(std::function<Result(Args...)>& entry, FileCall call,
                     const std::shared_ptr<SharedSeam>& seam) {
    entry = [original = entry, call, seam](Args... args) -> Result {
        if (!seam->every_thread && calls_are_off_path()) {
            return original(args...);
        }
        const SeamAnswer answer =
            seam->answer(call, descriptor_of(args...), path_of(static_cast<const Args&>(args)...));
        if (answer.error != 0 && file_call_can_fail(call)) {
            if (call == FileCall::close) {
                original(args...);
            }
            errno = answer.error;
            return static_cast<Result>(-1);
        }
        std::vector<iovec> cut;
        if (answer.most_bytes != SIZE_MAX) {
            shorten(answer.most_bytes, cut, args...);
        }
        return original(args...);
    };
}

}  // namespace seam_detail

// Whose calls a seam is asked about: the program's own, in the order it makes them, or also
// those made off the clerk's path (mark_calls_off_path), whose place among the program's
// changes from run to run.
enum class SeamReach { program, every_thread };

// For one scope, every call of the table asks `seam` first: every call of the program's, so
// that the Nth call is the same call in every run, and with SeamReach::every_thread also the
// helper's, one call at a time.
class ScopedSeam {
  public:
    explicit ScopedSeam(FileCallSeam seam, SeamReach reach = SeamReach::program) {
        const auto shared = std::make_shared<seam_detail::SharedSeam>();
        shared->ask = std::move(seam);
        shared->every_thread = reach == SeamReach::every_thread;
        for_each_file_call(file_calls(), [&](auto& entry, FileCall call) {
            seam_detail::put_seam_before(entry, call, shared);
        });
    }

  private:
    ScopedCalls kept_;
};

// Whether `fd` is open on a file whose name (the last part of its path) is `name`, as the
// system tells (/proc/self/fd): for a seam that fails one file's calls and not another's.
inline bool descriptor_names(int fd, std::string_view name) {
    std::string target(4096, '\0');
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target.data(), target.size());
    if (length <= 0) {
        return false;
    }
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    return target.substr(slash == std::string::npos ? 0 : slash + 1) == name;
}

// The calls that put bytes into a file, that wait for the disk, and that read.
inline bool is_write(FileCall call) {
    return call == FileCall::write || call == FileCall::pwrite || call == FileCall::writev ||
           call == FileCall::pwritev;
}
inline bool is_sync(FileCall call) {
    return call == FileCall::fsync || call == FileCall::fdatasync;
}
inline bool is_read(FileCall call) {
    return call == FileCall::read || call == FileCall::pread;
}

}  // namespace bookshop::testing
