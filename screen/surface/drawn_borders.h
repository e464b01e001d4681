// The rectangles drawn on the screen since it was last cleared: a terminal's grid of cells
// (screen/picture/cell_grid.*) draws them as box-drawing characters, since a line one or
// three pixels wide is lost in a cell of 8 x 16. Kept only while someone reads them.
#pragma once

#include <vector>

namespace bookshop {

struct DrawnBorder {
    int left = 0;  // screen pixels, as the program gave them
    int top = 0;
    int right = 0;
    int bottom = 0;
    int colour = 15;  // the drawing colour, 0 to 15
};

class DrawnBorders {
  public:
    void keep() { kept_ = true; }
    bool kept() const { return kept_; }

    void add(const DrawnBorder& border) {
        if (kept_) {
            borders_.push_back(border);
        }
    }
    void clear() { borders_.clear(); }
    const std::vector<DrawnBorder>& borders() const { return borders_; }

  private:
    bool kept_ = false;
    std::vector<DrawnBorder> borders_;
};

}  // namespace bookshop
