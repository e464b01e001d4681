// A headless run under a file-size limit, with a trace that the limit cannot cut short.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"

namespace bookshop::testing {

// The limit applies to every regular file the program writes, its trace file included,
// so the trace goes to standard output instead: a pipe, which no file-size limit cuts.
inline RunResult run_with_file_size_limit(const std::filesystem::path& dir, const std::string& keys,
                                          const std::string& limit) {
    RunOptions options;
    options.rlimit_fsize = limit;
    options.trace = false;
    options.env["BOOKSHOP_TRACE"] = "/dev/stdout";
    RunResult run = run_bookshop(dir, keys, options);
    run.trace = run.out;
    return run;
}

}  // namespace bookshop::testing
