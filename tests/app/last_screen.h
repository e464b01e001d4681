// A headless run that keeps a PNG at every keyboard wait, read back at its last wait.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace bookshop::testing {

// The screen as it stood when the program asked for the key or line after the last of
// `keys` (input then ends).
inline Png screen_at_last_wait(const ScratchDir& dir, const std::string& keys) {
    const std::filesystem::path screens = dir / "screens";
    std::filesystem::create_directory(screens);
    RunOptions options;
    options.env["BOOKSHOP_SCREENS"] = screens.string();
    run_bookshop(dir.path(), keys, options);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(screens)) {
        files.push_back(entry.path());
    }
    if (files.empty()) {
        return {};
    }
    return read_png(*std::max_element(files.begin(), files.end()));
}

inline int count_pixels(const Png& png, int left, int top, int right, int bottom,
                        std::uint32_t colour) {
    int count = 0;
    for (int y = top; y <= bottom && y < png.height; ++y) {
        for (int x = left; x <= right && x < png.width; ++x) {
            count += png.at(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

}  // namespace bookshop::testing
