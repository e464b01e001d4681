// Screenshots: numbered ones at each keyboard ask, and the final one.
#include "screen/picture/screen_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "screen/picture/image.h"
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

namespace {

// DIR/0001.EXTENSION, DIR/0002.EXTENSION, ... counted by `count`.
std::string next_numbered_path(const std::string& dir, int& count, const char* extension) {
    if (count++ == 0) {
        // Made on first use; if it cannot be, the failed save says so.
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.%s", count, extension);
    return dir + name;
}

}  // namespace

void ScreenCapture::save_numbered(const Image& image) {
    if (settings_.screens_dir) {
        save_screenshot(next_numbered_path(*settings_.screens_dir, saved_count_, "png"), image);
    }
}

void ScreenCapture::save_numbered_text(std::string_view text) {
    if (!settings_.screen_texts_dir) {
        return;
    }
    const std::string path =
        next_numbered_path(*settings_.screen_texts_dir, saved_text_count_, "txt");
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
