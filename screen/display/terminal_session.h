// The terminal put into raw mode for the program and put back as it was on every end: a
// normal close, the end of the process by SIGTERM, SIGHUP (a connection that dropped), SIGINT
// or SIGQUIT sent from outside, and a crash; stopped and continued (SIGTSTP, SIGCONT) it is put
// back while stopped. Only one session can be running in a process.
#pragma once

#include <string>

namespace bookshop {

class TerminalSession {
  public:
    TerminalSession() = default;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    ~TerminalSession() { end(); }

    // Raw keys on `input_fd` (no echo, no line editing, no signals from the keyboard: Ctrl+C
    // is a key), then `enter` written to `output_fd`; `leave` is written when it ends. False
    // when the terminal's settings cannot be read or set.
    [[nodiscard]] bool start(int input_fd, int output_fd, const std::string& enter,
                             const std::string& leave);
    // Writes `leave` and puts the terminal's settings back; harmless when not started.
    void end();

    // Readable after a resize or a continue (SIGWINCH, SIGCONT): the screen must be drawn anew.
    int wake_fd() const;
    // Empties what `wake_fd` holds.
    void take_wakes() const;
};

// Writes all of `bytes` to `fd`, through interruptions; a terminal that hung up is let be.
void write_to_terminal(int fd, const std::string& bytes);

}  // namespace bookshop
