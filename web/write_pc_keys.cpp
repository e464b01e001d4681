// Build step of the browser build, run natively: writes the page's copy of the PC key codes.
//
// The codes are screen/console/pc_keys.h's; the page (screen/display/window_display_browser.js)
// maps the browser's key names to them, so the two windows cannot give a key different codes.
// Usage: bookshop-write-pc-keys > FILE; FILE is an Emscripten JavaScript library that defines
// $BookshopPcKeys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "screen/console/pc_keys.h"

namespace {

using namespace bookshop;

std::string number_list(std::span<const std::uint8_t> codes) {
    std::string list;
    for (const std::uint8_t code : codes) {
        list += (list.empty() ? "" : ", ") + std::to_string(code);
    }
    return "[" + list + "]";
}

std::string scan_codes_by_name() {
    std::string names;
    for (const ExtendedKeyCode& key : kExtendedKeyCodes) {
        names += (names.empty() ? "" : ", ") + std::string(key.name) + ": " +
                 std::to_string(key.scan_code);
    }
    return "{" + names + "}";
}

std::string control_codes() {
    std::array<std::uint8_t, 26> codes{};
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        codes[static_cast<std::size_t>(letter - 'a')] = control_code(letter).value_or(0);
    }
    return number_list(codes);
}

}  // namespace

int main() {
    std::printf(
        "// The PC key codes of screen/console/pc_keys.h, written from it at build time by\n"
        "// web/write_pc_keys.cpp: change them in the header.\n"
        "mergeInto(LibraryManager.library, {\n"
        "    $BookshopPcKeys: {\n"
        "        extendedKey: %d,\n"
        "        enter: %d,\n"
        "        backspace: %d,\n"
        "        tab: %d,\n"
        "        escape: %d,\n"
        "        scanCodes: %s,\n"
        "        altLetterScanCodes: %s,\n"
        "        altDigitScanCodes: %s,\n"
        "        controlCodes: %s,\n"
        "    },\n"
        "});\n",
        kExtendedKey, kEnter, kBackspace, kTab, kEscape, scan_codes_by_name().c_str(),
        number_list(kAltLetterScanCodes).c_str(), number_list(kAltDigitScanCodes).c_str(),
        control_codes().c_str());
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
