// Runs the built program headless in a scratch directory, for whole-program tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace bookshop::testing {

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // standard error
    std::string trace;
    std::vector<std::string> trace_lines() const;
};

// The unprivileged user and group that tests run programs as (the tests run as root).
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Another user of the shop, as whom a run starts (only root can start one).
struct RunAs {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // the only groups besides `gid`
};

struct RunOptions {
    std::map<std::string, std::string> env;  // added to (or replacing) the environment
    bool trace = true;                       // BOOKSHOP_TRACE into the directory
    bool headless = true;                    // BOOKSHOP_DISPLAY=headless
    std::string rlimit_fsize;                // "bytes": a file-size limit for the run
    std::optional<RunAs> run_as;             // the user the program runs as (else this one)
    // Standard output into this file (as /dev/full) instead of collected into `out`.
    std::string output_path;
    // Standard output a pipe that nobody reads (a write fails with EPIPE, or its signal
    // ends the program, as the program chooses), instead of collected into `out`.
    bool output_unread = false;
};

// Why `user` could not run the program in `dir` (empty when it can): that user cannot enter
// the directory, or the temporary directory the program is copied to for it. A test that runs
// the program as another user skips with this reason.
std::string cannot_run_as(const RunAs& user, const std::filesystem::path& dir);

// Runs build/bookshop in `dir` with `keys` as its standard input.
RunResult run_bookshop(const std::filesystem::path& dir, const std::string& keys,
                       const RunOptions& options = {});

// Runs `binary` with `arguments` in `dir`, `input` as its standard input; the options
// environment, display and trace settings apply as for the program. A run as another user runs
// a copy of `binary` that every user can reach: the build may lie where that user cannot go
// (a home folder of mode 0700, as a container's root user has).
RunResult run_program(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::filesystem::path& dir, const std::string& input,
                      const RunOptions& options = {});

// The keys that take a fresh start to the first menu: one for the title, one for credits.
inline const std::string kToMenu = "  ";

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
// The names in the folder `dir`, sorted: what a change of the stock left there.
std::vector<std::string> names_in(const std::filesystem::path& dir);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A PNG read back as 0xRRGGBB pixels.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};
Png read_png(const std::filesystem::path& path);

}  // namespace bookshop::testing
