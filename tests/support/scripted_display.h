// A display for unit tests: keys from a string, shown images counted, time simulated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "screen/display/display.h"
#include "screen/picture/image.h"
#include "screen/surface/program_end.h"

namespace bookshop::testing {

// Keys are the bytes of `keys`, taken as they are (no line-end translation): write
// "\r" for Enter and "\0H" style pairs for extended keys. Running out throws
// ProgramEnd{kExitInputEnded}.
class ScriptedDisplay : public Display {
  public:
    explicit ScriptedDisplay(std::string keys = {}) : keys_(std::move(keys)) {}

    void add_keys(const std::string& keys) { keys_ += keys; }
    // `keys` in place of every key not yet read.
    void set_keys(std::string keys) {
        keys_ = std::move(keys);
        next_ = 0;
    }

    [[nodiscard]] bool open() override {
        is_open_ = opens_;
        return opens_;
    }
    void close() override { is_open_ = false; }
    bool visible() const override { return true; }
    void present(const Image& image) override {
        last_image_ = image;
        ++presented_;
    }
    std::uint8_t next_key() override {
        if (next_ >= keys_.size()) {
            throw ProgramEnd{kExitInputEnded};
        }
        return static_cast<std::uint8_t>(keys_[next_++]);
    }
    void sleep_ms(int milliseconds) override { clock_ms_ += milliseconds; }
    std::uint64_t clock_ms() const { return clock_ms_; }

    bool opens_ = true;  // set false to play a machine with no screen
    bool is_open_ = false;
    int presented_ = 0;
    Image last_image_;
    std::size_t keys_left() const { return keys_.size() - next_; }
    std::string unread_keys() const { return keys_.substr(next_); }

  private:
    std::string keys_;
    std::size_t next_ = 0;
    std::uint64_t clock_ms_ = 0;
};

}  // namespace bookshop::testing
