// The built program running headless in the background, fed its keys in stages.
#include "tests/support/running_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace bookshop::testing {

// Starts the program with a pipe as its standard input and keeps the writing end, so a test can
// send keys, watch the trace file for their effect and send more. finish closes the pipe and
// collects the exit status, while kill_now ends the program at once. Both set pid_ to -1 after
// reaping the child, which lets the destructor run after either; keys can be sent only before
// finish.
RunningProgram::RunningProgram(const std::filesystem::path& dir, const std::string& keys,
                               const std::string& trace_name)
    : trace_path_(dir / trace_name) {
    int in_pipe[2];
    if (pipe(in_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        close(in_pipe[0]);
        // Left open, this copy would keep the child from ever seeing its input end.
        close(in_pipe[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        setenv("BOOKSHOP_DISPLAY", "headless", 1);
        setenv("BOOKSHOP_TRACE", trace_path_.c_str(), 1);
        execl(BOOKSHOP_BINARY, BOOKSHOP_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in_pipe[0]);
    keys_ = in_pipe[1];
    send(keys);
}

RunningProgram::~RunningProgram() {
    kill_now();
    if (keys_ >= 0) {
        close(keys_);
    }
}

void RunningProgram::send(const std::string& keys) {
    if (!keys.empty() &&
        write(keys_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("keys not written");
    }
}

std::string RunningProgram::trace() const {
    // Reopened at each call to pick up new lines; a file not yet created reads as empty.
    std::ifstream in(trace_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RunningProgram::wait_for_trace(const std::string& text, int count,
                                    std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (occurrences(trace(), text) < count) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

int RunningProgram::finish() {
    // Must come before the wait, since a program blocked on a key ends only when its input does.
    if (keys_ >= 0) {
        close(keys_);
        keys_ = -1;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void RunningProgram::kill_now() {
    // The guard matters: kill with pid -1 would signal every process the tests may reach.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

int occurrences(const std::string& haystack, const std::string& text) {
    int count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa", at 0 and 2.
    for (std::size_t at = haystack.find(text); at != std::string::npos;
         at = haystack.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

}  // namespace bookshop::testing
