// Buy, Modify and Delete with each of their writes and syncs failing: the stock is the whole
// old or the whole new one, and the console says which.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/operation_fixture.h"
#include "tests/support/fault_table.h"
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

class FaultInjection : public OperationFixture {
  protected:
    // Runs one operation with `keys`; what it printed this time.
    std::string said_by(const std::string& keys, const std::function<void(Screen&)>& operation) {
        const std::string before = printed();
        run(keys, operation);
        return printed().substr(before.size());
    }
    FaultCase on_stock(std::function<std::string()> run_it, Bytes new_bytes,
                       std::string not_changed, std::string not_safe) {
        return {[this] { write_bytes(dir / "book", kStock); },
                std::move(run_it),
                [this] { return read_bytes(dir / "book"); },
                kStock,
                std::move(new_bytes),
                [not_changed](const std::string& said) { return has(said, not_changed); },
                [not_safe](const std::string& said) { return has(said, not_safe); }};
    }
};

TEST_F(FaultInjection, Buy) {
    FaultCase each = on_stock(
        [this] {
            return said_by("new by 3\r n\r", [this](Screen& s) { static_cast<void>(buy(s, b1)); });
        },
        joined({kStock, record_bytes("new", "by", 3)}),
        "Record not saved: ", "Record stored, but not yet safe on disk: ");
    check_every_fault(each);
}

TEST_F(FaultInjection, Modify) {
    FaultCase each = on_stock(
        [this] {
            return said_by("x\r\rnew by 3\rn\r", [](Screen& s) { static_cast<void>(modify(s)); });
        },
        joined({kA, record_bytes("new", "by", 3)}),
        "Record not saved: ", "Record stored, but not yet safe on disk: ");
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

}  // namespace
}  // namespace bookshop::testing
