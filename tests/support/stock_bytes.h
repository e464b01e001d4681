// Helpers for tests: stock files' bytes, built record by record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"

namespace bookshop::testing {

inline std::vector<std::uint8_t> record_bytes(std::string_view name, std::string_view author,
                                              std::int16_t copies) {
    book record;
    set_field(record.name, name);
    set_field(record.author, author);
    record.a = copies;
    const BookBytes bytes = to_bytes(record);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// `parts` one after the other: a stock file's bytes from records and fragments.
inline std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const std::vector<std::uint8_t>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A stock file's bytes with `count` records titled t1, t2, ... by "au", i copies each.
inline std::vector<std::uint8_t> numbered_stock(int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = 1; i <= count; ++i) {
        const std::vector<std::uint8_t> record =
            record_bytes("t" + std::to_string(i), "au", static_cast<std::int16_t>(i));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// A stock file's bytes: one record a title, in order, by "au", i + 1 copies each.
inline std::vector<std::uint8_t> stock_of(const std::vector<std::string>& titles) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::vector<std::uint8_t> record =
            record_bytes(titles[i], "au", static_cast<std::int16_t>(i + 1));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// The records of `stock` whose title is not `title`, byte for byte: what a Delete copies.
inline std::vector<std::uint8_t> without(const std::vector<std::uint8_t>& stock,
                                         std::string_view title) {
    std::vector<std::uint8_t> copied;
    for (std::size_t at = 0; at + kBookSize <= stock.size(); at += kBookSize) {
        const book record =
            from_bytes(std::span<const std::uint8_t, kBookSize>(stock.data() + at, kBookSize));
        if (field_text(record.name) != title) {
            copied.insert(copied.end(), stock.begin() + static_cast<std::ptrdiff_t>(at),
                          stock.begin() + static_cast<std::ptrdiff_t>(at + kBookSize));
        }
    }
    return copied;
}

}  // namespace bookshop::testing
