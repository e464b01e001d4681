// The window: an SDL2 window titled "Book Shop" showing the 640 x 480 screen scaled.
#pragma once

#include <deque>
#include <memory>
#include <string_view>

#include "screen/display/delay_pace.h"
#include "screen/display/display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace bookshop {

// Keys become PC key codes here, in one place; Alt+Enter (full screen) and Ctrl+F5
// (a PNG of the screen in the current directory) are handled here and never reach
// the program. Closing the window throws ProgramEnd{0}.
class SdlDisplay : public Display {
  public:
    SdlDisplay();
    ~SdlDisplay() override;

    [[nodiscard]] bool open() override;
    void close() override;
    bool visible() const override { return window_ != nullptr; }
    void present(const Image& image) override;
    std::uint8_t next_key() override;
    void sleep_ms(int milliseconds) override;
    std::uint64_t now_ms() override;

  private:
    void pump_events(int wait_ms);
    void redraw();
    void handle_key_down(int key_symbol, int modifiers);
    void queue_text(std::string_view utf8);
    void toggle_full_screen();
    void save_screenshot() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Image last_image_;
    std::deque<std::uint8_t> keys_;
    DelayPace pace_;
};

}  // namespace bookshop
