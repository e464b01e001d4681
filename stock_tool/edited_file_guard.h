// What becomes of edit's CSV file when a signal ends the command: removed while nothing but
// this command has written it, kept and said once the editor may have changed it.
#pragma once

#include <csignal>
#include <string>

namespace bookshop::stock_tool {

// One at a time. While it lives, SIGINT, SIGTERM and SIGHUP end the command as they would
// (the same signal, after the default action is restored), once the file is dealt with.
class EditedFileGuard {
  public:
    EditedFileGuard();
    ~EditedFileGuard();  // the handlers as they were
    EditedFileGuard(const EditedFileGuard&) = delete;
    EditedFileGuard& operator=(const EditedFileGuard&) = delete;

    // Holds the three signals off while the file gets its name, so that none can end the
    // command between the naming and removing(): given the name, the guard acts on them.
    void hold_signals();
    // The file `path` holds only what this command wrote: a signal removes it. Lets the
    // held signals in.
    void removing(const std::string& path);
    // The editor may change it from now on: a signal leaves it and says where it is kept.
    void keeping();
    // The command deals with the file itself from now on (it is removed or said).
    void release();

  private:
    struct sigaction old_[3]{};
    sigset_t held_{};
    bool holding_ = false;
};

}  // namespace bookshop::stock_tool
