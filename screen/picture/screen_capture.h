// Screenshots for tests and bug reports: the final screen, and one at every keyboard ask.
#pragma once

#include <optional>
#include <string>

#include "screen/picture/image.h"

namespace bookshop {

// Saves `image` as a PNG at `path`; a failure is one line on standard error, never fatal.
void save_screenshot(const std::string& path, const Image& image);

struct CaptureSettings {
    std::optional<std::string> final_screenshot;  // BOOKSHOP_SCREENSHOT
    std::optional<std::string> screens_dir;       // BOOKSHOP_SCREENS
};

class ScreenCapture {
  public:
    ScreenCapture() = default;
    explicit ScreenCapture(CaptureSettings settings) : settings_(std::move(settings)) {}

    bool wants_numbered() const { return settings_.screens_dir.has_value(); }
    bool wants_final() const { return settings_.final_screenshot.has_value(); }

    // DIR/0001.png, DIR/0002.png, ... in order; a failure is written to standard error.
    void save_numbered(const Image& image);
    void save_final(const Image& image);

  private:
    CaptureSettings settings_;
    int saved_count_ = 0;
};

}  // namespace bookshop
