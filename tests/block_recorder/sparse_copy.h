// Copies of disk images that keep their holes: an image of hundreds of megabytes with a few
// written is copied in the time its written parts take.
#pragma once

#include <filesystem>

namespace bookshop::testing {

// `to` made anew as a copy of `from`, the same size, its holes left holes; false on failure.
[[nodiscard]] bool copy_sparse(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace bookshop::testing
