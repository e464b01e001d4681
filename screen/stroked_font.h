// Stroked fonts 3, 4, 7, 8 and 10, read from the packaged Hershey font files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct hershey_font;

namespace bookshop {

// One loaded Hershey font; frees itself.
class StrokedFont {
  public:
    explicit StrokedFont(hershey_font* font) : font_(font) {}
    ~StrokedFont();
    StrokedFont(const StrokedFont&) = delete;
    StrokedFont& operator=(const StrokedFont&) = delete;

    hershey_font* font() const { return font_; }

  private:
    hershey_font* font_;
};

// The stroked fonts by their BGI number, each loaded at most once from the first
// directory that has it.
class FontLibrary {
  public:
    // The font for `font_number`, or null when the number is unknown or its file is
    // in none of `directories`.
    const StrokedFont* find(int font_number, const std::vector<std::string>& directories);

  private:
    std::map<int, std::unique_ptr<StrokedFont>> loaded_;
};

}  // namespace bookshop
