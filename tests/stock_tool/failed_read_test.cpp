// Every pass of the stock tool with the stock's reads failing part-way, through the seam: the
// error is said, the command ends with its failure status, nothing is changed and no output
// file is made from a shortened stock.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"
#include "stock_tool/check.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/file_error.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/repair.h"
#include "stock_tool/tool_exit_status.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using namespace stock_tool;

// More records than one read of a pass takes (256 KiB), one of them for repair to mend.
const Bytes kStock = joined({numbered_stock(6300), raw_record(std::string(20, 'a'), "cd", 1)});

// `name` labels the trace and also picks out import, whose reads are counted differently, so
// renaming that entry changes the test. `command` returns the pass's exit status.
struct PassCase {
    const char* name;
    std::function<int(const std::string& stock, const fs::path& dir)> command;
};

TEST(ToolFailedRead, EveryPassSaysTheErrorAndChangesNothing) {
    const std::vector<PassCase> passes = {
        {"list", [](const std::string& stock, const fs::path&) { return list_stock(stock); }},
        {"export to standard output",
         [](const std::string& stock, const fs::path&) {
             return export_stock(stock, ExportFormat::csv, "");
         }},
        {"export --format json to a file",
         [](const std::string& stock, const fs::path& dir) {
             return export_stock(stock, ExportFormat::json, (dir / "out.json").string());
         }},
        {"check", [](const std::string& stock, const fs::path&) { return check_stock(stock); }},
        {"repair",
         [](const std::string& stock, const fs::path&) { return repair_stock(stock, false); }},
        {"repair --dry-run",
         [](const std::string& stock, const fs::path&) { return repair_stock(stock, true); }},
        {"edit", [](const std::string& stock, const fs::path&) { return edit_stock(stock); }},
        {"import", [](const std::string& stock, const fs::path& dir) {
             return import_csv(stock, (dir / "in.csv").string(), false);
         }}};
    for (const PassCase& pass : passes) {
        // With 0 the very first read of the stock fails. With 1 one read succeeds and the next
        // fails: 6301 records of 42 bytes are 264,642 bytes, just over the 262,144 that one read
        // takes, so the pass has good records in hand when the error comes.
        for (const int reads_that_work : {0, 1}) {
            SCOPED_TRACE(std::string(pass.name) + ", reads failing after " +
                         std::to_string(reads_that_work));
            // Made anew for each run, so nothing one pass leaves can reach the next. The captured
            // output goes to a second folder, away from the stock.
            const ScratchDir dir;
            const ScratchDir scratch;
            const std::string stock = (dir / "book").string();
            write_bytes(stock, kStock);
            const std::string csv = "title,author,copies\nef,gh,2\n";
            write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
            // import's CSV is read before the stock: its read is let through.
            const bool csv_first = std::string(pass.name) == "import";
            int status = -1;
            std::string said;
            {
                // This block must close before the checks: it takes down the seam first, then both
                // captures. Otherwise `read_bytes` below would meet the failing reads too.
                const CapturedOutput output(1, scratch / "output.txt");
                const CapturedOutput errors(2, scratch / "errors.txt");
                int reads = 0;
                const ScopedSeam seam([&](FileCall call, int, std::string_view) {
                    // For import the first 2 reads pass when `reads_that_work` is 0 and the first
                    // 3 when it is 1; for the other passes it is 0 and 1.
                    const int limit = reads_that_work + (csv_first ? 2 : 0);
                    // `reads++` runs only for read calls, so other calls neither count nor fail.
                    // Past the limit every later read fails as well, so trying again cannot
                    // succeed.
                    return is_read(call) && reads++ >= limit ? SeamAnswer{EIO} : SeamAnswer{};
                });
                status = pass.command(stock, dir.path());
                said = errors.text();
            }
            EXPECT_EQ(status, kCannotWork);
            // The message must name the stock, which for import also shows that the failure was
            // not in reading the CSV.
            EXPECT_NE(said.find("bookshop-stock: " + stock), std::string::npos) << said;
            EXPECT_NE(said.find("Input/output error"), std::string::npos) << said;
            // The last record's 20-byte title is one that repair would change, so equal bytes show
            // that repair wrote nothing back.
            EXPECT_EQ(read_bytes(stock), kStock);
            EXPECT_FALSE(fs::exists(dir / "out.json"));
        }
    }
}

}  // namespace
}  // namespace bookshop::testing
