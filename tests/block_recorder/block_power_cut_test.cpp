// Power cuts on real file systems: each change of the stock, run by the real programs on
// ext4, XFS and btrfs on a loop device over the block recorder, and every state the
// recording says a cut may leave (tests/block_recorder/crash_states.h) made a disk of its
// own, mounted (the file system replays its journal) and judged: the stock is never missing
// where it was; the next change (the first program to lock it) succeeds and leaves it one of
// the contents the change goes through (the one it found, where that was whole), never a mix,
// and from a report on never older than what was reported, with nothing beside it; the
// programs read it as that, and check finds it clean.
// BOOKSHOP_POWER_CUT_STATES=every tries every state instead of the bounded sample.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include "tests/block_recorder/block_changes.h"
#include "tests/block_recorder/cleanup_warden.h"
#include "tests/block_recorder/recorded_disk.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

using Contents = std::optional<Bytes>;

Contents contents_of(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return read_bytes(path);
}

std::string shown(const Contents& contents) {
    return contents ? std::to_string(contents->size()) + " bytes" : "none";
}

// What the programs read of a stock: `bookshop-stock export`'s status and output.
std::string reading_of(const fs::path& shop) {
    const RunResult run = run_stock(shop, {"export"});
    return std::to_string(run.status) + "\n" + run.out;
}

// The readings of each of the stock's steps, made in a folder of their own.
std::vector<std::string> readings_of(const FileSteps& book, const fs::path& scratch) {
    std::vector<std::string> readings;
    for (const Contents& step : book.steps) {
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        if (step) {
            write_bytes(scratch / "book", *step);
        }
        readings.push_back(reading_of(scratch));
    }
    fs::remove_all(scratch);
    return readings;
}

StatePlan plan_from_environment() {
    StatePlan plan;
    const char* setting = std::getenv("BOOKSHOP_POWER_CUT_STATES");
    plan.every = setting != nullptr && std::string(setting) == "every";
    return plan;
}

// The first step each file must have reached in a state of `flushes` flushes: the last
// report made before a flush it follows.
std::size_t required_step(const std::vector<LoggedMark>& marks, std::size_t flushes) {
    std::size_t step = 0;
    for (const LoggedMark& mark : marks) {
        if (mark.flushes <= flushes) {
            step = std::max<std::size_t>(step, std::stoul(mark.label));
        }
    }
    return step;
}

// Which step `found` is, from `from` on; none when it is none of them.
std::optional<std::size_t> step_of(const FileSteps& file, const Contents& found, std::size_t from) {
    for (std::size_t step = std::min(from, file.steps.size() - 1); step < file.steps.size();
         ++step) {
        if (file.steps[step] == found) {
            return step;
        }
    }
    return std::nullopt;
}

// Where `found` parts from each step from `from` on: the first byte that differs.
std::string how_it_differs(const FileSteps& file, const Contents& found, std::size_t from) {
    for (std::size_t step = 0; step < std::min(from, file.steps.size()); ++step) {
        if (file.steps[step] == found) {
            return file.name + " is as at step " + std::to_string(step) + ", though step " +
                   std::to_string(from) + " was reported done: it is lost";
        }
    }
    std::string said =
        file.name + " (" + shown(found) + ") is none of the contents it goes through";
    for (std::size_t step = std::min(from, file.steps.size() - 1); step < file.steps.size();
         ++step) {
        said += "; step " + std::to_string(step) + ": ";
        const Contents& expected = file.steps[step];
        if (!found || !expected) {
            said += shown(expected);
            continue;
        }
        const auto [at, _] =
            std::mismatch(found->begin(), found->end(), expected->begin(), expected->end());
        said += "differs at byte " + std::to_string(at - found->begin());
    }
    return said;
}

// The next change after the cut, the first program to lock the stock: a Delete of a title
// no record has, or the export again. The reason it went wrong, else empty.
std::string next_change(const BlockChange& change, const fs::path& shop) {
    if (change.files.size() > 1) {
        const RunResult run = run_stock(shop, {"export", "--output", change.files[1].name});
        return run.status == 0 ? ""
                               : "the export again ended with status " +
                                     std::to_string(run.status) + ": " + run.err;
    }
    return unexpected_end(run_program_in(shop, kToMenu + "5\nnone-such\n " + kLeave), 1,
                          "the next change (a Delete of nothing)");
}

// What is wrong with the state mounted at `shop`, that `required` reports precede; empty
// when nothing is.
std::vector<std::string> judge_state(const BlockChange& change, const fs::path& shop,
                                     std::size_t required,
                                     const std::vector<std::string>& readings) {
    std::vector<std::string> problems;
    if (!fs::is_directory(shop)) {
        return {"the stock's folder is gone"};
    }
    // The stock is judged as the first program to lock it after the cut leaves it: a design
    // may keep beside it what that program needs to make it whole (a one-record journal),
    // and until then the disk's bytes stand as they are. Only a stock gone where it was is
    // wrong at once. Any other file is read as it is.
    std::vector<Contents> found;
    for (const FileSteps& file : change.files) {
        found.push_back(contents_of(shop / file.name));
        if (found.size() > 1 && !step_of(file, found.back(), required)) {
            problems.push_back(how_it_differs(file, found.back(), required));
        }
    }
    const FileSteps& book = change.files.front();
    if (!found.front() && !step_of(book, std::nullopt, required)) {
        problems.push_back("the stock is gone");
    }
    if (std::string next = next_change(change, shop); !next.empty()) {
        problems.push_back(next);
    }
    for (std::size_t index = 0; index < change.files.size(); ++index) {
        const FileSteps& file = change.files[index];
        const Contents after = contents_of(shop / file.name);
        const std::optional<std::size_t> step = step_of(file, after, required);
        // A whole stock is kept as it is; an export is made anew.
        const Contents kept = index == 0 ? (found[0] ? found[0] : Bytes{}) : file.steps.back();
        if (!step) {
            problems.push_back("after the next change, " + how_it_differs(file, after, required));
        } else if (step_of(file, found[index], required) && after != kept) {
            problems.push_back("the next change made " + file.name + " " + shown(after) + ", not " +
                               shown(kept));
        }
    }
    const std::string reading = reading_of(shop);
    bool read_as_a_step = false;
    for (std::size_t step = std::min(required, book.steps.size() - 1); step < readings.size();
         ++step) {
        read_as_a_step = read_as_a_step || readings[step] == reading;
    }
    if (!read_as_a_step) {
        problems.push_back("after the next change, export reads the stock as none of its steps");
    }
    const Contents stock_after = contents_of(shop / "book");
    if (change.old_stock_healthy || stock_after == book.steps.back()) {
        if (const RunResult check = run_stock(shop, {"check"}); check.status != 0) {
            problems.push_back("check finds fault with the stock: " + check.out + check.err);
        }
    }
    std::vector<std::string> names = names_in(shop);
    if (names != change.names_after_next) {
        std::string listed;
        for (const std::string& name : names) {
            listed += " " + name;
        }
        problems.push_back("the folder holds" + listed + " after the next change");
    }
    return problems;
}

struct Case {
    FileSystemKind kind;
    BlockChange change;
};

void PrintTo(const Case& each, std::ostream* out) {
    *out << each.kind.name << " " << each.change.name;
}

std::vector<Case> every_case() {
    std::vector<Case> cases;
    for (const FileSystemKind& kind : file_system_kinds()) {
        for (BlockChange& change : block_changes()) {
            cases.push_back({kind, std::move(change)});
        }
    }
    return cases;
}

class BlockPowerCut : public ::testing::TestWithParam<Case> {};

TEST_P(BlockPowerCut, EveryStateACutMayLeaveIsAStepOfTheChange) {
    const FileSystemKind& kind = GetParam().kind;
    const BlockChange& change = GetParam().change;
    if (const std::string reason = cannot_record_blocks(kind); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const ScratchDir scratch;
    const fs::path disks = scratch / "disks";
    fs::create_directories(disks);
    const fs::path inputs = scratch / "inputs";
    fs::create_directories(inputs);
    ASSERT_EQ(undo_when_process_ends(disks), "");

    RecordedDisk disk(kind, disks);
    if (const std::string failure = disk.set_up(); !failure.empty()) {
        if (disk.missing_kernel_support()) {
            GTEST_SKIP() << "this kernel has no " << kind.name << ": " << failure;
        }
        FAIL() << failure;
    }
    for (const auto& [name, bytes] : change.start) {
        write_bytes(disk.shop() / name, bytes);
    }
    ASSERT_EQ(disk.start_recording(), "");
    const ChangeRun run{disk.shop(), inputs,
                        [&](int step) { return disk.mark(std::to_string(step)); }};
    const std::string ran = change.run(run);
    ASSERT_EQ(ran, "");
    if (!change.marks_its_reports) {
        std::size_t last = 0;
        for (const FileSteps& file : change.files) {
            last = std::max(last, file.steps.size() - 1);
        }
        ASSERT_EQ(disk.mark(std::to_string(last)), "");  // one report: the program's end
    }
    ASSERT_EQ(disk.stop_recording(), "");
    for (const FileSteps& file : change.files) {
        ASSERT_EQ(contents_of(disk.shop() / file.name), file.steps.back())
            << file.name << " is not as the change leaves it";
    }
    ASSERT_EQ(disk.take_down(), "");

    const std::optional<std::vector<BlockEntry>> log = read_block_log(disk.log());
    ASSERT_TRUE(log) << "the recorder's log cannot be read";
    const CrashStates states = crash_states(*log, plan_from_environment());
    const std::vector<LoggedMark> marks = marks_of(*log);
    const std::vector<std::string> readings =
        readings_of(change.files.front(), scratch / "readings");
    std::cout << kind.name << " " << change.name << ": " << states.summary() << std::endl;
    RecordProperty("states", static_cast<int>(states.states.size()));

    StateDisk state_disk(kind, disks);
    int failing = 0;
    for (const CrashState& state : states.states) {
        const std::size_t required = required_step(marks, state.flushes);
        const std::string mounted = state_disk.mount(disk.base_image(), *log, state);
        std::vector<std::string> problems =
            mounted.empty() ? judge_state(change, state_disk.shop(), required, readings)
                            : std::vector<std::string>{"the disk does not mount: " + mounted};
        if (std::string unmounted = state_disk.unmount(); !unmounted.empty()) {
            problems.push_back(unmounted);
        }
        if (!problems.empty() && ++failing <= 3) {
            std::ostringstream said;
            said << kind.name << " " << change.name << ", " << state.description
                 << " (reports before it: " << required << "):";
            for (const std::string& problem : problems) {
                said << "\n  " << problem;
            }
            ADD_FAILURE() << said.str();
        }
    }
    EXPECT_EQ(failing, 0) << "of " << states.states.size() << " states";
}

INSTANTIATE_TEST_SUITE_P(Changes, BlockPowerCut, ::testing::ValuesIn(every_case()),
                         [](const auto& info) {
                             std::string name = info.param.kind.name + "_" + info.param.change.name;
                             return name;
                         });

}  // namespace
}  // namespace bookshop::testing
