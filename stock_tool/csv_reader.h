// CSV (RFC 4180) read as a stream of rows, each with the line it starts on.
#pragma once

#include <cstddef>
#include <functional>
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

// Accepts UTF-8 with or without a byte-order mark, CRLF or LF line ends, and quoted fields
// holding commas, doubled quotes and line breaks. Empty lines are skipped. Bytes come in
// chunks of any size, so memory stays bounded whatever the input's length: a field keeps
// at most kLongestFieldKept bytes (far more than any valid field) and a row at most
// kMostFieldsKept fields (their number is still counted).
class CsvReader {
  public:
    static constexpr std::size_t kLongestFieldKept = 1024;
    static constexpr std::size_t kMostFieldsKept = 64;
    using RowHandler = std::function<void(const CsvRow&)>;

    explicit CsvReader(RowHandler on_row);

    void feed(std::string_view bytes);
    // The input has ended: hands over the last row, if any.
    void finish();

  private:
    enum class State { field_start, unquoted, quoted, quote_in_quoted, after_quoted, after_cr };

    void take(char byte);
    // Line ends, and the byte after a carriage return; true when `byte` is used up.
    bool take_line_end(char byte);
    // A byte after a quoted field's closing quote.
    void take_after_quoted(char byte);
    // The start of the input looked like a byte-order mark but is text after all.
    void take_partial_mark();
    void add_to_field(char byte);
    void begin_field();
    void end_field();
    void end_row();

    RowHandler on_row_;
    State state_ = State::field_start;
    CsvRow row_;
    std::string* field_ = nullptr;  // where the field being read goes
    std::string unkept_field_;
    bool row_started_ = false;
    long long line_ = 1;
    std::size_t start_bytes_seen_ = 0;  // of a possible byte-order mark
};

}  // namespace bookshop::stock_tool
