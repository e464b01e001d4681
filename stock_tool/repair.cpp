// Repair: the same pass reads, mends and (unless only looking) writes every record.
#include "stock_tool/repair.h"

#include <optional>
#include <string>
#include <system_error>

#include "records/book.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/command_result.h"
#include "stock_tool/current_stock.h"
#include "stock_tool/file_error.h"
#include "stock_tool/lock_wait.h"
#include "stock_tool/output_file.h"
#include "stock_tool/record_health.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

struct RepairCounts {
    long long records_changed = 0;
    long long records_left = 0;  // with problems repair does not mend
    bool fragment_dropped = false;
    bool changes() const { return records_changed > 0 || fragment_dropped; }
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

// A read-only pass.
MaybeError look(const std::string& stock_path, OutputFile* print, RepairCounts& counts) {
    StockFile stock;
    if (MaybeError error = open_stock(stock_path, stock)) {
        return error;
    }
    CurrentStock current(stock);
    if (const StockError failure = repair_pass(stock_path, current, nullptr, print, counts)) {
        return stock_error(stock_path, failure);
    }
    return std::nullopt;
}

// The pass that writes, under the stock's lock: it decides, as the stock may have changed
// since the first look.
int rewrite(const std::string& stock_path, OutputFile& out) {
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
                           ": nothing repaired; the stock is as it was");
        }
        return end_output(out, "", status == kCannotWork ? StockChanged::no : StockChanged::yes,
                          status);
    }
    // Out before `replacement` goes, and the replaced stock with it, whose freeing takes a
    // while at millions of records.
    return end_output(out,
                      quoted_name(stock_path) + ": repaired, " +
                          std::to_string(counts.records_changed) +
                          (counts.records_changed == 1 ? " record" : " records") + " changed",
                      StockChanged::yes, counts.records_left > 0 ? kProblemFound : kSuccess);
}

}  // namespace

int repair_stock(const std::string& stock_path, bool dry_run) {
    OutputFile out;
    RepairCounts counts;
    const auto look_failed = [&](OutputFile* print) {
        counts = {};
        if (const MaybeError error = look(stock_path, print, counts)) {
            out.flush();
            report(*error);
            return true;
        }
        return false;
    };
    // A silent first look, so that a stock with nothing to mend is never rewritten.
    if (!dry_run) {
        if (look_failed(nullptr)) {
            return kCannotWork;
        }
        if (counts.changes()) {
            return rewrite(stock_path, out);
        }
    }
    if (look_failed(&out)) {
        return end_output(out, "", StockChanged::no, kCannotWork);
    }
    return end_output(out,
                      quoted_name(stock_path) + ": " +
                          (counts.changes() ? "dry run, nothing written" : "nothing to repair"),
                      StockChanged::no, counts.records_left > 0 ? kProblemFound : kSuccess);
}

}  // namespace bookshop::stock_tool
