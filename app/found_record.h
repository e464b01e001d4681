// A record that a title search found, printed under the searching operation's own labels.
#pragma once

#include "records/book.h"
#include "screen/console/console.h"

namespace bookshop {

struct RecordLabels {
    const char* name;
    const char* author;
    const char* copies;
};

// Each label, then its value; the field texts never run past their 20 bytes.
void print_found_record(Console& console, const book& record, const RecordLabels& labels);

}  // namespace bookshop
