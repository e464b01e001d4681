// Where shown pictures go: the display, seen from the picture pipeline.
#pragma once

#include "screen/picture/image.h"

namespace bookshop {

class PictureOutput {
  public:
    virtual ~PictureOutput() = default;

    // Whether shown images reach anyone; lets callers skip composing for nobody.
    virtual bool visible() const = 0;
    virtual void present(const Image& image) = 0;
};

}  // namespace bookshop
