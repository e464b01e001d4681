// Table rows print as their names in test listings, instead of as raw bytes.
#pragma once

#include <concepts>
#include <ostream>
#include <string_view>

namespace bookshop::testing {

// Found for a test file's row types through `using testing::PrintTo;` in that file's
// namespace; more constrained than GoogleTest's own, so it is the one chosen.
template <typename Row>
    requires requires(const Row& row) {
        { row.name } -> std::convertible_to<std::string_view>;
    }
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace bookshop::testing
