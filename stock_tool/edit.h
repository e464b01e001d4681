// `bookshop-stock edit`: the stock as CSV in the user's editor, taken back only when no
// program changed the stock meanwhile, so a round trip never undoes a sale.
#pragma once

#include <string>

namespace bookshop::stock_tool {

// Exports the stock to a CSV file of its own in the temporary folder, runs $VISUAL, else
// $EDITOR, else the system's editor on it, and checks the edited rows as import does. Only
// when every row is good and the stock is still byte for byte what was exported does the
// stock become exactly the rows, under the lock; otherwise nothing is imported, the edited
// file is kept and its name said (status 1; 2 when the editor failed). A file that was not
// changed imports nothing. Returns the exit status.
[[nodiscard]] int edit_stock(const std::string& stock_path);

}  // namespace bookshop::stock_tool
