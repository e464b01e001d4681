// The edited file's signal handlers: only async-signal-safe calls (the door's table's unlink
// and write entries, which are the system's calls or a test's, then raise).
#include "stock_tool/edited_file_guard.h"

#include <unistd.h>
#include <cstdint>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <string>

#include "records/file_system.h"
#include "screen/text/terminal_text.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

enum class Fate : std::uint8_t { none, remove, keep };

// What the handler reads: set only with the signals held, or before a fate is given.
volatile std::sig_atomic_t fate = static_cast<int>(Fate::none);
char path_text[4096];
char kept_line[4096 * 4 + 64];
std::size_t kept_length = 0;

void on_signal(int signal) {
    const auto now = static_cast<Fate>(fate);
    if (now == Fate::remove) {
        file_calls().unlink(path_text);
    } else if (now == Fate::keep) {
        if (file_calls().write(STDERR_FILENO, kept_line, kept_length) < 0) {
            // Nothing more can be said.
        }
    }
    // SA_RESETHAND has restored the default action, and SA_NODEFER lets it act at once.
    ::raise(signal);
}

}  // namespace

EditedFileGuard::EditedFileGuard() {
    fate = static_cast<int>(Fate::none);
    sigemptyset(&held_);
    struct sigaction handler{};
    handler.sa_handler = on_signal;
    handler.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaddset(&held_, kSignals[i]);
        ::sigaction(kSignals[i], &handler, &old_[i]);
    }
}

EditedFileGuard::~EditedFileGuard() {
    release();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &old_[i], nullptr);
    }
}

void EditedFileGuard::hold_signals() {
    ::sigprocmask(SIG_BLOCK, &held_, nullptr);
    holding_ = true;
}

void EditedFileGuard::removing(const std::string& path) {
    if (path.size() < sizeof(path_text)) {
        std::memcpy(path_text, path.c_str(), path.size() + 1);
        const std::string line =
            "bookshop-stock: the edited file is kept: " + quoted_name(path) + "\n";
        kept_length = std::min(line.size(), sizeof(kept_line));
        std::memcpy(kept_line, line.data(), kept_length);
        fate = static_cast<int>(Fate::remove);
    }
    if (holding_) {
        holding_ = false;
        ::sigprocmask(SIG_UNBLOCK, &held_, nullptr);
    }
}

void EditedFileGuard::keeping() {
    if (static_cast<Fate>(fate) == Fate::remove) {
        fate = static_cast<int>(Fate::keep);
    }
}

void EditedFileGuard::release() {
    fate = static_cast<int>(Fate::none);
    if (holding_) {
        holding_ = false;
        ::sigprocmask(SIG_UNBLOCK, &held_, nullptr);
    }
}

}  // namespace bookshop::stock_tool
