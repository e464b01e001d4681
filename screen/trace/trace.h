// The call trace: one line per graphics and console operation, flushed as it happens.
//
// Format (a contract that tests and automation rely on; documented in the README):
//   the operation's name, then its arguments as called, separated by single spaces;
//   integers in decimal, strings in double quotes with C escapes (\" \\ \n \t \r, other
//   bytes below 0x20 or from 0x7F as three-digit octal \ooo, which unlike \xHH cannot run
//   into a following digit). Examples: `setbkcolor 4`,
//   `outtextxy 250 100 "1 . TO BUY"`, `print "\n\tEnter"`, `getch 13`,
//   `readline formatted "6"`, `readline character "y"`, `fflush`, `delay 20`.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "screen/files/file_access.h"

namespace bookshop {

class TraceArg {
  public:
    TraceArg(int number) : value_(static_cast<long long>(number)) {}
    TraceArg(long long number) : value_(number) {}
    TraceArg(std::string_view text) : value_(text) {}
    TraceArg(const char* text) : value_(std::string_view(text)) {}
    TraceArg(const std::string& text) : value_(std::string_view(text)) {}

    void append_to(std::string& line) const;

  private:
    std::variant<long long, std::string_view> value_;
};

// `text` in double quotes with C escapes, as the trace writes strings.
std::string quote_c(std::string_view text);

class Trace {
  public:
    Trace() = default;  // records nothing
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens (empties) the trace file through `files`, which must outlive the trace; false
    // when it cannot be written.
    [[nodiscard]] bool open(FileAccess& files, const std::string& path);

    // Inline so that, with tracing off, a call costs one test and no line is formatted.
    void record(std::string_view operation, std::initializer_list<TraceArg> args = {}) {
        if (fd_ >= 0) {
            write_line(operation, args);
        }
    }

  private:
    void write_line(std::string_view operation, std::initializer_list<TraceArg> args);
    void close();

    FileAccess* files_ = nullptr;
    int fd_ = -1;
};

}  // namespace bookshop
