// Every scan of the program with the stock's reads failing part-way, through the seam: the
// console says that the stock cannot be read, never shows an empty or shortened stock as if
// it were the stock, and nothing is changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/operations.h"
#include "records/book.h"
#include "records/file_system.h"
#include "records/off_path_close.h"
#include "screen/screen.h"
#include "tests/app/operation_fixture.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// More records than one read of a scan takes (256 KiB), with the title "w" first and last:
// the last one lies beyond the first read.
const Bytes kStock =
    joined({record_bytes("w", "au", 1), numbered_stock(6300), record_bytes("w", "au", 2)});

struct ScanCase {
    const char* name;
    std::string keys;
    std::function<void(Screen&, book&)> operation;
    const char* says;
};

class FailedRead : public OperationFixture {
  protected:
    // Runs `scan` with every read of a file after the first `reads_that_work` failing with
    // EIO; what it printed.
    std::string said_by(const ScanCase& scan, int reads_that_work) {
        write_bytes(dir / "book", kStock);
        int reads = 0;
        const ScopedSeam seam([&](FileCall call, int, std::string_view) {
            return is_read(call) && reads++ >= reads_that_work ? SeamAnswer{EIO} : SeamAnswer{};
        });
        // The keys are enough for the whole scan; one that a failure stops leaves some.
        run(scan.keys, [&](Screen& s) { scan.operation(s, b1); }, UnreadKeys::allowed);
        return printed();
    }
};

TEST_F(FailedRead, EveryScanSaysSoAndChangesNothing) {
    const std::string page_turns(800, '\r');
    const std::vector<ScanCase> scans = {
        {"Show all", page_turns, [](Screen& s, book& b) { show_all(s, b); },
         "\n\t\tStock file not readable: Input/output error\n"},
        {"Check availability", "w\r\r\r",
         [](Screen& s, book&) { static_cast<void>(check_availability(s)); },
         "\n\t\tStock file not readable: Input/output error\n"},
        // Only the last record has this title: the search must not take the failure for
        // "no such record".
        {"Modify's search", "t6300\r", [](Screen& s, book&) { static_cast<void>(modify(s)); },
         "\n\t\tStock file not readable: Input/output error\n"},
        {"Delete's copy", "w\r ",
         [](Screen& s, book& b) {
             OffPathClose off_path;
             delete_title(s, b, off_path);
         },
         "\n\tNothing deleted: reading book: Input/output error\n"},
    };
    for (const ScanCase& scan : scans) {
        for (const int reads_that_work : {0, 1}) {
            SCOPED_TRACE(std::string(scan.name) + ", reads failing after " +
                         std::to_string(reads_that_work));
            const std::string said = said_by(scan, reads_that_work);
            EXPECT_NE(said.find(scan.says), std::string::npos) << said.substr(0, 2000);
            EXPECT_EQ(read_bytes(dir / "book"), kStock);
        }
    }
}

// What a scan showed before its read failed stays on the screen, followed by the message:
// the records of the first read, and none after it.
TEST_F(FailedRead, ShowAllListsWhatItReadThenSaysWhyItStopped) {
    const std::string said = said_by(
        {"Show all", std::string(800, '\r'), [](Screen& s, book& b) { show_all(s, b); }, ""}, 1);
    const std::size_t last_shown = said.find("t6240");
    const std::size_t message = said.find("Stock file not readable: Input/output error");
    ASSERT_NE(last_shown, std::string::npos);
    ASSERT_NE(message, std::string::npos);
    EXPECT_LT(last_shown, message);
    EXPECT_EQ(said.find("t6241"), std::string::npos);
}

}  // namespace
}  // namespace bookshop::testing
