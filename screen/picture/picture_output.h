// Where shown pictures go: the display, seen from the picture pipeline.
#pragma once

#include <optional>
#include <string_view>

#include "screen/picture/cell_grid.h"
#include "screen/picture/image.h"
#include "screen/surface/presentation.h"

namespace bookshop {

class PictureOutput {
  public:
    virtual ~PictureOutput() = default;

    // Whether shown images reach anyone; lets callers skip composing for nobody.
    virtual bool visible() const = 0;
    virtual void present(const Image& image) = 0;

    // Whether the screen's text (screen/picture/screen_text.h) reaches anyone: a display with
    // a screen reader's or large print's view of it. It is given at every wait for a key or
    // a line, in UTF-8, and only then made.
    virtual bool reads_text() const { return false; }
    virtual void present_text(std::string_view) {}
    // What the program waits for now (shown before the wait's picture): a page lets a tap
    // on the screen be the key that any key would be.
    virtual void present_ask(InputAsk) {}

    // Whether the display shows the screen as character cells (a terminal), and how it draws
    // the picture in them: then it is given the cells at every moment the picture would be,
    // in place of the picture.
    virtual std::optional<CellPicture> cell_picture() const { return std::nullopt; }
    virtual void present_cells(const CellGrid&) {}
};

}  // namespace bookshop
