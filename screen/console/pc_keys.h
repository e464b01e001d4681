// The PC key codes that every display delivers and the keyboard reads.
#pragma once

#include <array>
#include <cstdint>

namespace bookshop {

inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
// The first of the two codes of a cursor, function or other extended key: its scan code follows.
inline constexpr std::uint8_t kExtendedKey = 0;

// Alt with a letter or a digit is an extended key too: 0, then the scan code of the key's place
// on the PC keyboard. Letters A to Z, in that order:
inline constexpr std::array<std::uint8_t, 26> kAltLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Digits 0 to 9, in that order (the row's 1 comes first on the keyboard: 120, up to 0: 129).
inline constexpr std::array<std::uint8_t, 10> kAltDigitScanCodes = {129, 120, 121, 122, 123,
                                                                    124, 125, 126, 127, 128};

}  // namespace bookshop
