// Every operation of the program with each of its calls failing in turn: the stock is the
// whole old or the whole new one, the console says which, and no file is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/operations.h"
#include "records/off_path_close.h"
#include "records/stock_lock.h"
#include "screen/screen.h"
#include "tests/app/operation_fixture.h"
#include "tests/support/fault_table.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kA = record_bytes("a", "au", 1);
const Bytes kX = record_bytes("x", "au", 2);
const Bytes kStock = joined({kA, kX});

bool has(const std::string& said, const std::string& text) {
    return said.find(text) != std::string::npos;
}

const char* const kNotSaved = "Record not saved: ";
const char* const kStoredNotSafe = "Record stored, but not yet safe on disk: ";
const char* const kNotReadable = "Stock file not readable: ";
// What is left when the old bytes could not be put back.
const char* const kHalfWritten =
    "The record may be half written: the next change of the stock puts it back as it was";
const char* const kPieceLeft = "A piece of it may be left at the end of book";

class FaultInjection : public OperationFixture {
  protected:
    // Runs one operation with `keys`; what it printed this time.
    std::string said_by(const std::string& keys, const std::function<void(Screen&)>& operation) {
        const std::string before = printed();
        // A fault may stop a scan before it takes every key it was given.
        run(keys, operation, UnreadKeys::allowed);
        return printed().substr(before.size());
    }
    // The names in the folder other than the stock and the fixture's trace.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names = names_in(dir.path());
        std::erase_if(
            names, [](const std::string& name) { return name == "book" || name == "trace.txt"; });
        return names;
    }
    // Takes the stock's lock and gives it back, as the next change does first.
    void lock_as_the_next_change() {
        StockLock next_change;
        EXPECT_FALSE(next_change.acquire((dir / "book").string(), WhenAbsent::fail));
        EXPECT_FALSE(next_change.release());
    }
    FaultCase on_stock(std::function<std::string()> run_it, Bytes new_bytes,
                       std::string not_changed, std::string not_safe) {
        return {[this] { write_bytes(dir / "book", kStock); },
                std::move(run_it),
                [this] { return read_bytes(dir / "book"); },
                kStock,
                std::move(new_bytes),
                [not_changed](const std::string& said) {
                    return has(said, not_changed) || has(said, kNotReadable);
                },
                [not_safe](const std::string& said) { return has(said, not_safe); },
                [not_changed, not_safe](const std::string& said) {
                    return !has(said, not_changed) && !has(said, not_safe) &&
                           !has(said, kNotReadable);
                },
                [this] { return leftovers(); },
                {},
                {},
                {}};
    }
    // The same for a change whose message may say what is left (`left`), where the stock then
    // holds what `holds` finds. Such a message is no longer one that nothing changed.
    FaultCase leaving(FaultCase each, std::string not_changed, std::string left,
                      std::function<bool()> holds) {
        each.says_nothing_changed = [not_changed, left](const std::string& said) {
            return (has(said, not_changed) && !has(said, left)) || has(said, kNotReadable);
        };
        each.says_what_is_left = [left](const std::string& said) { return has(said, left); };
        each.holds_what_is_said_left = std::move(holds);
        return each;
    }
    // An operation that only reads: the whole stock shown (each of `shown` printed), or that
    // the stock could not be read.
    FaultCase reading(std::function<std::string()> run_it, std::vector<std::string> shown) {
        return {[this] { write_bytes(dir / "book", kStock); },
                std::move(run_it),
                [this] { return read_bytes(dir / "book"); },
                kStock,
                kStock,
                [](const std::string& said) { return has(said, kNotReadable); },
                [](const std::string&) { return false; },
                [shown](const std::string& said) {
                    return !has(said, kNotReadable) &&
                           std::all_of(shown.begin(), shown.end(),
                                       [&](const std::string& text) { return has(said, text); });
                },
                [this] { return leftovers(); },
                {},
                {},
                {}};
    }
};

// A Buy that cannot cut back what it wrote leaves at most a piece of its record at the end,
// shorter than a record: no scan shows it, and the next Buy writes over it.
TEST_F(FaultInjection, Buy) {
    const Bytes bought = joined({kStock, record_bytes("new", "by", 3)});
    FaultCase each =
        leaving(on_stock(
                    [this] {
                        return said_by("new by 3\r n\r",
                                       [this](Screen& s) { static_cast<void>(buy(s, b1)); });
                    },
                    bought, kNotSaved, kStoredNotSafe),
                kNotSaved, kPieceLeft, [this, bought] {
                    const Bytes after = read_bytes(dir / "book");
                    return after.size() >= kStock.size() && after.size() < bought.size() &&
                           std::equal(after.begin(), after.end(), bought.begin());
                });
    check_every_fault(each);
}

// A Modify that cannot put the old record back leaves it half written, to be put back by the
// next program that takes the stock's lock.
TEST_F(FaultInjection, Modify) {
    FaultCase each =
        leaving(on_stock(
                    [this] {
                        return said_by("x\r\rnew by 3\rn\r",
                                       [](Screen& s) { static_cast<void>(modify(s)); });
                    },
                    joined({kA, record_bytes("new", "by", 3)}), kNotSaved, kStoredNotSafe),
                kNotSaved, kHalfWritten, [this] {
                    lock_as_the_next_change();
                    return read_bytes(dir / "book") == kStock;
                });
    // Run again, it may find no record to change and so not take the lock: a change does.
    each.run_again = [this, run = each.run] {
        static_cast<void>(run());
        lock_as_the_next_change();
    };
    check_every_fault(each);
}

TEST_F(FaultInjection, Delete) {
    FaultCase each = on_stock(
        [this] {
            return said_by("x\r ", [this](Screen& s) {
                OffPathClose off_path;
                delete_title(s, b1, off_path);
            });
        },
        kA, "\n\tNothing deleted: ", "\n\tDeleted, but not yet safe on disk: ");
    check_every_fault(each);
}

TEST_F(FaultInjection, ShowAll) {
    FaultCase each =
        reading([this] { return said_by("\ry\r", [this](Screen& s) { show_all(s, b1); }); },
                {"BOOK      :a", "BOOK      :x"});
    check_every_fault(each);
}

TEST_F(FaultInjection, CheckAvailability) {
    FaultCase each = reading(
        [this] {
            return said_by("x\ry\r", [](Screen& s) { static_cast<void>(check_availability(s)); });
        },
        {":x"});
    check_every_fault(each);
}

}  // namespace
}  // namespace bookshop::testing
