// The console's character cells: where output lands, how the window wraps and scrolls.
#include "screen/surface/console_text.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bookshop {

namespace {

// Keeps the console as one byte per cell, row after row, where 0 marks a cleared cell. Writing
// splits the input into printable runs, which are copied into the cells, and control bytes, which
// at most move the cursor or start a new line. The cursor is held in screen coordinates and must
// stay inside the window, so a step past the right edge goes through new_line at once. On the
// window's last row, new_line scrolls the window's cells only.
constexpr std::uint8_t kCleared = 0;

// Columns and rows count from 1: column 1 of row 2 has the index kColumns.
std::size_t cell_index(int column, int row) {
    assert(1 <= column && column <= ConsoleText::kColumns && 1 <= row && row <= ConsoleText::kRows);
    return static_cast<std::size_t>((row - 1) * ConsoleText::kColumns + (column - 1));
}

// Without the cast, bytes from 128 up would be negative where char is signed and count as control
// bytes.
bool is_printable(char byte) {
    return static_cast<std::uint8_t>(byte) >= 32;
}

// Whether any of the eight bytes packed in `eight` is below 32: the borrow of subtracting 32
// from each byte reaches its top bit only for such a byte (exact for limits up to 128).
bool has_control_byte(std::uint64_t eight) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    // 0x1F - 0x20 gives 0xFF, whose top bit marks the byte. 0xC1 - 0x20 gives 0xA1, also with the
    // top bit set, but `~eight` masks it out.
    return ((eight - kEachByte * 32) & ~eight & kEachByte * 0x80) != 0;
}

}  // namespace

void ConsoleText::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const char byte = bytes.front();
        if (is_printable(byte)) {
            // At least one byte is taken here, as the first is printable and the cursor's own cell
            // is free to fill, so the loop moves on.
            bytes.remove_prefix(write_printable_run(bytes));
            continue;
        }
        bytes.remove_prefix(1);
        if (byte == '\n') {
            new_line();
        } else if (byte == '\r') {
            cursor_column_ = window_left_;
        } else if (byte == '\t') {
            // Tab stops sit at window columns 1, 9, 17, ...; one past the edge wraps.
            const int window_column = cursor_column_ - window_left_;
            // With the window's left edge at 5 and the cursor at 8, window_column is 3 and the
            // cursor goes to 13. The cells passed over keep their contents.
            cursor_column_ = window_left_ + (window_column / 8 + 1) * 8;
            if (cursor_column_ > window_right_) {
                new_line();
            }
        }
    }
}

std::size_t ConsoleText::write_printable_run(std::string_view bytes) {
    assert(window_left_ <= cursor_column_ && cursor_column_ <= window_right_);
    const auto room = static_cast<std::size_t>(window_right_ - cursor_column_ + 1);
    const std::size_t limit = std::min(room, bytes.size());
    std::uint8_t* const target = row_from(cursor_column_, cursor_row_);
    std::size_t length = 0;
    // Eight bytes at a time while none of them is a control byte, then one by one.
    for (; length + 8 <= limit; length += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes.data() + length, 8);
        if (has_control_byte(eight)) {
            // The printable bytes before the control byte are still copied by the loop below.
            break;
        }
        std::memcpy(target + length, &eight, 8);
    }
    for (; length < limit && is_printable(bytes[length]); ++length) {
        target[length] = static_cast<std::uint8_t>(bytes[length]);
    }
    cursor_column_ += static_cast<int>(length);
    // The wrap comes as soon as the last column is filled, so a line feed right after a full row
    // moves down a second time.
    if (cursor_column_ > window_right_) {
        new_line();
    }
    return length;
}

// Steps back one cell and clears it. From the left edge it goes to the last column of the row
// above, wherever that row's text ended; at the window's top left nothing changes.
void ConsoleText::erase_back() {
    if (cursor_column_ > window_left_) {
        --cursor_column_;
    } else if (cursor_row_ > window_top_) {
        --cursor_row_;
        cursor_column_ = window_right_;
    } else {
        return;
    }
    *row_from(cursor_column_, cursor_row_) = kCleared;
}

void ConsoleText::clear_window() {
    clear_rows(window_top_, window_bottom_);
    cursor_column_ = window_left_;
    cursor_row_ = window_top_;
}

// Unlike clear_window, this leaves the cursor where it is.
void ConsoleText::clear_all() {
    characters_.fill(kCleared);
}

void ConsoleText::set_window(int left, int top, int right, int bottom) {
    const bool valid = 1 <= left && left <= right && right <= kColumns && 1 <= top &&
                       top <= bottom && bottom <= kRows;
    // A refused window changes nothing; an accepted one sends the cursor to its top left and
    // leaves the cells alone.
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

void ConsoleText::go_to(int column, int row) {
    // With the window's left edge at 10, column 3 is screen column 12.
    const int screen_column = window_left_ + column - 1;
    const int screen_row = window_top_ + row - 1;
    if (column < 1 || row < 1 || screen_column > window_right_ || screen_row > window_bottom_) {
        return;
    }
    cursor_column_ = screen_column;
    cursor_row_ = screen_row;
}

TextCell ConsoleText::cell(int column, int row) const {
    const std::uint8_t character = characters_[cell_index(column, row)];
    return TextCell{character, character != kCleared};
}

std::uint8_t* ConsoleText::row_from(int column, int row) {
    return &characters_[cell_index(column, row)];
}

void ConsoleText::clear_rows(int first, int last) {
    if (window_width() == kColumns) {
        // Full-width rows lie one after another: one span.
        std::fill(row_from(1, first), row_from(1, last) + kColumns, kCleared);
        return;
    }
    for (int row = first; row <= last; ++row) {
        std::fill_n(row_from(window_left_, row), window_width(), kCleared);
    }
}

void ConsoleText::new_line() {
    cursor_column_ = window_left_;
    if (cursor_row_ < window_bottom_) {
        ++cursor_row_;
        return;
    }
    if (window_width() == kColumns) {
        // The target lies before the source, so copying front to back reads each row before it is
        // overwritten.
        std::copy(row_from(1, window_top_ + 1), row_from(1, window_bottom_) + kColumns,
                  row_from(1, window_top_));
    } else {
        for (int row = window_top_; row < window_bottom_; ++row) {
            std::copy_n(row_from(window_left_, row + 1), window_width(),
                        row_from(window_left_, row));
        }
    }
    clear_rows(window_bottom_, window_bottom_);
}

}  // namespace bookshop
