// The SDL window: shows the screen scaled as the page does and turns SDL keys into PC keys.
#include "screen/display/window_display_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "screen/console/pc_keys.h"
#include "screen/display/screen_fit.h"
#include "screen/display/window_icon.h"
#include "screen/display/window_module.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "screen/text/code_page_437.h"

namespace bookshop {

namespace {

// The PC scan codes of the keys that reach the program as 0 and a second code.
struct ExtendedKey {
    SDL_Keycode symbol;
    std::uint8_t scan_code;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, 72},
    {SDLK_DOWN, 80},
    {SDLK_LEFT, 75},
    {SDLK_RIGHT, 77},
    {SDLK_HOME, 71},
    {SDLK_END, 79},
    {SDLK_PAGEUP, 73},
    {SDLK_PAGEDOWN, 81},
    {SDLK_INSERT, 82},
    {SDLK_DELETE, 83},
    {SDLK_F1, 59},
    {SDLK_F2, 60},
    {SDLK_F3, 61},
    {SDLK_F4, 62},
    {SDLK_F5, 63},
    {SDLK_F6, 64},
    {SDLK_F7, 65},
    {SDLK_F8, 66},
    {SDLK_F9, 67},
    {SDLK_F10, 68},
    {SDLK_F11, 133},
    {SDLK_F12, 134},
    // The keypad without Num Lock is a second set of cursor keys, as on the PC.
    {SDLK_KP_8, 72},
    {SDLK_KP_2, 80},
    {SDLK_KP_4, 75},
    {SDLK_KP_6, 77},
    {SDLK_KP_7, 71},
    {SDLK_KP_1, 79},
    {SDLK_KP_9, 73},
    {SDLK_KP_3, 81},
    {SDLK_KP_0, 82},
    {SDLK_KP_PERIOD, 83},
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

SdlDisplay::SdlDisplay(std::string screenshot_folder)
    : screenshot_folder_(std::move(screenshot_folder)) {}

SdlDisplay::~SdlDisplay() {
    close();
}

bool SdlDisplay::open() {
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

void SdlDisplay::set_icon() {
    // SDL only reads the pixels, and copies them before this returns.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(kWindowIcon.data()), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

void SdlDisplay::close() {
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

void SdlDisplay::present(const Image& image) {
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

std::uint8_t SdlDisplay::next_key() {
    if (window_ == nullptr) {
        // No window, no keyboard: no key can ever come.
        throw ProgramEnd{0};
    }
    while (keys_.empty()) {
        pump_events(100);
    }
    pace_.restart();
    const std::uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void SdlDisplay::sleep_ms(int milliseconds) {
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

std::uint64_t SdlDisplay::now_ms() {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

void SdlDisplay::pump_events(int wait_ms) {
    SDL_Event event;
    bool have_event =
        wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) != 0 : SDL_PollEvent(&event) != 0;
    while (have_event) {
        switch (event.type) {
            case SDL_QUIT:
                throw ProgramEnd{0};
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

void SdlDisplay::redraw() {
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
void SdlDisplay::draw_fitted() {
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

bool SdlDisplay::prepare_sharp_texture(int factor) {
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

void SdlDisplay::handle_key_down(int key_symbol, int key_place, int modifiers) {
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
    for (const ExtendedKey& key : kExtendedKeys) {
        if (key.symbol == key_symbol) {
            keys_.push_back(0);
            keys_.push_back(key.scan_code);
            return;
        }
    }
}

bool SdlDisplay::queue_alt_or_ctrl_key(int key_symbol, int key_place, int modifiers) {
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

void SdlDisplay::queue_text(std::string_view utf8) {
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

void SdlDisplay::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

void SdlDisplay::save_screenshot() const {
    if (last_image_.empty()) {
        return;
    }
    const std::filesystem::path folder = screenshot_folder_;
    if (!folder.empty()) {
        // Made when first needed; when it cannot be, the failed save says so.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    char name[32];
    for (int number = 1; number <= 9999; ++number) {
        std::snprintf(name, sizeof name, "bookshop-%04d.png", number);
        std::error_code ignored;
        if (!std::filesystem::exists(folder / name, ignored)) {
            bookshop::save_screenshot(folder / name, last_image_);
            return;
        }
    }
    std::fprintf(stderr,
                 "bookshop: cannot save screenshot: bookshop-0001.png to "
                 "bookshop-9999.png all exist\n");
}

}  // namespace bookshop

// The module's entry: the program loads this window only when it opens one.
bookshop::Display* bookshop_make_window_display(const char* screenshot_folder) {
    return new bookshop::SdlDisplay(screenshot_folder);
}
