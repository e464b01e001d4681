// The book record's stored form.
#include "records/book.h"

#include <algorithm>
#include <cstring>

namespace bookshop {

std::string_view field_text(const char (&field)[kFieldSize]) {
    // Files come from anywhere: a field without its zero byte is 20 bytes of text.
    const void* zero = std::memchr(field, 0, kFieldSize);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : kFieldSize;
    return {field, length};
}

void set_field(char (&field)[kFieldSize], std::string_view text) {
    const std::size_t length = std::min(text.size(), kFieldSize - 1);
    std::fill(std::begin(field), std::end(field), '\0');
    std::copy_n(text.data(), length, field);
}

namespace {

// Writes the field's text and zero bytes after it, whatever the buffer held there.
void put_field(const char (&field)[kFieldSize], std::uint8_t* out) {
    const std::string_view text = field_text(field);
    std::fill_n(out, kFieldSize, std::uint8_t{0});
    std::copy(text.begin(), text.end(), out);
}

}  // namespace

BookBytes to_bytes(const book& record) {
    BookBytes bytes{};
    put_field(record.name, bytes.data());
    put_field(record.author, bytes.data() + kFieldSize);
    const auto copies = static_cast<std::uint16_t>(record.a);
    bytes[2 * kFieldSize] = static_cast<std::uint8_t>(copies & 0xFF);
    bytes[2 * kFieldSize + 1] = static_cast<std::uint8_t>(copies >> 8);
    return bytes;
}

book from_bytes(std::span<const std::uint8_t, kBookSize> bytes) {
    book record;
    from_bytes(bytes, record);
    return record;
}

BookBytes exact_bytes(const book& record) {
    BookBytes bytes{};
    std::memcpy(bytes.data(), record.name, kFieldSize);
    std::memcpy(bytes.data() + kFieldSize, record.author, kFieldSize);
    const auto copies = static_cast<std::uint16_t>(record.a);
    bytes[2 * kFieldSize] = static_cast<std::uint8_t>(copies & 0xFF);
    bytes[2 * kFieldSize + 1] = static_cast<std::uint8_t>(copies >> 8);
    return bytes;
}

}  // namespace bookshop
