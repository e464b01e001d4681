// The browser display: the page's canvas shows the screen; the page's keys come in as PC keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/display/delay_pace.h"
#include "screen/display/display.h"
#include "screen/picture/image.h"
#include "screen/surface/presentation.h"

namespace bookshop {

// Built only into the browser build. Its page side is window_display_browser.js: the canvas, the
// key translation (characters as code page 437 bytes, other keys as 0 and the PC scan code; Ctrl+F5
// downloads a PNG of the screen and never reaches the program). Waits give control back to the
// browser (Asyncify), so the page stays live while the program waits or delays.
class WindowDisplayBrowser : public Display {
  public:
    [[nodiscard]] bool open() override;
    // The screen closes only as the program ends: the page then says so and offers a restart.
    void close() override;
    bool visible() const override { return open_; }
    void present(const Image& image) override;
    // The page keeps the screen's text for screen readers and large print.
    bool reads_text() const override { return true; }
    void present_text(std::string_view text) override;
    void present_ask(InputAsk ask) override;
    std::uint8_t next_key() override;
    void sleep_ms(int milliseconds) override;

  private:
    bool open_ = false;
    std::vector<std::uint32_t> rgba_;  // the shown picture in the canvas's byte order
    DelayPace pace_;
    double last_turn_ms_ = 0;  // when the browser last had control
};

}  // namespace bookshop
