// The console's character cells: where output lands, how the window wraps and scrolls.
#include "screen/console/console_text.h"

#include <cassert>
#include <cstddef>

namespace bookshop {

namespace {

// Keeps a cursor and a text window over one grid of cells, all in screen coordinates counted from
// 1. Output lands at the cursor, and new_line moves it down or scrolls the window once the bottom
// row is reached. The methods that move the cursor leave it inside the window, so write can store
// a character without checking first.
std::size_t cell_index(int column, int row) {
    assert(1 <= column && column <= ConsoleText::kColumns && 1 <= row && row <= ConsoleText::kRows);
    return static_cast<std::size_t>((row - 1) * ConsoleText::kColumns + (column - 1));
}

}  // namespace

void ConsoleText::write(std::string_view bytes) {
    for (const char byte : bytes) {
        // Unsigned, so that bytes 128 to 255 pass the test for 32 and up; a negative char would be
        // dropped with the control codes.
        const auto code = static_cast<std::uint8_t>(byte);
        if (code == '\n') {
            new_line();
        } else if (code == '\r') {
            cursor_column_ = window_left_;
        } else if (code == '\t') {
            // Tab stops sit at window columns 1, 9, 17, ...; one past the edge wraps.
            const int window_column = cursor_column_ - window_left_;
            // Offsets count from 0 here: 3 goes to 8, and 8 goes on to 16, so a tab moves at least
            // one cell. The cells passed over keep their contents.
            cursor_column_ = window_left_ + (window_column / 8 + 1) * 8;
            if (cursor_column_ > window_right_) {
                new_line();
            }
        } else if (code >= 32) {
            TextCell& target = cell_at(cursor_column_, cursor_row_);
            target.character = code;
            target.written = true;
            // The wrap comes as soon as the last column is filled, so a character in the window's
            // bottom right cell scrolls it at once.
            if (++cursor_column_ > window_right_) {
                new_line();
            }
        }
    }
}

// Undoes one cell of output, stepping from the left edge to the end of the row above, as the wrap
// in write requires. At the window's top left nothing is erased.
void ConsoleText::erase_back() {
    if (cursor_column_ > window_left_) {
        --cursor_column_;
    } else if (cursor_row_ > window_top_) {
        --cursor_row_;
        cursor_column_ = window_right_;
    } else {
        return;
    }
    cell_at(cursor_column_, cursor_row_) = TextCell{};
}

void ConsoleText::clear_window() {
    for (int row = window_top_; row <= window_bottom_; ++row) {
        for (int column = window_left_; column <= window_right_; ++column) {
            cell_at(column, row) = TextCell{};
        }
    }
    cursor_column_ = window_left_;
    cursor_row_ = window_top_;
}

void ConsoleText::clear_all() {
    cells_.fill(TextCell{});
}

// A window that is not valid changes nothing, the cursor included; a valid one sends the cursor to
// its top left and leaves the cells alone.
void ConsoleText::set_window(int left, int top, int right, int bottom) {
    const bool valid = 1 <= left && left <= right && right <= kColumns && 1 <= top &&
                       top <= bottom && bottom <= kRows;
    if (!valid) {
        return;
    }
    window_left_ = left;
    window_top_ = top;
    window_right_ = right;
    window_bottom_ = bottom;
    cursor_column_ = left;
    cursor_row_ = top;
}

// Positions count from the window's corner: with its left edge at 10, column 3 is screen column
// 12.
void ConsoleText::go_to(int column, int row) {
    const int screen_column = window_left_ + column - 1;
    const int screen_row = window_top_ + row - 1;
    if (column < 1 || row < 1 || screen_column > window_right_ || screen_row > window_bottom_) {
        return;
    }
    cursor_column_ = screen_column;
    cursor_row_ = screen_row;
}

const TextCell& ConsoleText::cell(int column, int row) const {
    return cells_[cell_index(column, row)];
}

TextCell& ConsoleText::cell_at(int column, int row) {
    return cells_[cell_index(column, row)];
}

void ConsoleText::new_line() {
    cursor_column_ = window_left_;
    if (cursor_row_ < window_bottom_) {
        ++cursor_row_;
        return;
    }
    // Copied from the top down, so each row is read before it is overwritten. A window of one row
    // skips this and is only blanked.
    for (int row = window_top_; row < window_bottom_; ++row) {
        for (int column = window_left_; column <= window_right_; ++column) {
            cell_at(column, row) = cell_at(column, row + 1);
        }
    }
    for (int column = window_left_; column <= window_right_; ++column) {
        cell_at(column, window_bottom_) = TextCell{};
    }
}

}  // namespace bookshop
