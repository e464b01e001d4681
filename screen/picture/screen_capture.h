// Screenshots for tests and bug reports: the final screen, and one at every keyboard ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "screen/files/file_access.h"
#include "screen/picture/image.h"

namespace bookshop {

// Saves `image` as a PNG at `path` through `files`; a failure is one line on standard error,
// never fatal, but for a name already taken (Creation::new_only), which is only returned.
[[nodiscard]] std::error_code save_screenshot(FileAccess& files, const std::string& path,
                                              Creation creation, const Image& image);

struct CaptureSettings {
    std::optional<std::string> final_screenshot;  // BOOKSHOP_SCREENSHOT
    std::optional<std::string> screens_dir;       // BOOKSHOP_SCREENS
    std::optional<std::string> screen_texts_dir;  // BOOKSHOP_SCREEN_TEXTS
};

class ScreenCapture {
  public:
    ScreenCapture() = default;  // saves nothing
    // Saves what `settings` asks for through `files`, which must outlive the capture.
    ScreenCapture(CaptureSettings settings, FileAccess& files)
        : settings_(std::move(settings)), files_(&files) {}

    bool wants_numbered() const { return settings_.screens_dir.has_value(); }
    bool wants_final() const { return settings_.final_screenshot.has_value(); }
    bool wants_numbered_text() const { return settings_.screen_texts_dir.has_value(); }

    // DIR/0001.png, DIR/0002.png, ... in order; a failure is written to standard error.
    void save_numbered(const Image& image);
    void save_final(const Image& image);
    // The screen's text, DIR/0001.txt, DIR/0002.txt, ... at the same waits as the numbered
    // screenshots; a failure is written to standard error.
    void save_numbered_text(std::string_view text);

  private:
    CaptureSettings settings_;
    FileAccess* files_ = nullptr;
    int saved_count_ = 0;
    int saved_text_count_ = 0;
};

}  // namespace bookshop
