// Every write and sync of one change, and each carrying over of an access list or attributes,
// made to fail in turn, through the file system's seam:
// the file is then the whole old or the whole new one, and what is said tells which.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "tests/support/file_call_seam.h"

namespace bookshop::testing {

struct FaultCase {
    std::function<void()> prepare;     // the starting state, made again before each run
    std::function<std::string()> run;  // the change; what it said
    std::function<std::vector<std::uint8_t>()> result;  // the file the change is to
    std::vector<std::uint8_t> old_bytes;
    std::vector<std::uint8_t> new_bytes;
    std::function<bool(const std::string&)> says_nothing_changed;
    std::function<bool(const std::string&)> says_changed_but_not_safe;
};

// Runs `each` once to count those calls, then once for each of them failing with
// EIO and with ENOSPC.
inline void check_every_fault(const FaultCase& each) {
    int calls = 0;
    const auto counted = [](FileCall call) {
        return is_write(call) || is_sync(call) || call == FileCall::copy_access_list ||
               call == FileCall::copy_attributes;
    };
    each.prepare();
    {
        ScopedSeam counting([&](FileCall call, int, std::string_view) {
            calls += counted(call) ? 1 : 0;
            return SeamAnswer{};
        });
        each.run();
    }
    ASSERT_EQ(each.result(), each.new_bytes) << "the change itself did not work";
    ASSERT_GT(calls, 0);
    for (int failing = 0; failing < calls; ++failing) {
        for (const int error : {EIO, ENOSPC}) {
            SCOPED_TRACE("call " + std::to_string(failing) + " of " + std::to_string(calls) +
                         " fails with " + std::to_string(error));
            each.prepare();
            int seen = 0;
            std::string said;
            {
                ScopedSeam failing_one([&](FileCall call, int, std::string_view) {
                    if (!counted(call)) {
                        return SeamAnswer{};
                    }
                    return seen++ == failing ? SeamAnswer{error} : SeamAnswer{};
                });
                said = each.run();
            }
            const std::vector<std::uint8_t> after = each.result();
            if (after == each.old_bytes) {
                EXPECT_TRUE(each.says_nothing_changed(said)) << said;
            } else {
                EXPECT_EQ(after, each.new_bytes) << "neither the old nor the new one";
                EXPECT_TRUE(each.says_changed_but_not_safe(said)) << said;
            }
        }
    }
}

}  // namespace bookshop::testing
