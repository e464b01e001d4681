// Helpers for whole-program tests: reading the call trace (stock files: stock_bytes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {

using TraceLines = std::vector<std::string>;

// The lines of `text`, each without its line end: a trace's text as TraceLines.
inline TraceLines lines_of(const std::string& text) {
    std::istringstream stream(text);
    TraceLines lines;
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The trace written to the file `path`, a line each.
inline TraceLines read_trace(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return lines_of(text.str());
}

// The menu as the trace shows it, up to the cursor placed for the choice.
inline TraceLines menu_trace() {
    return {
        "clearviewport",
        "settextstyle 10 0 3",
        "setbkcolor 2",
        "rectangle 10 10 630 470",
        R"(outtextxy 100 15 "WHAT DO U WANT TO DO:")",
        "settextstyle 3 0 3",
        R"(outtextxy 250 100 "1 . TO BUY")",
        R"(outtextxy 250 150 "2 . TO SHOW ALL BOOKS")",
        R"(outtextxy 250 200 "3 . TO CHECK AVAILABILITY")",
        R"(outtextxy 250 250 "4 . TO MODIFY")",
        R"(outtextxy 250 300 "5 . TO DELETE")",
        R"(outtextxy 250 350 "6 . TO EXIT")",
        "settextstyle 7 0 5",
        R"(outtextxy 20 400 "ENTER UR CHOICE:")",
        "gotoxy 55 25",
    };
}

// Every index at which `sequence` starts in `lines`.
inline std::vector<std::size_t> find_all(const TraceLines& lines, const TraceLines& sequence) {
    std::vector<std::size_t> starts;
    if (sequence.empty() || lines.size() < sequence.size()) {
        return starts;
    }
    for (std::size_t start = 0; start + sequence.size() <= lines.size(); ++start) {
        bool same = true;
        for (std::size_t i = 0; i < sequence.size() && same; ++i) {
            same = lines[start + i] == sequence[i];
        }
        if (same) {
            starts.push_back(start);
        }
    }
    return starts;
}

// Where each drawn menu ends: the index just after its `gotoxy 55 25`.
inline std::vector<std::size_t> menu_ends(const TraceLines& lines) {
    std::vector<std::size_t> ends = find_all(lines, menu_trace());
    for (std::size_t& index : ends) {
        index += menu_trace().size();
    }
    return ends;
}

inline TraceLines slice(const TraceLines& lines, std::size_t begin, std::size_t end) {
    return TraceLines(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                      lines.begin() + static_cast<std::ptrdiff_t>(end));
}

inline std::size_t count_of(const TraceLines& lines, std::string_view line) {
    std::size_t count = 0;
    for (const std::string& each : lines) {
        count += each == line ? 1 : 0;
    }
    return count;
}

// A trace string argument back to its bytes: undoes the C escapes, octal or hexadecimal.
inline std::string unquote(std::string_view quoted) {
    std::string text;
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        return text;
    }
    quoted = quoted.substr(1, quoted.size() - 2);
    auto digit_value = [](char digit) {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        if (digit >= 'a' && digit <= 'f')
            return digit - 'a' + 10;
        return digit - 'A' + 10;
    };
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\' || i + 1 == quoted.size()) {
            text += quoted[i];
            continue;
        }
        const char kind = quoted[++i];
        switch (kind) {
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case 'x': {
                int value = 0;
                for (int digits = 0; digits < 2 && i + 1 < quoted.size(); ++digits) {
                    value = value * 16 + digit_value(quoted[++i]);
                }
                text += static_cast<char>(value);
                break;
            }
            default:
                if (kind >= '0' && kind <= '7') {
                    int value = kind - '0';
                    for (int digits = 1; digits < 3 && i + 1 < quoted.size() &&
                                         quoted[i + 1] >= '0' && quoted[i + 1] <= '7';
                         ++digits) {
                        value = value * 8 + (quoted[++i] - '0');
                    }
                    text += static_cast<char>(value);
                } else {
                    text += kind;  // \" and \\ .
                }
        }
    }
    return text;
}

// Everything printed on the console by the trace lines [begin, end), run together.
inline std::string printed_text(const TraceLines& lines, std::size_t begin, std::size_t end) {
    constexpr std::string_view kPrint = "print ";
    std::string text;
    for (std::size_t i = begin; i < end && i < lines.size(); ++i) {
        if (lines[i].starts_with(kPrint)) {
            text += unquote(std::string_view(lines[i]).substr(kPrint.size()));
        }
    }
    return text;
}

// What `show` prints for one record.
inline std::string shown(std::string_view name, std::string_view author, int copies) {
    return "BOOK      :" + std::string(name) + "\nAUTHOR  :" + std::string(author) +
           "\nCOPIES  :" + std::to_string(copies);
}

}  // namespace bookshop::testing
