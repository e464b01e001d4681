// What a CSV row must be to become a record: the header's columns, then each row's checks.
#pragma once

#include <cstddef>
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

}  // namespace bookshop::stock_tool
