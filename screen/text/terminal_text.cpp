// Escapes for terminals: unsafe bytes as backslash and octal, names in quotes when needed.
#include "screen/text/terminal_text.h"

#include <cstdint>

namespace bookshop {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequence_length(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

std::uint32_t code_point(std::string_view sequence) {
    std::uint32_t code = static_cast<std::uint8_t>(sequence[0]) & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        code = (code << 6) | (static_cast<std::uint8_t>(sequence[i]) & 0x3F);
    }
    return code;
}

// Characters that show nothing or change how the rest of the line shows.
bool invisible(std::uint32_t code) {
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
        const std::size_t length = byte >= 0x80 ? sequence_length(text) : 0;
        if (length > 0 && !invisible(code_point(text.substr(0, length)))) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        // One byte at a time: an invisible character's bytes all go, a stray byte alone.
        const std::size_t count = length > 0 ? length : 1;
        for (std::size_t i = 0; i < count; ++i) {
            append_octal(static_cast<std::uint8_t>(text[i]), out);
        }
        text.remove_prefix(count);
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
