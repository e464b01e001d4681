// A title prepared once for a scan, matched against each stored record where it lies.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "records/book.h"

namespace bookshop {

// Matches the stored records whose title field holds exactly `title`: its bytes and then a
// zero byte, or, for a title of 20 bytes, a field of those bytes with no zero byte. A title
// longer than a field, or one holding a zero byte, matches no record. Records are matched in
// their stored bytes, so a scan decodes only the records that match.
class TitleMatch {
  public:
    explicit TitleMatch(std::string_view title) {
        if (title.size() > kFieldSize || title.find('\0') != std::string_view::npos) {
            return;
        }
        std::copy(title.begin(), title.end(), expected_.begin());
        compared_ = std::min(title.size() + 1, kFieldSize);
        // The mask is built from bytes, so that it covers the same bytes in either byte order.
        std::array<std::uint8_t, sizeof head_mask_> mask{};
        std::fill_n(mask.begin(), std::min(compared_, mask.size()), std::uint8_t{0xFF});
        std::memcpy(&head_mask_, mask.data(), sizeof head_mask_);
        std::memcpy(&head_, expected_.data(), sizeof head_);
        head_ &= head_mask_;
    }

    // `stored` is the start of a record's 42 stored bytes.
    bool matches(const std::uint8_t* stored) const {
        // The first eight bytes in one load turn away nearly every other title at once;
        // memcmp then takes the rest of the compared bytes.
        if (head_difference(stored) != 0 || compared_ == 0) {
            return false;
        }
        return compared_ <= sizeof head_ ||
               std::memcmp(stored + sizeof head_, expected_.data() + sizeof head_,
                           compared_ - sizeof head_) == 0;
    }

    // The first record of the whole stored records from `first` to `last` that matches,
    // or `last` when none does.
    const std::uint8_t* find(const std::uint8_t* first, const std::uint8_t* last) const {
        assert((last - first) % static_cast<std::ptrdiff_t>(kBookSize) == 0);
        // Four records a step, with one branch: a scan runs this for every record.
        constexpr std::ptrdiff_t kStep = 4 * kBookSize;
        while (last - first >= kStep &&
               std::min({head_difference(first), head_difference(first + kBookSize),
                         head_difference(first + 2 * kBookSize),
                         head_difference(first + 3 * kBookSize)}) != 0) {
            first += kStep;
        }
        while (first != last && !matches(first)) {
            first += kBookSize;
        }
        return first;
    }

  private:
    // Zero when the record's first compared bytes (up to eight) are the title's.
    std::uint64_t head_difference(const std::uint8_t* stored) const {
        std::uint64_t head = 0;
        std::memcpy(&head, stored, sizeof head);
        return (head & head_mask_) ^ head_;
    }

    std::array<std::uint8_t, kFieldSize> expected_{};
    std::size_t compared_ = 0;  // 0: nothing can match
    std::uint64_t head_ = 0;    // the first compared bytes, as the load sees them
    std::uint64_t head_mask_ = 0;
};

}  // namespace bookshop
