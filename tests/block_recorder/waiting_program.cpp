// The program in the background, seen waiting: its main thread blocked reading standard
// input (/proc/PID/syscall: read, on descriptor 0) while the pipe of keys holds nothing.
#include "tests/block_recorder/waiting_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace bookshop::testing {

namespace fs = std::filesystem;

// A failure to start is not reported here: pid_ stays -1, and wait_until_waiting() then returns
// false at once.
WaitingProgram::WaitingProgram(const fs::path& dir, const fs::path& screen_texts,
                               const fs::path& output)
    : screen_texts_(screen_texts) {
    int keys[2];
    if (::pipe2(keys, O_CLOEXEC) != 0) {
        return;
    }
    ::signal(SIGPIPE, SIG_IGN);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(keys[0], 0);
        // Opened before the chdir, so a relative `output` is taken from the test's folder and not
        // from `dir`.
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (::chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        ::setenv("BOOKSHOP_DISPLAY", "headless", 1);
        ::setenv("BOOKSHOP_SCREEN_TEXTS", screen_texts.c_str(), 1);
        ::unsetenv("BOOKSHOP_TRACE");
        ::execl(BOOKSHOP_BINARY, BOOKSHOP_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(keys[0]);
    // The parent keeps only the write end. The pipe is close-on-exec, so the program holds no copy
    // of that end and sees the end of its input once keys_ is closed.
    keys_ = keys[1];
}

WaitingProgram::~WaitingProgram() {
    if (keys_ >= 0) {
        ::close(keys_);
    }
    // The check matters: kill with pid -1 would signal every process it may reach. After finish()
    // pid_ is -1 and there is nothing left to kill.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// SIGPIPE is ignored from the constructor on, so writing to a program that has ended gives false
// and does not kill the test. A write cut short is false too.
bool WaitingProgram::send(const std::string& keys) {
    return keys_ >= 0 &&
           ::write(keys_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool WaitingProgram::blocked_on_keys() const {
    int unread = -1;
    // FIONREAD gives the bytes still in the pipe. An empty pipe alone is not enough, as the
    // program may still be working on keys it has read, so the system call is looked at next.
    if (::ioctl(keys_, FIONREAD, &unread) != 0 || unread != 0) {
        return false;
    }
    // A blocked thread's line starts with the call's number and its arguments in hex: "0 0x0 ..."
    // on x86-64, where read is 0. A running one says "running", and an unreadable file leaves both
    // strings empty; either gives false.
    std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
    std::string number, first_argument;
    call >> number >> first_argument;
    return number == std::to_string(SYS_read) && first_argument == "0x0";
}

// Counts the entries in the folder; one that cannot be opened counts as 0.
int WaitingProgram::screen_count() const {
    std::error_code error;
    int count = 0;
    for (auto entry = fs::directory_iterator(screen_texts_, error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        ++count;
    }
    return count;
}

bool WaitingProgram::wait_until_waiting(std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        int status = 0;
        // With WNOHANG, 0 means the program still runs; anything else ends the wait early.
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != 0) {
            return false;
        }
        // Seen twice, a moment apart, with no new wait between: not a read just returning.
        const int screens = screen_count();
        if (blocked_on_keys()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (blocked_on_keys() && screen_count() == screens) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The count serves as the latest file's number, so the folder must hold nothing but texts numbered
// from 1 without gaps: 12 entries give "0012.txt". With none, "0000.txt" is not found and the text
// is empty.
std::string WaitingProgram::screen_text() const {
    std::ostringstream name;
    name.width(4);
    name.fill('0');
    name << screen_count();
    std::ifstream in(screen_texts_ / (name.str() + ".txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The keys must be closed before the wait: a program blocked on its input would otherwise never
// end, and this wait has no limit.
int WaitingProgram::finish() {
    if (keys_ >= 0) {
        ::close(keys_);
        keys_ = -1;
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace bookshop::testing
