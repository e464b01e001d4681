// The window's keys as the program's PC key codes (screen/console/pc_keys.h): what a key press
// gives, told by the key's name, its place and the modifiers held, and what typed text gives.
// Plain values in and out, so that every rule is tested without a window; the SDL window
// (window_display_sdl.cpp) only names its keys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/console/pc_keys.h"

namespace bookshop {

// The keys that reach the program as one control code.
struct ControlKeyCode {
    std::string_view name;
    std::uint8_t code;
};
inline constexpr std::array<ControlKeyCode, 5> kControlKeyCodes = {{
    {"enter", kEnter},
    {"keypad_enter", kEnter},
    {"backspace", kBackspace},
    {"escape", kEscape},
    {"tab", kTab},
}};

// The keypad without Num Lock is a second set of cursor keys, as on the PC: each keypad key
// by the name of the extended key (kExtendedKeyCodes) it stands for. With Num Lock it types
// its digit, which arrives as text.
struct KeypadKey {
    std::string_view name;
    std::string_view extended_key;
};
inline constexpr std::array<KeypadKey, 10> kKeypadKeys = {{
    {"keypad_8", "up"},
    {"keypad_2", "down"},
    {"keypad_4", "left"},
    {"keypad_6", "right"},
    {"keypad_7", "home"},
    {"keypad_1", "end"},
    {"keypad_9", "page_up"},
    {"keypad_3", "page_down"},
    {"keypad_0", "insert"},
    {"keypad_period", "delete"},
}};

// `name` when it is a key name of the tables above or of kExtendedKeyCodes; any other name
// does not compile.
consteval std::string_view window_key_name(std::string_view name) {
    for (const ControlKeyCode& key : kControlKeyCodes) {
        if (key.name == name) {
            return name;
        }
    }
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.name == name) {
            return name;
        }
    }
    for (const ExtendedKeyCode& key : kExtendedKeyCodes) {
        if (key.name == name) {
            return name;
        }
    }
    throw "not a key name of the window's";
}

// The modifier keys held with a key press.
struct HeldModifiers {
    bool left_alt = false;
    bool right_alt = false;  // AltGr on many layouts, which types characters
    bool ctrl = false;       // either Ctrl
    bool num_lock = false;
};

struct WindowKeyPress {
    // A name that window_key_name() takes, or empty for any other key (a letter, a digit).
    std::string_view name;
    // The Latin letter ('a' to 'z') that the keyboard's layout gives the key, or 0.
    char layout_letter = 0;
    // The key's place on the keyboard as its USB HID usage number: 4 to 29 are the places of
    // A to Z on a US keyboard, 30 to 38 those of 1 to 9, 39 that of 0.
    int place = 0;
    HeldModifiers modifiers;
};

// What the window does with a key press itself, instead of passing it on.
enum class WindowCommand : std::uint8_t { none, toggle_full_screen, save_screenshot };

struct WindowKeyResult {
    WindowCommand command = WindowCommand::none;
    std::vector<std::uint8_t> codes;  // for the program, in order
    // The key's own text input, which follows the press, must not arrive as well.
    bool drops_its_text = false;
};

// Alt+Enter toggles full screen and Ctrl+F5 saves the screen. The left Alt with a letter or
// a digit gives kExtendedKey and the scan code of the key's place, whatever the layout;
// Ctrl with a letter gives its control code, the layout's letter (or the place's, where the
// layout has no Latin letter there). The control keys, the extended keys and the keypad
// follow; any other key gives nothing, its character arriving as typed text.
WindowKeyResult translate_key_press(const WindowKeyPress& press);

// Typed text (UTF-8) as code page 437 bytes, a character at a time: one with no byte in the
// code page, or a malformed sequence, is dropped alone and the rest still arrive.
std::vector<std::uint8_t> typed_text_codes(std::string_view utf8);

}  // namespace bookshop
