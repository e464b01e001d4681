// Eight bytes at a time: which bytes of a word are a given byte, or lie below one.
#pragma once

#include <cstdint>

namespace bookshop::stock_tool {

inline constexpr std::uint64_t kEveryByteOne = 0x0101010101010101;
inline constexpr std::uint64_t kEveryByteHigh = 0x8080808080808080;

// Each gives the high bit of each byte of `word` (as loaded on a little-endian machine)
// that qualifies. A false one can only lie above a true one, so the lowest set bit is
// exact, and no bit is set when no byte qualifies.
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
    const std::uint64_t difference = word ^ (kEveryByteOne * byte);
    return (difference - kEveryByteOne) & ~difference & kEveryByteHigh;
}

// `limit` at most 0x80.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char limit) {
    return (word - kEveryByteOne * limit) & ~word & kEveryByteHigh;
}

constexpr std::uint64_t bytes_not_ascii(std::uint64_t word) {
    return word & kEveryByteHigh;
}

}  // namespace bookshop::stock_tool
