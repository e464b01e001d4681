// The book record's stored form and its two console operations.
#include "records/book.h"

namespace bookshop {

std::string_view field_text(const char (&field)[kFieldSize]) {
    return {field, 0};
}
void set_field(char (&)[kFieldSize], std::string_view) {}
void book::getdata(Console&, Keyboard&) {}
void book::show(Console&) const {}
BookBytes to_bytes(const book&) {
    return {};
}
book from_bytes(std::span<const std::uint8_t, kBookSize>) {
    return {};
}
bool has_title(const book&, std::string_view) {
    return false;
}

}  // namespace bookshop
