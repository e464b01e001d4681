// Raw mode and its undoing, from any end of the process.
#include "screen/display/terminal_session.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace bookshop {
namespace {

// What the signal handlers need to put the terminal back, set before they are installed. A
// handler may only make async-signal-safe calls: write and tcsetattr with fixed data.
struct Restoring {
    int input_fd = -1;
    int output_fd = -1;
    termios saved{};
    termios raw{};
    // Fixed copies held here, so the strings given to start need not outlive it and a handler has
    // nothing to allocate. The length is kept apart because no terminating zero is stored.
    std::array<char, 1024> enter{};
    std::size_t enter_length = 0;
    std::array<char, 1024> leave{};
    std::size_t leave_length = 0;
    int wake_read = -1;
    int wake_write = -1;
};
Restoring restoring;
// The one switch between handlers and ordinary code: 1 means there is something to put back.
volatile std::sig_atomic_t in_raw_mode = 0;

// The signals that end the process, and those of a crash: the terminal is put back first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT};

// A short write moves on by what was taken: if 4 of 10 bytes go out, the next call sends the 6
// from offset 4. An interrupted call is repeated; any other error, or a count of 0, drops the rest
// without a report.
void write_fixed(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void put_back() {
    if (in_raw_mode == 0) {
        return;
    }
    // Cleared before the writing, so a repeated call, such as the destructor's after an explicit
    // end, returns at once and `leave` is not sent twice.
    in_raw_mode = 0;
    write_fixed(restoring.output_fd, restoring.leave.data(), restoring.leave_length);
    ::tcsetattr(restoring.input_fd, TCSADRAIN, &restoring.saved);
}

void enter_raw_mode() {
    ::tcsetattr(restoring.input_fd, TCSADRAIN, &restoring.raw);
    write_fixed(restoring.output_fd, restoring.enter.data(), restoring.enter_length);
    in_raw_mode = 1;
}

void wake() {
    // A handler can run between a system call and the check of its errno, as in write_fixed, so
    // the interrupted code must find the value unchanged.
    const int saved_errno = errno;
    const char byte = 1;
    // The pipe does not block: when it is full the byte is lost, which does no harm, as the bytes
    // already in it keep the read end readable.
    [[maybe_unused]] const ssize_t ignored = ::write(restoring.wake_write, &byte, 1);
    errno = saved_errno;
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again ends the process as it
// would have without us, with the terminal as it was.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    put_back();
    errno = saved_errno;
    std::raise(signal_number);
}

void on_stop(int) {
    const int saved_errno = errno;
    // Noted before put_back clears the flag; a session that has already ended must not be made raw
    // again.
    const bool was_raw = in_raw_mode != 0;
    put_back();
    std::signal(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);  // stops here until continued
    struct sigaction again{};
    again.sa_handler = on_stop;
    sigemptyset(&again.sa_mask);
    ::sigaction(SIGTSTP, &again, nullptr);
    if (was_raw) {
        enter_raw_mode();
    }
    wake();
    errno = saved_errno;
}

void on_wake_signal(int) {
    wake();
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

bool copy_bytes(const std::string& from, std::array<char, 1024>& to, std::size_t& length) {
    // Exactly 1024 bytes still fit; 1025 are refused whole rather than cut, since a cut could fall
    // inside an escape sequence.
    if (from.size() > to.size()) {
        return false;
    }
    std::memcpy(to.data(), from.data(), from.size());
    length = from.size();
    return true;
}

bool make_wake_pipe() {
    // The pipe is made once and kept, so a later session has the same descriptors.
    if (restoring.wake_read >= 0) {
        return true;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    restoring.wake_read = ends[0];
    restoring.wake_write = ends[1];
    return true;
}

}  // namespace

bool TerminalSession::start(int input_fd, int output_fd, const std::string& enter,
                            const std::string& leave) {
    termios saved{};
    // Everything that can make start return false comes before the terminal or a handler is
    // touched.
    if (::tcgetattr(input_fd, &saved) != 0 || !make_wake_pipe() ||
        !copy_bytes(enter, restoring.enter, restoring.enter_length) ||
        !copy_bytes(leave, restoring.leave, restoring.leave_length)) {
        return false;
    }
    termios raw = saved;
    // With ICRNL off, Enter arrives as byte 13 instead of 10; with ISIG off below, Ctrl+C arrives
    // as byte 3.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    // A read waits for at least one byte, with no time limit.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restoring.input_fd = input_fd;
    restoring.output_fd = output_fd;
    restoring.saved = saved;
    restoring.raw = raw;
    // Handlers go in after `restoring` is filled, which they read, and before raw mode begins.
    for (const int signal_number : kEndingSignals) {
        install(signal_number, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    }
    install(SIGTSTP, on_stop, 0);
    install(SIGWINCH, on_wake_signal, SA_RESTART);
    install(SIGCONT, on_wake_signal, SA_RESTART);
    enter_raw_mode();
    return true;
}

void TerminalSession::end() {
    // The handlers stay installed; with the flag at 0 their put_back does nothing.
    put_back();
}

int TerminalSession::wake_fd() const {
    // This is -1 until a start has made the pipe.
    return restoring.wake_read;
}

void TerminalSession::take_wakes() const {
    char bytes[64];
    // Ends when the empty pipe makes read fail instead of waiting: 100 waiting bytes take reads of
    // 64 and 36, then a failing one. Many wakes thus count as one.
    while (::read(restoring.wake_read, bytes, sizeof bytes) > 0) {
    }
}

void write_to_terminal(int fd, const std::string& bytes) {
    write_fixed(fd, bytes.data(), bytes.size());
}

}  // namespace bookshop
