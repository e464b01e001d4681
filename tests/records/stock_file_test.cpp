// The stock file: the four open modes, the scan rules, 64-bit offsets and failed writes.
#include "records/stock_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "records/stock_errors.h"
#include "records/stock_lock.h"
#include "records/title_match.h"
#include "tests/records/child_process.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The author is fixed at "au" so that make_record("t3", 3) stores the same bytes as the third
// record of numbered_stock. Tests can then compare whole files after a write.
book make_record(std::string_view name, std::int16_t copies = 1) {
    book record;
    set_field(record.name, name);
    set_field(record.author, "au");
    record.a = copies;
    return record;
}

// What a scan saw, kept after its file is closed. end_position is where the failed last read left
// the handle, so it counts the bytes of a trailing fragment too.
struct Scan {
    bool opened = false;
    std::vector<std::string> titles;
    bool eof = false;
    std::int64_t end_position = 0;
};

// Reads until the first read that fails. A negative start means no seek, so the scan begins where
// the open mode puts the handle; a start of 0 is a real seek, which the modes that open at the end
// need before they can read anything.
Scan scan(const std::string& path, OpenMode mode, std::int64_t start = -1) {
    Scan result;
    StockFile file;
    result.opened = file.open(path, mode);
    if (start >= 0) {
        EXPECT_TRUE(file.seek(start));
    }
    book record;
    while (file.read(record)) {
        result.titles.emplace_back(field_text(record.name));
    }
    // The end of file and the position are taken while the file is still open, as they describe
    // the last read and not the close.
    result.eof = file.eof();
    result.end_position = file.tell();
    // Even a plain end of file leaves the handle not good, yet the close that follows reports no
    // error.
    EXPECT_FALSE(file.good());
    EXPECT_FALSE(file.close());
    return result;
}

// Every test gets its own scratch folder. The stock does not exist until write_stock or an open
// creates it, so a test of an absent file has nothing to remove.
class StockFileTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name = kStockFileName) const {
        return (dir / name).string();
    }
    // write_stock and stock go round StockFile. They show what is in the file itself, so bytes
    // still held in a handle's buffer do not appear in stock().
    void write_stock(const Bytes& bytes) const { write_bytes(dir / kStockFileName, bytes); }
    Bytes stock() const { return read_bytes(dir / kStockFileName); }

    ScratchDir dir;
};

// One row of the scan table: the file's bytes, how it is opened and where the scan starts, then
// the titles and the final position expected.
struct ScanCase {
    const char* what;
    Bytes bytes;
    OpenMode mode;
    std::int64_t start;  // -1: where the mode starts
    std::vector<std::string> titles;
    std::int64_t end_position;
};

// A record is 42 bytes, so 100 bytes are two records and a fragment of 16, and 41 bytes are one
// short of a single record. A fragment gives no title, but the position still moves past it: 100
// and 41, not 84 and 0.
TEST_F(StockFileTest, ScansReadWholeRecordsAndNeverAFragment) {
    const Bytes two = numbered_stock(2);
    const Bytes fragment(16, 'x');
    const std::vector<ScanCase> cases = {
        {"empty", {}, OpenMode::read_only, -1, {}, 0},
        {"empty, appending", {}, OpenMode::read_write_append, 0, {}, 0},
        {"100 bytes", joined({two, fragment}), OpenMode::read_only, -1, {"t1", "t2"}, 100},
        {"41 bytes", Bytes(41, 'x'), OpenMode::read_only, -1, {}, 41},
        {"exactly two", two, OpenMode::read_only, -1, {"t1", "t2"}, 84},
        {"from the second record", numbered_stock(3), OpenMode::read_only, 42, {"t2", "t3"}, 126},
        {"at end", two, OpenMode::read_only_at_end, -1, {}, 84},
        {"at end, sought to 0",
         joined({two, fragment}),
         OpenMode::read_only_at_end,
         0,
         {"t1", "t2"},
         100},
        {"appending, sought to 0",
         joined({two, fragment}),
         OpenMode::read_write_append,
         0,
         {"t1", "t2"},
         100},
    };
    for (const ScanCase& each : cases) {
        SCOPED_TRACE(each.what);
        write_stock(each.bytes);
        const Scan result = scan(path(), each.mode, each.start);
        EXPECT_TRUE(result.opened);
        EXPECT_EQ(result.titles, each.titles);
        EXPECT_TRUE(result.eof);
        EXPECT_EQ(result.end_position, each.end_position);
        // A scan must leave the file as it was, fragment included, also in the append mode, which
        // could write.
        EXPECT_EQ(stock(), each.bytes);
    }
}

// Neither read-only mode may create the stock. The second read checks that a failed handle stays
// failed, and the last check that nothing was made on the way.
TEST_F(StockFileTest, AbsentFileFailsTheReadOnlyModesAndScansNothing) {
    for (const OpenMode mode : {OpenMode::read_only, OpenMode::read_only_at_end}) {
        StockFile file;
        EXPECT_FALSE(file.open(path(), mode));
        EXPECT_EQ(file.last_error(), std::errc::no_such_file_or_directory);
        EXPECT_FALSE(file.good());
        book record;
        EXPECT_FALSE(file.read(record));
        EXPECT_FALSE(file.read(record));
        EXPECT_FALSE(std::filesystem::exists(path()));
    }
}

TEST_F(StockFileTest, AWriteThroughAFailedOpenReportsWhyTheOpenFailed) {
    // A directory where the stock file should be: the user must learn that, not "bad file".
    std::filesystem::create_directory(path());
    StockFile file;
    EXPECT_FALSE(file.open(path(), OpenMode::read_write_append));
    // No file was opened, so the write has no error of its own to give and hands back the one the
    // open met.
    EXPECT_EQ(file.write(make_record("ab")), std::errc::is_a_directory);
    EXPECT_FALSE(file.good());
}

// 100,000 records make 4,200,000 bytes, so the scan has to go on correctly over a long run of
// records.
TEST_F(StockFileTest, LargeScanReadsEveryRecordInOrder) {
    constexpr int kCount = 100'000;
    write_stock(numbered_stock(kCount));
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::read_only));
    book record;
    int count = 0;
    bool in_order = true;
    while (file.read(record)) {
        ++count;
        // The count is narrowed as the stored 16-bit field is: record 40,000 holds -25,536. One
        // flag gathers the results, so a fault gives one failure and not one for every record
        // after it.
        in_order = in_order && field_text(record.name) == "t" + std::to_string(count) &&
                   record.a == static_cast<std::int16_t>(count);
    }
    EXPECT_EQ(count, kCount);
    EXPECT_TRUE(in_order);
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.tell(), std::int64_t{kCount} * 42);
}

// Three steps: an absent stock is created empty, an existing one is kept and opened at its end,
// and writes go to the end wherever the handle was sought.
TEST_F(StockFileTest, ReadWriteAppendCreatesKeepsAndAlwaysWritesAtTheEnd) {
    {
        StockFile file;
        ASSERT_TRUE(file.open(path(), OpenMode::read_write_append));
        EXPECT_TRUE(std::filesystem::exists(path()));
        EXPECT_EQ(file.tell(), 0);
        EXPECT_FALSE(file.close());
        EXPECT_EQ(stock(), Bytes{});
    }
    write_stock(numbered_stock(2));
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::read_write_append));
    EXPECT_EQ(file.tell(), 84);
    EXPECT_FALSE(file.write(make_record("t3", 3)));
    // The position moves with the write, from 84 to 126, before anything has been flushed by the
    // test.
    EXPECT_EQ(file.tell(), 126);
    // After a seek to the start, a write still goes to the end.
    ASSERT_TRUE(file.seek(0));
    EXPECT_FALSE(file.write(make_record("t4", 4)));
    // Reads see this handle's own writes.
    ASSERT_TRUE(file.seek(84));
    // The handle was sought to 84, the end of the two records first there, so the reads must give
    // t3 and t4 in the order written, whether or not they have left the buffer.
    book record;
    ASSERT_TRUE(file.read(record));
    EXPECT_EQ(field_text(record.name), "t3");
    ASSERT_TRUE(file.read(record));
    EXPECT_EQ(field_text(record.name), "t4");
    EXPECT_FALSE(file.read(record));
    EXPECT_FALSE(file.close());
    // Had the write after seek(0) gone to the start, t4 would stand in place of t1 and the file
    // would be 126 bytes, not 168.
    EXPECT_EQ(stock(), numbered_stock(4));
}

// A stock made where there was none is on the disk by name before anything is stored in
// it: its folder is flushed right after the create (the menu's open and a change's lock
// alike); opening a stock that is there flushes nothing.
TEST_F(StockFileTest, ACreatedStockHasItsFolderFlushed) {
    // Runs an open with the seam in place and gives back the file opens and flushes it made, in
    // order. The log is declared outside the seam's scope so that it outlives the lambda that
    // fills it.
    const auto calls_of = [this](const std::function<void()>& open) {
        std::vector<std::string> log;
        {
            const ScopedSeam seam([&](FileCall call, int, std::string_view name) {
                if (call == FileCall::open) {
                    log.push_back("open " + std::string(name));
                } else if (is_sync(call)) {
                    log.push_back("sync");
                }
                // An empty answer lets the real call go ahead, so the stock is really created
                // while its calls are noted.
                return SeamAnswer{};
            });
            open();
        }
        return log;
    };
    // An absent stock is opened twice by its path, against once when it is there. The folder's
    // open and flush must come after both, since a flush before the create would not cover the new
    // name.
    const std::vector<std::string> created = {"open " + path(), "open " + path(),
                                              "open " + dir.path().string(), "sync"};
    const auto menu_open = [this] {
        // The handle is closed by its end, within the seam. A failed assertion returns from this
        // lambda alone, which is why it returns nothing.
        StockFile file;
        ASSERT_TRUE(file.open(path(), OpenMode::read_write_append));
    };
    const auto change_lock = [this] {
        StockLock lock;
        ASSERT_FALSE(lock.acquire(path(), WhenAbsent::create));
    };
    // Both lambdas are wrapped in std::function so that the two pairs have one type, which the
    // braced list needs.
    for (const auto& [what, open] :
         {std::pair{"the menu's open", std::function<void()>(menu_open)},
          std::pair{"a change's lock", std::function<void()>(change_lock)}}) {
        SCOPED_TRACE(what);
        // The second round needs the stock gone again; in the first there is nothing to remove,
        // which is no error. The two calls below then differ in one thing: whether the stock was
        // there.
        std::filesystem::remove(path());
        EXPECT_EQ(calls_of(open), created);
        EXPECT_TRUE(std::filesystem::exists(path()));
        EXPECT_EQ(calls_of(open), std::vector<std::string>{"open " + path()});
    }
}

// Three records end at byte 126, where the at-end mode must start. A refused write must not reach
// the file, and the close after it still reports nothing.
TEST_F(StockFileTest, ReadOnlyModesStartWhereTheySayAndRefuseWrites) {
    write_stock(numbered_stock(3));
    const std::vector<std::pair<OpenMode, std::int64_t>> cases = {
        {OpenMode::read_only, 0},
        {OpenMode::read_only_at_end, 126},
    };
    for (const auto& [mode, start] : cases) {
        StockFile file;
        ASSERT_TRUE(file.open(path(), mode));
        EXPECT_EQ(file.tell(), start);
        EXPECT_TRUE(file.good());
        EXPECT_EQ(file.write(make_record("x")), std::errc::bad_file_descriptor);
        EXPECT_FALSE(file.close());
        EXPECT_EQ(stock(), numbered_stock(3));
    }
}

// Unlike the append mode, this one writes where the handle was sought, and at the end only because
// it opens there.
TEST_F(StockFileTest, WriteAtEndCreatesNeverTruncatesAndWritesAtTheSoughtPosition) {
    {
        StockFile file;
        ASSERT_TRUE(file.open(path(), OpenMode::write_at_end));
        EXPECT_EQ(file.tell(), 0);
        EXPECT_FALSE(file.close());
        EXPECT_TRUE(std::filesystem::exists(path()));
        EXPECT_EQ(stock(), Bytes{});
    }
    write_stock(numbered_stock(3));
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::write_at_end));
    EXPECT_EQ(file.tell(), 126);
    // Written at 126, this becomes the fourth record and the file grows to 168 bytes.
    EXPECT_FALSE(file.write(make_record("t4", 4)));
    // Modify's rewrite in place: seek to the second record and overwrite it.
    ASSERT_TRUE(file.seek(42));
    EXPECT_FALSE(file.write(make_record("new", 9)));
    // The rewrite took bytes 42 to 83, so the position is the start of the third record, which
    // must be untouched.
    EXPECT_EQ(file.tell(), 84);
    // A read on a write-only handle fails at once, and the handle is no longer good.
    book record;
    EXPECT_FALSE(file.read(record));
    EXPECT_FALSE(file.good());
    EXPECT_FALSE(file.close());
    const Bytes records = numbered_stock(4);
    // The first record, the rewritten second, then the third and fourth from byte 84 on.
    const Bytes expected =
        joined({Bytes(records.begin(), records.begin() + 42), record_bytes("new", "au", 9),
                Bytes(records.begin() + 84, records.end())});
    EXPECT_EQ(stock(), expected);
}

// The order jumps back, forward and back again, with 1000 to 1002 side by side. Bytes still
// buffered at a seek must go where they were meant, not to the new position.
TEST_F(StockFileTest, ManyBufferedWritesAtScatteredPositionsLandWhereSought) {
    write_stock(numbered_stock(2000));
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::write_at_end));
    Bytes expected = numbered_stock(2000);
    for (int index : {1999, 0, 1000, 1001, 1002, 7}) {
        ASSERT_TRUE(file.seek(std::int64_t{index} * 42));
        // The count of -5 also checks that a negative number is stored as given.
        EXPECT_FALSE(file.write(make_record("m" + std::to_string(index), -5)));
        const Bytes changed = record_bytes("m" + std::to_string(index), "au", -5);
        // The same change is made to the expected bytes: record 7 starts at 7 * 42 = 294.
        std::copy(changed.begin(), changed.end(), expected.begin() + index * 42);
    }
    EXPECT_FALSE(file.close());
    EXPECT_EQ(stock(), expected);
}

// A handle starts good without a file. Closing it then gives no error but marks it failed, and
// reads fail until an open succeeds.
TEST_F(StockFileTest, CloseOfAHandleNotOpenOnlyMarksItFailedAndAnOpenClearsThat) {
    write_stock(numbered_stock(1));
    StockFile file;
    EXPECT_TRUE(file.good());
    EXPECT_FALSE(file.close());
    EXPECT_FALSE(file.good());
    book record;
    EXPECT_FALSE(file.read(record));
    ASSERT_TRUE(file.open(path(), OpenMode::read_only));
    EXPECT_TRUE(file.good());
    EXPECT_TRUE(file.read(record));
    // A second open while open fails and leaves the first file readable.
    EXPECT_FALSE(file.open(path(), OpenMode::read_only));
    EXPECT_FALSE(file.good());
    // The refused second open marks the handle failed but must not drop the file it holds, which
    // the next close still has to close.
    EXPECT_TRUE(file.is_open());
    EXPECT_FALSE(file.close());
    // After the end of file, a new open starts afresh.
    ASSERT_TRUE(file.open(path(), OpenMode::read_only));
    EXPECT_TRUE(file.good());
    EXPECT_FALSE(file.eof());
    // The stock has one record, so the second read meets the end, and eof() turns true only then,
    // not when the last record is read.
    EXPECT_TRUE(file.read(record));
    EXPECT_FALSE(file.read(record));
    EXPECT_TRUE(file.eof());
    EXPECT_FALSE(file.close());
}

// A FIFO and a folder stand for what is not a regular file, each tried with a mode that reads and
// one that also writes.
TEST_F(StockFileTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0666), 0);
    std::filesystem::create_directory(path("folder"));
    for (const std::string& name : {path(), path("folder")}) {
        for (const OpenMode mode : {OpenMode::read_only, OpenMode::read_write_append}) {
            SCOPED_TRACE(name + " mode " + std::to_string(static_cast<int>(mode)));
            StockFile file;
            // A FIFO with no writer would make a blocking open wait for ever.
            EXPECT_FALSE(file.open(name, mode));
            // Two answers are right: the system itself refuses to open a folder for writing, with
            // is_a_directory, while a read-only open of one succeeds there and must be refused by
            // a check of the file's type.
            EXPECT_TRUE(file.last_error() == StockErrc::not_a_regular_file ||
                        file.last_error() == std::errc::is_a_directory)
                << file.last_error().message();
        }
    }
}

TEST_F(StockFileTest, AReadThatFailsForAnotherReasonThanTheEndIsNoEndOfFile) {
    // A directory's descriptor: every read of it fails, and not with an end of file.
    std::filesystem::create_directory(path());
    StockFile file;
    // open() refuses a folder, so the descriptor is made here and handed over with adopt() to get
    // as far as a failing read.
    ASSERT_TRUE(file.adopt(::open(path().c_str(), O_RDONLY | O_CLOEXEC), OpenMode::read_only));
    book record;
    EXPECT_FALSE(file.read(record));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(file.last_error(), std::errc::is_a_directory);
    EXPECT_FALSE(file.close());
}

// kFar is 5,368,709,246. An offset cut to 32 bits would come out as 1,073,741,950, inside the
// hole, and the record would not be found at the far end.
TEST_F(StockFileTest, OffsetsReachPastFourGibibytes) {
    // A sparse file: only the record at the far end takes room.
    constexpr std::int64_t kFar = (std::int64_t{5} << 30) + 42 * 3;
    {
        const int fd = ::open(path().c_str(), O_WRONLY | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        // ftruncate lengthens the file without writing data, which keeps a file of over 5 GiB
        // cheap to make.
        ASSERT_EQ(::ftruncate(fd, kFar), 0);
        ::close(fd);
    }
    StockFile writer;
    ASSERT_TRUE(writer.open(path(), OpenMode::write_at_end));
    EXPECT_EQ(writer.tell(), kFar);
    EXPECT_FALSE(writer.write(make_record("far", 7)));
    EXPECT_FALSE(writer.close());

    StockFile reader;
    // Opening at the end shows that the file grew by exactly one record; the seek back to kFar
    // then tests a far offset for reading too.
    ASSERT_TRUE(reader.open(path(), OpenMode::read_only_at_end));
    EXPECT_EQ(reader.tell(), kFar + 42);
    ASSERT_TRUE(reader.seek(kFar));
    book record;
    ASSERT_TRUE(reader.read(record));
    EXPECT_EQ(field_text(record.name), "far");
    EXPECT_EQ(record.a, 7);
    EXPECT_FALSE(reader.close());
}

// What a child saw of its failed write, as its exit status.
enum ChildResult { reported_efbig = 0, reported_nothing = 1, reported_other = 2 };

// The outcome wanted, file_too_large, is 0. A write that went wrong in silence gives 1, and an
// error of another kind 2, so the parent can tell them apart.
int classify(std::error_code error) {
    if (!error) {
        return reported_nothing;
    }
    return error == std::errc::file_too_large ? reported_efbig : reported_other;
}

// With report_on_close the child skips the flush, so an error still held back by buffering has to
// come out of the close.
struct LimitCase {
    const char* what;
    OpenMode mode;
    int records_written;
    bool report_on_close;  // else on flush
};

// A third record would end at byte 126, past the limit of 100, so at most 16 of its bytes fit. The
// error must be reported by the write, the flush or the close, and those 16 bytes must not stay.
TEST_F(StockFileTest, AWritePastTheFileSizeLimitIsReportedAndLeavesNoFragment) {
    const std::vector<LimitCase> cases = {
        {"one append, flushed", OpenMode::read_write_append, 1, false},
        {"one append, closed", OpenMode::read_write_append, 1, true},
        {"many appends, closed", OpenMode::read_write_append, 5000, true},
        {"write at end, flushed", OpenMode::write_at_end, 1, false},
        {"many writes at end, closed", OpenMode::write_at_end, 5000, true},
    };
    for (const LimitCase& each : cases) {
        SCOPED_TRACE(each.what);
        const Bytes before = numbered_stock(2);  // 84 bytes; the limit falls inside record 3
        write_stock(before);
        // The limit holds for a whole process, so the writes run in a child and the lambda's
        // result comes back as its exit status.
        const int result = run_with_file_size_limit(100, [&] {
            StockFile file;
            if (!file.open(path(), each.mode)) {
                // 3 is none of the ChildResult values, so a failed open is not taken for a result
                // of the write.
                return 3;
            }
            std::error_code error;
            for (int i = 0; i < each.records_written && !error; ++i) {
                error = file.write(make_record("extra"));
            }
            if (!error && !each.report_on_close) {
                error = file.flush();
            }
            // The file is closed whatever happened before, but the first error is the one
            // classified.
            const std::error_code closed = file.close();
            return classify(error ? error : closed);
        });
        EXPECT_EQ(result, reported_efbig);
        EXPECT_EQ(stock(), before);
    }
}

TEST_F(StockFileTest, FlushToDiskWritesOutWhatIsBuffered) {
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::write_at_end));
    EXPECT_FALSE(file.write(make_record("t1", 1)));
    // The record is still in the handle's buffer: the open created the file, and nothing has been
    // written to it yet.
    EXPECT_EQ(stock(), Bytes{});
    EXPECT_FALSE(file.flush(true));
    EXPECT_EQ(stock(), numbered_stock(1));
    EXPECT_FALSE(file.close());
}

TEST_F(StockFileTest, CreatedFilesGetTheUmasksPermissions) {
    // The mask belongs to the whole process, so it is put back before the first assertion that
    // could leave the test early.
    const mode_t old_mask = ::umask(022);
    StockFile file;
    const bool opened = file.open(path(), OpenMode::read_write_append);
    ::umask(old_mask);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(file.close());
    // A mask of 022 takes the write bit from group and others, which turns 0666 into 0644.
    EXPECT_EQ(std::filesystem::status(path()).permissions(), std::filesystem::perms(0644));
}

// Records titled "x" at these indices among 20,000 "t<i>": around the first read buffer's
// end (record 6241 lies across it), at both ends of the file and side by side.
const std::vector<int> kMatchedIndices = {0, 1, 6240, 6241, 6242, 12483, 19999};

// Each record's copies field holds its index, counted from 0, so a test can tell which record it
// was given; the highest, 19,999, fits the 16-bit field.
Bytes stock_with_x_at(const std::vector<int>& indices, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        const bool x = std::find(indices.begin(), indices.end(), i) != indices.end();
        const Bytes record =
            record_bytes(x ? "x" : "t" + std::to_string(i), "au", static_cast<std::int16_t>(i));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Record 6241 takes bytes 262,122 to 262,163, across 262,144, and record 12483 lies across twice
// that. A match there must be found whole, like those beside it.
TEST_F(StockFileTest, AMatchingScanStopsAtEachMatchWhereAReadWouldHave) {
    const Bytes fragment(16, 'x');
    write_stock(joined({stock_with_x_at(kMatchedIndices, 20'000), fragment}));
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::read_only));
    const TitleMatch x("x");
    book record;
    std::vector<int> found;
    while (file.read_matching(x, record)) {
        found.push_back(record.a);
        EXPECT_EQ(field_text(record.name), "x");
        // The position is just after the match, however far the scan has read ahead: for record
        // 6241 it is 6242 * 42 = 262,164.
        EXPECT_EQ(file.tell(), std::int64_t{record.a + 1} * 42);
    }
    EXPECT_EQ(found, kMatchedIndices);
    EXPECT_TRUE(file.eof());
    // With no further match the scan ends as a plain read would, past the 16-byte fragment, at
    // 840,016.
    EXPECT_EQ(file.tell(), 20'000 * 42 + 16);

    EXPECT_FALSE(file.close());

    // A plain read goes on right after a match; a match from a sought position.
    ASSERT_TRUE(file.open(path(), OpenMode::read_only));
    ASSERT_TRUE(file.read_matching(TitleMatch("t6239"), record));
    ASSERT_TRUE(file.read(record));
    EXPECT_EQ(record.a, 6240);
    // Record 6242 is itself a match, so the scan must include the record at the sought position
    // and not begin with the one after it.
    ASSERT_TRUE(file.seek(6242 * 42));
    ASSERT_TRUE(file.read_matching(x, record));
    EXPECT_EQ(record.a, 6242);
    EXPECT_FALSE(file.close());

    StockFile write_only;
    ASSERT_TRUE(write_only.open(path(), OpenMode::write_at_end));
    ASSERT_TRUE(write_only.seek(0));
    EXPECT_FALSE(write_only.read_matching(x, record));
    EXPECT_EQ(write_only.last_error(), std::errc::bad_file_descriptor);
    StockFile absent;
    EXPECT_FALSE(absent.open(path("absent"), OpenMode::read_only));
    EXPECT_FALSE(absent.read_matching(x, record));
}

// The 41 bytes at the end are one short of a record: they must not be handed out, though the final
// position counts them.
TEST_F(StockFileTest, StoredRecordsComeWholeAndInOrderAcrossReadBuffers) {
    const Bytes records = numbered_stock(20'000);
    write_stock(joined({records, Bytes(41, 'q')}));
    StockFile file;
    ASSERT_TRUE(file.open(path(), OpenMode::read_only));
    Bytes read;
    int batches = 0;
    // An empty batch ends the loop at the end of file and on failure alike; eof() tells the two
    // apart, as the write-only handle below shows.
    for (auto stored = file.read_stored(); !stored.empty(); stored = file.read_stored()) {
        EXPECT_EQ(stored.size() % kBookSize, 0u);
        read.insert(read.end(), stored.begin(), stored.end());
        ++batches;
    }
    EXPECT_EQ(read, records);
    // More than two batches show that the 840,000 bytes did not come in one piece, so joins
    // between buffers were really crossed.
    EXPECT_GT(batches, 2);
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.tell(), 20'000 * 42 + 41);
    EXPECT_FALSE(file.close());

    StockFile write_only;
    ASSERT_TRUE(write_only.open(path(), OpenMode::write_at_end));
    EXPECT_TRUE(write_only.read_stored().empty());
    EXPECT_FALSE(write_only.eof());
}

// Runs of stored bytes, each a record with bytes after its zero bytes that a decode and
// encode would clear.
std::vector<Bytes> leftover_records(int count) {
    std::vector<Bytes> records;
    for (int i = 0; i < count; ++i) {
        Bytes record = record_bytes("t" + std::to_string(i), "au", static_cast<std::int16_t>(i));
        // These bytes lie after the end of the short title and, below, of the author. The index is
        // narrowed to a byte, so record 599 is filled with 87.
        std::fill(record.begin() + 12, record.begin() + 20, static_cast<std::uint8_t>(i));
        std::fill(record.begin() + 30, record.begin() + 40, 0xA5);
        records.push_back(record);
    }
    return records;
}

TEST_F(StockFileTest, StoredRunsAreWrittenByteForByteWhereWritesGo) {
    // More runs than one system call takes, with a buffered record before them.
    const std::vector<Bytes> records = leftover_records(600);
    // The spans point into records, which must stay alive and unchanged until the runs are
    // written.
    const std::vector<std::span<const std::uint8_t>> runs(records.begin(), records.end());
    Bytes all;
    for (const Bytes& record : records) {
        all.insert(all.end(), record.begin(), record.end());
    }
    const Bytes two = numbered_stock(2);
    const Bytes first = record_bytes("first", "au", 9);
    for (const OpenMode mode : {OpenMode::write_at_end, OpenMode::read_write_append}) {
        SCOPED_TRACE(mode == OpenMode::write_at_end ? "at the sought position" : "appended");
        write_stock(two);
        StockFile file;
        ASSERT_TRUE(file.open(path(), mode));
        // The seek matters in one mode only: write_at_end then replaces the second record, while
        // the append mode still writes after it.
        ASSERT_TRUE(file.seek(42));
        ASSERT_FALSE(file.write(make_record("first", 9)));
        // The record written just before may still be buffered; it must reach the file ahead of
        // the runs.
        ASSERT_FALSE(file.write_stored(runs));
        // An empty list of runs is no error and adds nothing.
        ASSERT_FALSE(file.write_stored({}));
        EXPECT_FALSE(file.close());
        // What is left of the old stock: its first 42 bytes where the second record was written
        // over, all 84 where the writes were appended.
        const Bytes head =
            mode == OpenMode::write_at_end ? Bytes(two.begin(), two.begin() + 42) : two;
        EXPECT_EQ(stock(), joined({head, first, all}));
    }
}

// Both modes start at byte 84, and five runs of 42 bytes would end at 294. The write stops at the
// limit of 100, and the part that fitted must be taken away again.
TEST_F(StockFileTest, StoredRunsPastTheFileSizeLimitAreReportedAndLeaveNoFragment) {
    const Bytes before = numbered_stock(2);  // 84 bytes; the limit falls inside record 3
    const std::vector<Bytes> records = leftover_records(5);
    const std::vector<std::span<const std::uint8_t>> runs(records.begin(), records.end());
    for (const OpenMode mode : {OpenMode::write_at_end, OpenMode::read_write_append}) {
        write_stock(before);
        const int result = run_with_file_size_limit(100, [&] {
            StockFile file;
            if (!file.open(path(), mode)) {
                return 3;
            }
            const std::error_code error = file.write_stored(runs);
            const std::error_code closed = file.close();
            return classify(error ? error : closed);
        });
        EXPECT_EQ(result, reported_efbig);
        EXPECT_EQ(stock(), before);
    }
}

}  // namespace
}  // namespace bookshop::testing
