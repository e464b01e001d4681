// The built program running headless in the background, fed its keys in stages.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace bookshop::testing {

// The program blocks on its standard input whenever it waits for a key, so keys sent in
// stages fix where it stands: two of these on one stock interleave exactly as a test says.
// Its trace goes to `trace_name` in `dir` (one per program when several share a directory).
class RunningProgram {
  public:
    RunningProgram(const std::filesystem::path& dir, const std::string& keys,
                   const std::string& trace_name = "trace.txt");
    ~RunningProgram();  // kills the program if it still runs
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void send(const std::string& keys);
    // The trace as written so far.
    std::string trace() const;
    // Waits until the trace holds `text` `count` times; false after `limit`.
    [[nodiscard]] bool wait_for_trace(const std::string& text, int count = 1,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Ends the keys and waits for the program to end: its exit status, or 128 + signal.
    int finish();
    void kill_now();
    pid_t pid() const { return pid_; }

  private:
    std::filesystem::path trace_path_;
    pid_t pid_ = -1;
    int keys_ = -1;
};

// How often `text` occurs in `haystack`.
int occurrences(const std::string& haystack, const std::string& text);

}  // namespace bookshop::testing
