// Examination of stored records, byte by byte.
#include "stock_tool/record_health.h"

#include <algorithm>

#include <string>
#include <string_view>
#include "records/book.h"

namespace bookshop::stock_tool {

namespace {

// Examines a record's title and author and joins the problems found into one text.
// record_problems() has examine_field() set flags for each field, and add_field_problems() turns
// them into phrases in a fixed order, title before author, with add() putting "; " between them.
// The record itself is only read.
void add(std::string& problems, const std::string& problem) {
    if (!problems.empty()) {
        problems += "; ";
    }
    problems += problem;
}

void add_field_problems(const FieldHealth& health, const std::string& name, std::string& problems) {
    if (health.no_zero_byte) {
        add(problems, name + " has no zero byte");
    }
    if (health.empty) {
        add(problems, name + " is empty");
    }
    if (health.has_blank) {
        add(problems, name + " has a blank");
    }
    if (health.has_control) {
        add(problems, name + " has a control byte");
    }
}

}  // namespace

FieldHealth examine_field(const char (&field)[kFieldSize]) {
    FieldHealth health;
    const std::string_view text = field_text(field);
    health.no_zero_byte = text.size() == kFieldSize;
    health.empty = text.empty();
    for (const char byte : text) {
        // Unsigned, since where char is signed a byte such as 0x82 would be negative and count as
        // a control byte below 0x20.
        const auto value = static_cast<unsigned char>(byte);
        health.has_blank = health.has_blank || value == ' ';
        health.has_control = health.has_control || value < 0x20 || value == 0x7F;
    }
    // A full field is ruled out first: with 20 bytes of text the search would start at field + 21,
    // past its own end. For "Emma" it covers bytes 5 to 19.
    health.bytes_after_zero =
        !health.no_zero_byte && std::any_of(field + text.size() + 1, field + kFieldSize,
                                            [](char byte) { return byte != 0; });
    return health;
}

std::string record_problems(const book& record) {
    std::string problems;
    add_field_problems(examine_field(record.name), "title", problems);
    add_field_problems(examine_field(record.author), "author", problems);
    // Copies are not examined: every 16-bit value is one the program itself stores (Buy and
    // Modify take negative numbers) and one import accepts.
    return problems;
}

std::string record_line(const std::string& shown_stock, long long number, const std::string& note) {
    std::string line = shown_stock;
    line.append(": record ").append(std::to_string(number)).append(": ");
    return line.append(note).append("\n");
}

}  // namespace bookshop::stock_tool
