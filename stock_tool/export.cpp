// Export: the stock streamed record by record into CSV (RFC 4180) or a JSON array.
#include "stock_tool/export.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>

#include "records/book.h"
#include "screen/text/code_page_437.h"
#include "stock_tool/output_file.h"
#include "stock_tool/stock_reading.h"

namespace bookshop::stock_tool {

namespace {

// The bytes that are their own UTF-8 and need no quoting: ASCII but separators and quotes.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0; byte < 0x80; ++byte) {
        plain[byte] = byte != ',' && byte != '"' && byte != '\r' && byte != '\n';
    }
    return plain;
}();

// A field's code page 437 text as a CSV field in UTF-8.
void append_csv_text(std::string_view text, std::string& utf8, std::string& line) {
    // Plain text is already its own CSV field: the common case, copied as it is.
    unsigned plain = 1;
    for (const char byte : text) {
        plain &= kPlainBytes[static_cast<unsigned char>(byte)];
    }
    if (plain != 0) {
        line.append(text);
        return;
    }
    utf8.clear();
    append_utf8(text, utf8);
    append_csv_field(utf8, line);
}

void append_csv_record(const book& record, std::string& utf8, std::string& line) {
    append_csv_text(field_text(record.name), utf8, line);
    line += ',';
    append_csv_text(field_text(record.author), utf8, line);
    line += ',';
    char copies[8];
    const auto written = std::to_chars(std::begin(copies), std::end(copies), record.a);
    line.append(copies, written.ptr);
    line += "\r\n";
}

void append_json_record(const book& record, std::string& utf8, std::string& line) {
    nlohmann::ordered_json object;
    utf8.clear();
    append_utf8(field_text(record.name), utf8);
    object["title"] = utf8;
    utf8.clear();
    append_utf8(field_text(record.author), utf8);
    object["author"] = utf8;
    object["copies"] = record.a;
    line += object.dump();
}

}  // namespace

void append_csv_field(std::string_view text, std::string& out) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char character) {
        return character == ',' || character == '"' || character == '\r' || character == '\n';
    });
    if (plain) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char character : text) {
        if (character == '"') {
            out += '"';
        }
        out += character;
    }
    out += '"';
}

MaybeError export_records(StockFile& stock, const std::string& stock_path, ExportFormat format,
                          OutputFile& out) {
    std::string line;
    std::string utf8;
    book record;
    bool first = true;
    out.write(format == ExportFormat::csv ? "title,author,copies\r\n" : "[");
    while (stock.read(record)) {
        if (format == ExportFormat::csv) {
            append_csv_record(record, utf8, line);
        } else {
            line += first ? "\n  " : ",\n  ";
            append_json_record(record, utf8, line);
        }
        first = false;
        // Handed over in blocks, not a line at a time.
        if (line.size() >= 64 * 1024) {
            out.write(line);
            line.clear();
        }
    }
    out.write(line);
    if (format == ExportFormat::json) {
        out.write(first ? "]\n" : "\n]\n");
    }
    // A stock that cannot be read to its end gives no export at all.
    if (MaybeError error = scan_error(stock_path, stock)) {
        return error;
    }
    return out.commit();
}

int export_stock(const std::string& stock_path, ExportFormat format,
                 const std::string& output_path) {
    StockFile stock;
    if (const MaybeError error = open_stock(stock_path, stock)) {
        report(*error);
        return kCannotWork;
    }
    OutputFile out;
    if (!output_path.empty()) {
        if (const MaybeError error = out.open(output_path)) {
            report(*error);
            return kCannotWork;
        }
    }
    if (const MaybeError error = export_records(stock, stock_path, format, out)) {
        report(*error);
        return kCannotWork;
    }
    return kSuccess;
}

}  // namespace bookshop::stock_tool
