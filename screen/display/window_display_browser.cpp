// The browser display: shows the screen on the page's canvas and waits without freezing it.
#include "screen/display/window_display_browser.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "screen/display/screenshot_name.h"
#include "screen/display/window_display.h"
#include "screen/surface/frame.h"
#include "screen/text/code_page_437.h"

// Implemented in window_display_browser.js.
extern "C" {
// Code page 437's bytes 0x80 to 0xFF as characters, and the screenshots' names
// (screen/display/screenshot_name.h). The page's PC key codes are screen/console/pc_keys.h's,
// written into it at build time.
void bookshop_web_open(const char32_t* code_page_437_high_half, const char* screenshot_prefix,
                       int screenshot_digits, const char* screenshot_suffix);
void bookshop_web_present(const std::uint32_t* rgba);  // 640 x 480, bytes R G B A
void bookshop_web_close();
void bookshop_web_present_text(const char* utf8, std::size_t length);  // the screen's text
void bookshop_web_present_ask(int any_key);  // 1: the wait takes any key; 0: a typed line
int bookshop_web_next_key();                 // waits (Asyncify) until the page has a key
}

namespace bookshop {

bool WindowDisplayBrowser::open() {
    if (!open_) {
        // Typed characters become the same code page 437 bytes as in the window, and
        // screenshots are named as the window names them.
        const std::string prefix(kScreenshotNamePrefix);
        const std::string suffix(kScreenshotNameSuffix);
        bookshop_web_open(code_page_437_characters().data() + 0x80, prefix.c_str(),
                          static_cast<int>(kScreenshotNumberDigits), suffix.c_str());
        open_ = true;
    }
    return true;
}

void WindowDisplayBrowser::close() {
    if (open_) {
        open_ = false;
        bookshop_web_close();
    }
}

void WindowDisplayBrowser::present(const Image& image) {
    if (!open_) {
        return;
    }
    // The screen is shown at every wait, mostly unchanged: one pass converts it to the
    // canvas's byte order (R, G, B, opaque) and notes whether anything changed.
    rgba_.resize(image.size(), 0);
    bool changed = false;
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::uint32_t pixel = image[i];
        const std::uint32_t rgba =
            0xFF000000u | ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
        changed |= rgba_[i] != rgba;
        rgba_[i] = rgba;
    }
    if (changed) {
        bookshop_web_present(rgba_.data());
    }
}

void WindowDisplayBrowser::present_text(std::string_view text) {
    if (open_) {
        bookshop_web_present_text(text.data(), text.size());
    }
}

void WindowDisplayBrowser::present_ask(InputAsk ask) {
    if (open_) {
        bookshop_web_present_ask(ask == InputAsk::key ? 1 : 0);
    }
}

std::uint8_t WindowDisplayBrowser::next_key() {
    pace_.restart();
    const int key = bookshop_web_next_key();
    last_turn_ms_ = emscripten_get_now();
    return static_cast<std::uint8_t>(key);
}

void WindowDisplayBrowser::sleep_ms(int milliseconds) {
    const double now = emscripten_get_now();
    const double deadline = pace_.deadline(now, milliseconds);
    // A delay that is already over gives the browser a turn only when it has had none for a
    // frame's time: every turn costs a few milliseconds, which would slow a late animation
    // further, yet the page must keep showing frames and taking keys.
    constexpr double kLongestWithoutTurnMs = 16;
    const double left = deadline - emscripten_get_now();
    if (left < 1 && now - last_turn_ms_ < kLongestWithoutTurnMs) {
        return;
    }
    emscripten_sleep(static_cast<unsigned>(std::lround(std::max(0.0, left))));
    last_turn_ms_ = emscripten_get_now();
}

// The page downloads its screenshots: there is no folder to choose.
std::unique_ptr<Display> make_window_display(FileAccess&, const std::string&) {
    return std::make_unique<WindowDisplayBrowser>();
}

}  // namespace bookshop
