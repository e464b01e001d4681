// The PC key codes that every display delivers and the keyboard reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace bookshop {

inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
// The first of the two codes of a cursor, function or other extended key: its scan code follows.
inline constexpr std::uint8_t kExtendedKey = 0;

// Alt with a letter or a digit is an extended key too: kExtendedKey, then the PC scan code of
// the key pressed. A letter key's scan code is that of its place on the keyboard, named by the
// letter a US keyboard has there: 'a' is 30, 'q' is 16.
inline constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a to m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n to z
};
// Alt+1 to Alt+9 give 120 to 128, Alt+0 129 (the top row of digits, not the keypad's).
inline constexpr std::uint8_t kAltOneScanCode = 120;
inline constexpr std::uint8_t kAltZeroScanCode = 129;

// The second code of Alt with `key` ('a' to 'z' or '0' to '9'); none for any other key.
constexpr std::optional<std::uint8_t> alt_key_scan_code(char key) {
    if (key >= 'a' && key <= 'z') {
        return kLetterScanCodes[static_cast<std::size_t>(key - 'a')];
    }
    if (key >= '1' && key <= '9') {
        return static_cast<std::uint8_t>(kAltOneScanCode + (key - '1'));
    }
    if (key == '0') {
        return kAltZeroScanCode;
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
