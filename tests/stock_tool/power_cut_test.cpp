// Every change with the power cut before each of its calls and after its last: every state
// the disk may then hold (tests/support/power_cut.h) is made a real folder, opened by the
// tool (check, list), and must hold the whole old or the whole new stock; the next change
// then leaves nothing but the stock. In both file modes: unnamed new files, and named ones
// as on a file system without them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "records/record_writes.h"
#include "records/stock_lock.h"
#include "records/title_removal.h"
#include "stock_tool/check.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/repair.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/power_cut.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// A new file of a change that died before its commit is kept by the next change, as
// "book.leftover-N" (or, for export, under its new-file name), until changes roll such files
// back; until then the names are allowed beside the stock, and nothing else.
constexpr bool kDeadFilesKept = true;

bool dead_change_file(const std::string& name) {
    return kDeadFilesKept &&
           (name.starts_with("book.leftover-") || name.starts_with(".out.csv.new-"));
}

std::vector<std::string> names_but_dead_files(const fs::path& folder) {
    std::vector<std::string> names = names_in(folder);
    std::erase_if(names, dead_change_file);
    std::sort(names.begin(), names.end());
    return names;
}

const Bytes kOld = stock_of({record_bytes("ab", "cd", 1), record_bytes("x", "yz", 2)});

std::string text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

book record_of(const std::string& title, const std::string& author, std::int16_t copies) {
    book record;
    set_field(record.name, title);
    set_field(record.author, author);
    record.a = copies;
    return record;
}

// Standard output sent nowhere for one scope: what the tool prints of the states it opens
// is not looked at.
class QuietOutput {
  public:
    QuietOutput() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(quiet, 1);
        ::close(quiet);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

  private:
    int saved_ = -1;
};

class PowerCut : public ::testing::Test {
  protected:
    std::string stock() const { return (dir / "book").string(); }
    static int failures() {
        return ::testing::UnitTest::GetInstance()
            ->current_test_info()
            ->result()
            ->total_part_count();
    }

    // Runs `change` on `start` in both file modes, and judges every state a cut may leave;
    // once the change has ended, `done_name` must hold `done_bytes` in every state.
    void check_every_cut(const FolderState& start, const std::function<void()>& change,
                         const std::function<void(const fs::path&, const FolderState&)>& judge,
                         const std::string& done_name, const Bytes& done_bytes) {
        std::set<FolderState> states;
        for (const bool named_files : {false, true}) {
            SCOPED_TRACE(named_files ? "named new files" : "unnamed new files");
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                fs::remove_all(entry.path());
            }
            make_folder_state(dir.path(), start);
            const CutStates cuts = states_of_every_cut(dir.path(), named_files, change);
            for (const FolderState& state : cuts.after_end) {
                const auto done = state.find(done_name);
                EXPECT_TRUE(done != state.end() && done->second == done_bytes)
                    << "done, but a power cut after it may lose it";
            }
            states.insert(cuts.during.begin(), cuts.during.end());
            states.insert(cuts.after_end.begin(), cuts.after_end.end());
        }
        EXPECT_GT(states.size(), 1u) << "no state but one: the model saw no change";
        int index = 0;
        for (const FolderState& state : states) {
            const fs::path folder = cut_states / std::to_string(index++);
            fs::create_directory(folder);
            make_folder_state(folder, state);
            const int failures_before = failures();
            judge(folder, state);
            if (failures() != failures_before) {
                std::string names;
                for (const auto& [name, bytes] : state) {
                    names += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
                }
                ADD_FAILURE() << "in the state of" << names;
                return;
            }
            fs::remove_all(folder);
        }
        judged += index;
    }

    // The stock in `folder` is `old_stock` or `new_stock`, check and list read it whole, and
    // a change (a Delete that matches nothing) leaves nothing beside it but `kept` and
    // leaves the stock as it was.
    static void judge_stock(const fs::path& folder, const Bytes& old_stock, const Bytes& new_stock,
                            bool old_stock_healthy = true) {
        const std::string path = (folder / "book").string();
        const Bytes found = fs::exists(folder / "book") ? read_bytes(folder / "book") : Bytes{};
        EXPECT_TRUE(found == old_stock || found == new_stock)
            << "the stock is neither the old nor the new one: " << found.size() << " bytes";
        int checked = 0;
        int listed = 0;
        {
            const QuietOutput quiet;
            checked = stock_tool::check_stock(path);
            listed = stock_tool::list_stock(path);
        }
        if (found == new_stock || old_stock_healthy) {
            EXPECT_EQ(checked, 0) << "check finds fault with the stock";
        }
        EXPECT_EQ(listed, 0);
        book buffer;
        const TitleRemoval next = remove_title(folder.string(), "none-such", buffer);
        EXPECT_FALSE(next.error.error) << next.error.error.message();
        EXPECT_EQ(names_but_dead_files(folder), std::vector<std::string>{"book"})
            << "left beside the stock after the next change";
        EXPECT_EQ(read_bytes(folder / "book"), found);
    }

    ScratchDir dir;
    ScratchDir inputs;  // the CSV to import, the editor's folder: outside the stock's
    ScratchDir cut_states;
    int judged = 0;  // states judged, said at the end of each test
    ~PowerCut() override { std::printf("%d states judged\n", judged); }
};

TEST_F(PowerCut, Buy) {
    const Bytes grown = stock_of({kOld, record_bytes("new", "by", 3)});
    check_every_cut(
        {{"book", kOld}},
        [this] {
            static_cast<void>(
                write_under_lock(stock(), WhenAbsent::fail, [](const StockLock& lock) {
                    return append_record(lock, record_of("new", "by", 3));
                }));
        },
        [&](const fs::path& folder, const FolderState&) { judge_stock(folder, kOld, grown); },
        "book", grown);
}

TEST_F(PowerCut, Modify) {
    const Bytes changed = stock_of({record_bytes("ab", "cd", 1), record_bytes("new", "by", 3)});
    BookBytes shown{};
    std::copy(kOld.begin() + kBookSize, kOld.end(), shown.begin());
    check_every_cut(
        {{"book", kOld}},
        [&] {
            static_cast<void>(
                write_under_lock(stock(), WhenAbsent::fail, [&](const StockLock& lock) {
                    return overwrite_record(lock, kBookSize, shown, record_of("new", "by", 3));
                }));
        },
        [&](const fs::path& folder, const FolderState&) { judge_stock(folder, kOld, changed); },
        "book", changed);
}

TEST_F(PowerCut, Delete) {
    check_every_cut(
        {{"book", kOld}},
        [this] {
            book buffer;
            static_cast<void>(remove_title(dir.path().string(), "x", buffer));
        },
        [&](const fs::path& folder, const FolderState&) {
            judge_stock(folder, kOld, stock_of({record_bytes("ab", "cd", 1)}));
        },
        "book", stock_of({record_bytes("ab", "cd", 1)}));
}

TEST_F(PowerCut, Import) {
    const std::string csv = "title,author,copies\nef,gh,2\n";
    write_bytes(inputs / "in.csv", Bytes(csv.begin(), csv.end()));
    const Bytes added = record_bytes("ef", "gh", 2);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "--replace" : "added");
        const Bytes after = replace ? added : stock_of({kOld, added});
        check_every_cut(
            {{"book", kOld}},
            [&] {
                static_cast<void>(
                    stock_tool::import_csv(stock(), (inputs / "in.csv").string(), replace));
            },
            [&](const fs::path& folder, const FolderState&) { judge_stock(folder, kOld, after); },
            "book", after);
    }
}

TEST_F(PowerCut, Repair) {
    const Bytes unended = stock_of({raw_record(std::string(20, 'a'), "cd", 1)});
    check_every_cut(
        {{"book", unended}},
        [this] { static_cast<void>(stock_tool::repair_stock(stock(), false)); },
        [&](const fs::path& folder, const FolderState&) {
            judge_stock(folder, unended, record_bytes(std::string(19, 'a'), "cd", 1), false);
        },
        "book", record_bytes(std::string(19, 'a'), "cd", 1));
}

TEST_F(PowerCut, Edit) {
    ::setenv("TMPDIR", inputs.path().c_str(), 1);
    ::setenv("VISUAL", "sed -i s/x,yz,2/x,yz,5/", 1);
    const Bytes edited = stock_of({record_bytes("ab", "cd", 1), record_bytes("x", "yz", 5)});
    check_every_cut(
        {{"book", kOld}}, [this] { static_cast<void>(stock_tool::edit_stock(stock())); },
        [&](const fs::path& folder, const FolderState&) { judge_stock(folder, kOld, edited); },
        "book", edited);
    ::unsetenv("VISUAL");
    ::unsetenv("TMPDIR");
}

// The export's file is the old or the new one whole, the stock untouched; the next export
// to the same name leaves nothing else beside it.
TEST_F(PowerCut, Export) {
    const Bytes old_csv = {'o', 'l', 'd'};
    const std::string csv = "title,author,copies\r\nab,cd,1\r\nx,yz,2\r\n";
    const auto export_here = [](const fs::path& folder) {
        return stock_tool::export_stock((folder / "book").string(), stock_tool::ExportFormat::csv,
                                        (folder / "out.csv").string());
    };
    check_every_cut(
        {{"book", kOld}, {"out.csv", old_csv}}, [&] { static_cast<void>(export_here(dir.path())); },
        [&](const fs::path& folder, const FolderState&) {
            EXPECT_EQ(read_bytes(folder / "book"), kOld);
            const Bytes found = read_bytes(folder / "out.csv");
            EXPECT_TRUE(text(found) == "old" || text(found) == csv) << text(found);
            int exported = 0;
            {
                const QuietOutput quiet;
                exported = export_here(folder);
            }
            EXPECT_EQ(exported, 0);
            EXPECT_EQ(names_but_dead_files(folder), (std::vector<std::string>{"book", "out.csv"}));
        },
        "out.csv", Bytes(csv.begin(), csv.end()));
}

// The model against the real file system: where it shows one state (nothing left to lose),
// that state is the folder as it stands, and whatever it shows always includes the folder
// as it stands (nothing lost).
TEST(PowerCutModel, ShowsTheRealFolderWhereNothingIsLeftToLose) {
    ScratchDir dir;
    const Bytes old_bytes = {'o', 'l', 'd'};
    const Bytes new_bytes(5000, 'n');  // two blocks
    write_bytes(dir / "book", old_bytes);
    const PowerCutModel model(dir.path());
    const auto real = [&] { return FolderImage::of(dir.path()).state(); };
    const auto shows = [&](std::set<FolderState> expected) {
        const std::set<FolderState> states = model.states_after_cut();
        EXPECT_TRUE(states.contains(real()));
        EXPECT_EQ(states, expected);
    };
    shows({real()});
    int fd = -1;
    ASSERT_FALSE(open_file((dir / "new").string(), O_CREAT | O_WRONLY, 0600, fd));
    ASSERT_FALSE(write_at(fd, new_bytes, 0));
    // The new name may be lost, and of its bytes either block, or both, or neither.
    Bytes first_block(kDiskBlock, 'n');
    Bytes second_only(5000, 0);
    std::fill(second_only.begin() + kDiskBlock, second_only.end(), 'n');
    shows({{{"book", old_bytes}},
           {{"book", old_bytes}, {"new", {}}},
           {{"book", old_bytes}, {"new", first_block}},
           {{"book", old_bytes}, {"new", second_only}},
           {{"book", old_bytes}, {"new", new_bytes}}});
    ASSERT_FALSE(sync_file(fd));
    shows({{{"book", old_bytes}}, {{"book", old_bytes}, {"new", new_bytes}}});
    ASSERT_FALSE(close_file(fd));
    int folder = -1;
    ASSERT_FALSE(open_file(dir.path().string(), O_RDONLY | O_DIRECTORY, 0, folder));
    ASSERT_FALSE(sync_file(folder));
    shows({real()});
    ASSERT_FALSE(rename_file((dir / "new").string(), (dir / "book").string()));
    // Each name on its own: the rename kept, undone, or kept for one of its two names.
    shows({{{"book", new_bytes}},
           {{"book", old_bytes}, {"new", new_bytes}},
           {{"book", old_bytes}},
           {{"book", new_bytes}, {"new", new_bytes}}});
    ASSERT_FALSE(sync_file(folder));
    shows({real()});
    EXPECT_EQ(real(), (FolderState{{"book", new_bytes}}));
    ASSERT_FALSE(close_file(folder));
}

}  // namespace
}  // namespace bookshop::testing
