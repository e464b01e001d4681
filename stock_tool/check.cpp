// Check: one read-only pass reporting every record the program could not have written.
#include "stock_tool/check.h"

#include <string>
#include <vector>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/stock_journal.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/command_result.h"
#include "stock_tool/current_stock.h"
#include "stock_tool/file_error.h"
#include "stock_tool/journal_notes.h"
#include "stock_tool/output_file.h"
#include "stock_tool/record_health.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

// Findings are written as they are met and only raise `problem_found`, so one bad record does not
// stop the pass. Failures to open or read give kCannotWork instead.
int check_stock(const std::string& stock_path) {
    StockFile stock;
    if (const MaybeError error = open_stock(stock_path, stock)) {
        report(*error);
        return kCannotWork;
    }
    // Before the records, as the next change looks before it reads them.
    std::vector<JournalFinding> journals;
    if (const MaybeError error = look_beside_stock(stock_path, stock, journals)) {
        report(*error);
        return kCannotWork;
    }
    OutputFile out;
    const std::string shown_stock = quoted_name(stock_path);
    bool problem_found = false;
    for (const JournalFinding& journal : journals) {
        // Findings that is_problem turns down are neither printed nor counted against the stock.
        if (is_problem(journal)) {
            out.write(check_line(shown_stock, journal));
            problem_found = true;
        }
    }
    CurrentStock current(stock);
    book record;
    long long records = 0;
    while (current.next(record)) {
        // Counted before the test, so the first record is number 1 and the total takes in bad
        // records too.
        ++records;
        if (const std::string problems = record_problems(record); !problems.empty()) {
            out.write(record_line(shown_stock, records, problems));
            problem_found = true;
        }
    }
    // next() returns false at a read error as well as at the end. The lines found so far are
    // finished first, then the error is reported; no total is written, since the count would be
    // partial.
    if (current.error()) {
        const int status = end_output(out, "", StockChanged::no, kCannotWork);
        report(file_error(stock_path, current.error()));
        return status;
    }
    out.write(shown_stock + ": " + std::to_string(records) +
              (records == 1 ? " record" : " records") + "\n");
    std::string fragment;
    // The fragment is not in the record count. Its message goes to end_output instead of being
    // written here, and stays empty when the stock ends on a whole record.
    if (current.fragment_size() > 0) {
        fragment = shown_stock + ": a trailing fragment of " +
                   std::to_string(current.fragment_size()) + " bytes, not a whole record";
        problem_found = true;
    }
    return end_output(out, fragment, StockChanged::no, problem_found ? kProblemFound : kSuccess);
}

}  // namespace bookshop::stock_tool
