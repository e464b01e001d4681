// The book record: title, author and copies, with its exact 42-byte stored form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace bookshop {

inline constexpr std::size_t kBookSize = 42;
inline constexpr std::size_t kFieldSize = 20;
using BookBytes = std::array<std::uint8_t, kBookSize>;

// A 20-byte field's text: up to its zero byte, or all 20 bytes when it has none.
std::string_view field_text(const char (&field)[kFieldSize]);
// Copies `text` into a field, cut at 19 bytes, zero-ended, the rest zero bytes.
void set_field(char (&field)[kFieldSize], std::string_view text);

// The record's console dialogs, getdata and show, are the program's: app/book_dialogs.h.
struct book {
    // The record's established names, kept on purpose however short: `a` is the number of
    // copies, and the program's record buffer is `b1` (app/program.cpp).
    char name[kFieldSize] = {};
    char author[kFieldSize] = {};
    std::int16_t a = 0;
};

// Stored form: name (20), author (20), copies as 16-bit little-endian two's complement.
// Bytes after a string's zero byte are written as zero bytes.
BookBytes to_bytes(const book& record);
// The same stored form from a title and an author of at most 20 bytes each, written straight
// into `stored` (an import fills its output this way, with no record in between).
void store_record(std::string_view title, std::string_view author, std::int16_t copies,
                  std::span<std::uint8_t, kBookSize> stored);
book from_bytes(std::span<const std::uint8_t, kBookSize> bytes);
// The record's 42 bytes exactly as from_bytes took them, bytes after a zero byte included:
// what a record read from the file is compared by.
BookBytes exact_bytes(const book& record);
// The same, into an existing record: a scan decodes each record straight into its buffer
// (inline, as it runs once per record of every scan).
inline void from_bytes(std::span<const std::uint8_t, kBookSize> bytes, book& record) {
    std::memcpy(record.name, bytes.data(), kFieldSize);
    std::memcpy(record.author, bytes.data() + kFieldSize, kFieldSize);
    const auto copies =
        static_cast<std::uint16_t>(bytes[2 * kFieldSize] | (bytes[2 * kFieldSize + 1] << 8));
    record.a = static_cast<std::int16_t>(copies);
}

}  // namespace bookshop
