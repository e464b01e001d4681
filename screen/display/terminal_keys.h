// A terminal's key presses as the PC's key codes: the bytes a terminal sends for a key (its
// cursor, editing and function keys' sequences, Alt as an ESC before the key, UTF-8 text)
// become the codes of screen/console/pc_keys.h, as the window gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookshop {

// One key's sequence: the bytes the terminal sends, and the extended key's scan code.
struct KeySequence {
    std::string bytes;
    std::uint8_t scan_code = 0;
};

// The sequences of the xterm family, the Linux console, rxvt and the screen multiplexers in
// both cursor key modes, which any terminal's own (terminfo's) come before.
std::vector<KeySequence> common_key_sequences();

// What the bytes at the start of a read say.
struct DecodedKeys {
    std::size_t used = 0;             // bytes taken
    std::vector<std::uint8_t> codes;  // PC key codes, none for a sequence no key of the PC has
    bool needs_more = false;          // the bytes may begin a longer sequence: wait a little
};

class TerminalKeys {
  public:
    // `sequences`: the terminal's own first (the first of two equal ones counts). `utf8`:
    // text comes as UTF-8, else as Latin-1.
    TerminalKeys(std::vector<KeySequence> sequences, bool utf8);

    // The first key of `bytes` (not empty). Where they may begin a longer sequence and
    // `more_may_come`, asks for more; else takes them as they are: a lone ESC is the Esc key.
    DecodedKeys decode(std::string_view bytes, bool more_may_come) const;

  private:
    DecodedKeys decode_escape(std::string_view bytes, bool more_may_come) const;
    // ESC [ and what follows; none where it is no complete or coming control sequence.
    std::optional<DecodedKeys> decode_control_sequence(std::string_view bytes,
                                                       bool more_may_come) const;
    DecodedKeys decode_text(std::string_view bytes, bool more_may_come) const;
    const KeySequence* find(std::string_view bytes) const;
    bool begins_a_sequence(std::string_view bytes) const;

    std::vector<KeySequence> sequences_;
    bool utf8_;
};

}  // namespace bookshop
