// The book record's two console dialogs.
#include "app/book_dialogs.h"

#include "records/book.h"
#include "screen/console/console.h"
#include "screen/console/keyboard.h"

namespace bookshop {

void getdata(book& record, Console& console, Keyboard& keyboard) {
    console.print("\n\"        \"ENTER DETAILS ABOUT BOOK U WANT TO PURCHASE\" :\"");
    console.print("\n\n\n\t\tEnter Name Of Book  :\t");
    keyboard.read_word(record.name);
    console.print("\n\t\tEnter Name Of Author    :\t");
    keyboard.read_word(record.author);
    keyboard.fflush();
    // A copies value that is not a 16-bit number is refused and asked for again, rather
    // than silently keeping the buffer's old value or its low 16 bits.
    do {
        console.print("\n\t\tEnter No. Of Copies  :\t");
    } while (keyboard.read_integer(record.a) != IntegerRead::ok);
}

void show(const book& record, Console& console) {
    console.print("BOOK      :");
    console.print(field_text(record.name));
    console.print("\nAUTHOR  :");
    console.print(field_text(record.author));
    console.print("\nCOPIES  :");
    console.print(record.a);
}

}  // namespace bookshop
