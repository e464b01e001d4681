// The terminal display: the screen as a grid of 80 x 30 character cells on the terminal of
// standard input and output (here or over ssh), its keys as the PC's.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "screen/display/delay_pace.h"
#include "screen/display/display.h"
#include "screen/display/terminal_keys.h"
#include "screen/display/terminal_painter.h"
#include "screen/display/terminal_session.h"

namespace bookshop {

// Draws only while the terminal has room for the grid (it is centred in a larger one; a
// smaller one shows a line asking for more, and keys typed then are dropped, since nobody
// sees what they would do) and redraws whole after a resize. Ends of input: the terminal
// gone throws ProgramEnd{kExitInputEnded}, with "bookshop: keyboard input ended" on standard
// error once the terminal is put back.
class TerminalDisplay : public Display {
  public:
    TerminalDisplay(TerminalLook look, TerminalKeys keys, int input_fd = 0, int output_fd = 1);
    ~TerminalDisplay() override;

    [[nodiscard]] bool open() override;
    void close() override;
    bool visible() const override { return open_; }
    void present(const Image&) override {}
    std::optional<CellPicture> cell_picture() const override { return picture_; }
    void present_cells(const CellGrid& grid) override;
    std::uint8_t next_key() override;
    void sleep_ms(int milliseconds) override;

  private:
    // Reads the terminal's size and draws the grid whole, or the ask for a larger one.
    void redraw();
    bool has_room() const;
    void paint();
    // Waits up to `timeout_ms` (-1: for ever) for a key's bytes or a wake; reads what came.
    // False when the input has ended.
    [[nodiscard]] bool wait_for_input(int timeout_ms);
    void take_keys();
    [[noreturn]] void input_ended();

    TerminalPainter painter_;
    TerminalKeys keys_;
    CellPicture picture_;
    int input_fd_;
    int output_fd_;
    TerminalSession session_;
    bool open_ = false;
    int columns_ = 0;
    int rows_ = 0;
    CellGrid grid_;
    std::string unread_;  // bytes read that are not yet keys
    std::deque<std::uint8_t> codes_;
    DelayPace pace_;
};

}  // namespace bookshop
