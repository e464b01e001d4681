// What a CSV row must be to become a record: the header's columns, then each row's checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "records/book.h"
#include "stock_tool/csv_reader.h"

namespace bookshop::stock_tool {

// Where each of the three columns is in a row.
struct CsvColumns {
    std::size_t title = 0;
    std::size_t author = 0;
    std::size_t copies = 0;
};

// Reads the header row: it names title, author and copies once each, in any order (letter
// case aside), and nothing else. Returns what is wrong, or an empty string.
[[nodiscard]] std::string read_header(const CsvRow& header, CsvColumns& columns);

// Checks a data row and fills `record` from it (partly, and of no use, when it is bad). A title and
// an author are 1 to 19 bytes in code page 437, with only characters that code page has and no
// blank or control character, as the program can type them; copies are a decimal number from -32768
// to 32767. Returns every problem, joined by "; ", or an empty string.
[[nodiscard]] std::string check_row(const CsvRow& row, const CsvColumns& columns, book& record);

// The quick look at a plain row, for the common case: when the row is a good record, stores
// it in `stored` (as the stock file holds it, zero bytes after the strings) and returns true.
// False says nothing but that check_row must decide (the row may still be good, such as
// copies "00007"); `stored` is then of no use.
[[nodiscard]] bool take_plain_row(const PlainCsvRow& row, const CsvColumns& columns,
                                  std::span<std::uint8_t, kBookSize> stored);

}  // namespace bookshop::stock_tool
