// The built program running headless in the background, fed its keys in stages, that tells
// when it has taken every key sent and waits for more: the moment after it has shown what
// those keys did, its report.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace bookshop::testing {

class WaitingProgram {
  public:
    // Starts the program in `dir`; its screen's text at every wait goes to `screen_texts`
    // and what it prints to `output`, both outside `dir`, so that it writes nothing there
    // but what it stores.
    WaitingProgram(const std::filesystem::path& dir, const std::filesystem::path& screen_texts,
                   const std::filesystem::path& output);
    ~WaitingProgram();  // kills the program if it still runs
    WaitingProgram(const WaitingProgram&) = delete;
    WaitingProgram& operator=(const WaitingProgram&) = delete;

    [[nodiscard]] bool send(const std::string& keys);
    // Waits until the program waits for a key with every key sent taken; false when it ended
    // or `limit` passed first.
    [[nodiscard]] bool wait_until_waiting(
        std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The screen's text at its latest wait.
    std::string screen_text() const;
    // Ends the keys and waits for the program to end: its exit status, or 128 + signal.
    int finish();

  private:
    [[nodiscard]] bool blocked_on_keys() const;
    int screen_count() const;

    std::filesystem::path screen_texts_;
    pid_t pid_ = -1;
    int keys_ = -1;
};

}  // namespace bookshop::testing
