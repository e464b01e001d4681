// Every change killed at each of its calls in turn: the change runs in a child process that
// the door's table stops with SIGKILL just before its Nth call, so each kill lands in the
// same place every time. The folder it leaves is judged as a stopped change's
// (tests/stock_tool/change_cases.h). In both file modes: unnamed new files, and named ones as
// on a file system without them. The timed kills (import_test, title_removal_test,
// two_programs_test) check the same on the real thing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "records/file_system.h"
#include "tests/stock_tool/change_cases.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/power_cut.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

class ExactKill : public ::testing::TestWithParam<std::string> {
  protected:
    void start_again(const ChangeCase& each) {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            fs::remove_all(entry.path());
        }
        make_folder_state(dir.path(), each.start);
    }
    ScratchDir dir;
    ScratchDir inputs;
};

// The answer for every call but the one the kill lands on: unnamed files refused in the
// named mode.
SeamAnswer going_on(bool named_files, FileCall call) {
    return named_files && call == FileCall::open_unnamed ? SeamAnswer{EOPNOTSUPP} : SeamAnswer{};
}

TEST_P(ExactKill, AChangeKilledAtAnyOfItsCallsLeavesTheOldOrTheNew) {
    const ChangeCase each = change_case(GetParam(), inputs.path());
    for (const bool named_files : {false, true}) {
        start_again(each);
        std::size_t calls = 0;
        {
            const ScopedSeam counting([&](FileCall call, int, std::string_view) {
                ++calls;
                return going_on(named_files, call);
            });
            each.run(dir.path());
        }
        ASSERT_GT(calls, 0u);
        for (std::size_t killed_at = 0; killed_at < calls; ++killed_at) {
            SCOPED_TRACE(std::string(named_files ? "named new files, " : "unnamed new files, ") +
                         "killed at call " + std::to_string(killed_at) + " of " +
                         std::to_string(calls));
            start_again(each);
            const pid_t child = ::fork();
            if (child == 0) {
                std::size_t seen = 0;
                const ScopedSeam killing([&](FileCall call, int, std::string_view) {
                    if (seen++ == killed_at) {
                        ::raise(SIGKILL);
                    }
                    return going_on(named_files, call);
                });
                each.run(dir.path());
                ::_exit(0);
            }
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the change was not killed where it was to be";
            judge_stopped_change(each, dir.path());
            if (HasFailure()) {
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ExactKill, ::testing::ValuesIn(change_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace bookshop::testing
