// A record that a title search found, printed under the searching operation's own labels.
#include "app/found_record.h"

#include "records/book.h"
#include "screen/console/console.h"

namespace bookshop {

void print_found_record(Console& console, const book& record, const RecordLabels& labels) {
    console.print(labels.name);
    console.print(field_text(record.name));
    console.print(labels.author);
    console.print(field_text(record.author));
    console.print(labels.copies);
    console.print(record.a);
}

}  // namespace bookshop
