// The book record's two console dialogs: filling it when books are bought, and showing it.
#pragma once

#include "records/book.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"

namespace bookshop {

// The dialog that fills `record` when books are bought: title, author, copies.
void getdata(book& record, Console& console, Keyboard& keyboard);
// The three labels and values, with no line feed after the copies value.
void show(const book& record, Console& console);

}  // namespace bookshop
