// Two stocks whose files lie in one folder: a change of each, the one paused in the middle
// of writing its new file while the other runs whole, in both orders. Each stock keeps
// exactly its own records, less what its own Delete removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "records/title_removal.h"
#include "stock_tool/import.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// `count` records titled t1, t2, ..., every fifth titled `marked`, by `author`.
Bytes marked_stock(int count, const std::string& marked, const std::string& author) {
    std::vector<Bytes> records;
    for (int i = 1; i <= count; ++i) {
        records.push_back(record_bytes(i % 5 == 0 ? marked : "t" + std::to_string(i), author,
                                       static_cast<std::int16_t>(i)));
    }
    return stock_of(records);
}

// Runs `paused` in this process, and `other` whole while `paused` has taken its stock's lock
// and is writing its new file. The paused change's new file has a name, as it has where the
// file system makes no unnamed files: the other change sees it in the folder.
void interleave(const fs::path& folder, const std::function<void()>& paused,
                const std::function<void()>& other) {
    bool locked = false;
    bool done = false;
    const ScopedSeam seam([&](FileCall call, int, std::string_view) {
        if (call == FileCall::open_unnamed) {
            return SeamAnswer{EOPNOTSUPP};
        }
        locked = locked || call == FileCall::lock;
        if (locked && !done && is_write(call)) {
            done = true;
            const std::vector<std::string> names = names_in(folder);
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
                return name.front() == '.' && name.find(".new-") != std::string::npos;
            })) << "no new file with a name";
            other();
        }
        return SeamAnswer{};
    });
    paused();
    EXPECT_TRUE(done) << "the other change never ran";
}

std::string import_rows() {
    std::string csv = "title,author,copies\n";
    for (int i = 1; i <= 300; ++i) {
        csv += "new" + std::to_string(i) + ",im," + std::to_string(i) + "\n";
    }
    return csv;
}

Bytes imported_records() {
    std::vector<Bytes> records;
    for (int i = 1; i <= 300; ++i) {
        records.push_back(
            record_bytes("new" + std::to_string(i), "im", static_cast<std::int16_t>(i)));
    }
    return stock_of(records);
}

class TwoStocksInOneFolder : public ::testing::TestWithParam<bool> {
  protected:
    TwoStocksInOneFolder() {
        write_bytes(dir / "book", book_before);
        write_bytes(dir / "other", other_before);
        const std::string csv = import_rows();
        write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    }
    void delete_in_this_process() {
        book buffer;
        const TitleRemoval removal = remove_title(dir.path().string(), "x", buffer);
        EXPECT_FALSE(removal.error) << removal.error.error.message();
    }
    void delete_by_the_program() {
        const RunResult run = run_bookshop(dir.path(), kToMenu + "5\nx\n ");
        EXPECT_EQ(run.trace.find("Nothing deleted"), std::string::npos);
        EXPECT_EQ(run.trace.find("leftover"), std::string::npos);
    }
    void import_in_this_process() {
        EXPECT_EQ(
            stock_tool::import_csv((dir / "other").string(), (dir / "in.csv").string(), false), 0);
    }
    void import_by_the_tool() {
        const RunResult run = run_stock(dir.path(), {"--file", "other", "import", "in.csv"});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    ScratchDir dir;
    const Bytes book_before = marked_stock(1000, "x", "au");
    const Bytes other_before = marked_stock(300, "o", "ot");
};

TEST_P(TwoStocksInOneFolder, ATillsDeleteAndAnImportIntoTheOtherStockEachKeepTheirOwn) {
    if (GetParam()) {
        interleave(dir.path(), [&] { delete_in_this_process(); }, [&] { import_by_the_tool(); });
    } else {
        interleave(dir.path(), [&] { import_in_this_process(); }, [&] { delete_by_the_program(); });
    }
    EXPECT_EQ(read_bytes(dir / "book"), without(book_before, "x"));
    EXPECT_EQ(read_bytes(dir / "other"), stock_of({other_before, imported_records()}));
    std::vector<std::string> expected = {"book", "in.csv", "other"};
    if (!GetParam()) {
        expected.push_back("trace.txt");
    }
    EXPECT_EQ(names_in(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TwoStocksInOneFolder, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "DeletePaused" : "ImportPaused");
});

// Two shops whose "book" is a link into one shared folder, each to a stock of its own.
class TwoLinkedShops : public ::testing::TestWithParam<bool> {
  protected:
    TwoLinkedShops() {
        for (const char* folder : {"shared", "first", "second"}) {
            fs::create_directory(dir / folder);
        }
        write_bytes(dir / "shared" / "first", first_before);
        write_bytes(dir / "shared" / "second", second_before);
        fs::create_symlink("../shared/first", dir / "first" / "book");
        fs::create_symlink("../shared/second", dir / "second" / "book");
    }
    ScratchDir dir;
    const Bytes first_before = marked_stock(1000, "x", "one");
    const Bytes second_before = marked_stock(800, "x", "two");
};

TEST_P(TwoLinkedShops, EachDeletingKeepsItsOwnRecords) {
    const fs::path paused = dir / (GetParam() ? "first" : "second");
    const fs::path other = dir / (GetParam() ? "second" : "first");
    interleave(
        dir / "shared",
        [&] {
            book buffer;
            const TitleRemoval removal = remove_title(paused.string(), "x", buffer);
            EXPECT_FALSE(removal.error) << removal.error.error.message();
        },
        [&] {
            const RunResult run = run_bookshop(other, kToMenu + "5\nx\n ");
            EXPECT_EQ(run.trace.find("Nothing deleted"), std::string::npos);
        });
    EXPECT_EQ(read_bytes(dir / "shared" / "first"), without(first_before, "x"));
    EXPECT_EQ(read_bytes(dir / "shared" / "second"), without(second_before, "x"));
    EXPECT_TRUE(fs::is_symlink(dir / "first" / "book"));
    EXPECT_TRUE(fs::is_symlink(dir / "second" / "book"));
    EXPECT_EQ(names_in(dir / "shared"), (std::vector<std::string>{"first", "second"}));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TwoLinkedShops, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FirstPaused" : "SecondPaused");
});

}  // namespace
}  // namespace bookshop::testing
