// A folder on a FUSE file system, as sshfs mounts one: bindfs over a scratch folder, whose
// locks the kernel keeps on this machine. Unmounted at the end.
#pragma once

#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace bookshop::testing {

class FuseFolder {
  public:
    FuseFolder() {
        std::filesystem::create_directory(backing());
        std::filesystem::create_directory(path());
        if (!ran({"bindfs", backing().string(), path().string()})) {
            why_not_ =
                "bindfs could not mount a FUSE folder here (not installed, no /dev/fuse "
                "or no right to mount)";
            return;
        }
        mounted_ = true;
        struct statfs status{};
        if (::statfs(path().c_str(), &status) != 0 || status.f_type != 0x65735546) {
            why_not_ = "bindfs mounted something that is not a FUSE file system";
        }
    }
    ~FuseFolder() {
        if (mounted_) {
            static_cast<void>(ran({"fusermount", "-u", path().string()}));
        }
    }
    FuseFolder(const FuseFolder&) = delete;
    FuseFolder& operator=(const FuseFolder&) = delete;

    std::filesystem::path path() const { return scratch_ / "mounted"; }
    // Empty where the folder is on FUSE; else why it is not, for a test to skip with.
    const std::string& why_not() const { return why_not_; }

  private:
    std::filesystem::path backing() const { return scratch_ / "backing"; }
    // Runs a command with its output sent nowhere; whether it ended well.
    static bool ran(const std::vector<std::string>& command) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (const std::string& word : command) {
                argv.push_back(const_cast<char*>(word.c_str()));
            }
            argv.push_back(nullptr);
            ::freopen("/dev/null", "w", stdout);
            ::freopen("/dev/null", "w", stderr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    ScratchDir scratch_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace bookshop::testing
