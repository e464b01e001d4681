// The window's keys as the program's PC key codes.
#include "screen/display/window_keys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console/pc_keys.h"
#include "screen/text/code_page_437.h"

namespace bookshop {
namespace {

// USB HID usage numbers of the places of A, 1 and 0 on a US keyboard.
constexpr int kPlaceOfA = 4;
constexpr int kPlaceOfZ = kPlaceOfA + 25;
constexpr int kPlaceOf1 = 30;
constexpr int kPlaceOf9 = kPlaceOf1 + 8;
constexpr int kPlaceOf0 = 39;

// The letter or digit that a US keyboard has at `place`: Alt's second code is the scan code
// of the key's place, as on a PC, whatever the keyboard's layout.
std::optional<char> place_character(int place) {
    if (place >= kPlaceOfA && place <= kPlaceOfZ) {
        return static_cast<char>('a' + (place - kPlaceOfA));
    }
    if (place >= kPlaceOf1 && place <= kPlaceOf9) {
        return static_cast<char>('1' + (place - kPlaceOf1));
    }
    if (place == kPlaceOf0) {
        return '0';
    }
    return std::nullopt;
}

// Alt+letter or Alt+digit: kExtendedKey, then the scan code; Ctrl+letter: its control code.
// Only the left Alt counts: the right one is AltGr on many layouts, which types characters.
std::vector<std::uint8_t> alt_or_ctrl_codes(const WindowKeyPress& press) {
    const bool alt = press.modifiers.left_alt;
    const bool ctrl = press.modifiers.ctrl;
    if (alt && !ctrl) {
        const std::optional<char> character = place_character(press.place);
        if (const auto scan_code = character ? alt_key_scan_code(*character) : std::nullopt) {
            return {kExtendedKey, *scan_code};
        }
    }
    if (ctrl && !alt) {
        const std::optional<char> letter =
            press.layout_letter != 0 ? press.layout_letter : place_character(press.place);
        if (const auto code = letter ? control_code(*letter) : std::nullopt) {
            return {*code};
        }
    }
    return {};
}

std::optional<std::uint8_t> extended_key_code(std::string_view name) {
    for (const ExtendedKeyCode& key : kExtendedKeyCodes) {
        if (key.name == name) {
            return key.scan_code;
        }
    }
    return std::nullopt;
}

}  // namespace

WindowKeyResult translate_key_press(const WindowKeyPress& press) {
    const HeldModifiers& held = press.modifiers;
    const bool enter = press.name == "enter" || press.name == "keypad_enter";
    if ((held.left_alt || held.right_alt) && enter) {
        return {WindowCommand::toggle_full_screen, {}, false};
    }
    if (held.ctrl && press.name == "f5") {
        return {WindowCommand::save_screenshot, {}, false};
    }
    if (std::vector<std::uint8_t> codes = alt_or_ctrl_codes(press); !codes.empty()) {
        return {WindowCommand::none, std::move(codes), true};
    }
    for (const ControlKeyCode& key : kControlKeyCodes) {
        if (key.name == press.name) {
            return {WindowCommand::none, {key.code}, false};
        }
    }
    std::string_view extended = press.name;
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.name == press.name) {
            if (held.num_lock) {
                return {};
            }
            extended = key.extended_key;
        }
    }
    if (const std::optional<std::uint8_t> scan_code = extended_key_code(extended)) {
        return {WindowCommand::none, {kExtendedKey, *scan_code}, false};
    }
    return {};
}

std::vector<std::uint8_t> typed_text_codes(std::string_view utf8) {
    std::vector<std::uint8_t> codes;
    std::size_t position = 0;
    while (position < utf8.size()) {
        char32_t character = 0;
        if (!decode_utf8(utf8, position, character)) {
            ++position;
            continue;
        }
        if (const std::optional<std::uint8_t> byte = code_page_437_byte(character)) {
            codes.push_back(*byte);
        }
    }
    return codes;
}

}  // namespace bookshop
