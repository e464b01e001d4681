// Forked children for file tests: a file-size limit that only the child feels, or a kill.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

namespace bookshop::testing {

inline int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}

// Runs `body` in a child whose files may not grow past `limit_bytes`, with SIGXFSZ
// ignored so that writes fail with EFBIG instead. Returns the child's exit status (body's
// result), or 128 + the signal that ended it.
inline int run_with_file_size_limit(rlim_t limit_bytes, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limit_bytes, limit_bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    return wait_for(child);
}

// Runs `body` in a child and kills it with SIGKILL after `delay` (unless it ended first).
inline int run_and_kill_after(std::chrono::microseconds delay, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    return wait_for(child);
}

}  // namespace bookshop::testing
