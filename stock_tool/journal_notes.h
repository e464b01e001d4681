// What the tool says of the journals that changes cut short left beside the stock
// (records/stock_journal.h): check's findings, repair's lines, and the one warning of list and
// export, all from one judgement, the one the next change's lock makes.
#pragma once

#include <string>
#include <vector>

#include "records/stock_file.h"
#include "records/stock_journal.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

// The journals beside the stock that `stock` holds open (opened from `stock_path`), judged
// as the next change would judge them, applying nothing. None where the name no longer leads
// to the open file: a change has replaced it since, and settled them first.
[[nodiscard]] MaybeError look_beside_stock(const std::string& stock_path, const StockFile& stock,
                                           std::vector<JournalFinding>& found);

// Whether the next change's lock does something with `journal` (puts its record back, or
// removes it): what repair takes the lock for.
bool lock_settles(const JournalFinding& journal);

// Whether `journal` is a problem that check reports: everything but a live change's and one
// whose record is whole (which the next change removes quietly, as it removes a dead
// change's new file).
bool is_problem(const JournalFinding& journal);

// check's line for a problem (`is_problem`): what the journal says, and what the next change
// does with it. `shown_stock` is the stock's name as shown. With its line end.
std::string check_line(const std::string& shown_stock, const JournalFinding& journal);

// repair's line for a journal that the lock settled or left: what was done with it (in a dry
// run, what would be). Empty where there is nothing to say. With its line end.
std::string repair_line(const std::string& shown_stock, const JournalFinding& journal);

// For list and export, whose standard output is the data: where a journal says that a record
// may be half written, one line on standard error naming the records. Nothing otherwise.
void warn_of_half_written(const std::string& stock_path,
                          const std::vector<JournalFinding>& journals);

}  // namespace bookshop::stock_tool
