// A change of the stock whose report cannot be written (a full disk, a pipe that nobody reads,
// a failing write): made once, said on standard error where it can be, and ended with the
// status that tells a retry not to make it again; the next run changes only what it should.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "stock_tool/edit.h"
#include "stock_tool/import.h"
#include "stock_tool/repair.h"
#include "stock_tool/tool_exit_status.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using testing::PrintTo;

const Bytes kStock = stock_of({record_bytes("ab", "cd", 1), record_bytes("x", "yz", 2)});
const Bytes kAdded = record_bytes("ef", "gh", 2);
const Bytes kUnended = stock_of({raw_record(std::string(20, 'a'), "cd", 1)});
const Bytes kMended = record_bytes(std::string(19, 'a'), "cd", 1);
const Bytes kEdited = stock_of({record_bytes("ab", "cd", 5), record_bytes("x", "yz", 2)});
const std::string kEditor = "sed -i s/ab,cd,1/ab,cd,5/";

struct ReportCase {
    const char* name;
    std::vector<std::string> arguments;  // after --file STOCK
    Bytes start;
    // The line the change prints once it is made, for the stock named `stock`.
    std::function<std::string(const std::string& stock)> result;
    Bytes once;   // the stock after one run
    Bytes twice;  // after a second run, which is reported
};

const std::vector<ReportCase> kChanges = {
    {"import",
     {"import", "in.csv"},
     kStock,
     [](const std::string&) { return "imported 1 record"; },
     stock_of({kStock, kAdded}),
     stock_of({kStock, kAdded, kAdded})},
    {"import_replace",
     {"import", "--replace", "in.csv"},
     kStock,
     [](const std::string&) { return "imported 1 record, replacing 2"; },
     kAdded,
     kAdded},
    {"repair",
     {"repair"},
     kUnended,
     [](const std::string& stock) { return stock + ": repaired, 1 record changed"; },
     kMended,
     kMended},
    {"edit",
     {"edit"},
     kStock,
     [](const std::string&) { return "imported 2 records, replacing 2"; },
     kEdited,
     kEdited},
};

class UnreportedChange : public ::testing::TestWithParam<ReportCase> {
  protected:
    UnreportedChange() {
        const std::string csv = "title,author,copies\nef,gh,2\n";
        write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
        write_bytes(dir / "book", GetParam().start);
        fs::create_directory(edits / "tmp");
    }
    std::map<std::string, std::string> editor() const {
        return {{"VISUAL", kEditor}, {"TMPDIR", (edits / "tmp").string()}};
    }
    RunResult run(const RunOptions& output) const {
        RunOptions options = output;
        options.trace = false;
        options.headless = false;
        options.env = editor();
        std::vector<std::string> arguments = {"--file", "book"};
        arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
        return run_program(BOOKSHOP_STOCK_BINARY, arguments, dir.path(), "", options);
    }
    // Nothing beside the stock and its input, nothing left of an edit.
    void expect_nothing_left() const {
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "in.csv"}));
        EXPECT_TRUE(fs::is_empty(edits / "tmp"));
    }
    ScratchDir dir;
    ScratchDir edits;
};

// The built command, its standard output a full device or a pipe nobody reads.
TEST_P(UnreportedChange, AnUnwritableOutputEndsWithTheStatusOfAChangeMade) {
    const ReportCase& row = GetParam();
    for (const bool unread_pipe : {false, true}) {
        SCOPED_TRACE(unread_pipe ? "a pipe nobody reads" : "/dev/full");
        write_bytes(dir / "book", row.start);
        RunOptions output;
        output.output_path = unread_pipe ? "" : "/dev/full";
        output.output_unread = unread_pipe;
        const RunResult first = run(output);
        EXPECT_EQ(first.status, 3) << first.err;
        EXPECT_EQ(first.err,
                  "bookshop-stock: standard output: " +
                      std::string(unread_pipe ? "Broken pipe" : "No space left on device") +
                      "; the change is made (" + row.result("book") + "): do not repeat it\n");
        EXPECT_EQ(read_bytes(dir / "book"), row.once);
        expect_nothing_left();

        const RunResult second = run({});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(read_bytes(dir / "book"), row.twice);
        expect_nothing_left();
    }
}

// One way the report's write fails, in this process through the door's table: from the
// first write to standard output on, that write alone or every call after it too.
struct OutputFault {
    const char* name;
    SeamAnswer answer;
    bool for_good;
    bool carried_through;  // the door goes on as if it had not happened
};

const std::vector<OutputFault> kOutputFaults = {
    {"EIO once", {EIO}, false, false},       {"EIO for good", {EIO}, true, false},
    {"ENOSPC once", {ENOSPC}, false, false}, {"ENOSPC for good", {ENOSPC}, true, false},
    {"EPIPE once", {EPIPE}, false, false},   {"EPIPE for good", {EPIPE}, true, false},
    {"EINTR once", {EINTR}, false, true},    {"a short write for good", {0, 1}, true, true},
};

TEST_P(UnreportedChange, AFailingWriteOfTheReportEndsWithTheStatusOfAChangeMade) {
    const ReportCase& row = GetParam();
    const std::string stock = (dir / "book").string();
    const std::function<int()> command = [&] {
        const std::string name = row.name;
        if (name == "repair") {
            return stock_tool::repair_stock(stock, false);
        }
        if (name == "edit") {
            return stock_tool::edit_stock(stock);
        }
        return stock_tool::import_csv(stock, (dir / "in.csv").string(), name == "import_replace");
    };
    for (const auto& [name, value] : editor()) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    for (const OutputFault& fault : kOutputFaults) {
        SCOPED_TRACE(fault.name);
        write_bytes(dir / "book", row.start);
        int status = -1;
        std::string output;
        std::string errors;
        {
            const CapturedOutput captured_output(1, edits / "output.txt");
            const CapturedOutput captured_errors(2, edits / "errors.txt");
            std::atomic<bool> failing{false};
            std::atomic<bool> failed_once{false};
            const ScopedSeam seam([&](FileCall call, int fd, std::string_view) {
                if (call == FileCall::write && fd == 1 && !failed_once.exchange(true)) {
                    failing = true;
                    return fault.answer;
                }
                return failing && fault.for_good ? fault.answer : SeamAnswer{};
            });
            status = command();
            output = captured_output.text();
            errors = captured_errors.text();
        }
        const std::string result = row.result(stock);
        if (fault.carried_through) {
            EXPECT_EQ(status, stock_tool::kSuccess) << errors;
            EXPECT_NE(output.find(result + "\n"), std::string::npos) << output;
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(status, stock_tool::kChangedDoNotRepeat) << errors;
            EXPECT_EQ(output.find(result), std::string::npos) << output;
            // Said where it could be; when every call fails, only the status can say it.
            if (!fault.for_good) {
                EXPECT_EQ(errors, "bookshop-stock: standard output: " +
                                      std::string(std::strerror(fault.answer.error)) +
                                      "; the change is made (" + result + "): do not repeat it\n");
            }
        }
        EXPECT_EQ(read_bytes(dir / "book"), row.once);

        const CapturedOutput quiet(1, edits / "output.txt");
        EXPECT_EQ(command(), stock_tool::kSuccess);
        EXPECT_EQ(read_bytes(dir / "book"), row.twice);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "in.csv"}));
        EXPECT_EQ(names_in(edits / "tmp"), std::vector<std::string>{});
    }
    for (const auto& [name, value] : editor()) {
        ::unsetenv(name.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, UnreportedChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bookshop::testing
