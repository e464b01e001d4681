// Screenshots: numbered ones at each keyboard ask, and the final one.
#include "screen/picture/screen_capture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "screen/files/file_access.h"
#include "screen/picture/image.h"
#include "screen/picture/png_writer.h"
#include "screen/text/terminal_text.h"

namespace bookshop {

// Encodes an image in memory before any file is touched, so a picture that cannot be encoded
// leaves no file behind. The ScreenCapture methods save through it or write text directly, and
// drop the error so that the program goes on. Pictures and texts are numbered by separate
// counters. A method whose setting is absent returns without using `files_`, which is null in a
// default-constructed capture.
std::error_code save_screenshot(FileAccess& files, const std::string& path, Creation creation,
                                const Image& image) {
    std::vector<std::uint8_t> png;
    std::string reason;
    std::error_code error;
    if (!encode_png(image, png, reason)) {
        // The encoder reports only words, so one fixed code stands for its failures and `reason`
        // keeps the words for the message.
        error = std::make_error_code(std::errc::not_supported);
    } else {
        error = files.write_file(path, creation, png);
        reason = error.message();
    }
    // A name taken is the caller's to go on from (the window's next number).
    if (error && error != std::errc::file_exists) {
        std::fprintf(stderr, "bookshop: cannot save screenshot %s: %s\n", quoted_name(path).c_str(),
                     escape_for_terminal(reason).c_str());
    }
    return error;
}

namespace {

// DIR/0001.EXTENSION, DIR/0002.EXTENSION, ... counted by `count`.
std::string next_numbered_path(FileAccess& files, const std::string& dir, int& count,
                               const char* extension) {
    // The test sees the old count and the name the new one: from 0, the folders are made and the
    // name is /0001. The count also rises when the save then fails.
    if (count++ == 0) {
        // Made on first use; if it cannot be, the failed save says so.
        static_cast<void>(files.make_folders(dir));
    }
    char name[32];
    // Four digits are a minimum: after /9999 comes /10000.
    std::snprintf(name, sizeof name, "/%04d.%s", count, extension);
    return dir + name;
}

}  // namespace

void ScreenCapture::save_numbered(const Image& image) {
    if (settings_.screens_dir) {
        static_cast<void>(save_screenshot(
            *files_, next_numbered_path(*files_, *settings_.screens_dir, saved_count_, "png"),
            Creation::replacing, image));
    }
}

void ScreenCapture::save_numbered_text(std::string_view text) {
    if (!settings_.screen_texts_dir) {
        return;
    }
    const std::string path =
        next_numbered_path(*files_, *settings_.screen_texts_dir, saved_text_count_, "txt");
    if (const std::error_code error =
            files_->write_file(path, Creation::replacing,
                               {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
        std::fprintf(stderr, "bookshop: cannot save the screen's text %s: %s\n",
                     quoted_name(path).c_str(), error.message().c_str());
    }
}

void ScreenCapture::save_final(const Image& image) {
    if (settings_.final_screenshot) {
        static_cast<void>(
            save_screenshot(*files_, *settings_.final_screenshot, Creation::replacing, image));
    }
}

}  // namespace bookshop
