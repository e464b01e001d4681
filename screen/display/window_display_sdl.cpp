// The SDL window: shows the screen scaled as the page does and hands its keys to the key
// translation (screen/display/window_keys.h).
#include "screen/display/window_display_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ratio>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "screen/display/display.h"
#include "screen/display/screen_fit.h"
#include "screen/display/screenshot_name.h"
#include "screen/display/window_icon.h"
#include "screen/display/window_keys.h"
#include "screen/display/window_module.h"
#include "screen/files/file_access.h"
#include "screen/picture/image.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"

namespace bookshop {

namespace {

// The SDL keys that the window's key translation names (screen/display/window_keys.h).
struct SdlKeyName {
    SDL_Keycode symbol;
    std::string_view name;
};
constexpr SdlKeyName kKeyNames[] = {
    {SDLK_RETURN, window_key_name("enter")},
    {SDLK_KP_ENTER, window_key_name("keypad_enter")},
    {SDLK_BACKSPACE, window_key_name("backspace")},
    {SDLK_ESCAPE, window_key_name("escape")},
    {SDLK_TAB, window_key_name("tab")},
    {SDLK_UP, window_key_name("up")},
    {SDLK_DOWN, window_key_name("down")},
    {SDLK_LEFT, window_key_name("left")},
    {SDLK_RIGHT, window_key_name("right")},
    {SDLK_HOME, window_key_name("home")},
    {SDLK_END, window_key_name("end")},
    {SDLK_PAGEUP, window_key_name("page_up")},
    {SDLK_PAGEDOWN, window_key_name("page_down")},
    {SDLK_INSERT, window_key_name("insert")},
    {SDLK_DELETE, window_key_name("delete")},
    {SDLK_F1, window_key_name("f1")},
    {SDLK_F2, window_key_name("f2")},
    {SDLK_F3, window_key_name("f3")},
    {SDLK_F4, window_key_name("f4")},
    {SDLK_F5, window_key_name("f5")},
    {SDLK_F6, window_key_name("f6")},
    {SDLK_F7, window_key_name("f7")},
    {SDLK_F8, window_key_name("f8")},
    {SDLK_F9, window_key_name("f9")},
    {SDLK_F10, window_key_name("f10")},
    {SDLK_F11, window_key_name("f11")},
    {SDLK_F12, window_key_name("f12")},
    {SDLK_KP_0, window_key_name("keypad_0")},
    {SDLK_KP_1, window_key_name("keypad_1")},
    {SDLK_KP_2, window_key_name("keypad_2")},
    {SDLK_KP_3, window_key_name("keypad_3")},
    {SDLK_KP_4, window_key_name("keypad_4")},
    {SDLK_KP_6, window_key_name("keypad_6")},
    {SDLK_KP_7, window_key_name("keypad_7")},
    {SDLK_KP_8, window_key_name("keypad_8")},
    {SDLK_KP_9, window_key_name("keypad_9")},
    {SDLK_KP_PERIOD, window_key_name("keypad_period")},
};

// SDL's scancodes are the USB HID usage numbers that WindowKeyPress::place takes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_Z == 29 && SDL_SCANCODE_1 == 30 &&
              SDL_SCANCODE_9 == 38 && SDL_SCANCODE_0 == 39);

WindowKeyPress key_press(const SDL_Keysym& key) {
    WindowKeyPress press;
    for (const SdlKeyName& named : kKeyNames) {
        if (named.symbol == key.sym) {
            press.name = named.name;
        }
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        press.layout_letter = static_cast<char>(key.sym);
    }
    press.place = static_cast<int>(key.scancode);
    press.modifiers = {(key.mod & KMOD_LALT) != 0, (key.mod & KMOD_RALT) != 0,
                       (key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_NUM) != 0};
    return press;
}

// Milliseconds on the steady clock, the delays' clock.
double steady_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The largest whole scale at which the screen fits the desktop's usable area.
int window_scale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    return std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
}

}  // namespace

WindowDisplaySdl::WindowDisplaySdl(FileAccess& files, std::string screenshot_folder)
    : files_(files), screenshot_folder_(std::move(screenshot_folder)) {}

WindowDisplaySdl::~WindowDisplaySdl() {
    close();
}

bool WindowDisplaySdl::open() {
    if (window_ != nullptr) {
        return true;
    }
    // Signals keep their ordinary effect; a window close is the only quit we obey.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // With no display server SDL falls back to drivers that show nothing; the
    // program must never run where nobody can see it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) == "offscreen" ||
        std::string_view(driver) == "dummy") {
        SDL_Quit();
        return false;
    }

    const int scale = window_scale();
    // Shown only once it carries its icon, so that no task bar ever shows a generic one.
    window_ = SDL_CreateWindow("Book Shop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kScreenHeight * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) {
        set_icon();
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ != nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     kScreenWidth, kScreenHeight);
    }
    if (texture_ != nullptr) {
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    }
    if (texture_ == nullptr) {
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
    SDL_ShowWindow(window_);
    SDL_StartTextInput();

    redraw();
    return true;
}

void WindowDisplaySdl::set_icon() {
    // SDL only reads the pixels, and copies them before this returns.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(kWindowIcon.data()), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

void WindowDisplaySdl::close() {
    if (window_ == nullptr) {
        return;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (sharp_texture_ != nullptr) {
        SDL_DestroyTexture(sharp_texture_);
        sharp_texture_ = nullptr;
        sharp_factor_ = 0;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

void WindowDisplaySdl::present(const Image& image) {
    if (window_ == nullptr) {
        return;
    }
    // The screen is shown at every wait, mostly unchanged; sending an unchanged
    // picture through the renderer again would cost far more than this comparison.
    if (image != last_image_) {
        last_image_ = image;
        redraw();
    }
    pump_events(0);
}

std::uint8_t WindowDisplaySdl::next_key() {
    if (window_ == nullptr) {
        // No window, no keyboard: no key can ever come.
        throw ProgramEnd{kExitDone};
    }
    while (keys_.empty()) {
        pump_events(100);
    }
    pace_.restart();
    const std::uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void WindowDisplaySdl::sleep_ms(int milliseconds) {
    const double deadline = pace_.deadline(steady_ms(), milliseconds);
    if (window_ == nullptr) {
        std::this_thread::sleep_for(
            std::chrono::duration<double, std::milli>(deadline - steady_ms()));
        return;
    }
    // Waiting on events keeps the window live and queues keys typed meanwhile.
    for (;;) {
        const double left = std::ceil(deadline - steady_ms());
        if (left <= 0) {
            return;
        }
        pump_events(static_cast<int>(left));
    }
}

void WindowDisplaySdl::pump_events(int wait_ms) {
    SDL_Event event;
    bool have_event =
        wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) != 0 : SDL_PollEvent(&event) != 0;
    while (have_event) {
        switch (event.type) {
            case SDL_QUIT:
                throw ProgramEnd{kExitDone};
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED) {
                    redraw();
                }
                break;
            case SDL_KEYDOWN:
                handle_key_down(event.key.keysym);
                break;
            case SDL_TEXTINPUT: {
                const std::vector<std::uint8_t> codes = typed_text_codes(event.text.text);
                keys_.insert(keys_.end(), codes.begin(), codes.end());
                break;
            }
            default:
                break;
        }
        have_event = SDL_PollEvent(&event) != 0;
    }
}

void WindowDisplaySdl::redraw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (last_image_.size() == static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
        SDL_UpdateTexture(texture_, nullptr, last_image_.data(),
                          kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
        draw_fitted();
    }
    SDL_RenderPresent(renderer_);
}

// The screen at its fit (screen/display/screen_fit.h): at a whole factor, sharp; else drawn
// sharp at the largest whole factor into a texture of that size, scaled smoothly from there.
void WindowDisplaySdl::draw_fitted() {
    int room_width = 0;
    int room_height = 0;
    SDL_GetRendererOutputSize(renderer_, &room_width, &room_height);
    const ScreenFit fit = fit_screen(room_width, room_height);
    const SDL_Rect shown{fit.x, fit.y, fit.width, fit.height};
    if (!fit.smooth || !prepare_sharp_texture(fit.drawn_at)) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &shown);
        return;
    }
    SDL_SetRenderTarget(renderer_, sharp_texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, sharp_texture_, nullptr, &shown);
}

bool WindowDisplaySdl::prepare_sharp_texture(int factor) {
    if (sharp_texture_ != nullptr && sharp_factor_ == factor) {
        return true;
    }
    if (sharp_texture_ != nullptr) {
        SDL_DestroyTexture(sharp_texture_);
        sharp_texture_ = nullptr;
    }
    if (!SDL_RenderTargetSupported(renderer_)) {
        return false;
    }
    sharp_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       kScreenWidth * factor, kScreenHeight * factor);
    if (sharp_texture_ == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(sharp_texture_, SDL_ScaleModeLinear);
    sharp_factor_ = factor;
    return true;
}

void WindowDisplaySdl::handle_key_down(const SDL_Keysym& key) {
    const WindowKeyResult result = translate_key_press(key_press(key));
    switch (result.command) {
        case WindowCommand::toggle_full_screen:
            toggle_full_screen();
            return;
        case WindowCommand::save_screenshot:
            save_screenshot();
            return;
        case WindowCommand::none:
            break;
    }
    keys_.insert(keys_.end(), result.codes.begin(), result.codes.end());
    // The key's own character, queued right after its key press, must not arrive as well.
    SDL_Event next;
    if (result.drops_its_text &&
        SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    }
}

void WindowDisplaySdl::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

void WindowDisplaySdl::save_screenshot() const {
    if (last_image_.empty()) {
        return;
    }
    std::string folder;
    if (!screenshot_folder_.empty()) {
        // Made when first needed; when it cannot be, the failed save says so.
        static_cast<void>(files_.make_folders(screenshot_folder_));
        folder = screenshot_folder_ + "/";
    }
    for (int number = 1; number <= kLastScreenshotNumber; ++number) {
        // Made new, never over a file already there: another program may be saving its own.
        if (bookshop::save_screenshot(files_, folder + screenshot_name(number), Creation::new_only,
                                      last_image_) != std::errc::file_exists) {
            return;
        }
    }
    std::fprintf(stderr, "bookshop: cannot save screenshot: %s to %s all exist\n",
                 screenshot_name(1).c_str(), screenshot_name(kLastScreenshotNumber).c_str());
}

}  // namespace bookshop

// The module's entry: the program loads this window only when it opens one.
bookshop::Display* bookshop_make_window_display(bookshop::FileAccess* files,
                                                const char* screenshot_folder) {
    return new bookshop::WindowDisplaySdl(*files, screenshot_folder);
}
