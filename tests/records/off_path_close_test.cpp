// Closing off the path: every descriptor handed over is closed by the helper, never by the
// caller, and all of them by the time the closer is gone; a handle is handed over only once
// its file has no name left.
#include "records/off_path_close.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "records/file_system.h"
#include "records/owned_file.h"
#include "records/stock_file.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// The threads that closed descriptors while it was set, the helper's included.
class CloseWatch {
  public:
    CloseWatch()
        : seam_(
              [this](FileCall call, int, std::string_view) {
                  if (call == FileCall::close) {
                      const std::lock_guard<std::mutex> held(mutex_);
                      closers_.push_back(std::this_thread::get_id());
                  }
                  return SeamAnswer{};
              },
              SeamReach::every_thread) {}
    std::vector<std::thread::id> closers() {
        const std::lock_guard<std::mutex> held(mutex_);
        return closers_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::thread::id> closers_;
    ScopedSeam seam_;
};

TEST(OffPathClose, EveryFileHandedOverIsClosedByTheHelperBeforeTheCloserIsGone) {
    std::vector<int> readers;
    CloseWatch watch;
    {
        OffPathClose off_path;
        for (int i = 0; i < 3; ++i) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            readers.push_back(ends[0]);
            off_path.close_later(OwnedFile(ends[1]));
        }
        off_path.close_later(OwnedFile());  // nothing to close
    }
    for (const int reader : readers) {
        char byte = 0;
        EXPECT_EQ(::read(reader, &byte, 1), 0) << "the write end is closed";
        ::close(reader);
    }
    const std::vector<std::thread::id> closers = watch.closers();
    ASSERT_EQ(closers.size(), 3U);
    for (const std::thread::id closer : closers) {
        EXPECT_NE(closer, std::this_thread::get_id()) << "closed on the caller's path";
    }
}

TEST(OffPathClose, AHandleGoesToTheHelperOnlyOnceItsFileHasNoNameLeft) {
    ScratchDir dir;
    write_bytes(dir / "book", record_bytes("t", "a", 1));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "still named");
        StockFile handle;
        ASSERT_TRUE(handle.open((dir / "book").string(), OpenMode::read_only));
        if (replaced) {
            fs::remove(dir / "book");
        }
        CloseWatch watch;
        {
            OffPathClose off_path;
            off_path.close_handle(handle);
            EXPECT_FALSE(handle.is_open());
        }
        int off_the_path = 0;
        for (const std::thread::id closer : watch.closers()) {
            off_the_path += closer != std::this_thread::get_id() ? 1 : 0;
        }
        EXPECT_EQ(off_the_path, replaced ? 1 : 0);
    }
}

// A seam that numbers the program's calls sees the program's alone, whenever the helper closes
// what it was handed, so that the Nth call is the same call in every run.
TEST(OffPathClose, TheHelpersClosesAreLeftOutOfTheProgramsNumbering) {
    constexpr int kRounds = 20;
    std::vector<FileCall> numbered;
    {
        const ScopedSeam numbering([&](FileCall call, int, std::string_view) {
            numbered.push_back(call);
            return SeamAnswer{};
        });
        OffPathClose off_path;
        for (int round = 0; round < kRounds; ++round) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            off_path.close_later(OwnedFile(ends[0]));
            struct stat status{};
            EXPECT_FALSE(file_status(ends[1], status));
            EXPECT_FALSE(close_file(ends[1]));
        }
    }
    std::vector<FileCall> own;
    for (int round = 0; round < kRounds; ++round) {
        own.push_back(FileCall::fstat);
        own.push_back(FileCall::close);
    }
    EXPECT_EQ(numbered, own);
}

}  // namespace
}  // namespace bookshop::testing
