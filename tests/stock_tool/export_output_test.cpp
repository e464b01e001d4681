// bookshop-stock export --output: whatever the name is, it is never damaged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// The whole export of the fixture's one record, which the tests compare byte for byte.
const std::string kCsv = "title,author,copies\r\nDune,Herbert,3\r\n";

// Each test gets a new folder holding only a one-record stock named "book". Many tests end by
// listing the folder, which shows that the export left no extra file behind.
class ExportTo : public ::testing::Test {
  protected:
    // The folder is a member, so it exists before this body runs, though it is declared further
    // down.
    ExportTo() { write_bytes(dir / "book", record_bytes("Dune", "Herbert", 3)); }
    RunResult export_to(const std::string& name) {
        return run_stock(dir.path(), {"export", "--output", name});
    }
    // Follows links, so for a link this is the mode of its target. The mask drops the file type,
    // which lets the result be compared with a mode given to chmod. If stat fails, the test is
    // marked failed and the result is 0.
    unsigned mode_of(const fs::path& path) const {
        struct stat status{};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
    ScratchDir dir;
};

TEST_F(ExportTo, AnExistingFileKeepsItsPermissionBitsAndGroup) {
    // None of these is 0644, the mode a new file gets under the common umask 022, so a file made
    // afresh with default bits would show.
    for (const unsigned mode : {0600u, 0640u, 0604u}) {
        SCOPED_TRACE(mode);
        // Puts the old text back on each pass, or the CSV from the pass before would satisfy the
        // content check.
        write_bytes(dir / "out.csv", {'o', 'l', 'd'});
        ASSERT_EQ(::chmod((dir / "out.csv").c_str(), mode), 0);
        // Only root may give a file to a group it does not belong to, so the group is checked only
        // when the tests run as root.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((dir / "out.csv").c_str(), 0, 4242), 0);
        }
        const RunResult run = export_to("out.csv");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(text_of(dir / "out.csv"), kCsv);
        EXPECT_EQ(mode_of(dir / "out.csv"), mode);
        if (::geteuid() == 0) {
            struct stat status{};
            ASSERT_EQ(::stat((dir / "out.csv").c_str(), &status), 0);
            EXPECT_EQ(status.st_gid, 4242u);
        }
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "out.csv"}));
    }
}

TEST_F(ExportTo, ANewFileFollowsTheUmask) {
    // The shell sets the umask for the tool alone and leaves the test's own as it was. The
    // binary's path arrives as $0, and 0666 without the bits of 077 gives 0600.
    const RunResult run = run_program(
        "/bin/sh",
        {"-c", "umask 077 && exec \"$0\" export --output new.csv", BOOKSHOP_STOCK_BINARY},
        dir.path(), "", stock_options());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text_of(dir / "new.csv"), kCsv);
    EXPECT_EQ(mode_of(dir / "new.csv"), 0600u);
}

TEST_F(ExportTo, ALinkIsFollowedAndStaysALink) {
    fs::create_directory(dir / "shared");
    write_bytes(dir / "shared" / "real.csv", {'o', 'l', 'd'});
    ASSERT_EQ(::chmod((dir / "shared" / "real.csv").c_str(), 0640), 0);
    // A relative target is looked up from the folder the link is in. The second link's target does
    // not exist yet, and the export must create it there rather than replace the link.
    fs::create_symlink("shared/real.csv", dir / "out.csv");
    fs::create_symlink("shared/absent.csv", dir / "dangling.csv");
    ASSERT_EQ(export_to("out.csv").status, 0);
    ASSERT_EQ(export_to("dangling.csv").status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "out.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_EQ(text_of(dir / "shared" / "real.csv"), kCsv);
    EXPECT_EQ(mode_of(dir / "shared" / "real.csv"), 0640u);
    EXPECT_EQ(text_of(dir / "shared" / "absent.csv"), kCsv);
    EXPECT_EQ(names_in(dir / "shared"), (std::vector<std::string>{"absent.csv", "real.csv"}));
}

TEST_F(ExportTo, DashIsStandardOutput) {
    const RunResult run = export_to("-");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kCsv);
    // No file named "-" was made.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"book"});
}

TEST_F(ExportTo, AFifoIsWrittenIntoAndStaysAFifo) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO waits until its other end is opened too, so the reader needs a thread of its
    // own while the tool writes.
    std::thread reader([&] {
        const int fd = ::open((dir / "pipe").c_str(), O_RDONLY);
        char chunk[256];
        // Read gives 0 once the writer has closed its end, and that ends the loop.
        for (ssize_t got = 0; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(fd);
    });
    const RunResult run = export_to("pipe");
    // Joined before any check: an ASSERT that returned with the thread still joinable would end
    // the whole test program, and the received text is complete only now.
    reader.join();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(received, kCsv);
    // Had the export been renamed over the pipe, this would be a regular file.
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "pipe"}));
}

TEST_F(ExportTo, ADeviceIsWrittenIntoAndStaysADevice) {
    // The null device's numbers, in a node of the test's own.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // Making a device node takes a privilege that the user running the tests may lack, so the
        // test is skipped then rather than failed.
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    }
    const RunResult run = export_to("null");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::status(dir / "null").type(), fs::file_type::character);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "null"}));
}

TEST_F(ExportTo, AFolderIsRefused) {
    fs::create_directory(dir / "folder");
    const RunResult run = export_to("folder");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bookshop-stock: folder: Is a directory\n");
    // Nothing was written inside the folder either.
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// No command writes over the stock it reads, nor takes it for its input, whatever names it:
// refused with status 2, the stock byte for byte as it was, nothing beside it.
TEST_F(ExportTo, TheStockItselfIsRefusedWhateverNamesIt) {
    const Bytes stock = read_bytes(dir / "book");
    fs::create_symlink("book", dir / "link");
    const std::string tool = BOOKSHOP_STOCK_BINARY;
    // The last field is the error line without the tool's name in front and the line end, with the
    // file named as the command gave it.
    struct Case {
        const char* name;
        std::string shell_command;
        std::string said;
    };
    // The redirections append with >> because a single > would have the shell empty the stock
    // before the tool even started. The last two cases cover the stock as import's input, the
    // others as the output of export or list.
    const std::vector<Case> cases = {
        {"by name", tool + " export -o book",
         "book: is the stock itself; write the export to "
         "another file"},
        {"by absolute path", tool + " export --output " + (dir / "book").string(),
         (dir / "book").string() + ": is the stock itself; write the export to another file"},
        {"through a link", tool + " export -o link",
         "link: is the stock itself; write the export to another file"},
        {"as JSON", tool + " export --format json -o ./book",
         "./book: is the stock itself; write the export to another file"},
        {"the stock given through a link", tool + " --file link export -o book",
         "book: is the stock itself; write the export to another file"},
        {"standard output", tool + " export >>book",
         "standard output: is the stock itself; write the output to another file"},
        {"list's standard output", tool + " list >>book",
         "standard output: is the stock itself; write the output to another file"},
        {"import's CSV", tool + " import --replace link",
         "link: is the stock itself; import another file"},
        {"import's standard input", tool + " import - <book",
         "standard input: is the stock itself; import another file"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Run through a shell, since some cases need its redirections.
        const RunResult run =
            run_program("/bin/sh", {"-c", each.shell_command}, dir.path(), "", stock_options());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "bookshop-stock: " + each.said + "\n");
        // Checked after every case, as the next one relies on finding the same stock.
        EXPECT_EQ(read_bytes(dir / "book"), stock);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book", "link"}));
    }
    // Another file of the same bytes is no stock: a copy is written as ever.
    fs::copy_file(dir / "book", dir / "copy");
    EXPECT_EQ(export_to("copy").status, 0);
    EXPECT_EQ(text_of(dir / "copy"), kCsv);
}

}  // namespace
}  // namespace bookshop::testing
