// Every command of the tool with each of its calls failing in turn: the stock (or the
// export's file) is the whole old or the whole new one, the message and the exit status say
// which, and no file is left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "stock_tool/check.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/repair.h"
#include "stock_tool/tool_exit_status.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/fault_table.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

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

const Bytes kStock = stock_of({record_bytes("ab", "cd", 1)});
const char* const kOutputMark = "\n-- standard output --\n";

// What a run said begins with its exit status: "status N\n".
int status_of(const std::string& said) {
    return std::atoi(said.c_str() + std::string("status ").size());
}
bool says_failure(const std::string& said) {
    return has(said.substr(0, said.find(kOutputMark)), "bookshop-stock: ");
}
bool says_done(const std::string& said) {
    return !says_failure(said) && status_of(said) == stock_tool::kSuccess;
}

// A change of the stock: nothing changed; or the change made, and the status that says not
// to repeat it, with why: the new stock may not survive a power cut, or its report could
// not be written.
bool says_changed_but_failed_after(const std::string& said) {
    return status_of(said) == stock_tool::kChangedDoNotRepeat &&
           ((has(said, "replaced, but") && has(said, "may not survive a power cut")) ||
            (has(said, "the change is made") && has(said, "do not repeat it")));
}
bool says_nothing_changed(const std::string& said) {
    return says_failure(said) && !says_changed_but_failed_after(said) &&
           (status_of(said) == stock_tool::kCannotWork ||
            status_of(said) == stock_tool::kProblemFound);
}

// An export into a file: the file as it was, or in place but perhaps not on the disk.
bool says_written_but_not_safe(const std::string& said) {
    return status_of(said) == stock_tool::kCannotWork &&
           has(said, "written, but flushing its directory failed");
}
bool says_nothing_written(const std::string& said) {
    return says_failure(said) && !says_written_but_not_safe(said) &&
           status_of(said) == stock_tool::kCannotWork;
}

class ToolFaults : public ::testing::Test {
  protected:
    std::string stock() const { return (dir / "book").string(); }
    // Runs `command` in this process; its exit status, what it wrote to standard error,
    // then to standard output after kOutputMark.
    std::string said_by(const std::function<int()>& command) {
        int status = -1;
        std::string errors;
        std::string output;
        {
            const CapturedOutput captured_output(1, scratch / "output.txt");
            {
                const CapturedOutput captured_errors(2, scratch / "errors.txt");
                status = command();
                errors = captured_errors.text();
            }
            output = captured_output.text();
        }
        return "status " + std::to_string(status) + "\n" + errors + kOutputMark + output;
    }
    // The names in the stock's folder that none of `kept` names.
    std::vector<std::string> leftovers(const std::vector<std::string>& kept) const {
        std::vector<std::string> names = names_in(dir.path());
        std::erase_if(names, [&](const std::string& name) {
            return std::find(kept.begin(), kept.end(), name) != kept.end();
        });
        return names;
    }
    FaultCase stock_case(std::function<int()> command, Bytes old_bytes, Bytes new_bytes,
                         std::vector<std::string> kept = {"book", "in.csv"}) {
        return {[this, old_bytes] { write_bytes(dir / "book", old_bytes); },
                [this, command] { return said_by(command); },
                [this] { return read_bytes(dir / "book"); },
                old_bytes,
                std::move(new_bytes),
                says_nothing_changed,
                says_changed_but_failed_after,
                says_done,
                [this, kept] { return leftovers(kept); },
                {},
                {},
                {}};
    }
    // A command that only reads: the whole stock shown (each of `shown` in its standard
    // output), or a failure said.
    FaultCase reading_case(std::function<int()> command, std::vector<std::string> shown) {
        return {[this] { write_bytes(dir / "book", kStock); },
                [this, command] { return said_by(command); },
                [this] { return read_bytes(dir / "book"); },
                kStock,
                kStock,
                [](const std::string& said) {
                    return says_failure(said) && status_of(said) == stock_tool::kCannotWork;
                },
                [](const std::string&) { return false; },
                [shown](const std::string& said) {
                    return says_done(said) &&
                           std::all_of(shown.begin(), shown.end(),
                                       [&](const std::string& text) { return has(said, text); });
                },
                [this] { return leftovers({"book"}); },
                {},
                {},
                {}};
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

// Onto no stock at all: a failure creates none, or says that an empty one is left where the
// disk refuses even its removal.
TEST_F(ToolFaults, ImportOntoNoStock) {
    const std::string csv = "title,author,copies\nef,gh,2\n";
    write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    const Bytes absent = {'(', 'n', 'o', 'n', 'e', ')'};
    FaultCase each =
        stock_case([this] { return import_csv(stock(), (dir / "in.csv").string(), false); }, absent,
                   record_bytes("ef", "gh", 2));
    each.prepare = [this] { fs::remove(dir / "book"); };
    each.result = [this, absent] {
        return fs::exists(dir / "book") ? read_bytes(dir / "book") : absent;
    };
    const std::string left = "an empty stock file is left where there was none";
    each.says_nothing_changed = [left](const std::string& said) {
        return says_nothing_changed(said) && !has(said, left);
    };
    each.says_what_is_left = [left](const std::string& said) {
        return has(said, left) && status_of(said) == stock_tool::kCannotWork;
    };
    each.holds_what_is_said_left = [this] {
        return fs::exists(dir / "book") && fs::file_size(dir / "book") == 0;
    };
    // Where a disk gone bad kept the dead import's new file, the next import, which finds
    // no stock, sets it aside and says so, as it must: it may be all there is of a stock.
    each.leftovers = [this] {
        std::vector<std::string> names = leftovers({"book", "in.csv"});
        std::erase_if(names,
                      [](const std::string& name) { return name.starts_with("book.leftover-"); });
        return names;
    };
    check_every_fault(each);
}

TEST_F(ToolFaults, Repair) {
    // Twenty letters fill the title field and leave no room for its ending zero. Repair has to cut
    // the title to 19, which is the new state expected below.
    const Bytes unended = stock_of({raw_record(std::string(20, 'a'), "cd", 1)});
    check_every_fault(stock_case([this] { return repair_stock(stock(), false); }, unended,
                                 record_bytes(std::string(19, 'a'), "cd", 1)));
}

// A file's bytes, then its owner and group: what an export into an existing file keeps.
Bytes with_owners(Bytes bytes, const fs::path& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) == 0) {
        const std::string owners =
            ":" + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
        bytes.insert(bytes.end(), owners.begin(), owners.end());
    }
    return bytes;
}

// Export into a file, and through a link into the file it leads to. The file belongs to
// another group (and, for root, to another owner), which the export keeps.
TEST_F(ToolFaults, Export) {
    const std::string csv = "title,author,copies\r\nab,cd,1\r\n";
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    gid_t group = ::getegid();
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (const gid_t other : groups) {
        group = other != ::getegid() ? other : group;
    }
    group = ::geteuid() == 0 ? 65534 : group;
    const std::string owners = ":" + std::to_string(owner) + ":" + std::to_string(group);
    for (const bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "into the file");
        const fs::path written = dir / (through_link ? "target.csv" : "out.csv");
        Bytes old_bytes{'o', 'l', 'd'};
        Bytes new_bytes(csv.begin(), csv.end());
        old_bytes.insert(old_bytes.end(), owners.begin(), owners.end());
        new_bytes.insert(new_bytes.end(), owners.begin(), owners.end());
        check_every_fault({[this, written, through_link, owner, group] {
                               write_bytes(dir / "book", kStock);
                               write_bytes(written, {'o', 'l', 'd'});
                               ASSERT_EQ(::chown(written.c_str(), owner, group), 0);
                               if (through_link != fs::is_symlink(dir / "out.csv")) {
                                   fs::remove(dir / "out.csv");
                                   if (through_link) {
                                       fs::create_symlink("target.csv", dir / "out.csv");
                                   }
                               }
                           },
                           [this] {
                               return said_by([this] {
                                   return export_stock(stock(), ExportFormat::csv,
                                                       (dir / "out.csv").string());
                               });
                           },
                           [written] { return with_owners(read_bytes(written), written); },
                           old_bytes,
                           new_bytes,
                           says_nothing_written,
                           says_written_but_not_safe,
                           says_done,
                           [this] { return leftovers({"book", "out.csv", "target.csv"}); },
                           {},
                           {},
                           {}});
    }
}

// Export into a FIFO, which is written into as it stands: a failure part-way may have sent
// some of the export already, so it must be said; else the whole export comes out.
TEST_F(ToolFaults, ExportIntoAFifo) {
    const fs::path fifo = dir / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string csv = "title,author,copies\r\nab,cd,1\r\n";
    FaultCase each = reading_case(
        [this, fifo] {
            // Held open for reading, so the export's open does not wait; the export is
            // smaller than the pipe, so its writes never wait either.
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int status = export_stock(stock(), ExportFormat::csv, fifo.string());
            std::string sent(4096, '\0');
            const ssize_t got = ::read(reader, sent.data(), sent.size());
            sent.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            ::close(reader);
            std::printf("%s", sent.c_str());
            return status;
        },
        {csv});
    each.leftovers = [this] { return leftovers({"book", "out.fifo"}); };
    check_every_fault(each);
}

TEST_F(ToolFaults, Edit) {
    const fs::path edits = scratch / "tmp";
    fs::create_directory(edits);
    ::setenv("TMPDIR", edits.c_str(), 1);
    ::setenv("VISUAL", "sed -i s/ab,cd,1/ab,cd,5/", 1);
    check_every_fault(stock_case([this] { return stock_tool::edit_stock(stock()); }, kStock,
                                 stock_of({record_bytes("ab", "cd", 5)}), {"book"}));
    ::unsetenv("VISUAL");
    ::unsetenv("TMPDIR");
}

TEST_F(ToolFaults, List) {
    check_every_fault(
        reading_case([this] { return stock_tool::list_stock(stock()); }, {"  ab  ", "  cd  "}));
}

TEST_F(ToolFaults, Check) {
    check_every_fault(
        reading_case([this] { return stock_tool::check_stock(stock()); }, {"book: 1 record"}));
}

}  // namespace
}  // namespace bookshop::testing
