// The terminal display: cells out, keys in, waits that cost nothing.
#include "screen/display/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ratio>
#include <utility>

#include "screen/display/terminal_keys.h"
#include "screen/display/terminal_look.h"
#include "screen/display/terminal_painter.h"
#include "screen/display/terminal_session.h"
#include "screen/picture/cell_grid.h"
#include "screen/surface/program_end.h"

namespace bookshop {
namespace {

// How long the bytes after an ESC may take to come before it is the Esc key alone.
constexpr int kEscapeWaitMs = 50;
constexpr std::size_t kReadSize = 4096;

// The steady clock never goes back or jumps when the system time is set, so the deadlines made
// from it hold.
double steady_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The look is moved into `painter_` and read back from there for `picture_`. This relies on
// `painter_` being declared before `picture_`, since members are initialised in that order.
TerminalDisplay::TerminalDisplay(TerminalLook look, TerminalKeys keys, int input_fd, int output_fd)
    : painter_(std::move(look)),
      keys_(std::move(keys)),
      picture_(cell_picture_for(painter_.look())),
      input_fd_(input_fd),
      output_fd_(output_fd) {}

TerminalDisplay::~TerminalDisplay() {
    close();
}

bool TerminalDisplay::open() {
    if (open_) {
        return true;
    }
    if (!session_.start(input_fd_, output_fd_, painter_.look().enter, painter_.look().leave)) {
        return false;
    }
    open_ = true;
    redraw();
    return true;
}

// `open_` makes a second call do nothing, so the destructor may follow an explicit close or
// `input_ended` without ending the session twice.
void TerminalDisplay::close() {
    if (open_) {
        session_.end();
        open_ = false;
    }
}

void TerminalDisplay::present_cells(const CellGrid& grid) {
    // Kept even while closed or short of room, so that a later `redraw` has the newest picture to
    // paint.
    grid_ = grid;
    if (open_ && has_room()) {
        paint();
    }
}

bool TerminalDisplay::has_room() const {
    return columns_ >= CellGrid::kColumns && rows_ >= CellGrid::kRows;
}

void TerminalDisplay::paint() {
    // Half the spare room goes before the grid: on 100 x 40 it starts at row 5, column 10, counted
    // from 0.
    write_to_terminal(output_fd_, painter_.paint(grid_, (rows_ - CellGrid::kRows) / 2,
                                                 (columns_ - CellGrid::kColumns) / 2));
}

void TerminalDisplay::redraw() {
    winsize size{};
    if (::ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {
        // A terminal that does not say its size is taken as large enough.
        columns_ = CellGrid::kColumns;
        rows_ = CellGrid::kRows;
    }
    if (has_room()) {
        // Without this the painter would take its last picture as still standing and send nothing
        // for an equal grid.
        painter_.forget();
        paint();
    } else {
        write_to_terminal(output_fd_, painter_.ask_for_size(columns_, rows_));
    }
}

// A timeout, a signal and a wake also return true, so true does not mean that bytes came: callers
// look at `unread_` or `codes_`.
bool TerminalDisplay::wait_for_input(int timeout_ms) {
    pollfd watched[2] = {{input_fd_, POLLIN, 0}, {session_.wake_fd(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, timeout_ms);
    if (ready < 0) {
        return true;  // interrupted: the caller looks again
    }
    // Before the read, so that `has_room` is up to date when `take_keys` decides whether to keep
    // the keys.
    if ((watched[1].revents & POLLIN) != 0) {
        session_.take_wakes();
        redraw();
    }
    // A hang-up or error goes on to the read as well, whose result tells whether the input has
    // ended.
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return true;
    }
    char bytes[kReadSize];
    const ssize_t count = ::read(input_fd_, bytes, sizeof bytes);
    if (count > 0) {
        unread_.append(bytes, static_cast<std::size_t>(count));
        return true;
    }
    return count < 0 && (errno == EINTR || errno == EAGAIN);
}

void TerminalDisplay::take_keys() {
    while (!unread_.empty()) {
        DecodedKeys keys = keys_.decode(unread_, true);
        if (keys.needs_more) {
            const std::size_t had = unread_.size();
            const double deadline = steady_ms() + kEscapeWaitMs;
            while (unread_.size() == had && steady_ms() < deadline) {
                // Rounded up: with 0.4 ms left a plain cast would give 0, and the loop would spin
                // until the deadline.
                if (!wait_for_input(static_cast<int>(std::ceil(deadline - steady_ms())))) {
                    break;
                }
            }
            if (unread_.size() != had) {
                continue;
            }
            // Told that no more will come, `decode` takes at least one byte, so the loop moves on:
            // a lone ESC becomes the Esc key here.
            keys = keys_.decode(unread_, false);
        }
        unread_.erase(0, keys.used);
        if (has_room()) {
            codes_.insert(codes_.end(), keys.codes.begin(), keys.codes.end());
        }
    }
}

std::uint8_t TerminalDisplay::next_key() {
    if (!open_) {
        throw ProgramEnd{kExitDone};  // no screen, no keyboard
    }
    // One read may yield no code (an unknown sequence) or several: an extended key queues two,
    // handed out by successive calls.
    while (codes_.empty()) {
        if (!wait_for_input(-1)) {
            input_ended();
        }
        take_keys();
    }
    pace_.restart();
    const std::uint8_t code = codes_.front();
    codes_.pop_front();
    return code;
}

void TerminalDisplay::input_ended() {
    close();
    std::fputs("bookshop: keyboard input ended\n", stderr);
    std::fflush(stderr);
    throw ProgramEnd{kExitInputEnded};
}

void TerminalDisplay::sleep_ms(int milliseconds) {
    const double deadline = pace_.deadline(steady_ms(), milliseconds);
    // Keys typed meanwhile wait in the terminal; only a resize is seen to at once.
    for (;;) {
        // Worked out anew each turn, so a redraw or a signal midway does not lengthen the delay.
        const double left = std::ceil(deadline - steady_ms());
        if (left <= 0) {
            return;
        }
        pollfd wake{session_.wake_fd(), POLLIN, 0};
        // While closed, poll watches no descriptor and is a plain timed sleep.
        if (::poll(&wake, open_ ? 1 : 0, static_cast<int>(left)) > 0) {
            session_.take_wakes();
            redraw();
        }
    }
}

}  // namespace bookshop
