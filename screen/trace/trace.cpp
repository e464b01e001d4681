// The call trace: formats one line per operation and flushes it at once.
#include "screen/trace/trace.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "screen/files/file_access.h"

namespace bookshop {

// Writes whichever alternative the argument holds. Text is held as a view, so the caller's
// characters must live until the line has been built.
void TraceArg::append_to(std::string& line) const {
    if (const auto* number = std::get_if<long long>(&value_)) {
        line += std::to_string(*number);
    } else {
        line += quote_c(std::get<std::string_view>(value_));
    }
}

std::string quote_c(std::string_view text) {
    std::string quoted = "\"";
    quoted.reserve(text.size() + 2);
    for (const char character : text) {
        // The tests and shifts below need the unsigned value, as a plain char from 0x80 up may be
        // negative.
        const auto byte = static_cast<std::uint8_t>(character);
        switch (character) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            default:
                // Three digits are written even for small values: 0x1B becomes \033 and 0xFF
                // becomes \377.
                if (byte < 0x20 || byte >= 0x7F) {
                    quoted += '\\';
                    quoted += static_cast<char>('0' + (byte >> 6));
                    quoted += static_cast<char>('0' + ((byte >> 3) & 7));
                    quoted += static_cast<char>('0' + (byte & 7));
                } else {
                    quoted += character;
                }
        }
    }
    quoted += '"';
    return quoted;
}

Trace::~Trace() {
    close();
}

void Trace::close() {
    if (fd_ >= 0) {
        static_cast<void>(files_->close(fd_));
    }
}

bool Trace::open(FileAccess& files, const std::string& path) {
    close();
    files_ = &files;
    return !files.open_to_write(path, Creation::replacing, fd_);
}

void Trace::write_line(std::string_view operation, std::initializer_list<TraceArg> args) {
    std::string line(operation);
    for (const TraceArg& arg : args) {
        line += ' ';
        arg.append_to(line);
    }
    line += '\n';
    // Written line by line so that a killed run still leaves its trace behind. A line that
    // cannot be written is lost: the trace is for looking at, and the program goes on.
    static_cast<void>(
        files_->write_all(fd_, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}));
}

}  // namespace bookshop
