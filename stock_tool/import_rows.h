// The rows of an import, checked in order: the header, then every row against it.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "records/book.h"
#include "stock_tool/csv_reader.h"
#include "stock_tool/row_check.h"

namespace bookshop::stock_tool {

// Where good records go: filled in place (next_stored()), then kept (add_stored()).
template <class Records>
concept StoredRecords = requires(Records records) {
    { records.next_stored() } -> std::same_as<std::span<std::uint8_t, kBookSize>>;
    records.add_stored();
};

// Takes the rows of a CsvReader. While no row was bad, each good record goes to `records`;
// each bad row's problem goes to `complain` with the line the row starts on. Plain rows
// are checked where they lie and stored straight into `records`; the others, and plain
// rows that need a closer look, are checked the general way, with the same outcome.
template <StoredRecords Records>
class ImportRows {
  public:
    using Complaint = std::function<void(long long line, const std::string& problem)>;

    ImportRows(Records& records, Complaint complain)
        : records_(records), complain_(std::move(complain)) {}

    bool plain_row(const PlainCsvRow& row) {
        if (!header_seen_) {
            return false;
        }
        if (!header_good_) {
            return true;  // rows cannot be read without it
        }
        // After a bad row nothing is kept, so any place does to check a row into.
        const bool keep = bad_rows_ == 0;
        if (!take_plain_row(row, columns_, keep ? records_.next_stored() : std::span(scratch_))) {
            return false;
        }
        ++good_rows_;
        if (keep) {
            records_.add_stored();
        }
        return true;
    }

    void row(const CsvRow& row) {
        if (!header_seen_) {
            header_seen_ = true;
            const std::string problem = read_header(row, columns_);
            header_good_ = problem.empty();
            if (!header_good_) {
                complain(row.line, problem);
            }
            return;
        }
        if (!header_good_) {
            return;
        }
        if (const std::string problem = check_row(row, columns_, record_); !problem.empty()) {
            complain(row.line, problem);
            return;
        }
        ++good_rows_;
        if (bad_rows_ == 0) {
            store_record(field_text(record_.name), field_text(record_.author), record_.a,
                         records_.next_stored());
            records_.add_stored();
        }
    }

    // After the last row: an input without even a header line is a bad one.
    void end() {
        if (!header_seen_) {
            complain(1, "no header line (title,author,copies)");
        }
    }

    long long bad_rows() const { return bad_rows_; }
    long long good_rows() const { return good_rows_; }

  private:
    void complain(long long line, const std::string& problem) {
        ++bad_rows_;
        complain_(line, problem);
    }

    Records& records_;
    Complaint complain_;
    bool header_seen_ = false;
    bool header_good_ = false;
    CsvColumns columns_;
    long long bad_rows_ = 0;
    long long good_rows_ = 0;
    book record_;
    BookBytes scratch_;
};

}  // namespace bookshop::stock_tool
