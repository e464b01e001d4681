// The prepared title: which stored title fields it matches, read within their 20 bytes.
#include "records/title_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cstdint>
#include "records/book.h"

namespace bookshop::testing {
namespace {

struct MatchCase {
    const char* what;
    std::string stored_field;  // the title field's first bytes; the rest of the record is 'Z'
    std::string title;
    bool matches;
};

// Each stored record lives in a heap block of exactly 42 bytes, so the sanitizers see any
// read past the record.
bool matches(const MatchCase& each) {
    auto record = std::make_unique<std::uint8_t[]>(kBookSize);
    std::memset(record.get(), 'Z', kBookSize);
    std::memcpy(record.get(), each.stored_field.data(), each.stored_field.size());
    return TitleMatch(each.title).matches(record.get());
}

TEST(TitleMatch, MatchesTheWholeTitleUpToItsZeroByteOrAllTwentyBytes) {
    using namespace std::string_literals;
    const std::string twenty(20, 'A');
    const std::vector<MatchCase> cases = {
        {"same title", "Dune\0"s, "Dune", true},
        {"other letter case", "Dune\0"s, "dune", false},
        {"all capitals", "Dune\0"s, "DUNE", false},
        {"typed prefix of the title", "Dune\0"s, "Dun", false},
        {"title a prefix of the typed word", "Dune\0"s, "Dune2", false},
        {"trailing space", "Dune\0"s, "Dune ", false},
        {"empty word, titled record", "Dune\0"s, "", false},
        {"empty word, empty title", "\0"s, "", true},
        {"bytes after the zero byte are not the title", "Dune\0Dune2\0"s, "Dune", true},
        {"differs past the eighth byte", "abcdefghiX\0"s, "abcdefghij", false},
        {"equal past the eighth byte", "abcdefghij\0"s, "abcdefghij", true},
        {"eight bytes, then the zero byte", "abcdefgh\0"s, "abcdefgh", true},
        {"eight bytes, then more title", "abcdefghi\0"s, "abcdefgh", false},
        {"seven bytes, then more title", "abcdefgh\0"s, "abcdefg", false},
        {"nineteen bytes and the zero byte", std::string(19, 'A') + '\0', std::string(19, 'A'),
         true},
        {"twenty bytes, no zero byte", twenty, twenty, true},
        {"nineteen of twenty bytes", twenty, std::string(19, 'A'), false},
        {"twenty bytes typed, nineteen stored", std::string(19, 'A') + '\0', twenty, false},
        {"twenty-one bytes typed", twenty, twenty + "Z", false},
        {"forty bytes typed", twenty, twenty + std::string(20, 'Z'), false},
        {"a zero byte inside the typed word", "Du\0e\0"s, "Du\0e"s, false},
    };
    for (const MatchCase& each : cases) {
        EXPECT_EQ(matches(each), each.matches) << each.what;
    }
}

// Records titled "other", one of them "abcdefghij" (the title looked for) or a near miss
// that shares its first eight bytes, in every place of runs that are and are not whole
// steps of the search.
TEST(TitleMatch, FindsTheFirstMatchingRecordWherePassedOverRecordsLie) {
    const TitleMatch wanted("abcdefghij");
    for (std::size_t count = 0; count <= 9; ++count) {
        for (std::size_t at = 0; at <= count; ++at) {
            for (const bool near_miss_before : {false, true}) {
                SCOPED_TRACE("record " + std::to_string(at) + " of " + std::to_string(count) +
                             (near_miss_before ? ", a near miss before it" : ""));
                // Exactly the records' bytes on the heap, so the sanitizers see an over-read.
                const std::size_t size = count * kBookSize;
                auto bytes = std::make_unique<std::uint8_t[]>(size);
                for (std::size_t i = 0; i < count; ++i) {
                    std::uint8_t* record = bytes.get() + i * kBookSize;
                    std::memset(record, 0, kBookSize);
                    const char* title = i == at                           ? "abcdefghij"
                                        : near_miss_before && i + 1 == at ? "abcdefghiX"
                                                                          : "other";
                    std::memcpy(record, title, std::strlen(title));
                }
                const std::uint8_t* first = bytes.get();
                const std::uint8_t* expected = first + at * kBookSize;  // `last` when at == count
                EXPECT_EQ(wanted.find(first, first + size), expected);
                if (at + 1 < count) {
                    // A second match later on does not change which is first.
                    std::memcpy(bytes.get() + (count - 1) * kBookSize, "abcdefghij", 11);
                    EXPECT_EQ(wanted.find(first, first + size), expected);
                }
            }
        }
    }
}

}  // namespace
}  // namespace bookshop::testing
