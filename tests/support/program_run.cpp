// Runs the built program headless in a scratch directory, for whole-program tests.
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/trace_reading.h"

namespace bookshop::testing {

// Runs a program as a child process with pipes on its standard streams and gathers its output,
// exit status and trace into one result. run_program prepares the child between fork and execv,
// exchange moves bytes both ways until the output ends, and only then is the child waited for and
// its trace file read. For a run as another user the binary is first copied into a shared
// directory with open permissions, and cannot_run_as probes that same copy. The remaining
// functions read and write the files and pictures that tests compare.
ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bookshop-test-XXXXXX");
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and path_ can be set only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> RunResult::trace_lines() const {
    return lines_of(trace);
}

namespace {

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, so a run that wrote no trace gives an
    // empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Feeds `input` to `to_child` while collecting `from_out` and `from_err`, all at once,
// so that a large key script or a chatty program can never deadlock the test.
void exchange(int to_child, const std::string& input, int from_out, int from_err, std::string& out,
              std::string& err) {
    std::size_t written = 0;
    // With nothing to send, the child must see end of input at once. From here on, -1 marks a
    // descriptor as closed.
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    char chunk[65536];
    // The end of both outputs ends the loop, not the end of the input: a program may stop without
    // reading all its keys.
    while (from_out >= 0 || from_err >= 0) {
        pollfd fds[3];
        int count = 0;
        // The array is packed afresh each round, so positions shift: once from_out is closed,
        // from_err sits at 0, to_child at 1, and out_index stays -1.
        int out_index = -1, err_index = -1, in_index = -1;
        if (from_out >= 0) {
            out_index = count;
            fds[count++] = {from_out, POLLIN, 0};
        }
        if (from_err >= 0) {
            err_index = count;
            fds[count++] = {from_err, POLLIN, 0};
        }
        if (to_child >= 0) {
            in_index = count;
            fds[count++] = {to_child, POLLOUT, 0};
        }
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        auto drain = [&](int index, int& fd, std::string& sink) {
            // Any event leads to a read, not just POLLIN: a hang-up may arrive alone, and the read
            // returning 0 is what closes the descriptor.
            if (index < 0 || fds[index].revents == 0) {
                return;
            }
            ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0) {
                close(fd);
                fd = -1;
            } else {
                sink.append(chunk, static_cast<std::size_t>(got));
            }
        };
        drain(out_index, from_out, out);
        drain(err_index, from_err, err);
        // An event without POLLOUT means the reading end is gone; it counts as a failed write, and
        // the rest of the input is dropped.
        if (in_index >= 0 && fds[in_index].revents != 0) {
            ssize_t put = (fds[in_index].revents & POLLOUT)
                              ? write(to_child, input.data() + written, input.size() - written)
                              : -1;
            if (put <= 0) {
                close(to_child);
                to_child = -1;
            } else {
                written += static_cast<std::size_t>(put);
                // Closing after the last byte gives the child its end of input; otherwise a
                // program reading to the end would wait forever.
                if (written == input.size()) {
                    close(to_child);
                    to_child = -1;
                }
            }
        }
    }
    if (to_child >= 0) {
        close(to_child);
    }
}

// Becomes `user`, as only root can; false when the system refuses.
bool become(const RunAs& user) {
    // The order matters: groups and gid need root's rights, which setresuid gives up. Setting the
    // real, effective and saved ids together leaves no way back to root.
    return setgroups(user.groups.size(), user.groups.data()) == 0 &&
           setresgid(user.gid, user.gid, user.gid) == 0 &&
           setresuid(user.uid, user.uid, user.uid) == 0;
}

// `binary` copied into a directory of its own under the temporary directory, which every user
// may enter and run from; once per binary and test process, removed when the process ends.
const std::string& runnable_by_anyone(const std::string& binary) {
    static const ScratchDir shared;
    static std::map<std::string, std::string> copies;
    // The map's elements never move, so the returned reference stays valid while later binaries
    // are added.
    auto [copy, is_new] = copies.try_emplace(binary);
    if (is_new) {
        namespace fs = std::filesystem;
        const fs::path path = shared / fs::path(binary).filename();
        // mkdtemp creates the directory with mode 0700, which would keep other users out.
        fs::permissions(shared.path(), fs::perms(0755));
        fs::copy_file(binary, path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms(0755));
        copy->second = path.string();
    }
    return copy->second;
}

}  // namespace

std::string cannot_run_as(const RunAs& user, const std::filesystem::path& dir) {
    // Copied before the fork, while still the original user, so that the child only has to test
    // its access.
    const std::string program = runnable_by_anyone(BOOKSHOP_BINARY);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        if (!become(user)) {
            _exit(3);
        }
        // access checks against the real user id, which become has changed as well. _exit skips
        // static destructors, so the child does not remove the shared directory that the parent
        // still uses.
        _exit(access(dir.c_str(), W_OK | X_OK) != 0 ? 1
              : access(program.c_str(), X_OK) != 0  ? 2
                                                    : 0);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    const std::string who = "user " + std::to_string(user.uid);
    // A child ended by a signal maps to -1 and so shares the default message with exit status 3.
    switch (WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1) {
        case 0:
            return "";
        case 1:
            return who + " cannot write in " + dir.string() + " (set TMPDIR to a directory it can)";
        case 2:
            return who + " cannot run " + program + " (set TMPDIR to a directory it can)";
        default:
            return "cannot become " + who;
    }
}

RunResult run_bookshop(const std::filesystem::path& dir, const std::string& keys,
                       const RunOptions& options) {
    return run_program(BOOKSHOP_BINARY, {}, dir, keys, options);
}

RunResult run_program(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::filesystem::path& dir, const std::string& input,
                      const RunOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::filesystem::path trace_path = dir / "trace.txt";
    const std::string& program = options.run_as ? runnable_by_anyone(binary) : binary;
    // Built before the fork, so the child has only to write it if execv fails.
    const std::string exec_failure = "program_run: cannot run " + program + "\n";
    // Writing to a child that has already ended then fails with EPIPE instead of killing the
    // tests. The setting outlasts this call, and the child inherits it through execv.
    signal(SIGPIPE, SIG_IGN);
    pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The child must drop its copy of in_pipe[1] above all: while it holds a writing end, its
        // own standard input never ends.
        for (int fd :
             {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        // Opened before chdir, so a relative path counts from the tests' directory. Without
        // O_CREAT the file must already exist.
        if (!options.output_path.empty()) {
            const int output = open(options.output_path.c_str(), O_WRONLY);
            if (output < 0 || dup2(output, 1) < 0) {
                _exit(126);
            }
            close(output);
        }
        if (options.output_unread) {
            // Its reading end closed before anything is written: no reader ever.
            int unread[2];
            if (pipe(unread) != 0 || dup2(unread[1], 1) < 0) {
                _exit(126);
            }
            close(unread[0]);
            close(unread[1]);
            signal(SIGPIPE, SIG_DFL);  // as a shell starts it: the program's own choice shows
        }
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        if (options.headless) {
            setenv("BOOKSHOP_DISPLAY", "headless", 1);
        }
        if (options.trace) {
            setenv("BOOKSHOP_TRACE", trace_path.c_str(), 1);
        }
        // Applied after the display and trace settings, so an entry for BOOKSHOP_DISPLAY or
        // BOOKSHOP_TRACE here wins over them.
        for (const auto& [name, value] : options.env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (!options.rlimit_fsize.empty()) {
            // Read as decimal and used for both the soft and the hard limit: "4096" sets each to
            // 4096 bytes.
            rlim_t limit = std::strtoull(options.rlimit_fsize.c_str(), nullptr, 10);
            rlimit fsize{limit, limit};
            setrlimit(RLIMIT_FSIZE, &fsize);
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        }
        // The last step before execv, so that the output file and the directory are opened with
        // the tests' own rights.
        if (options.run_as && !become(*options.run_as)) {
            _exit(125);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Nothing more can be done when even this fails: the status says it all.
        [[maybe_unused]] const ssize_t said = write(2, exec_failure.data(), exec_failure.size());
        _exit(127);
    }
    // The parent gives up the child's ends: a writing end kept open here would stop exchange from
    // ever seeing the output end.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    // exchange takes over the three remaining descriptors and closes them.
    exchange(in_pipe[1], input, out_pipe[0], err_pipe[0], result.out, result.err);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by SIGKILL, signal 9, gives 128 + 9 = 137, as a shell reports it.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    if (options.trace) {
        result.trace = read_file(trace_path);
    }
    return result;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    // One read of the whole file: stocks of a million records are read back in tests.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    // The stream was opened at its end, so tellg gives the file's size.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps only the bytes really read, should the file yield fewer than its size promised.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Png read_png(const std::filesystem::path& path) {
    png_image image;
    // libpng's simplified interface requires a zeroed structure with its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw std::runtime_error("cannot read PNG " + path.string());
    }
    // Chosen before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel, in rows without
    // padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        throw std::runtime_error("cannot decode PNG " + path.string());
    }
    Png png;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
    for (std::size_t i = 0; i < png.pixels.size(); ++i) {
        // Bytes 0x12, 0x34, 0x56 become 0x123456.
        png.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) |
                        rgb[3 * i + 2];
    }
    return png;
}

}  // namespace bookshop::testing
