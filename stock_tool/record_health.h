// What can be wrong with a stored record: the findings check reports and repair acts on.
#pragma once

#include <string>

#include "records/book.h"

namespace bookshop::stock_tool {

struct FieldHealth {
    bool no_zero_byte = false;  // all 20 bytes are text: the program stores at most 19
    bool empty = false;
    bool has_blank = false;         // the program reads titles and authors as single words
    bool has_control = false;       // a tab, line end or other control byte
    bool bytes_after_zero = false;  // meaningless, but not the zero bytes the program stores
};

FieldHealth examine_field(const char (&field)[kFieldSize]);

// The problems check reports for `record` ("title has no zero byte; title has a blank"), or
// an empty string. Bytes after a zero byte are no problem: readers ignore them, and neither
// are negative copies, which the program stores itself.
std::string record_problems(const book& record);

// The line check and repair print about the record numbered `number` (from 1) of the stock
// shown as `shown_stock`: "book: record 3: NOTE", with its line end.
std::string record_line(const std::string& shown_stock, long long number, const std::string& note);

}  // namespace bookshop::stock_tool
