// The keyboard read three ways: getch, formatted input and character input.
#include "screen/console/keyboard.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console/pc_keys.h"
#include "screen/surface/presentation.h"

namespace bookshop {

namespace {

// A typed line holds 126 characters, so that with its line end it fits 127 bytes.
constexpr std::size_t kLongestLine = 126;

bool is_white_space(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n';
}

int digit_value(char byte, int base) {
    int value = 99;
    if (byte >= '0' && byte <= '9') {
        value = byte - '0';
    } else if (byte >= 'a' && byte <= 'f') {
        value = byte - 'a' + 10;
    } else if (byte >= 'A' && byte <= 'F') {
        value = byte - 'A' + 10;
    }
    return value < base ? value : -1;
}

}  // namespace

int Keyboard::getch() {
    presenter_.show_for_input(InputAsk::key);
    const int key = terminal_.next_key();
    scan_code_pending_ = !scan_code_pending_ && key == kExtendedKey;
    trace_.record("getch", {key});
    return key;
}

std::string Keyboard::read_line(std::string_view trace_operation) {
    presenter_.show_for_input(InputAsk::line);
    if (scan_code_pending_) {
        // The rest of an extended key whose 0 went to getch: lines ignore such keys.
        terminal_.next_key();
        scan_code_pending_ = false;
    }
    std::string line;
    // How many cells each typed character moved the cursor, so Backspace undoes a tab.
    std::vector<int> echo_widths;
    for (;;) {
        const std::uint8_t key = terminal_.next_key();
        if (key == kEnter) {
            break;
        }
        if (key == kExtendedKey) {
            terminal_.next_key();
            continue;
        }
        if (key == kBackspace) {
            if (!line.empty()) {
                for (int cell = 0; cell < echo_widths.back(); ++cell) {
                    text_.erase_back();
                }
                line.pop_back();
                echo_widths.pop_back();
                presenter_.show();
            }
            continue;
        }
        if ((key < ' ' && key != kTab) || line.size() >= kLongestLine) {
            continue;
        }
        int width = 1;
        if (key == kTab) {
            const int window_width = text_.window_right() - text_.window_left() + 1;
            const int window_column = text_.cursor_column() - text_.window_left();
            width = std::min(8 - window_column % 8, window_width - window_column);
        }
        line.push_back(static_cast<char>(key));
        echo_widths.push_back(width);
        text_.write(std::string_view(&line.back(), 1));
        // The typist sees each key's echo at once, not when the line is done.
        presenter_.show();
    }
    text_.write("\n");
    trace_.record(trace_operation, {line});
    line += '\n';
    return line;
}

// --- formatted input ---

void Keyboard::fill_formatted_if_empty() {
    if (formatted_pending_.empty()) {
        formatted_pending_ = read_line("readline formatted");
    }
}

void Keyboard::skip_formatted_white_space() {
    for (;;) {
        fill_formatted_if_empty();
        const auto first_other =
            std::find_if_not(formatted_pending_.begin(), formatted_pending_.end(), is_white_space);
        formatted_pending_.erase(formatted_pending_.begin(), first_other);
        if (!formatted_pending_.empty()) {
            return;
        }
    }
}

void Keyboard::discard_formatted_line() {
    // The buffer never holds more than the rest of one line.
    formatted_pending_.clear();
}

void Keyboard::read_word(std::span<char> field) {
    assert(!field.empty());
    const std::string word = read_word();
    const std::size_t kept = std::min(word.size(), field.size() - 1);
    std::copy_n(word.begin(), kept, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(kept), field.end(), '\0');
}

std::string Keyboard::read_word() {
    skip_formatted_white_space();
    const auto word_end =
        std::find_if(formatted_pending_.begin(), formatted_pending_.end(), is_white_space);
    std::string word(formatted_pending_.begin(), word_end);
    formatted_pending_.erase(0, word.size());
    return word;
}

IntegerRead Keyboard::read_integer(std::int16_t& target) {
    skip_formatted_white_space();
    const std::string& text = formatted_pending_;  // always ends with its line end
    std::size_t next = 0;
    const bool negative = text[next] == '-';
    if (text[next] == '-' || text[next] == '+') {
        ++next;
    }
    int base = 10;
    bool has_digits = false;
    if (text[next] == '0') {
        // A lone 0 is a number even when what follows is no digit of its base.
        has_digits = true;
        ++next;
        base = 8;
        if ((text[next] == 'x' || text[next] == 'X') && digit_value(text[next + 1], 16) >= 0) {
            base = 16;
            ++next;
        }
    }
    // Past the 16-bit range the value only has to stay out of it, so it stops growing.
    constexpr long kBeyondRange = 100000;
    long magnitude = 0;
    for (int digit; (digit = digit_value(text[next], base)) >= 0; ++next) {
        has_digits = true;
        magnitude = std::min(magnitude * base + digit, kBeyondRange);
    }
    if (!has_digits) {
        discard_formatted_line();
        return IntegerRead::not_a_number;
    }
    const long value = negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) {
        discard_formatted_line();
        return IntegerRead::out_of_range;
    }
    formatted_pending_.erase(0, next);
    target = static_cast<std::int16_t>(value);
    return IntegerRead::ok;
}

char Keyboard::read_character() {
    skip_formatted_white_space();
    const char character = formatted_pending_.front();
    formatted_pending_.erase(0, 1);
    return character;
}

// --- character input ---

char Keyboard::get_character() {
    if (character_pending_.empty()) {
        character_pending_ = read_line("readline character");
    }
    const char character = character_pending_.front();
    character_pending_.erase(0, 1);
    return character;
}

void Keyboard::fflush() {
    trace_.record("fflush");
    character_pending_.clear();
}

}  // namespace bookshop
