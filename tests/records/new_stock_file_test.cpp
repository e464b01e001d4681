// The stock's new file, checked under the lock against the stock as it is then: made beside the
// file the stock's name led to, it is refused once the name leads to another file, so that a
// rename never puts the new stock where the shop no longer keeps it.
#include "records/new_stock_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/stock_errors.h"
#include "records/stock_lock.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

class NewStockFileTest : public ::testing::Test {
  protected:
    NewStockFileTest() {
        for (const char* folder : {"first", "second"}) {
            fs::create_directories(dir / folder);
            write_bytes(dir / folder / "book", numbered_stock(2));
        }
        write_bytes(dir / "first" / "other", numbered_stock(3));
        point_stock_at("first/book");
    }
    // The stock's name, "book", made a link to `target`.
    void point_stock_at(const std::string& target) {
        fs::remove(stock());
        ASSERT_EQ(::symlink(target.c_str(), stock().c_str()), 0);
    }
    fs::path stock() const { return dir / "book"; }
    ScratchDir dir;
};

TEST_F(NewStockFileTest, TheStockStillLeadingToItsFileIsReady) {
    NewStockFile new_stock;
    ASSERT_FALSE(new_stock.create(stock().string()));
    EXPECT_EQ(new_stock.target_path(), (dir / "first/book").string());
    StockLock lock;
    ASSERT_FALSE(lock.acquire(stock().string(), WhenAbsent::fail));
    EXPECT_FALSE(new_stock.ready_for(lock));
}

TEST_F(NewStockFileTest, AStockWhoseNameNowLeadsToAnotherFileIsRefused) {
    for (const char* moved_to : {"second/book", "first/other"}) {
        SCOPED_TRACE(moved_to);
        point_stock_at("first/book");
        NewStockFile new_stock;
        ASSERT_FALSE(new_stock.create(stock().string()));
        point_stock_at(moved_to);
        StockLock lock;
        ASSERT_FALSE(lock.acquire(stock().string(), WhenAbsent::fail));
        const StockError refused = new_stock.ready_for(lock);
        EXPECT_EQ(refused.step, StockStep::finding_target);
        EXPECT_EQ(refused.error, StockErrc::stock_moved);
        const StockError not_committed = new_stock.commit(lock);
        EXPECT_EQ(not_committed.error, StockErrc::stock_moved);
        EXPECT_FALSE(new_stock.replaced());
        // Both files as they were, and nothing left beside either.
        EXPECT_EQ(read_bytes(dir / "first" / "book"), numbered_stock(2));
        EXPECT_EQ(read_bytes(dir / moved_to), read_bytes(stock()));
        EXPECT_EQ(names_in(dir / "first"), (std::vector<std::string>{"book", "other"}));
        EXPECT_EQ(names_in(dir / "second"), std::vector<std::string>{"book"});
    }
}

}  // namespace
}  // namespace bookshop::testing
