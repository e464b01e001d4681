// import, repair and export with each of their writes and syncs failing: the stock (or the
// export's file) is the whole old or the whole new one, and the message says which.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stock_tool/export.h"
#include "stock_tool/import.h"
#include "stock_tool/repair.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/fault_table.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using stock_tool::export_stock;
using stock_tool::ExportFormat;
using stock_tool::import_csv;
using stock_tool::repair_stock;

bool has(const std::string& said, const std::string& text) {
    return said.find(text) != std::string::npos;
}

// The small stock that the import and export tests start from, and so the old state that a failed
// import has to leave.
const Bytes kStock = stock_of({record_bytes("ab", "cd", 1)});

class ToolFaults : public ::testing::Test {
  protected:
    std::string stock() const { return (dir / "book").string(); }
    // Runs `command` in this process; what it wrote to standard error.
    std::string said_by(const std::function<int()>& command) {
        // The captured text goes to a second directory, so the capture adds no file beside the
        // stock.
        const CapturedOutput errors(2, scratch / "errors.txt");
        // The status is dropped because a fault case is judged by the message and by the bytes
        // left in the file.
        static_cast<void>(command());
        // The command runs in this process, so no exit flushes what it printed; the flush keeps
        // that text from lingering in the buffer into a later run.
        std::fflush(stdout);
        return errors.text();
    }
    // Builds a case from a setup that rewrites the old stock, the command, a reader of the result,
    // the two states allowed, and a test of the message for each state. The lambdas hold this, so
    // the case must not outlive the fixture.
    FaultCase stock_case(std::function<int()> command, Bytes old_bytes, Bytes new_bytes) {
        return {[this, old_bytes] { write_bytes(dir / "book", old_bytes); },
                [this, command] { return said_by(command); },
                [this] { return read_bytes(dir / "book"); },
                old_bytes,
                std::move(new_bytes),
                [](const std::string& said) {
                    // Goes with the old bytes: an error was said, and it does not claim that the
                    // stock was replaced.
                    return has(said, "bookshop-stock: ") && !has(said, "replaced, but");
                },
                [](const std::string& said) {
                    // Goes with the new bytes: the message must own up both to the replacement and
                    // to the doubt whether it lasts.
                    return has(said, "replaced, but") && has(said, "may not survive a power cut");
                }};
    }
    ScratchDir dir;
    ScratchDir scratch;
};

TEST_F(ToolFaults, Import) {
    write_bytes(dir / "in.csv", {});
    const std::string csv = "title,author,copies\nef,gh,2\n";
    write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "--replace" : "added");
        const Bytes added = record_bytes("ef", "gh", 2);
        // With --replace the new stock is the added record alone; without it, the old record
        // followed by the added one.
        check_every_fault(stock_case(
            [this, replace] { return import_csv(stock(), (dir / "in.csv").string(), replace); },
            kStock, replace ? added : stock_of({kStock, added})));
    }
}

TEST_F(ToolFaults, Repair) {
    // Twenty letters fill the title field and leave no room for its ending zero. Repair has to cut
    // the title to 19, which is the new state expected below.
    const Bytes unended = stock_of({raw_record(std::string(20, 'a'), "cd", 1)});
    check_every_fault(stock_case([this] { return repair_stock(stock(), false); }, unended,
                                 record_bytes(std::string(19, 'a'), "cd", 1)));
}

TEST_F(ToolFaults, Export) {
    const std::string out = (dir / "out.csv").string();
    const std::string csv = "title,author,copies\r\nab,cd,1\r\n";
    // The case is written out here because the file at risk is the export's and not the stock, and
    // because the messages say "written, but" where the others say "replaced, but".
    check_every_fault(
        {[this, out] {
             // The setup puts back both files, so each run starts from a good stock and an output
             // that holds "old".
             write_bytes(dir / "book", kStock);
             write_bytes(out, {'o', 'l', 'd'});
         },
         [this, out] {
             return said_by([this, out] { return export_stock(stock(), ExportFormat::csv, out); });
         },
         [out] { return read_bytes(out); }, Bytes{'o', 'l', 'd'}, Bytes(csv.begin(), csv.end()),
         [](const std::string& said) {
             return has(said, "bookshop-stock: ") && !has(said, "written, but");
         },
         [](const std::string& said) {
             return has(said, "written, but flushing its directory failed");
         }});
}

}  // namespace
}  // namespace bookshop::testing
