// Forked children for file tests: a file-size limit or another user that only the child
// has, or a kill.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"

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

inline bool running_as_root() {
    return ::geteuid() == 0;
}

// Runs `body` in a child that is user `uid` in group `gid` with only `groups` besides,
// as a second user of the shop would be. Returns body's result, or 100 when the change of
// user failed. Only root can do this.
inline int run_as_user(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                       const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    return wait_for(child);
}

}  // namespace bookshop::testing
