// Escapes for terminals: unsafe bytes as backslash and octal, names in quotes when needed.
#include "screen/text/terminal_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text/code_page_437.h"

namespace bookshop {

namespace {

// Characters that show nothing or change how the rest of the line shows.
bool invisible(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) ||
           code == 0xFEFF;
}

void append_octal(std::uint8_t byte, std::string& out) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// Appends `text` escaped; with `quoting`, also `"` and `\`. True when anything was escaped.
bool append_escaped(std::string_view text, bool quoting, std::string& out) {
    bool escaped = false;
    while (!text.empty()) {
        const auto byte = static_cast<std::uint8_t>(text[0]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (quoting && (byte == '"' || byte == '\\')) {
                out += '\\';
                escaped = true;
            }
            out += static_cast<char>(byte);
            text.remove_prefix(1);
            continue;
        }
        std::size_t length = 0;
        char32_t character = 0;
        if (byte >= 0x80 && decode_utf8(text, length, character) && !invisible(character)) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        // One byte at a time. The rest of an invisible character's bytes follow it here, as
        // no continuation byte starts a character.
        append_octal(byte, out);
        text.remove_prefix(1);
        escaped = true;
    }
    return escaped;
}

}  // namespace

std::string escape_for_terminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(text, false, out);
    return out;
}

std::string quoted_name(std::string_view name) {
    std::string out = "\"";
    if (!append_escaped(name, true, out)) {
        return std::string(name);
    }
    return out + "\"";
}

}  // namespace bookshop
