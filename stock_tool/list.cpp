// The stock as a table: fixed columns, since a field never holds more than 20 characters.
#include "stock_tool/list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/stock_journal.h"
#include "screen/text/code_page_437.h"
#include "stock_tool/file_error.h"
#include "stock_tool/journal_notes.h"
#include "stock_tool/output_file.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::size_t kTextColumn = kFieldSize;  // characters: one per code page 437 byte
constexpr std::size_t kCopiesColumn = 6;         // "-32768"

void pad_left(std::string_view text, std::size_t width, std::string& line) {
    line.append(width > text.size() ? width - text.size() : 0, ' ');
    line.append(text);
}

// A field's text padded to the column. Control bytes are shown as '?': a stock file
// from elsewhere must not send escape sequences to the terminal (`check` names them).
void append_text_column(std::string_view field, std::string& line) {
    for (const char byte : field) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            line.push_back('?');
        } else {
            append_utf8(std::string_view(&byte, 1), line);
        }
    }
    line.append(kTextColumn - field.size() + 2, ' ');
}

std::size_t digits(long long number) {
    std::size_t count = 1;
    while (number >= 10) {
        number /= 10;
        ++count;
    }
    return count;
}

}  // namespace

int list_stock(const std::string& stock_path) {
    StockFile stock;
    if (const MaybeError error = open_stock(stock_path, stock)) {
        report(*error);
        return kCannotWork;
    }
    std::vector<JournalFinding> journals;
    if (const MaybeError error = look_beside_stock(stock_path, stock, journals)) {
        report(*error);
        return kCannotWork;
    }
    // The number column fits the largest record number the file can hold now.
    std::int64_t size = 0;
    const long long most_records =
        stock.size(size) ? 0 : size / static_cast<std::int64_t>(kBookSize);
    const std::size_t number_column = std::max<std::size_t>(digits(most_records), 6);

    OutputFile out;
    std::string line;
    pad_left("record", number_column, line);
    line += "  ";
    append_text_column("title", line);
    append_text_column("author", line);
    pad_left("copies", kCopiesColumn, line);
    line += '\n';
    out.write(line);

    book record;
    long long number = 0;
    while (stock.read(record)) {
        ++number;
        line.clear();
        pad_left(std::to_string(number), number_column, line);
        line += "  ";
        append_text_column(field_text(record.name), line);
        append_text_column(field_text(record.author), line);
        pad_left(std::to_string(record.a), kCopiesColumn, line);
        line += '\n';
        out.write(line);
    }
    const MaybeError failed = scan_error(stock_path, stock);
    if (const MaybeError output_error = out.commit()) {
        report(*output_error);
        return kCannotWork;
    }
    if (failed) {
        report(*failed);
        return kCannotWork;
    }
    warn_of_half_written(stock_path, journals);
    return kSuccess;
}

}  // namespace bookshop::stock_tool
