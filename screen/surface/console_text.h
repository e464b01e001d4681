// The console's character cells over the graphics screen: cursor, text window, attribute.
//
// 80 columns of 8 x 16 px cells; the 480 px screen holds 30 rows, of which the text
// window starts as rows 1 to 25. Coordinates here are 1-based screen columns and rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bookshop {

struct TextCell {
    std::uint8_t character = 0;  // code page 437 byte
    bool written = false;        // cleared cells are transparent over the graphics
};

class ConsoleText {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 30;
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 16;

    // Output at the cursor: '\n' starts a new line at the window's left column, '\t'
    // moves to the next multiple of 8 columns, text wraps at the window's right edge,
    // and passing the window's last row scrolls the window's text up one row.
    void write(std::string_view bytes);
    // Erases the character before the cursor (Backspace while a line is typed).
    void erase_back();

    void clear_window();  // clrscr: the window's cells; cursor to its top-left corner
    void clear_all();     // clearviewport: every cell on the screen; the cursor stays
    void set_window(int left, int top, int right, int bottom);  // cursor to top-left
    void go_to(int column, int row);                            // relative to the window, from 1
    void set_text_colour(int colour) { text_colour_ = colour; }
    void set_text_background(int colour) { text_background_ = colour & 7; }

    TextCell cell(int column, int row) const;             // screen column and row, from 1
    int cursor_column() const { return cursor_column_; }  // screen column, from 1
    int cursor_row() const { return cursor_row_; }        // screen row, from 1
    int window_left() const { return window_left_; }      // screen column, from 1
    int window_right() const { return window_right_; }    // screen column, from 1
    int window_top() const { return window_top_; }        // screen row, from 1
    int window_bottom() const { return window_bottom_; }  // screen row, from 1
    int text_colour() const { return text_colour_; }
    int text_background() const { return text_background_; }

  private:
    // Writes the leading printable bytes of `bytes` that fit on the cursor's row, moving to
    // the next line when the row is full; returns how many it wrote.
    std::size_t write_printable_run(std::string_view bytes);
    void clear_rows(int first, int last);  // the window's cells on those rows
    void new_line();
    int window_width() const { return window_right_ - window_left_ + 1; }
    std::uint8_t* row_from(int column, int row);  // the cell and those right of it on its row

    // One byte per cell, row by row, so that clearing, writing and scrolling are byte copies
    // of whole row spans. Only bytes from 32 up are ever written: 0 marks a cleared cell.
    std::array<std::uint8_t, kColumns * kRows> characters_{};
    int window_left_ = 1, window_top_ = 1, window_right_ = kColumns, window_bottom_ = 25;
    int cursor_column_ = 1, cursor_row_ = 1;
    int text_colour_ = 7, text_background_ = 0;
};

}  // namespace bookshop
