// The stroked and bitmap texts drawn on the screen since it was last cleared, where they were
// drawn: what the screen's text (screen/picture/screen_text.*) reads besides the console's
// cells, and what a terminal's grid of cells (screen/picture/cell_grid.*) writes as text.
// Kept only while someone reads them, so it costs nothing otherwise.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bookshop {

struct DrawnText {
    int x = 0;  // the text's top-left corner, in screen pixels
    int y = 0;
    std::string text;  // code page 437, as the program drew it
    int colour = 15;   // the drawing colour it was drawn in, 0 to 15
    int width = 0;     // how far it reaches right and down from its corner, in pixels, where
    int height = 0;    // the extents are kept
};

class DrawnTexts {
  public:
    void keep() { kept_ = true; }
    bool kept() const { return kept_; }
    // Each text's extent kept too, for the cells (which must know what a text covers).
    void keep_extents() {
        kept_ = true;
        extents_kept_ = true;
    }
    bool extents_kept() const { return extents_kept_; }

    void add(DrawnText text) {
        if (kept_) {
            texts_.push_back(std::move(text));
        }
    }
    void clear() { texts_.clear(); }
    const std::vector<DrawnText>& texts() const { return texts_; }

  private:
    bool kept_ = false;
    bool extents_kept_ = false;
    std::vector<DrawnText> texts_;
};

}  // namespace bookshop
