// A record's CSV and JSON text: the same as converting and escaping its fields one by one.
#include "stock_tool/export_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/book.h"
#include "screen/text/code_page_437.h"

namespace bookshop::stock_tool {
namespace {

// What the record's text is, worked out the long way.
std::string utf8_of(const char (&field)[kFieldSize]) {
    std::string utf8;
    append_utf8(field_text(field), utf8);
    return utf8;
}

std::string expected_csv_field(const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
        return utf8;
    }
    std::string quoted = "\"";
    for (const char character : utf8) {
        quoted += character == '"' ? "\"\"" : std::string(1, character);
    }
    return quoted + "\"";
}

std::string expected_csv(const book& record) {
    return expected_csv_field(utf8_of(record.name)) + "," +
           expected_csv_field(utf8_of(record.author)) + "," + std::to_string(record.a) + "\r\n";
}

std::string expected_json(const book& record) {
    nlohmann::ordered_json object;
    object["title"] = utf8_of(record.name);
    object["author"] = utf8_of(record.author);
    object["copies"] = record.a;
    return object.dump();
}

// Both forms of the record as stored, exactly as its 42 bytes are, bytes after a zero
// byte included.
void expect_formatted(const book& record) {
    const BookBytes stored = exact_bytes(record);
    std::string scratch;
    char text[kLongestFormattedRecord];
    char* end = put_csv_record(stored, text, scratch);
    EXPECT_EQ(std::string(text, end), expected_csv(record));
    end = put_json_record(stored, text, scratch);
    EXPECT_EQ(std::string(text, end), expected_json(record));
}

// Every length of text, with each byte that needs care at every place in it and after it.
TEST(ExportFormat, EveryByteThatNeedsCareAnywhereInAFieldOfAnyLength) {
    const char careful[] = {',',    '"', '\r',   '\n',   '\\',   '\x01',
                            '\x1F', ' ', '\x7F', '\x80', '\x82', '\xFF'};
    for (std::size_t length = 0; length <= kFieldSize; ++length) {
        for (std::size_t at = 0; at < kFieldSize; ++at) {
            for (const char byte : careful) {
                book record;
                std::fill(std::begin(record.name), std::end(record.name), 'n');
                std::fill(std::begin(record.author), std::end(record.author), '#');
                if (length < kFieldSize) {
                    record.name[length] = '\0';
                    record.author[length] = '\0';
                }
                // Before the zero byte it is text; after it, bytes that mean nothing.
                if (at != length) {
                    record.name[at] = byte;
                    record.author[kFieldSize - 1 - at] = byte;
                }
                record.a = static_cast<std::int16_t>(-32768 + 37 * (length * kFieldSize + at));
                expect_formatted(record);
                if (::testing::Test::HasFailure()) {
                    FAIL() << "text of " << length << " bytes, byte " << int(byte) << " at " << at;
                }
            }
        }
    }
}

TEST(ExportFormat, TheLongestTextFitsItsRoom) {
    book record;
    std::fill(std::begin(record.name), std::end(record.name), '\x01');      // six bytes each
    std::fill(std::begin(record.author), std::end(record.author), '\xDB');  // three bytes
    record.a = -32768;
    expect_formatted(record);
    std::fill(std::begin(record.name), std::end(record.name), '"');
    expect_formatted(record);
}

}  // namespace
}  // namespace bookshop::stock_tool
