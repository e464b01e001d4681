// The PC key codes that every display delivers and the keyboard reads. The displays map their
// own key names to these; the browser page's copy is written from this file at build time
// (web/write_pc_keys.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace bookshop {

inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
// The first of the two codes of a cursor, function or other extended key: its scan code follows.
inline constexpr std::uint8_t kExtendedKey = 0;

// The cursor keys, Home, End, Page Up and Down, Insert, Delete and F1 to F12: each reaches the
// program as kExtendedKey and then its PC scan code.
struct ExtendedKeyCode {
    std::string_view name;
    std::uint8_t scan_code;
};
inline constexpr std::array<ExtendedKeyCode, 22> kExtendedKeyCodes = {{
    {"up", 72},      {"down", 80},      {"left", 75},   {"right", 77},  {"home", 71}, {"end", 79},
    {"page_up", 73}, {"page_down", 81}, {"insert", 82}, {"delete", 83}, {"f1", 59},   {"f2", 60},
    {"f3", 61},      {"f4", 62},        {"f5", 63},     {"f6", 64},     {"f7", 65},   {"f8", 66},
    {"f9", 67},      {"f10", 68},       {"f11", 133},   {"f12", 134},
}};

// The scan code of the extended key `name` of the table above; any other name does not compile.
consteval std::uint8_t extended_key_scan_code(std::string_view name) {
    for (const ExtendedKeyCode& key : kExtendedKeyCodes) {
        if (key.name == name) {
            return key.scan_code;
        }
    }
    throw "not an extended key of kExtendedKeyCodes";
}

// Alt with a letter or a digit is an extended key too: 0, then the scan code of the key's place
// on the PC keyboard. Letters A to Z, in that order:
inline constexpr std::array<std::uint8_t, 26> kAltLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Digits 0 to 9, in that order (the row's 1 comes first on the keyboard: 120, up to 0: 129).
inline constexpr std::array<std::uint8_t, 10> kAltDigitScanCodes = {129, 120, 121, 122, 123,
                                                                    124, 125, 126, 127, 128};

// The second code of Alt with `key` ('a' to 'z' or '0' to '9'); none for any other key.
constexpr std::optional<std::uint8_t> alt_key_scan_code(char key) {
    if (key >= 'a' && key <= 'z') {
        return kAltLetterScanCodes[static_cast<std::size_t>(key - 'a')];
    }
    if (key >= '0' && key <= '9') {
        return kAltDigitScanCodes[static_cast<std::size_t>(key - '0')];
    }
    return std::nullopt;
}

// Ctrl with a letter ('a' to 'z') is one code, the letter's control code: 1 to 26.
constexpr std::optional<std::uint8_t> control_code(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        return static_cast<std::uint8_t>(letter - 'a' + 1);
    }
    return std::nullopt;
}

}  // namespace bookshop
