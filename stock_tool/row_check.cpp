// Checks of CSV rows against the record's bounded fields, with the reasons a user needs.
#include "stock_tool/row_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "records/book.h"
#include "screen/text/code_page_437.h"
#include "stock_tool/csv_reader.h"

namespace bookshop::stock_tool {

namespace {

// Turns CSV text into book records in two ways: a quick one that answers only yes or no, and a
// slower one that gathers the reasons a row is refused. read_header settles where each column is,
// and both ways index a row's fields by its result. take_plain_row stores a row only when all
// three fields pass; otherwise check_row has to decide, with to_word for title and author and
// to_copies for the number. These share one problems string, which add_problem extends, so a
// single call can report faults in several fields.
constexpr std::size_t kLongestText = kFieldSize - 1;
// The order matters: read_header uses a name's index here as its slot in `found`, then unpacks the
// slots as title, author, copies.
constexpr std::array<std::string_view, 3> kColumnNames = {"title", "author", "copies"};

// Changes only the bytes A to Z, whatever the locale, so the bytes of a UTF-8 character pass
// through unchanged into the message about an unknown column.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                    : character;
    });
    return lower;
}

void add_problem(std::string& problems, const std::string& problem) {
    if (!problems.empty()) {
        problems += "; ";
    }
    problems += problem;
}

// Printable ASCII, which needs no conversion: by far the most common text.
bool is_plain_ascii_word(std::string_view utf8) {
    // A byte of 0x80 or more fails either way: negative where char is signed, not below 0x7F where
    // it is unsigned.
    return !utf8.empty() && utf8.size() <= kLongestText &&
           std::all_of(utf8.begin(), utf8.end(),
                       [](char character) { return character > ' ' && character < 0x7F; });
}

// The field in code page 437 into `field`, or the reason it cannot be a title or an author
// added to `problems`.
void to_word(std::string_view utf8, std::string_view column, char (&field)[kFieldSize],
             std::string& problems) {
    if (is_plain_ascii_word(utf8)) {
        set_field(field, utf8);
        return;
    }
    const std::string name(column);
    if (utf8.empty()) {
        add_problem(problems, name + " is empty");
        return;
    }
    // No UTF-8 character takes more than 4 bytes, so this is too long however it decodes.
    if (utf8.size() > 4 * kLongestText) {
        // With 77 bytes or more there are at least 20 characters, and each takes one byte in code
        // page 437.
        add_problem(problems, name + " is longer than 19 bytes in code page 437");
        return;
    }
    std::string word;
    std::size_t at = 0;
    bool has_blank = false;
    bool has_control = false;
    std::string missing;  // the first character code page 437 does not have
    while (at < utf8.size()) {
        char32_t character = static_cast<unsigned char>(utf8[at]);
        // decode_utf8 moves `at` past the character, so its start is kept to quote the whole
        // character in the message.
        const std::size_t start = at;
        if (character < 0x80) {
            ++at;
        } else if (!decode_utf8(utf8, at, character)) {
            // Returns at once, so a blank or control character seen earlier in the field goes
            // unreported: the flags are turned into messages only after the loop.
            add_problem(problems, name + " is not valid UTF-8");
            return;
        }
        if (character == ' ') {
            has_blank = true;
        } else if (character < 0x20 || character == 0x7F) {
            has_control = true;
        }
        const std::optional<std::uint8_t> byte = code_page_437_byte(character);
        if (!byte) {
            if (missing.empty()) {
                missing = utf8.substr(start, at - start);
            }
            continue;
        }
        word += static_cast<char>(*byte);
    }
    // `problems` may already hold the other column's faults, so growth, not emptiness, tells
    // whether this field is bad.
    const std::size_t problems_before = problems.size();
    if (has_blank) {
        add_problem(problems, name + " has a blank (the program reads single words)");
    }
    if (has_control) {
        add_problem(problems, name + " has a tab, line end or control character");
    }
    if (!missing.empty()) {
        add_problem(problems, name + " has \"" + missing + "\", which code page 437 does not have");
    }
    // Counted after conversion: 19 letters é are 38 bytes of UTF-8 but fit as 19. A word with a
    // missing character lacks that byte, so its length would be wrong to report.
    if (missing.empty() && word.size() > kLongestText) {
        add_problem(problems, name + " is " + std::to_string(word.size()) +
                                  " bytes in code page 437 (at most 19)");
    }
    if (problems.size() != problems_before) {
        return;
    }
    set_field(field, word);
    return;
}

std::optional<std::int16_t> to_copies(std::string_view text, std::string& problems) {
    if (text.empty()) {
        add_problem(problems, "copies is empty");
        return std::nullopt;
    }
    // Needs the empty check above, since front() of an empty view is undefined. Only a minus sign
    // is skipped, so "+5" is not a whole number.
    const bool digits_only =
        std::all_of(text.begin() + (text.front() == '-' ? 1 : 0), text.end(),
                    [](char character) { return character >= '0' && character <= '9'; });
    // A lone "-" leaves no characters to test, which all_of accepts, so it is refused by name.
    if (!digits_only || text == "-") {
        add_problem(problems, "copies is not a whole number");
        return std::nullopt;
    }
    int copies = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), copies);
    // The text is known to be digits by now, so an error here means a number too big for int, such
    // as 99999999999; 40000 parses and fails the range test instead. Both get the same message.
    if (error != std::errc{} || end != text.data() + text.size() || copies < -32768 ||
        copies > 32767) {
        add_problem(problems, "copies " + std::string(text) + " is outside -32768 to 32767");
        return std::nullopt;
    }
    return static_cast<std::int16_t>(copies);
}

// A plain row's field holds no byte that a title or an author may not: only its length
// is left to look at.
bool is_plain_word(std::string_view text) {
    return !text.empty() && text.size() <= kLongestText;
}

// Copies of at most five digits after an optional minus sign, in range.
bool plain_copies(std::string_view text, std::int16_t& copies) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    // Five digits reach 99999 at most, so the sum below cannot overflow an int. "000007" is turned
    // away here, though to_copies reads it as 7.
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    int value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        value = value * 10 + (digit - '0');
    }
    // The sign goes on before the range test, so "-32768" passes while "32768" does not.
    value = negative ? -value : value;
    if (value < -32768 || value > 32767) {
        return false;
    }
    copies = static_cast<std::int16_t>(value);
    return true;
}

}  // namespace

std::string read_header(const CsvRow& header, CsvColumns& columns) {
    if (!header.problem.empty()) {
        return header.problem;
    }
    // Optional, because index 0 is a valid place and could not also mean that the column is
    // absent.
    std::array<std::optional<std::size_t>, 3> found;
    std::string problems;
    for (std::size_t index = 0; index < header.fields.size(); ++index) {
        const std::string name = lower_ascii(header.fields[index]);
        const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), name);
        if (known == kColumnNames.end()) {
            add_problem(problems, "unknown column \"" + header.fields[index] +
                                      "\" (the columns are title, author, copies)");
            continue;
        }
        auto& slot = found[static_cast<std::size_t>(known - kColumnNames.begin())];
        if (slot) {
            add_problem(problems, "column \"" + name + "\" is named twice");
        }
        // After a repeated name the later index stands, but the problem just added keeps `columns`
        // from being filled.
        slot = index;
    }
    if (header.field_count > header.fields.size()) {
        add_problem(problems, "too many columns");
    }
    for (std::size_t column = 0; column < kColumnNames.size(); ++column) {
        if (!found[column]) {
            add_problem(problems, "no column \"" + std::string(kColumnNames[column]) + "\"");
        }
    }
    const auto& [title, author, copies] = found;
    // `columns` changes only for a faultless header: "Copies,title,AUTHOR" gives title 1, author 2
    // and copies 0.
    if (problems.empty() && title && author && copies) {
        columns = {*title, *author, *copies};
    }
    return problems;
}

std::string check_row(const CsvRow& row, const CsvColumns& columns, book& record) {
    if (!row.problem.empty()) {
        return row.problem;
    }
    // Must come before the fields are indexed: the places in `columns` suit only a row with as
    // many fields as the header.
    if (row.field_count != kColumnNames.size()) {
        return std::to_string(row.field_count) + (row.field_count == 1 ? " field" : " fields") +
               " where the header has 3";
    }
    std::string problems;
    // Straight into `record`: a copy from a record of its own would wait for the bytes just
    // stored in it, a cost felt over a million rows.
    to_word(row.fields[columns.title], "title", record.name, problems);
    to_word(row.fields[columns.author], "author", record.author, problems);
    // Runs even when title or author failed, so that one message names the faults of all three
    // fields. Bad copies leave record.a as it was.
    if (const std::optional<std::int16_t> copies =
            to_copies(row.fields[columns.copies], problems)) {
        record.a = *copies;
    }
    return problems;
}

bool take_plain_row(const PlainCsvRow& row, const CsvColumns& columns,
                    std::span<std::uint8_t, kBookSize> stored) {
    if (row.field_count != kColumnNames.size()) {
        return false;
    }
    const std::string_view title = row.fields[columns.title];
    const std::string_view author = row.fields[columns.author];
    std::int16_t copies = 0;
    if (!is_plain_word(title) || !is_plain_word(author) ||
        !plain_copies(row.fields[columns.copies], copies)) {
        return false;
    }
    // Reached only after the three fields pass, so a refused row writes nothing to `stored`.
    store_record(title, author, copies, stored);
    return true;
}

}  // namespace bookshop::stock_tool
