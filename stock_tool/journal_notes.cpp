// The journals of changes cut short, in the tool's words.
#include "stock_tool/journal_notes.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "records/file_system.h"
#include "records/paths.h"
#include "records/stock_errors.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/record_health.h"

namespace bookshop::stock_tool {

namespace {

// What a journal that is not its record's to put back is, after "book: NAME: ".
std::string what_it_is(const JournalFinding& journal) {
    switch (journal.state) {
        case JournalState::torn:
            return "a torn journal (cut short or damaged)";
        case JournalState::not_its_record:
            return "a journal of another stock's (record " +
                   std::to_string(journal.record_number()) +
                   " holds neither its old nor its new bytes)";
        case JournalState::untrusted:
            return "a journal that this user's changes do not trust (another user's file, or not "
                   "a plain one)";
        // These give an empty text. check_line() and repair_line() word a half written record
        // themselves, and the other two are no problem to report.
        case JournalState::live:
        case JournalState::record_whole:
        case JournalState::half_written:
            break;
    }
    return "";
}

std::string journal_line(const std::string& shown_stock, const JournalFinding& journal,
                         const std::string& note) {
    // The journal's name is quoted here, but `shown_stock` goes in as it is, so the caller must
    // pass it ready for display.
    return shown_stock + ": " + quoted_name(journal.name) + ": " + note + "\n";
}

}  // namespace

MaybeError look_beside_stock(const std::string& stock_path, const StockFile& stock,
                             std::vector<JournalFinding>& found) {
    // Emptied first, so that an early return cannot leave findings of an earlier call in `found`.
    found.clear();
    std::string target;
    // Links are followed first because the journals are looked for beside the file the name leads
    // to, not beside a link.
    if (const StockError failure = follow_links(stock_path, target)) {
        return stock_error(stock_path, failure);
    }
    struct stat open{};
    if (const std::error_code error = file_status(stock.descriptor(), open)) {
        return file_error(stock_path, error);
    }
    // The open descriptor is compared with what the name leads to now. If they differ, journals
    // found by that name would be judged against the wrong file's bytes, so this returns success
    // with `found` empty.
    if (!names_file(target, open)) {
        return std::nullopt;
    }
    if (const StockError failure = look_at_journals(target, stock.descriptor(), found)) {
        return stock_error(stock_path, failure);
    }
    return std::nullopt;
}

// An untrusted journal is a problem to is_problem() but is not settled here, since the lock leaves
// it alone. This list names the states that count, so a state added to the enum gives false until
// it is named here.
bool lock_settles(const JournalFinding& journal) {
    return journal.state == JournalState::half_written || journal.state == JournalState::torn ||
           journal.state == JournalState::not_its_record;
}

bool is_problem(const JournalFinding& journal) {
    // Written the other way round from lock_settles(): a state added to the enum counts as a
    // problem unless it is excluded here.
    return journal.state != JournalState::live && journal.state != JournalState::record_whole;
}

std::string check_line(const std::string& shown_stock, const JournalFinding& journal) {
    // Taken before what_it_is(), which has no words for this state. The line names the record
    // rather than the journal, as the record is what may be damaged.
    if (journal.state == JournalState::half_written) {
        return record_line(shown_stock, journal.record_number(),
                           "may be half written by a change that was cut short; the next change "
                           "of the stock puts it back");
    }
    const std::string what = what_it_is(journal);
    if (journal.state == JournalState::untrusted) {
        return journal_line(shown_stock, journal, what + ": never applied, and left as it is");
    }
    // With is_problem() true, just torn and not_its_record get this far; a live or whole one would
    // give a line with an empty description.
    return journal_line(shown_stock, journal,
                        what + ": never applied; the next change of the stock removes it");
}

// The text depends on the state found and not on any result of the lock, so the same words serve a
// dry run. The empty string for live and record_whole has no line end either, so it can be
// appended without leaving a blank line.
std::string repair_line(const std::string& shown_stock, const JournalFinding& journal) {
    switch (journal.state) {
        case JournalState::half_written:
            return record_line(shown_stock, journal.record_number(),
                               "half written by a change that was cut short: put back as it was");
        case JournalState::untrusted:
            return journal_line(shown_stock, journal, "left as it is: " + what_it_is(journal));
        case JournalState::torn:
        case JournalState::not_its_record:
            return journal_line(shown_stock, journal,
                                what_it_is(journal) + ": removed, never applied");
        case JournalState::live:
        case JournalState::record_whole:
            break;
    }
    return "";
}

void warn_of_half_written(const std::string& stock_path,
                          const std::vector<JournalFinding>& journals) {
    std::vector<long long> records;
    for (const JournalFinding& journal : journals) {
        if (journal.state == JournalState::half_written) {
            records.push_back(journal.record_number());
        }
    }
    if (records.empty()) {
        return;
    }
    // The findings need not come in record order, so the numbers are sorted: journals for records
    // 7 and 3 give "records 3, 7 may be half written by changes that were cut short".
    std::sort(records.begin(), records.end());
    std::string numbers;
    for (const long long record : records) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(record);
    }
    const bool one = records.size() == 1;
    // No line end here, unlike check_line() and repair_line(), because say_error_line() adds it.
    say_error_line("bookshop-stock: " + quoted_name(stock_path) + ": " +
                   (one ? "record " : "records ") + numbers + " may be half written by " +
                   (one ? "a change that was" : "changes that were") +
                   " cut short; the next change of the stock puts " + (one ? "it" : "them") +
                   " back (bookshop-stock repair does it now)");
}

}  // namespace bookshop::stock_tool
