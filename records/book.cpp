// The book record's stored form.
#include "records/book.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

namespace bookshop {

// The view points into `field` itself: it is good only while the record lives, and it changes with
// it.
std::string_view field_text(const char (&field)[kFieldSize]) {
    // Files come from anywhere: a field without its zero byte is 20 bytes of text.
    const void* zero = std::memchr(field, 0, kFieldSize);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : kFieldSize;
    return {field, length};
}

void set_field(char (&field)[kFieldSize], std::string_view text) {
    // One byte is held back for the ending zero: a text of 25 bytes is cut to 19.
    const std::size_t length = std::min(text.size(), kFieldSize - 1);
    // Cleared before the copy, so that a shorter text leaves no bytes of the old one behind.
    // `text` must therefore not be a view of this same field.
    std::fill(std::begin(field), std::end(field), '\0');
    text.copy(field, length);
}

void store_record(std::string_view title, std::string_view author, std::int16_t copies,
                  std::span<std::uint8_t, kBookSize> stored) {
    // Supplies the zero bytes after a short title or author.
    std::fill(stored.begin(), stored.end(), std::uint8_t{0});
    // Unlike set_field, this may fill all 20 bytes and leave no zero byte.
    std::copy_n(title.begin(), std::min(title.size(), kFieldSize), stored.begin());
    std::copy_n(author.begin(), std::min(author.size(), kFieldSize), stored.begin() + kFieldSize);
    // As unsigned, a negative number keeps its two's complement bits: -2 is 0xFFFE, stored as FE
    // FF.
    const auto bits = static_cast<std::uint16_t>(copies);
    stored[2 * kFieldSize] = static_cast<std::uint8_t>(bits & 0xFF);
    stored[2 * kFieldSize + 1] = static_cast<std::uint8_t>(bits >> 8);
}

BookBytes to_bytes(const book& record) {
    // Needs no initial value, as store_record writes all 42 bytes.
    BookBytes bytes;
    store_record(field_text(record.name), field_text(record.author), record.a, bytes);
    return bytes;
}

book from_bytes(std::span<const std::uint8_t, kBookSize> bytes) {
    book record;
    from_bytes(bytes, record);
    return record;
}

BookBytes exact_bytes(const book& record) {
    BookBytes bytes{};
    // Copies the whole field where to_bytes stops at the zero byte, so two records with equal text
    // can still differ here.
    std::memcpy(bytes.data(), record.name, kFieldSize);
    std::memcpy(bytes.data() + kFieldSize, record.author, kFieldSize);
    const auto copies = static_cast<std::uint16_t>(record.a);
    bytes[2 * kFieldSize] = static_cast<std::uint8_t>(copies & 0xFF);
    bytes[2 * kFieldSize + 1] = static_cast<std::uint8_t>(copies >> 8);
    return bytes;
}

}  // namespace bookshop
