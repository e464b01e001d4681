// The SDL window: shows the screen scaled as the page does and turns SDL keys into PC keys.
#include "screen/display/window_display_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ratio>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "screen/console/pc_keys.h"
#include "screen/display/display.h"
#include "screen/display/screen_fit.h"
#include "screen/display/window_icon.h"
#include "screen/display/window_module.h"
#include "screen/files/file_access.h"
#include "screen/picture/image.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "screen/text/code_page_437.h"

namespace bookshop {

namespace {

// The SDL keys that are the PC's extended keys, by their names in screen/console/pc_keys.h.
struct SdlExtendedKey {
    SDL_Keycode symbol;
    std::uint8_t scan_code;
};
constexpr SdlExtendedKey kExtendedKeys[] = {
    {SDLK_UP, extended_key_scan_code("up")},
    {SDLK_DOWN, extended_key_scan_code("down")},
    {SDLK_LEFT, extended_key_scan_code("left")},
    {SDLK_RIGHT, extended_key_scan_code("right")},
    {SDLK_HOME, extended_key_scan_code("home")},
    {SDLK_END, extended_key_scan_code("end")},
    {SDLK_PAGEUP, extended_key_scan_code("page_up")},
    {SDLK_PAGEDOWN, extended_key_scan_code("page_down")},
    {SDLK_INSERT, extended_key_scan_code("insert")},
    {SDLK_DELETE, extended_key_scan_code("delete")},
    {SDLK_F1, extended_key_scan_code("f1")},
    {SDLK_F2, extended_key_scan_code("f2")},
    {SDLK_F3, extended_key_scan_code("f3")},
    {SDLK_F4, extended_key_scan_code("f4")},
    {SDLK_F5, extended_key_scan_code("f5")},
    {SDLK_F6, extended_key_scan_code("f6")},
    {SDLK_F7, extended_key_scan_code("f7")},
    {SDLK_F8, extended_key_scan_code("f8")},
    {SDLK_F9, extended_key_scan_code("f9")},
    {SDLK_F10, extended_key_scan_code("f10")},
    {SDLK_F11, extended_key_scan_code("f11")},
    {SDLK_F12, extended_key_scan_code("f12")},
    // The keypad without Num Lock is a second set of cursor keys, as on the PC.
    {SDLK_KP_8, extended_key_scan_code("up")},
    {SDLK_KP_2, extended_key_scan_code("down")},
    {SDLK_KP_4, extended_key_scan_code("left")},
    {SDLK_KP_6, extended_key_scan_code("right")},
    {SDLK_KP_7, extended_key_scan_code("home")},
    {SDLK_KP_1, extended_key_scan_code("end")},
    {SDLK_KP_9, extended_key_scan_code("page_up")},
    {SDLK_KP_3, extended_key_scan_code("page_down")},
    {SDLK_KP_0, extended_key_scan_code("insert")},
    {SDLK_KP_PERIOD, extended_key_scan_code("delete")},
};

// Milliseconds on the steady clock, the delays' clock.
double steady_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The letter or digit that a US keyboard has at the key's place: Alt's second code is the
// scan code of the key's place, as on a PC, whatever the keyboard's layout.
std::optional<char> key_place_character(SDL_Scancode place) {
    if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z) {
        return static_cast<char>('a' + (place - SDL_SCANCODE_A));
    }
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9) {
        return static_cast<char>('1' + (place - SDL_SCANCODE_1));
    }
    if (place == SDL_SCANCODE_0) {
        return '0';
    }
    return std::nullopt;
}

// The letter the layout gives the key, for Ctrl's control code; a key without a Latin letter
// (another script's layout) counts as the character of its place (a digit has no control code).
std::optional<char> key_letter(SDL_Keycode symbol, SDL_Scancode place) {
    if (symbol >= SDLK_a && symbol <= SDLK_z) {
        return static_cast<char>(symbol);
    }
    return key_place_character(place);
}

// Alt+letter or Alt+digit: kExtendedKey, then the scan code; Ctrl+letter: its control code.
// Only the left Alt counts: the right one is AltGr on many layouts, which types characters.
std::vector<std::uint8_t> alt_or_ctrl_codes(SDL_Keycode symbol, SDL_Scancode place, int modifiers) {
    const bool alt = (modifiers & KMOD_LALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (alt && !ctrl) {
        const std::optional<char> character = key_place_character(place);
        if (const auto scan_code = character ? alt_key_scan_code(*character) : std::nullopt) {
            return {kExtendedKey, *scan_code};
        }
    }
    if (ctrl && !alt) {
        const std::optional<char> letter = key_letter(symbol, place);
        if (const auto code = letter ? control_code(*letter) : std::nullopt) {
            return {*code};
        }
    }
    return {};
}

bool is_keypad_digit_key(SDL_Keycode symbol) {
    return (symbol >= SDLK_KP_1 && symbol <= SDLK_KP_0) || symbol == SDLK_KP_PERIOD;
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
                handle_key_down(event.key.keysym.sym, event.key.keysym.scancode,
                                event.key.keysym.mod);
                break;
            case SDL_TEXTINPUT:
                queue_text(event.text.text);
                break;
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

void WindowDisplaySdl::handle_key_down(int key_symbol, int key_place, int modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool enter = key_symbol == SDLK_RETURN || key_symbol == SDLK_KP_ENTER;
    if (alt && enter) {
        toggle_full_screen();
        return;
    }
    if (ctrl && key_symbol == SDLK_F5) {
        save_screenshot();
        return;
    }
    if (queue_alt_or_ctrl_key(key_symbol, key_place, modifiers)) {
        return;
    }
    if (enter) {
        keys_.push_back(kEnter);
        return;
    }
    switch (key_symbol) {
        case SDLK_BACKSPACE:
            keys_.push_back(kBackspace);
            return;
        case SDLK_ESCAPE:
            keys_.push_back(kEscape);
            return;
        case SDLK_TAB:
            keys_.push_back(kTab);
            return;
        default:
            break;
    }
    // With Num Lock on the keypad types digits, which come as text input.
    if (is_keypad_digit_key(key_symbol) && (modifiers & KMOD_NUM) != 0) {
        return;
    }
    for (const SdlExtendedKey& key : kExtendedKeys) {
        if (key.symbol == key_symbol) {
            keys_.push_back(kExtendedKey);
            keys_.push_back(key.scan_code);
            return;
        }
    }
}

bool WindowDisplaySdl::queue_alt_or_ctrl_key(int key_symbol, int key_place, int modifiers) {
    const std::vector<std::uint8_t> codes =
        alt_or_ctrl_codes(key_symbol, static_cast<SDL_Scancode>(key_place), modifiers);
    if (codes.empty()) {
        return false;
    }
    keys_.insert(keys_.end(), codes.begin(), codes.end());
    // The key's own character, queued right after its key press, must not arrive as well.
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    }
    return true;
}

void WindowDisplaySdl::queue_text(std::string_view utf8) {
    // One character at a time, so that a character with no code page 437 byte is
    // dropped alone and the rest still arrive.
    std::size_t position = 0;
    while (position < utf8.size()) {
        char32_t character = 0;
        if (!decode_utf8(utf8, position, character)) {
            ++position;
            continue;
        }
        if (const std::optional<std::uint8_t> byte = code_page_437_byte(character)) {
            keys_.push_back(*byte);
        }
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
    char name[32];
    for (int number = 1; number <= 9999; ++number) {
        std::snprintf(name, sizeof name, "bookshop-%04d.png", number);
        // Made new, never over a file already there: another program may be saving its own.
        if (bookshop::save_screenshot(files_, folder + name, Creation::new_only, last_image_) !=
            std::errc::file_exists) {
            return;
        }
    }
    std::fprintf(stderr,
                 "bookshop: cannot save screenshot: bookshop-0001.png to "
                 "bookshop-9999.png all exist\n");
}

}  // namespace bookshop

// The module's entry: the program loads this window only when it opens one.
bookshop::Display* bookshop_make_window_display(bookshop::FileAccess* files,
                                                const char* screenshot_folder) {
    return new bookshop::WindowDisplaySdl(*files, screenshot_folder);
}
