// The screen's text in reading order, for screen readers, large print and tests: every text
// the program drew (stroked or bitmap) and every row of console cells, top to bottom, then
// left to right. It is made from what the program drew and wrote, never from pixels, so it
// is the same in every display.
#pragma once

#include <string>

#include "screen/surface/console_text.h"
#include "screen/surface/drawn_texts.h"

namespace bookshop {

// One line per drawn text and per console row that holds text, in UTF-8, each ending in a
// line feed. A row's runs of text between cleared cells are joined by one blank, and blanks
// within a line are one blank, so the text reflows; an empty screen gives "".
std::string screen_text(const DrawnTexts& drawn, const ConsoleText& cells);

}  // namespace bookshop
