// The window: an SDL2 window titled "Book Shop" showing the 640 x 480 screen scaled.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "screen/display/delay_pace.h"
#include "screen/display/display.h"
#include "screen/files/file_access.h"
#include "screen/picture/image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Keysym;

namespace bookshop {

// Its keys become PC key codes through the window's key translation (window_keys.h), which
// also picks out Alt+Enter (full screen) and Ctrl+F5 (a PNG of the screen): those are done
// here and never reach the program. Closing the window throws ProgramEnd{kExitDone}.
class WindowDisplaySdl : public Display {
  public:
    // Ctrl+F5 saves into `screenshot_folder` (made when missing), or the current directory
    // when it is empty, through `files`, which must outlive the window.
    WindowDisplaySdl(FileAccess& files, std::string screenshot_folder);
    ~WindowDisplaySdl() override;

    [[nodiscard]] bool open() override;
    void close() override;
    bool visible() const override { return window_ != nullptr; }
    void present(const Image& image) override;
    std::uint8_t next_key() override;
    void sleep_ms(int milliseconds) override;

  private:
    void pump_events(int wait_ms);
    void redraw();
    void draw_fitted();
    // The texture the screen is drawn into at `factor` before it is scaled smoothly.
    bool prepare_sharp_texture(int factor);
    // The program's icon (screen/display/window_icon.h), for task bars and window lists.
    void set_icon();
    void handle_key_down(const SDL_Keysym& key);
    void toggle_full_screen();
    void save_screenshot() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* sharp_texture_ = nullptr;
    int sharp_factor_ = 0;
    FileAccess& files_;
    std::string screenshot_folder_;
    Image last_image_;
    std::deque<std::uint8_t> keys_;
    DelayPace pace_;
};

}  // namespace bookshop
