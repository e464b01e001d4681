// Screenshots: numbered ones at each keyboard ask, and the final one.
#include "screen/screen_capture.h"

namespace bookshop {

void ScreenCapture::save_numbered(const Image&) {}
void ScreenCapture::save_final(const Image&) {}

}  // namespace bookshop
