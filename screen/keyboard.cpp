// The keyboard read three ways: getch, formatted input and character input.
#include "screen/keyboard.h"

namespace bookshop {

int Keyboard::getch() {
    return 0;
}

void Keyboard::read_word(std::span<char> field) {
    if (!field.empty()) {
        field[0] = 0;
    }
}

IntegerRead Keyboard::read_integer(std::int16_t&) {
    return IntegerRead::not_a_number;
}

char Keyboard::read_character() {
    return 0;
}

char Keyboard::get_character() {
    return 0;
}

void Keyboard::fflush() {}

std::string Keyboard::read_line(const char*) {
    return {};
}

}  // namespace bookshop
