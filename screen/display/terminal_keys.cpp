// A terminal's key bytes to PC key codes.
#include "screen/display/terminal_keys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/console/pc_keys.h"
#include "screen/text/code_page_437.h"

namespace bookshop {
namespace {

constexpr char kEsc = '\x1b';

struct NamedSequence {
    const char* bytes;
    std::uint8_t scan_code;
};

// Cursor keys in both modes (ESC [ and ESC O), the editing keys as the VT220 numbers them and
// as rxvt and the xterm family send Home and End, and the function keys of xterm (F1 to F4 as
// ESC O), the VT220 and rxvt (ESC [ 11 ~ to 15 ~) and the Linux console (ESC [ [ A to E).
constexpr NamedSequence kCommonSequences[] = {
    {"\x1b[A", extended_key_scan_code("up")},
    {"\x1bOA", extended_key_scan_code("up")},
    {"\x1b[B", extended_key_scan_code("down")},
    {"\x1bOB", extended_key_scan_code("down")},
    {"\x1b[C", extended_key_scan_code("right")},
    {"\x1bOC", extended_key_scan_code("right")},
    {"\x1b[D", extended_key_scan_code("left")},
    {"\x1bOD", extended_key_scan_code("left")},
    {"\x1b[H", extended_key_scan_code("home")},
    {"\x1bOH", extended_key_scan_code("home")},
    {"\x1b[1~", extended_key_scan_code("home")},
    {"\x1b[7~", extended_key_scan_code("home")},
    {"\x1b[F", extended_key_scan_code("end")},
    {"\x1bOF", extended_key_scan_code("end")},
    {"\x1b[4~", extended_key_scan_code("end")},
    {"\x1b[8~", extended_key_scan_code("end")},
    {"\x1b[2~", extended_key_scan_code("insert")},
    {"\x1b[3~", extended_key_scan_code("delete")},
    {"\x1b[5~", extended_key_scan_code("page_up")},
    {"\x1b[6~", extended_key_scan_code("page_down")},
    {"\x1bOP", extended_key_scan_code("f1")},
    {"\x1b[11~", extended_key_scan_code("f1")},
    {"\x1b[[A", extended_key_scan_code("f1")},
    {"\x1bOQ", extended_key_scan_code("f2")},
    {"\x1b[12~", extended_key_scan_code("f2")},
    {"\x1b[[B", extended_key_scan_code("f2")},
    {"\x1bOR", extended_key_scan_code("f3")},
    {"\x1b[13~", extended_key_scan_code("f3")},
    {"\x1b[[C", extended_key_scan_code("f3")},
    {"\x1bOS", extended_key_scan_code("f4")},
    {"\x1b[14~", extended_key_scan_code("f4")},
    {"\x1b[[D", extended_key_scan_code("f4")},
    {"\x1b[15~", extended_key_scan_code("f5")},
    {"\x1b[[E", extended_key_scan_code("f5")},
    {"\x1b[17~", extended_key_scan_code("f6")},
    {"\x1b[18~", extended_key_scan_code("f7")},
    {"\x1b[19~", extended_key_scan_code("f8")},
    {"\x1b[20~", extended_key_scan_code("f9")},
    {"\x1b[21~", extended_key_scan_code("f10")},
    {"\x1b[23~", extended_key_scan_code("f11")},
    {"\x1b[24~", extended_key_scan_code("f12")},
};

bool is_letter_or_digit(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9');
}

char lower(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// The number of bytes of the UTF-8 character that `lead` starts; 0 for a byte no character
// starts with.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// A control sequence (ESC [, parameters, a final byte) without its modifiers: a key with
// Shift, Ctrl or Alt (ESC [ 1 ; 5 A, ESC [ 15 ; 2 ~) is the key itself, as on the PC's
// extended keys. Xterm's modified F1 to F4 (ESC [ 1 ; 2 P) are its ESC O P to S.
std::string without_modifiers(std::string_view parameters, char final_byte) {
    std::string_view first = parameters.substr(0, parameters.find(';'));
    const bool modified = first.size() != parameters.size();
    if (modified && first == "1" && final_byte != '~') {
        first = {};
        if (final_byte >= 'P' && final_byte <= 'S') {
            return std::string{kEsc, 'O', final_byte};
        }
    }
    return std::string{kEsc, '['} + std::string(first) + final_byte;
}

}  // namespace

std::vector<KeySequence> common_key_sequences() {
    std::vector<KeySequence> sequences;
    for (const NamedSequence& sequence : kCommonSequences) {
        sequences.push_back(KeySequence{sequence.bytes, sequence.scan_code});
    }
    return sequences;
}

TerminalKeys::TerminalKeys(std::vector<KeySequence> sequences, bool utf8)
    : sequences_(std::move(sequences)), utf8_(utf8) {}

DecodedKeys TerminalKeys::decode(std::string_view bytes, bool more_may_come) const {
    if (bytes.front() == kEsc) {
        return decode_escape(bytes, more_may_come);
    }
    return decode_text(bytes, more_may_come);
}

const KeySequence* TerminalKeys::find(std::string_view bytes) const {
    const KeySequence* found = nullptr;
    for (const KeySequence& sequence : sequences_) {
        if (!sequence.bytes.empty() && bytes.starts_with(sequence.bytes) &&
            (found == nullptr || sequence.bytes.size() > found->bytes.size())) {
            found = &sequence;
        }
    }
    return found;
}

bool TerminalKeys::begins_a_sequence(std::string_view bytes) const {
    for (const KeySequence& sequence : sequences_) {
        if (sequence.bytes.size() > bytes.size() &&
            std::string_view(sequence.bytes).starts_with(bytes)) {
            return true;
        }
    }
    return false;
}

DecodedKeys TerminalKeys::decode_escape(std::string_view bytes, bool more_may_come) const {
    if (const KeySequence* sequence = find(bytes)) {
        return DecodedKeys{sequence->bytes.size(), {kExtendedKey, sequence->scan_code}, false};
    }
    if (more_may_come && begins_a_sequence(bytes)) {
        return DecodedKeys{0, {}, true};
    }
    if (bytes.size() == 1) {
        return more_may_come ? DecodedKeys{0, {}, true} : DecodedKeys{1, {kEscape}, false};
    }
    const char second = bytes[1];
    if (second == '[' && bytes.size() > 2) {
        if (std::optional<DecodedKeys> keys = decode_control_sequence(bytes, more_may_come)) {
            return *keys;
        }
    }
    if (is_letter_or_digit(second)) {
        // Alt with a letter or digit: the key's place, whatever Shift did to it.
        if (const auto scan_code = alt_key_scan_code(lower(second))) {
            return DecodedKeys{2, {kExtendedKey, *scan_code}, false};
        }
    }
    if (static_cast<unsigned char>(second) >= 0x20 && second != 0x7F) {
        // Alt with any other character types that character, as in the window.
        DecodedKeys keys = decode_text(bytes.substr(1), more_may_come);
        if (keys.used > 0) {
            ++keys.used;
        }
        return keys;
    }
    return DecodedKeys{1, {kEscape}, false};
}

std::optional<DecodedKeys> TerminalKeys::decode_control_sequence(std::string_view bytes,
                                                                 bool more_may_come) const {
    // A control sequence no entry names: found without its modifiers, or dropped whole (a key
    // the PC has not, a report the program never asked for).
    std::size_t end = 2;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) {
        ++end;
    }
    if (end == bytes.size()) {
        return more_may_come ? std::optional<DecodedKeys>(DecodedKeys{0, {}, true}) : std::nullopt;
    }
    if (bytes[end] < 0x40 || bytes[end] > 0x7E) {
        return std::nullopt;
    }
    const std::string plain = without_modifiers(bytes.substr(2, end - 2), bytes[end]);
    const KeySequence* sequence = find(plain);
    DecodedKeys keys{end + 1, {}, false};
    if (sequence != nullptr && sequence->bytes.size() == plain.size()) {
        keys.codes = {kExtendedKey, sequence->scan_code};
    }
    return keys;
}

DecodedKeys TerminalKeys::decode_text(std::string_view bytes, bool more_may_come) const {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead == 0x7F) {
        return DecodedKeys{1, {kBackspace}, false};  // the Backspace key of most terminals
    }
    if (lead < 0x80) {
        return DecodedKeys{1, {lead}, false};
    }
    if (!utf8_) {
        const std::optional<std::uint8_t> byte = code_page_437_byte(static_cast<char32_t>(lead));
        return DecodedKeys{1, byte ? std::vector<std::uint8_t>{*byte} : std::vector<std::uint8_t>{},
                           false};
    }
    const std::size_t length = utf8_length(lead);
    if (length > bytes.size() && more_may_come) {
        return DecodedKeys{0, {}, true};
    }
    std::size_t at = 0;
    char32_t character = 0;
    if (length == 0 || !decode_utf8(bytes, at, character)) {
        return DecodedKeys{1, {}, false};  // not UTF-8: dropped a byte at a time
    }
    // A character with no code page 437 byte is dropped alone, as in the window.
    const std::optional<std::uint8_t> byte = code_page_437_byte(character);
    return DecodedKeys{at, byte ? std::vector<std::uint8_t>{*byte} : std::vector<std::uint8_t>{},
                       false};
}

}  // namespace bookshop
