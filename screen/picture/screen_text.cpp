// The screen's text: drawn texts and console rows in reading order.
#include "screen/picture/screen_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "screen/surface/console_text.h"
#include "screen/surface/drawn_texts.h"
#include "screen/text/code_page_437.h"

namespace bookshop {
namespace {

struct TextLine {
    int top = 0;              // screen pixels
    int left = 0;             // screen pixels
    std::size_t made_at = 0;  // texts that share a place keep the order they were made in
    std::string text;         // code page 437
};

// A console row's text: its written cells, a cleared cell as a blank.
std::string row_text(const ConsoleText& cells, int row) {
    std::string text;
    for (int column = 1; column <= ConsoleText::kColumns; ++column) {
        const TextCell cell = cells.cell(column, row);
        text.push_back(cell.written ? static_cast<char>(cell.character) : ' ');
    }
    return text;
}

// `text` with control bytes and runs of blanks as one blank, and none at either end.
std::string reflowed(std::string_view text) {
    std::string out;
    bool blank = false;
    for (const char character : text) {
        if (static_cast<unsigned char>(character) <= ' ') {
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out.push_back(' ');
            blank = false;
        }
        out.push_back(character);
    }
    return out;
}

}  // namespace

std::string screen_text(const DrawnTexts& drawn, const ConsoleText& cells) {
    std::vector<TextLine> lines;
    for (const DrawnText& text : drawn.texts()) {
        lines.push_back(TextLine{text.y, text.x, lines.size(), reflowed(text.text)});
    }
    for (int row_number = 1; row_number <= ConsoleText::kRows; ++row_number) {
        const std::string row = row_text(cells, row_number);
        const std::size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos) {
            lines.push_back(TextLine{(row_number - 1) * ConsoleText::kCellHeight,
                                     static_cast<int>(first) * ConsoleText::kCellWidth,
                                     lines.size(), reflowed(row)});
        }
    }
    std::sort(lines.begin(), lines.end(), [](const TextLine& one, const TextLine& other) {
        return std::tie(one.top, one.left, one.made_at) <
               std::tie(other.top, other.left, other.made_at);
    });
    std::string out;
    for (const TextLine& line : lines) {
        if (!line.text.empty()) {
            append_utf8(line.text, out);
            out.push_back('\n');
        }
    }
    return out;
}

}  // namespace bookshop
