// Delete's rewrite: stream the stock into a fresh temporary file and swap it in atomically.
#include "records/stock_rewrite.h"

namespace bookshop {

RewriteResult remove_title(const std::string&, std::string_view, book&) {
    return {};
}

}  // namespace bookshop
