// Text that is safe to print on a terminal: what a message repeats from a file, a name or a
// setting never moves the cursor, sets a title, clears the screen or reorders the line.
#pragma once

#include <string>
#include <string_view>

namespace bookshop {

// `text` (UTF-8, or any bytes) with every byte that a terminal would act on or that shows
// nothing written as a backslash and three octal digits: control bytes, DEL, bytes that are
// not UTF-8, and the characters that are invisible or turn the text's direction (C1
// controls, bidirectional marks, embeddings, overrides and isolates, zero-width characters,
// line and paragraph separators, the byte-order mark). All other text stays as it is.
std::string escape_for_terminal(std::string_view text);

// A name (of a file, a setting's value) as `ls` and `git` quote one: as it is when it holds
// nothing to escape, else in double quotes with `"` and `\` escaped by a backslash and
// every byte escape_for_terminal escapes in octal, so that the bytes can be told exactly.
std::string quoted_name(std::string_view name);

}  // namespace bookshop
