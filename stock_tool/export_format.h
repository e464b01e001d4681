// A stored record as a CSV line or a JSON object in UTF-8, formatted straight into the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "records/book.h"

namespace bookshop::stock_tool {

// The most bytes one record takes in either form (a field's 20 bytes as characters escaped
// to six bytes each, with the names, separators and copies), and a separator before it.
inline constexpr std::size_t kLongestFormattedRecord = 320;

// Each writes one record's text at `out`, which has room for kLongestFormattedRecord bytes,
// and returns the end of it. Text that is plain ASCII is copied as it is stored; other text
// is converted from code page 437 through `scratch`.
//
// CSV: title,author,copies and CRLF; a field is quoted (quotes doubled) when it holds a
// comma, a quote or a line end.
char* put_csv_record(std::span<const std::uint8_t, kBookSize> stored, char* out,
                     std::string& scratch);
// JSON: {"title":…,"author":…,"copies":…}, with JSON's escapes.
char* put_json_record(std::span<const std::uint8_t, kBookSize> stored, char* out,
                      std::string& scratch);

}  // namespace bookshop::stock_tool
