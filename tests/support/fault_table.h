// Every call of one operation made to fail in turn, through the door's table of calls: run
// once to count its calls, then again for each call N with the Nth failing (EIO for every
// call; ENOSPC and EDQUOT for writes; EINTR for every call the door retries, which is all but
// close, and a short transfer for reads and writes, both of which must change nothing of the
// outcome). geteuid, getpid and umask cannot fail, so they get no fault. Each run
// must end in exactly one of three outcomes: the file as before and a message saying that
// nothing changed; the change complete and nothing said against it; the change complete and
// a message that it is not yet safe on disk. The next run of the change then leaves no file
// behind.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"
#include "tests/support/file_call_seam.h"

namespace bookshop::testing {

struct FaultCase {
    std::function<void()> prepare;     // the starting state, made again before each run
    std::function<std::string()> run;  // the operation; what it said
    std::function<std::vector<std::uint8_t>()> result;  // the file the change is to
    std::vector<std::uint8_t> old_bytes;
    std::vector<std::uint8_t> new_bytes;  // the same as old_bytes for an operation that reads
    std::function<bool(const std::string&)> says_nothing_changed;
    std::function<bool(const std::string&)> says_changed_but_not_safe;
    // That the operation went well: for a reading one, that it showed the whole stock.
    std::function<bool(const std::string&)> says_done;
    // The names beside the file that no run may leave once the operation has run again;
    // empty when nothing is looked for.
    std::function<std::vector<std::string>()> leftovers;
};

// One way of failing a call, and whether the door must make it come out as if it had not.
struct CallFault {
    int error = 0;
    std::size_t most_bytes = SIZE_MAX;
    bool carried_through = false;
    std::string name;
};

inline std::vector<CallFault> faults_for(FileCall call) {
    if (!file_call_can_fail(call)) {
        return {};
    }
    std::vector<CallFault> faults = {{EIO, SIZE_MAX, false, "EIO"}};
    if (is_write(call)) {
        faults.push_back({ENOSPC, SIZE_MAX, false, "ENOSPC"});
        faults.push_back({EDQUOT, SIZE_MAX, false, "EDQUOT"});
    }
    if (call != FileCall::close) {
        faults.push_back({EINTR, SIZE_MAX, true, "EINTR"});
    }
    if (is_write(call) || is_read(call)) {
        faults.push_back({0, 1, true, "a short transfer"});
    }
    return faults;
}

// Which of the three outcomes the run had, failing the test when it had none or claimed one
// it did not have.
inline void judge_outcome(const FaultCase& each, const CallFault& fault, const std::string& said) {
    const std::vector<std::uint8_t> after = each.result();
    const bool unchanged = each.says_nothing_changed(said);
    const bool not_safe = each.says_changed_but_not_safe(said);
    const bool done = each.says_done(said);
    EXPECT_EQ(int{unchanged} + int{not_safe} + int{done}, 1)
        << "not exactly one outcome said: " << said;
    if (fault.carried_through) {
        EXPECT_TRUE(done) << "the door did not carry the call through: " << said;
        EXPECT_EQ(after, each.new_bytes) << "the change is not complete: " << said;
    } else if (unchanged) {
        EXPECT_EQ(after, each.old_bytes) << "said that nothing changed, but it did";
    } else {
        EXPECT_EQ(after, each.new_bytes) << "neither the old nor the new one: " << said;
    }
}

inline void check_every_fault(const FaultCase& each) {
    std::vector<FileCall> calls;
    each.prepare();
    std::string said;
    {
        const ScopedSeam counting([&](FileCall call, int, std::string_view) {
            calls.push_back(call);
            return SeamAnswer{};
        });
        said = each.run();
    }
    ASSERT_EQ(each.result(), each.new_bytes) << "the operation itself did not work";
    ASSERT_TRUE(each.says_done(said)) << said;
    ASSERT_FALSE(calls.empty());
    for (std::size_t failing = 0; failing < calls.size(); ++failing) {
        for (const CallFault& fault : faults_for(calls[failing])) {
            SCOPED_TRACE("call " + std::to_string(failing) + " of " + std::to_string(calls.size()) +
                         " (" + std::string(file_call_name(calls[failing])) + ") gets " +
                         fault.name);
            each.prepare();
            std::size_t seen = 0;
            {
                const ScopedSeam failing_one([&](FileCall, int, std::string_view) {
                    return seen++ == failing ? SeamAnswer{fault.error, fault.most_bytes}
                                             : SeamAnswer{};
                });
                said = each.run();
            }
            judge_outcome(each, fault, said);
            if (each.leftovers) {
                static_cast<void>(each.run());
                EXPECT_EQ(each.leftovers(), std::vector<std::string>{});
            }
            if (::testing::Test::HasFailure()) {
                return;  // one failing call is enough to see; the rest would repeat it
            }
        }
    }
}

}  // namespace bookshop::testing
