// Marked names: the target's name, the kind's mark, random letters.
#include "records/marked_names.h"

#include <algorithm>
#include <random>

#include "records/paths.h"

namespace bookshop {

namespace {

// Shared by the maker and the checker of names: after a change here, is_marked_name no longer
// knows files left under names of the old length.
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kRandomLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string random_letters() {
    // Seeded once, at the first call; later calls draw on from the same sequence.
    static std::mt19937 random{std::random_device{}()};
    // Both bounds are included, hence the minus one: 62 letters give indexes 0 to 61.
    std::uniform_int_distribution<std::size_t> letter(0, kRandomLetters.size() - 1);
    std::string letters;
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        letters += kRandomLetters[letter(random)];
    }
    return letters;
}

std::string marked_name(const std::string& folder, const std::string& target_name,
                        std::string_view mark) {
    return path_in(folder, "." + target_name + std::string(mark) + random_letters());
}

bool is_marked_name(std::string_view name, std::string_view target_name, std::string_view mark) {
    // For target "stock" and mark ".new-" this is 1 + 5 + 5 = 11, so only a name of 17 characters
    // can match.
    const std::size_t prefix = 1 + target_name.size() + mark.size();
    // The length is compared first, so an empty or short name is refused before front() and
    // substr() read from it.
    if (name.size() != prefix + kRandomLength || name.front() != '.' ||
        name.substr(1, target_name.size()) != target_name ||
        name.substr(1 + target_name.size(), mark.size()) != mark) {
        return false;
    }
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
        [](char letter) { return kRandomLetters.find(letter) != std::string_view::npos; });
}

}  // namespace bookshop
