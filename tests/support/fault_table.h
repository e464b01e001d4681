// Every call of one operation made to fail in turn, through the door's table of calls: run
// once to count its calls, then again for each call N with the Nth failing (EIO for every
// call; ENOSPC and EDQUOT for writes; EINTR for every call the door retries, which is all but
// close, and a short transfer for reads and writes, both of which must change nothing of the
// outcome), each fault twice: once alone (transient), and once with EIO at every call after it
// (persistent: a disk gone bad, a file system turned read-only; the standard streams, a
// terminal or pipes, go on), so that every step that puts things back meets a failure of its
// own. geteuid, getpid and umask cannot fail, so they get no fault. Each run must end in
// exactly one of four outcomes: the file as before and a message saying that nothing changed;
// the change complete and nothing said against it; the change complete and a message that it
// is not yet safe on disk; a message that says what is left, and the file holding that. The
// next run of the change then leaves no file behind, and a failure that passes leaves none
// itself. Every operation runs so with unnamed new files and with named ones.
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
    // The change run again after each failing run; `run` where empty.
    std::function<void()> run_again;
    // That what the file holds could not be put back, and what it holds then; and that it
    // holds that (as the next change finds it). Empty where no run may leave the file so.
    std::function<bool(const std::string&)> says_what_is_left;
    std::function<bool()> holds_what_is_said_left;
};

// One way of failing a call, and whether the door must make it come out as if it had not.
struct CallFault {
    int error = 0;
    std::size_t most_bytes = SIZE_MAX;
    bool carried_through = false;
    std::string name;
};

// Standard input, output and error: a program's terminal or pipes, not the file system.
inline bool is_standard(int fd) {
    return fd >= 0 && fd <= 2;
}

enum class FaultSpan {
    transient,   // the one call
    persistent,  // the call, then EIO at every call after it but the standard streams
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

// Which of the four outcomes the run had, failing the test when it had none or claimed one
// it did not have.
inline void judge_outcome(const FaultCase& each, const CallFault& fault, FaultSpan span,
                          const std::string& said) {
    const std::vector<std::uint8_t> after = each.result();
    const bool unchanged = each.says_nothing_changed(said);
    const bool not_safe = each.says_changed_but_not_safe(said);
    const bool done = each.says_done(said);
    const bool left = each.says_what_is_left && each.says_what_is_left(said);
    EXPECT_EQ(int{unchanged} + int{not_safe} + int{done} + int{left}, 1)
        << "not exactly one outcome said: " << said;
    if (fault.carried_through && span == FaultSpan::transient) {
        EXPECT_TRUE(done) << "the door did not carry the call through: " << said;
        EXPECT_EQ(after, each.new_bytes) << "the change is not complete: " << said;
    } else if (left) {
        EXPECT_TRUE(each.holds_what_is_said_left()) << "it does not hold what is said: " << said;
    } else if (unchanged) {
        EXPECT_EQ(after, each.old_bytes) << "said that nothing changed, but it did: " << said;
    } else {
        EXPECT_EQ(after, each.new_bytes) << "neither the old nor the new one: " << said;
    }
}

// How new files are made: unnamed where the file system has them, or named from the start,
// as on a file system without them (the door's unnamed open refused).
enum class NewFiles { unnamed, named };

inline SeamAnswer going_on(NewFiles new_files, FileCall call) {
    return new_files == NewFiles::named && call == FileCall::open_unnamed ? SeamAnswer{EOPNOTSUPP}
                                                                          : SeamAnswer{};
}

inline void check_every_fault_with(const FaultCase& each, NewFiles new_files) {
    std::vector<FileCall> calls;
    each.prepare();
    std::string said;
    {
        const ScopedSeam counting([&](FileCall call, int, std::string_view) {
            calls.push_back(call);
            return going_on(new_files, call);
        });
        said = each.run();
    }
    ASSERT_EQ(each.result(), each.new_bytes) << "the operation itself did not work";
    ASSERT_TRUE(each.says_done(said)) << said;
    ASSERT_FALSE(calls.empty());
    for (std::size_t failing = 0; failing < calls.size(); ++failing) {
        for (const FaultSpan span : {FaultSpan::transient, FaultSpan::persistent}) {
            for (const CallFault& fault : faults_for(calls[failing])) {
                SCOPED_TRACE(
                    "call " + std::to_string(failing) + " of " + std::to_string(calls.size()) +
                    " (" + std::string(file_call_name(calls[failing])) + ") gets " + fault.name +
                    (span == FaultSpan::persistent ? ", then EIO at every later call" : ""));
                each.prepare();
                std::size_t seen = 0;
                {
                    const ScopedSeam failing_one([&](FileCall call, int fd, std::string_view) {
                        const std::size_t index = seen++;
                        if (index == failing) {
                            return SeamAnswer{fault.error, fault.most_bytes};
                        }
                        // The disk gone bad, not the terminal: the standard streams go on.
                        if (index > failing && span == FaultSpan::persistent && !is_standard(fd)) {
                            return SeamAnswer{EIO};
                        }
                        return going_on(new_files, call);
                    });
                    said = each.run();
                }
                judge_outcome(each, fault, span, said);
                // A failure that passes leaves nothing it made, unless the failing call is
                // the one that removes it, or a sync, after which a record's journal stays
                // to put it back should a cut tear it.
                if (each.leftovers && span == FaultSpan::transient &&
                    calls[failing] != FileCall::unlink && !is_sync(calls[failing])) {
                    EXPECT_EQ(each.leftovers(), std::vector<std::string>{})
                        << "left beside the file by the failed run";
                }
                if (each.leftovers) {
                    if (each.run_again) {
                        each.run_again();
                    } else {
                        static_cast<void>(each.run());
                    }
                    EXPECT_EQ(each.leftovers(), std::vector<std::string>{})
                        << "left beside the file once the change has run again";
                }
                if (::testing::Test::HasFailure()) {
                    return;  // one failing call is enough to see; the rest would repeat it
                }
            }
        }
    }
}

inline void check_every_fault(const FaultCase& each) {
    for (const NewFiles new_files : {NewFiles::unnamed, NewFiles::named}) {
        SCOPED_TRACE(new_files == NewFiles::named ? "named new files" : "unnamed new files");
        check_every_fault_with(each, new_files);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace bookshop::testing
