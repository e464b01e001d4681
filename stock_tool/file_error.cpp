// The stock tool's one form of error line, as coreutils write theirs.
#include "stock_tool/file_error.h"

#include <cstdio>

namespace bookshop::stock_tool {

void report(const FileError& error) {
    std::fprintf(stderr, "bookshop-stock: %s: %s\n", error.file.c_str(), error.reason.c_str());
}

}  // namespace bookshop::stock_tool
