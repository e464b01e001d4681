// Whole records as their stored bytes: in order across read buffers, a cut record at the end
// told apart, a failed read never taken for the end, the descriptor's offset left alone.
#include "records/raw_records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// More records than one read buffer holds, then the first 17 bytes of another.
const int kRecords = 2000;
Bytes fragment_bytes() {
    const Bytes record = record_bytes("cut", "au", 1);
    return Bytes(record.begin(), record.begin() + 17);
}
const Bytes kFragment = fragment_bytes();

class RawRecordsTest : public ::testing::Test {
  protected:
    RawRecordsTest() {
        write_bytes(dir / "book", joined({numbered_stock(kRecords), kFragment}));
        fd = ::open((dir / "book").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
    }
    ~RawRecordsTest() override { ::close(fd); }

    // Every record `reader` gives, joined, until it gives no more.
    static Bytes read_all(RawRecordReader& reader) {
        Bytes all;
        BookBytes record{};
        while (reader.next(record)) {
            EXPECT_EQ(reader.record_offset(), static_cast<std::int64_t>(all.size()));
            all.insert(all.end(), record.begin(), record.end());
        }
        return all;
    }

    ScratchDir dir;
    int fd = -1;
};

TEST_F(RawRecordsTest, EveryWholeRecordComesInOrderAndTheCutOneIsTheFragment) {
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    RawRecordReader reader(fd);
    EXPECT_EQ(read_all(reader), numbered_stock(kRecords));
    EXPECT_FALSE(reader.error());
    const auto fragment = reader.fragment();
    EXPECT_EQ(Bytes(fragment.begin(), fragment.end()), kFragment);
    // Read from the start with pread: the descriptor's own offset is where it was.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
}

TEST_F(RawRecordsTest, ShortReadsStillGiveWholeRecords) {
    const ScopedSeam seam([](FileCall call, int, std::string_view) {
        return call == FileCall::pread ? SeamAnswer{0, 5} : SeamAnswer{};
    });
    RawRecordReader reader(fd);
    EXPECT_EQ(read_all(reader), numbered_stock(kRecords));
    EXPECT_FALSE(reader.error());
}

TEST_F(RawRecordsTest, AFailedReadIsAnErrorAndNoEnd) {
    int reads = 0;
    const ScopedSeam seam([&reads](FileCall call, int, std::string_view) {
        return call == FileCall::pread && ++reads == 2 ? SeamAnswer{EIO} : SeamAnswer{};
    });
    RawRecordReader reader(fd);
    const Bytes got = read_all(reader);
    EXPECT_LT(got.size(), numbered_stock(kRecords).size());
    EXPECT_EQ(reader.error(), std::errc::io_error);
    // Nothing read so far is taken for a cut record at the end of the file.
    EXPECT_TRUE(reader.fragment().empty());
    BookBytes record{};
    EXPECT_FALSE(reader.next(record));
}

}  // namespace
}  // namespace bookshop::testing
