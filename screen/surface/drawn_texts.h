// The stroked and bitmap texts drawn on the screen since it was last cleared, where they were
// drawn: what the screen's text (screen/picture/screen_text.*) reads besides the console's
// cells. Kept only while someone reads the screen's text, so it costs nothing otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bookshop {

struct DrawnText {
    int x = 0;  // the text's top-left corner, in screen pixels
    int y = 0;
    std::string text;  // code page 437, as the program drew it
};

class DrawnTexts {
  public:
    void keep() { kept_ = true; }
    bool kept() const { return kept_; }

    void add(int x, int y, std::string_view text) {
        if (kept_) {
            texts_.push_back(DrawnText{x, y, std::string(text)});
        }
    }
    void clear() { texts_.clear(); }
    const std::vector<DrawnText>& texts() const { return texts_; }

  private:
    bool kept_ = false;
    std::vector<DrawnText> texts_;
};

}  // namespace bookshop
