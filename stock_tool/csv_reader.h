// CSV (RFC 4180) read as a stream of rows, each with the line it starts on.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bookshop::stock_tool {

struct CsvRow {
    std::vector<std::string> fields;
    std::size_t field_count = 0;  // may exceed fields.size() (see kMostFieldsKept)
    long long line = 0;           // where the row starts, from 1
    std::string problem;          // why the row is not well-formed CSV; empty when it is
};

// A row on one line whose fields hold only printable ASCII other than a blank, a comma and a
// quote (0x21 to 0x7E), ended by LF or CRLF: most rows of a stock. Its fields are views of
// the bytes fed, valid only while it is handed over; nothing is copied or allocated for it.
struct PlainCsvRow {
    static constexpr std::size_t kMostFields = 4;  // a row with more is not a plain one
    std::array<std::string_view, kMostFields> fields;
    std::size_t field_count = 0;
    long long line = 0;
};

// What takes the rows: `plain_row` is offered each plain row first and says whether it took
// it; a row it leaves is read again the general way and handed to `row`, as every other row
// is. Either way the row, its fields and its line are the same.
template <class Handler>
concept CsvRowHandler = requires(Handler handler, const PlainCsvRow& plain, const CsvRow& row) {
    { handler.plain_row(plain) } -> std::same_as<bool>;
    handler.row(row);
};

// Accepts UTF-8 with or without a byte-order mark, CRLF or LF line ends, and quoted fields
// holding commas, doubled quotes and line breaks. Empty lines are skipped. Bytes come in
// chunks of any size, so memory stays bounded whatever the input's length: a field keeps
// at most kLongestFieldKept bytes (far more than any valid field) and a row at most
// kMostFieldsKept fields (their number is still counted).
class CsvReader {
  public:
    static constexpr std::size_t kLongestFieldKept = 1024;
    static constexpr std::size_t kMostFieldsKept = 64;

    CsvReader();

    template <CsvRowHandler Handler>
    void feed(std::string_view bytes, Handler& handler);
    // The input has ended: hands over the last row, if any.
    template <CsvRowHandler Handler>
    void finish(Handler& handler) {
        if (end_input()) {
            handler.row(row_);
            next_row();
        }
    }

  private:
    enum class State : std::uint8_t { field_start, unquoted, quoted, quote_in_quoted, after_cr };

    // Takes a byte-order mark at the very start; returns where the rows begin.
    [[nodiscard]] std::size_t take_byte_order_mark(std::string_view bytes);
    bool at_row_start() const {
        return state_ == State::field_start && row_.field_count == 0 && !row_started_;
    }
    // Splits the plain line at `at` into `plain` and returns the offset past its line end
    // (an empty line has no fields), or 0 when the line is not plain or does not end in
    // `bytes`.
    [[nodiscard]] std::size_t split_plain_line(std::string_view bytes, std::size_t at,
                                               PlainCsvRow& plain) const;
    void pass_plain_line(std::size_t end, std::size_t& at) {
        at = end;
        ++line_;
        row_.line = line_;
    }
    // Reads on from `at` byte by byte until a row ends (true: it is in row_, to be handed
    // over) or an empty line or the bytes do (false).
    [[nodiscard]] bool read_row(std::string_view bytes, std::size_t& at);
    // The input has ended; true when that ends a row.
    [[nodiscard]] bool end_input();
    // After a row has been handed over: the next one begins.
    void next_row();

    void take(char byte);
    // Line ends, and the byte after a carriage return; true when `byte` is used up.
    bool take_line_end(char byte);
    // A comma or a carriage return after a field; true when `byte` is one.
    bool take_field_end(char byte);
    // A byte after a quoted field's closing quote.
    void take_after_quoted(char byte);
    // The start of the input looked like a byte-order mark but is text after all.
    void take_partial_mark();
    void add_to_field(char byte);
    void begin_field();
    void end_field();
    void end_row();

    State state_ = State::field_start;
    CsvRow row_;
    std::string* field_ = nullptr;  // where the field being read goes
    std::string unkept_field_;
    bool row_started_ = false;
    bool row_ended_ = false;
    long long line_ = 1;
    std::size_t start_bytes_seen_ = 0;  // of a possible byte-order mark
};

template <CsvRowHandler Handler>
void CsvReader::feed(std::string_view bytes, Handler& handler) {
    std::size_t at = take_byte_order_mark(bytes);
    PlainCsvRow plain;
    while (at < bytes.size()) {
        if (at_row_start()) {
            const std::size_t end = split_plain_line(bytes, at, plain);
            if (end != 0 && (plain.field_count == 0 || handler.plain_row(plain))) {
                pass_plain_line(end, at);
                continue;
            }
        }
        if (read_row(bytes, at)) {
            handler.row(row_);
            next_row();
        }
    }
}

}  // namespace bookshop::stock_tool
