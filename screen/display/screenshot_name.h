// The names of the screenshots that a window saves on Ctrl+F5, "bookshop-0001.png" and on:
// the SDL window's, and the browser page's downloads (handed to the page when it opens).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bookshop {

inline constexpr std::string_view kScreenshotNamePrefix = "bookshop-";
inline constexpr std::size_t kScreenshotNumberDigits = 4;
inline constexpr std::string_view kScreenshotNameSuffix = ".png";
// The last number that keeps to the digits: the SDL window saves no more in one folder.
inline constexpr int kLastScreenshotNumber = 9999;

// The name of screenshot `number` (1 or more): its number with leading zeros.
inline std::string screenshot_name(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < kScreenshotNumberDigits) {
        digits.insert(0, kScreenshotNumberDigits - digits.size(), '0');
    }
    return std::string(kScreenshotNamePrefix) + digits + std::string(kScreenshotNameSuffix);
}

}  // namespace bookshop
