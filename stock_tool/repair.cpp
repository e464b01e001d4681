// Repair: the same pass reads, mends and (unless only looking) writes every record.
#include "stock_tool/repair.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_journal.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/command_result.h"
#include "stock_tool/current_stock.h"
#include "stock_tool/file_error.h"
#include "stock_tool/journal_notes.h"
#include "stock_tool/lock_wait.h"
#include "stock_tool/output_file.h"
#include "stock_tool/record_health.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

struct RepairCounts {
    long long records_changed = 0;
    long long records_left = 0;  // with problems repair does not mend (and journals it leaves)
    bool fragment_dropped = false;
    long long journals_settled = 0;  // put back or removed by the lock
    bool changes() const { return records_changed > 0 || fragment_dropped || journals_settled > 0; }
    bool journal_changes() const { return journals_settled > 0; }

    // Counts what repair does (or would do) with `journal`.
    void note(const JournalFinding& journal) {
        journals_settled += lock_settles(journal) ? 1 : 0;
        records_changed += journal.state == JournalState::half_written ? 1 : 0;
        records_left += journal.state == JournalState::untrusted ? 1 : 0;
    }
};

// What repair does to one field, and the note that says so.
void mend_field(char (&field)[kFieldSize], const std::string& name, std::string& changes) {
    const FieldHealth health = examine_field(field);
    if (health.no_zero_byte) {
        const std::string text(field_text(field));  // set_field clears the field first
        set_field(field, text);
        changes += (changes.empty() ? "" : ", ") + name + " cut to 19 bytes";
    }
}

// What repair does to one record, and the notes that say so (empty: nothing).
std::string mend_record(book& record) {
    std::string changes;
    const bool bytes_after_zero = examine_field(record.name).bytes_after_zero ||
                                  examine_field(record.author).bytes_after_zero;
    mend_field(record.name, "title", changes);
    mend_field(record.author, "author", changes);
    if (bytes_after_zero) {
        // Writing the record stores zero bytes there.
        changes +=
            (changes.empty() ? "" : ", ") + std::string("bytes after the strings set to zero");
    }
    return changes;
}

// One pass over `current`: mends each record and writes it to `new_stock` when given.
// With `print`, says on it what it changes (or would) and what it leaves.
StockError repair_pass(const std::string& stock_path, CurrentStock& current, StockFile* new_stock,
                       OutputFile* print, RepairCounts& counts) {
    const std::string shown_stock = quoted_name(stock_path);
    book record;
    long long number = 0;
    while (current.next(record)) {
        ++number;
        const std::string changes = mend_record(record);
        if (!changes.empty()) {
            ++counts.records_changed;
            if (print != nullptr) {
                print->write(record_line(shown_stock, number, changes));
            }
        }
        if (const std::string left = record_problems(record); !left.empty()) {
            ++counts.records_left;
            if (print != nullptr) {
                print->write(record_line(shown_stock, number, "left as it is: " + left));
            }
        }
        if (new_stock != nullptr) {
            if (const std::error_code error = new_stock->write(record)) {
                return {StockStep::writing_new_file, error};
            }
        }
    }
    if (current.error()) {
        return {StockStep::reading_stock, current.error()};
    }
    if (current.fragment_size() > 0) {
        counts.fragment_dropped = true;
        if (print != nullptr) {
            print->write(shown_stock + ": trailing fragment of " +
                         std::to_string(current.fragment_size()) + " bytes dropped\n");
        }
    }
    return {};
}

// A read-only pass. With `journals`, the journals beside the stock are looked at first
// (not counted), and, with `print`, said as repair would settle them.
MaybeError look(const std::string& stock_path, OutputFile* print, RepairCounts& counts,
                std::vector<JournalFinding>* journals) {
    StockFile stock;
    if (MaybeError error = open_stock(stock_path, stock)) {
        return error;
    }
    if (journals != nullptr) {
        if (MaybeError error = look_beside_stock(stock_path, stock, *journals)) {
            return error;
        }
        for (const JournalFinding& journal : *journals) {
            if (print != nullptr) {
                print->write(repair_line(quoted_name(stock_path), journal));
            }
        }
    }
    CurrentStock current(stock);
    if (const StockError failure = repair_pass(stock_path, current, nullptr, print, counts)) {
        return stock_error(stock_path, failure);
    }
    return std::nullopt;
}

// The journals of changes cut short settled as the next change's lock settles them, and said
// as it found them. A failure is said, and leaves the stock as it was.
[[nodiscard]] bool settle_under_lock(const std::string& stock_path, OutputFile& out,
                                     RepairCounts& counts) {
    StockLock lock;
    StockError failure = lock.acquire(stock_path, WhenAbsent::fail, lock_wait_notice(stock_path));
    if (!failure) {
        for (const JournalFinding& journal : lock.settled_journals()) {
            counts.note(journal);
            out.write(repair_line(quoted_name(stock_path), journal));
        }
        if (const std::error_code error = lock.release()) {
            failure = {StockStep::saving_stock, error};
        }
    }
    if (failure) {
        out.flush();
        report(stock_error(stock_path, failure));
        say_error_line("bookshop-stock: " + quoted_name(stock_path) +
                       ": nothing repaired; the stock is as it was");
        return false;
    }
    return true;
}

// The pass that writes, under the stock's lock: it decides, as the stock may have changed
// since the first look. `settled` counts what the journals' settling did before it.
int rewrite(const std::string& stock_path, OutputFile& out, const RepairCounts& settled) {
    RepairCounts counts;
    const StockReplacement replacement = replace_stock(
        stock_path, WhenAbsent::fail,
        [&](StockFile& stock, StockFile& new_stock) {
            CurrentStock current(stock);
            return repair_pass(stock_path, current, &new_stock, &out, counts);
        },
        lock_wait_notice(stock_path));
    out.flush();
    if (const int status = report_replacement(stock_path, replacement); status != kSuccess) {
        if (status == kCannotWork) {
            say_error_line("bookshop-stock: " + quoted_name(stock_path) +
                           (settled.journal_changes()
                                ? ": nothing more repaired; the stock is as the lines above say"
                                : ": nothing repaired; the stock is as it was"));
        }
        return end_output(out, "",
                          status == kCannotWork && !settled.journal_changes() ? StockChanged::no
                                                                              : StockChanged::yes,
                          status);
    }
    const long long changed = counts.records_changed + settled.records_changed;
    // Out before `replacement` goes, and the replaced stock with it, whose freeing takes a
    // while at millions of records.
    return end_output(
        out,
        quoted_name(stock_path) + ": repaired, " + std::to_string(changed) +
            (changed == 1 ? " record" : " records") + " changed",
        StockChanged::yes,
        counts.records_left > 0 || settled.records_left > 0 ? kProblemFound : kSuccess);
}

// A look that failed, said after what `out` holds.
int look_failed(OutputFile& out, const FileError& error, StockChanged changed) {
    out.flush();
    report(error);
    return end_output(out, "", changed, kCannotWork);
}

// Only looking: the same lines as repair, then that nothing was written.
int only_look(const std::string& stock_path, OutputFile& out) {
    RepairCounts counts;
    std::vector<JournalFinding> journals;
    if (const MaybeError error = look(stock_path, &out, counts, &journals)) {
        return look_failed(out, *error, StockChanged::no);
    }
    for (const JournalFinding& journal : journals) {
        counts.note(journal);
    }
    return end_output(out,
                      quoted_name(stock_path) + ": " +
                          (counts.changes() ? "dry run, nothing written" : "nothing to repair"),
                      StockChanged::no, counts.records_left > 0 ? kProblemFound : kSuccess);
}

// The end of a repair that found nothing to mend in the records: what is left said, as the
// dry run says it, after what settling the journals (`settled`) did.
int end_without_rewrite(const std::string& stock_path, OutputFile& out,
                        const RepairCounts& settled) {
    const StockChanged changed = settled.journal_changes() ? StockChanged::yes : StockChanged::no;
    RepairCounts counts;
    if (const MaybeError error = look(stock_path, &out, counts, nullptr)) {
        return look_failed(out, *error, changed);
    }
    const long long records = settled.records_changed;
    return end_output(
        out,
        quoted_name(stock_path) + ": " +
            (settled.journal_changes() ? "repaired, " + std::to_string(records) +
                                             (records == 1 ? " record" : " records") + " changed"
                                       : std::string("nothing to repair")),
        changed, counts.records_left > 0 || settled.records_left > 0 ? kProblemFound : kSuccess);
}

}  // namespace

int repair_stock(const std::string& stock_path, bool dry_run) {
    OutputFile out;
    if (dry_run) {
        return only_look(stock_path, out);
    }
    // A silent first look, so that a stock with nothing to mend is never locked or rewritten.
    RepairCounts counts;
    std::vector<JournalFinding> journals;
    if (const MaybeError error = look(stock_path, nullptr, counts, &journals)) {
        report(*error);
        return kCannotWork;
    }
    RepairCounts settled;
    if (std::any_of(journals.begin(), journals.end(), lock_settles)) {
        if (!settle_under_lock(stock_path, out, settled)) {
            return end_output(out, "", StockChanged::no, kCannotWork);
        }
        // What is left to mend is what the settled stock holds.
        counts = {};
        if (const MaybeError error = look(stock_path, nullptr, counts, nullptr)) {
            return look_failed(out, *error, StockChanged::yes);
        }
    } else {
        for (const JournalFinding& journal : journals) {
            settled.note(journal);
            out.write(repair_line(quoted_name(stock_path), journal));
        }
    }
    if (counts.changes()) {
        return rewrite(stock_path, out, settled);
    }
    return end_without_rewrite(stock_path, out, settled);
}

}  // namespace bookshop::stock_tool
