// The PC key codes that every display delivers and the keyboard reads.
#pragma once

#include <cstdint>

namespace bookshop {

inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
// The first of the two codes of a cursor, function or other extended key: its scan code follows.
inline constexpr std::uint8_t kExtendedKey = 0;

}  // namespace bookshop
