// A command's result line, and what its failure to come out means for a retry.
#include "stock_tool/command_result.h"

#include <string>

#include "stock_tool/file_error.h"
#include "stock_tool/output_file.h"

#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

int end_output(OutputFile& out, const std::string& result, StockChanged changed, int status) {
    if (!result.empty()) {
        out.write(result);
        out.write("\n");
    }
    MaybeError failure = out.commit();
    if (!failure) {
        return status;
    }
    if (changed == StockChanged::no) {
        report(*failure);
        return kCannotWork;
    }
    failure->reason +=
        "; the change is made" + (result.empty() ? "" : " (" + result + ")") + ": do not repeat it";
    report(*failure);
    return kChangedDoNotRepeat;
}

}  // namespace bookshop::stock_tool
