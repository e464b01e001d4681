// Every change with the power cut before each of its calls and after its last: every state
// the disk may then hold (tests/support/power_cut.h) is made a real folder and judged as a
// stopped change's folder (tests/stock_tool/change_cases.h); once the change has ended,
// every state holds what it made. In both file modes: unnamed new files, and named ones as
// on a file system without them.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "tests/stock_tool/change_cases.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/power_cut.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

class PowerCut : public ::testing::TestWithParam<std::string> {
  protected:
    static int failures() {
        return ::testing::UnitTest::GetInstance()
            ->current_test_info()
            ->result()
            ->total_part_count();
    }
    ScratchDir dir;
    ScratchDir inputs;
    ScratchDir cut_states;
};

TEST_P(PowerCut, EveryStateACutMayLeaveIsTheOldOrTheNew) {
    const ChangeCase each = change_case(GetParam(), inputs.path());
    std::set<FolderState> states;
    for (const bool named_files : {false, true}) {
        SCOPED_TRACE(named_files ? "named new files" : "unnamed new files");
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            fs::remove_all(entry.path());
        }
        make_folder_state(dir.path(), each.start);
        const CutStates cuts =
            states_of_every_cut(dir.path(), named_files, [&] { each.run(dir.path()); });
        for (const FolderState& state : cuts.after_end) {
            const auto done = state.find(each.changed);
            EXPECT_TRUE(done != state.end() && done->second == each.new_bytes)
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
        judge_stopped_change(each, folder);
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
    RecordProperty("states", index);
}

INSTANTIATE_TEST_SUITE_P(Changes, PowerCut, ::testing::ValuesIn(change_names()),
                         [](const auto& info) { return info.param; });

// The model against the real file system: where it shows one state (nothing left to lose),
// that state is the folder as it stands, and whatever it shows always includes the folder
// as it stands (nothing lost).
TEST(PowerCutModel, ShowsTheRealFolderWhereNothingIsLeftToLose) {
    ScratchDir dir;
    const Bytes old_bytes = {'o', 'l', 'd'};
    const Bytes new_bytes(5000, 'n');  // two blocks, ten sectors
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
    // The new name may be lost; the file grew, and may have grown as far as any of its
    // sectors, or a whole block, or all of it.
    std::set<FolderState> growing = {{{"book", old_bytes}}};
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{512}, std::size_t{1024}, std::size_t{1536}, std::size_t{2048},
          std::size_t{2560}, std::size_t{3072}, std::size_t{3584}, std::size_t{4096},
          std::size_t{4608}, std::size_t{5000}}) {
        growing.insert({{"book", old_bytes}, {"new", Bytes(size, 'n')}});
    }
    shows(growing);
    ASSERT_FALSE(sync_file(fd));
    shows({{{"book", old_bytes}}, {{"book", old_bytes}, {"new", new_bytes}}});
    // Written over in place across a sector's end: either sector may be lost.
    const Bytes patch(40, 'p');
    ASSERT_FALSE(write_at(fd, patch, 500));
    Bytes first_sector = new_bytes;
    std::fill(first_sector.begin() + 500, first_sector.begin() + 512, 'p');
    Bytes second_sector = new_bytes;
    std::fill(second_sector.begin() + 512, second_sector.begin() + 540, 'p');
    Bytes both = new_bytes;
    std::fill(both.begin() + 500, both.begin() + 540, 'p');
    shows({{{"book", old_bytes}},
           {{"book", old_bytes}, {"new", new_bytes}},
           {{"book", old_bytes}, {"new", first_sector}},
           {{"book", old_bytes}, {"new", second_sector}},
           {{"book", old_bytes}, {"new", both}}});
    ASSERT_FALSE(sync_file(fd));
    ASSERT_FALSE(close_file(fd));
    int folder = -1;
    ASSERT_FALSE(open_file(dir.path().string(), O_RDONLY | O_DIRECTORY, 0, folder));
    ASSERT_FALSE(sync_file(folder));
    shows({real()});
    ASSERT_FALSE(rename_file((dir / "new").string(), (dir / "book").string()));
    // Each name on its own: the rename kept, undone, or kept for one of its two names.
    shows({{{"book", both}},
           {{"book", old_bytes}, {"new", both}},
           {{"book", old_bytes}},
           {{"book", both}, {"new", both}}});
    ASSERT_FALSE(sync_file(folder));
    shows({real()});
    EXPECT_EQ(real(), (FolderState{{"book", both}}));
    ASSERT_FALSE(close_file(folder));
}

}  // namespace
}  // namespace bookshop::testing
