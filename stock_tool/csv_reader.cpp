// A CSV state machine fed in chunks, so that rows may span any chunk boundary.
#include "stock_tool/csv_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "stock_tool/word_scan.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes that only add to a field: inside quotes, all but a quote and a line feed (which
// counts a line); outside, all but the separators too. Tables, as every byte is looked up.
using ByteTable = std::array<bool, 256>;

constexpr ByteTable plain_bytes(std::string_view special) {
    ByteTable plain{};
    plain.fill(true);
    for (const char byte : special) {
        plain[static_cast<unsigned char>(byte)] = false;
    }
    return plain;
}

constexpr ByteTable kPlainUnquoted = plain_bytes(",\"\r\n");
constexpr ByteTable kPlainQuoted = plain_bytes("\"\n");

// Bytes a plain row's fields hold: printable ASCII but a blank, a comma and a quote.
constexpr ByteTable kPlainRowBytes = [] {
    ByteTable plain{};
    for (int byte = '!'; byte <= '~'; ++byte) {
        plain[static_cast<std::size_t>(byte)] = byte != ',' && byte != '"';
    }
    return plain;
}();

// The bytes of a word that the tables above leave out; lambdas, so that each run_end below
// is made for one of them, with the marking inlined.
constexpr auto kNotPlainQuoted = [](std::uint64_t word) {
    return bytes_equal(word, '"') | bytes_equal(word, '\n');
};
constexpr auto kNotPlainUnquoted = [](std::uint64_t word) {
    return kNotPlainQuoted(word) | bytes_equal(word, ',') | bytes_equal(word, '\r');
};
constexpr auto kNotPlainRow = [](std::uint64_t word) {
    return bytes_below(word, '!') | bytes_not_ascii(word) | bytes_equal(word, 0x7F) |
           bytes_equal(word, ',') | bytes_equal(word, '"');
};

// Where the run of bytes that `plain` allows, from `at`, ends: eight bytes a step (`other`
// marks the rest), with no branch per byte, as fields are short and a branch per byte is
// mispredicted at the end of each one.
template <class NotPlain>
std::size_t run_end(std::string_view bytes, std::size_t at, NotPlain other,
                    const ByteTable& plain) {
    if constexpr (std::endian::native == std::endian::little) {
        while (bytes.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if (const std::uint64_t marked = other(word); marked != 0) {
                return at + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
            }
            at += sizeof word;
        }
    }
    while (at < bytes.size() && plain[static_cast<unsigned char>(bytes[at])]) {
        ++at;
    }
    return at;
}

std::size_t plain_run_end(std::string_view bytes, std::size_t at, bool quoted) {
    return quoted ? run_end(bytes, at, kNotPlainQuoted, kPlainQuoted)
                  : run_end(bytes, at, kNotPlainUnquoted, kPlainUnquoted);
}

std::size_t plain_row_run_end(std::string_view bytes, std::size_t at) {
    return run_end(bytes, at, kNotPlainRow, kPlainRowBytes);
}

// The offset past the line end at `at` (LF or CRLF), or 0 when there is none.
std::size_t past_line_end(std::string_view bytes, std::size_t at) {
    if (bytes[at] == '\n') {
        return at + 1;
    }
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
        return at + 2;
    }
    return 0;
}

}  // namespace

CsvReader::CsvReader() {
    row_.line = line_;
    begin_field();
}

std::size_t CsvReader::take_byte_order_mark(std::string_view bytes) {
    std::size_t at = 0;
    // A byte-order mark is only one at the very start; a partial one is text.
    while (start_bytes_seen_ < kByteOrderMark.size() && at < bytes.size()) {
        if (bytes[at] != kByteOrderMark[start_bytes_seen_]) {
            take_partial_mark();
            break;
        }
        ++start_bytes_seen_;
        ++at;
    }
    return at;
}

std::size_t CsvReader::split_plain_line(std::string_view bytes, std::size_t at,
                                        PlainCsvRow& plain) const {
    plain.field_count = 0;
    plain.line = line_;
    for (std::size_t field_start = at;; field_start = at + 1) {
        at = plain_row_run_end(bytes, field_start);
        if (at == bytes.size() || plain.field_count == PlainCsvRow::kMostFields) {
            return 0;
        }
        plain.fields[plain.field_count++] = bytes.substr(field_start, at - field_start);
        if (bytes[at] == ',') {
            continue;
        }
        const std::size_t end = past_line_end(bytes, at);
        if (end != 0 && plain.field_count == 1 && plain.fields[0].empty()) {
            plain.field_count = 0;  // an empty line
        }
        return end;
    }
}

bool CsvReader::read_row(std::string_view bytes, std::size_t& at) {
    while (at < bytes.size()) {
        if (state_ == State::field_start && kPlainUnquoted[static_cast<unsigned char>(bytes[at])]) {
            row_started_ = true;
            state_ = State::unquoted;
        }
        // Inside a field, a run of bytes that mean nothing to CSV goes in at once.
        if (state_ == State::unquoted || state_ == State::quoted) {
            const std::size_t end = plain_run_end(bytes, at, state_ == State::quoted);
            if (end > at) {
                const std::size_t room =
                    kLongestFieldKept - std::min(field_->size(), kLongestFieldKept);
                field_->append(bytes.data() + at, std::min(end - at, room));
                at = end;
                if (at == bytes.size()) {
                    return false;
                }
            }
        }
        // The separators of plain rows, the most common bytes after text, without the
        // general step.
        const char byte = bytes[at++];
        if (state_ == State::unquoted && byte == ',') {
            end_field();
            state_ = State::field_start;
        } else if (state_ == State::after_cr && byte == '\n') {
            ++line_;
            end_row();
        } else {
            take(byte);
        }
        if (row_ended_) {
            return true;
        }
        if (at_row_start()) {
            return false;  // an empty line was passed
        }
    }
    return false;
}

void CsvReader::take_partial_mark() {
    const std::string_view partial = kByteOrderMark.substr(0, start_bytes_seen_);
    start_bytes_seen_ = kByteOrderMark.size();
    for (const char held : partial) {
        take(held);
    }
}

bool CsvReader::end_input() {
    if (start_bytes_seen_ < kByteOrderMark.size()) {
        take_partial_mark();
    }
    if (state_ == State::quoted && row_.problem.empty()) {
        row_.problem = "a quoted field is not closed";
    }
    if (row_started_ || state_ == State::quoted) {
        end_row();
    }
    return row_ended_;
}

void CsvReader::add_to_field(char byte) {
    if (field_->size() < kLongestFieldKept) {
        *field_ += byte;
    }
}

void CsvReader::begin_field() {
    // Bytes go straight into the row's own string; past the fields kept, into one that is
    // counted and dropped.
    if (row_.fields.size() < kMostFieldsKept) {
        field_ = &row_.fields.emplace_back();
    } else {
        unkept_field_.clear();
        field_ = &unkept_field_;
    }
}

void CsvReader::end_field() {
    ++row_.field_count;
    begin_field();
}

void CsvReader::end_row() {
    ++row_.field_count;
    // A line with nothing on it is not a row.
    const bool empty_line = row_.field_count == 1 && row_.fields[0].empty() && !row_started_;
    if (empty_line) {
        next_row();
    } else {
        row_ended_ = true;
    }
}

void CsvReader::next_row() {
    row_.fields.clear();
    row_.field_count = 0;
    row_.problem.clear();
    row_started_ = false;
    row_ended_ = false;
    state_ = State::field_start;
    row_.line = line_;
    begin_field();
}

bool CsvReader::take_line_end(char byte) {
    if (state_ == State::after_cr) {
        if (byte == '\n') {
            ++line_;
            end_row();
            return true;
        }
        // A lone carriage return is text (and never valid in a title).
        add_to_field('\r');
        row_started_ = true;
        state_ = State::unquoted;
    }
    if (byte == '\n' && state_ != State::quoted) {
        ++line_;
        end_row();
        return true;
    }
    if (byte == '\n') {
        ++line_;
    }
    return false;
}

bool CsvReader::take_field_end(char byte) {
    if (byte == ',') {
        end_field();
        state_ = State::field_start;
        return true;
    }
    if (byte == '\r') {
        state_ = State::after_cr;
        return true;
    }
    return false;
}

void CsvReader::take_after_quoted(char byte) {
    if (take_field_end(byte)) {
        return;
    }
    if (row_.problem.empty()) {
        row_.problem = "text after the closing quote of a field";
    }
    add_to_field(byte);
    state_ = State::unquoted;
}

void CsvReader::take(char byte) {
    if (take_line_end(byte)) {
        return;
    }
    switch (state_) {
        case State::field_start:
            if (byte == '\r') {
                state_ = State::after_cr;
                return;
            }
            row_started_ = true;
            if (byte == '"') {
                state_ = State::quoted;
            } else if (byte == ',') {
                end_field();
            } else {
                add_to_field(byte);
                state_ = State::unquoted;
            }
            return;
        case State::unquoted:
            if (take_field_end(byte)) {
                return;
            }
            if (byte == '"' && row_.problem.empty()) {
                row_.problem = "a quote inside a field that is not quoted";
            }
            add_to_field(byte);
            return;
        case State::quoted:
            if (byte == '"') {
                state_ = State::quote_in_quoted;
            } else {
                add_to_field(byte);
            }
            return;
        case State::quote_in_quoted:
            if (byte == '"') {
                add_to_field('"');
                state_ = State::quoted;
                return;
            }
            take_after_quoted(byte);
            return;
        case State::after_cr:
            return;  // handled above
    }
}

}  // namespace bookshop::stock_tool
