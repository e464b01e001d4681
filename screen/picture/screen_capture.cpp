// Screenshots: numbered ones at each keyboard ask, and the final one.
#include "screen/picture/screen_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "screen/picture/png_writer.h"
#include "screen/text/terminal_text.h"

namespace bookshop {

// A screenshot that cannot be saved is reported and the program goes on.
void save_screenshot(const std::string& path, const Image& image) {
    std::string error;
    if (!write_png(path, image, error)) {
        std::fprintf(stderr, "bookshop: cannot save screenshot %s: %s\n", quoted_name(path).c_str(),
                     escape_for_terminal(error).c_str());
    }
}

void ScreenCapture::save_numbered(const Image& image) {
    if (!settings_.screens_dir) {
        return;
    }
    if (saved_count_++ == 0) {
        // Made on first use; if it cannot be, the failed save below says so.
        std::error_code ignored;
        std::filesystem::create_directories(*settings_.screens_dir, ignored);
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", saved_count_);
    save_screenshot(*settings_.screens_dir + name, image);
}

void ScreenCapture::save_numbered_text(std::string_view text) {
    if (!settings_.screen_texts_dir) {
        return;
    }
    if (saved_text_count_++ == 0) {
        std::error_code ignored;
        std::filesystem::create_directories(*settings_.screen_texts_dir, ignored);
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.txt", saved_text_count_);
    const std::string path = *settings_.screen_texts_dir + name;
    // A failure keeps the first reason: the open's, the write's or the close's.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    int error = file == nullptr ? errno : 0;
    if (file != nullptr) {
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            error = errno;
        }
        if (std::fclose(file) != 0 && error == 0) {
            error = errno;
        }
    }
    if (error != 0) {
        std::fprintf(stderr, "bookshop: cannot save the screen's text %s: %s\n",
                     quoted_name(path).c_str(), std::strerror(error));
    }
}

void ScreenCapture::save_final(const Image& image) {
    if (settings_.final_screenshot) {
        save_screenshot(*settings_.final_screenshot, image);
    }
}

}  // namespace bookshop
