// The call trace: formats one line per operation and flushes it at once.
#include "screen/trace/trace.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <variant>

namespace bookshop {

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
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Trace::open(const std::string& path) {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Trace::write_line(std::string_view operation, std::initializer_list<TraceArg> args) {
    std::string line(operation);
    for (const TraceArg& arg : args) {
        line += ' ';
        arg.append_to(line);
    }
    line += '\n';
    // Flushed line by line so that a killed run still leaves its trace behind.
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace bookshop
