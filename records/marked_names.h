// The names of the files a change keeps beside its target for a while: the target's name
// with a dot before it, a mark of the file's kind (".new-", ".journal-"), then six random
// letters, so that no other change, of this target or of another in the folder, takes one,
// and each is known for what it is by its name alone.
#pragma once

#include <string>
#include <string_view>

namespace bookshop {

// A new file that will replace the target (records/safe_write.h).
inline constexpr std::string_view kNewFileMark = ".new-";
// The journal of a record written in place (records/stock_journal.h).
inline constexpr std::string_view kJournalMark = ".journal-";

// Six letters and digits, at random.
std::string random_letters();
// ".NAME" + `mark` + random letters, in `folder`, for the target named `target_name`.
std::string marked_name(const std::string& folder, const std::string& target_name,
                        std::string_view mark);
// Whether `name` is one marked_name gives for `target_name` and `mark`.
bool is_marked_name(std::string_view name, std::string_view target_name, std::string_view mark);

}  // namespace bookshop
