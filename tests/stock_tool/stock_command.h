// Runs the built bookshop-stock in a scratch directory, for whole-command tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "records/book.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {

using Bytes = std::vector<std::uint8_t>;

// How the tool runs: it has no screen, so neither a display nor a trace is set up.
inline RunOptions stock_options() {
    RunOptions options;
    options.trace = false;
    options.headless = false;
    return options;
}

inline RunResult run_stock(const std::filesystem::path& dir, const std::vector<std::string>& args,
                           const std::string& input = "", const std::string& file_size_limit = "") {
    RunOptions options = stock_options();
    options.rlimit_fsize = file_size_limit;
    return run_program(BOOKSHOP_STOCK_BINARY, args, dir, input, options);
}

// The same with settings of its own in the environment.
inline RunResult run_stock_with(const std::filesystem::path& dir,
                                const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env,
                                const std::string& input = "") {
    RunOptions options = stock_options();
    options.env = env;
    return run_program(BOOKSHOP_STOCK_BINARY, args, dir, input, options);
}

// The same, by a user whom file permissions bind: the unprivileged user "nobody" when the
// tests run as root (who may write anywhere), else this user.
inline RunResult run_stock_unprivileged(const std::filesystem::path& dir,
                                        const std::vector<std::string>& args) {
    RunOptions options = stock_options();
    if (::geteuid() == 0) {
        options.run_as = RunAs{kNobody, kNoGroup, {}};
    }
    return run_program(BOOKSHOP_STOCK_BINARY, args, dir, "", options);
}

// A file's bytes as text.
inline std::string text_of(const std::filesystem::path& path) {
    const Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline Bytes stock_of(const std::vector<Bytes>& records) {
    Bytes bytes;
    for (const Bytes& record : records) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// A record as stored by anyone: `name` and `author` given as whole 20-byte fields.
inline Bytes raw_record(const std::string& name, const std::string& author, std::int16_t copies) {
    Bytes bytes(kBookSize, 0);
    std::copy_n(name.begin(), std::min(name.size(), kFieldSize), bytes.begin());
    std::copy_n(author.begin(), std::min(author.size(), kFieldSize), bytes.begin() + kFieldSize);
    bytes[40] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(copies) & 0xFF);
    bytes[41] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(copies) >> 8);
    return bytes;
}

// What a command run in this process writes to the descriptor `fd` (1 or 2), kept in `file`
// for as long as this lives.
class CapturedOutput {
  public:
    CapturedOutput(int fd, const std::filesystem::path& file) : fd_(fd), file_(file) {
        flush();
        saved_ = ::dup(fd);
        const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(opened, fd);
        ::close(opened);
    }
    ~CapturedOutput() {
        flush();
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string text() const {
        flush();
        return text_of(file_);
    }

  private:
    void flush() const { std::fflush(fd_ == 1 ? stdout : stderr); }

    int fd_;
    std::filesystem::path file_;
    int saved_ = -1;
};

}  // namespace bookshop::testing
